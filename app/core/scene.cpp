/*
 * Gives a scene's background as encoded bytes without decoding them; held bytes win, so the path
 * is not even looked at while they are present.
 */
#include "core/scene.h"

#include <QFile>
#include <QFileInfo>

QByteArray sceneBackgroundBytes(const Scene& scene)
{
    if (!scene.backgroundImageBytes.isEmpty())
        return scene.backgroundImageBytes;
    if (scene.backgroundImagePath.isEmpty())
        return {};
    const QFileInfo info(scene.backgroundImagePath);
    if (!info.exists() || !info.isFile())
        return {};
    QFile file(scene.backgroundImagePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
