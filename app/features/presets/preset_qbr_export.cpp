/*
 * Builds the project file for a preset in one pass: the canvas size is settled first, the scene is
 * rebuilt for it, and the document is then assembled and serialized. The same canvas goes to both
 * the scene and the document, so marker coordinates and recorded size agree. Unreadable markers
 * and errors while writing come back as failed results carrying a message.
 */
#include "features/presets/preset_qbr_export.h"

#include "core/qbr_file.h"
#include "features/presets/official_templates.h"
#include "features/presets/preset_background_helpers.h"

#include <algorithm>

namespace preset_qbr_export {

// Both sides come from the same source: a preset with a width of 1920 but no height uses the whole
// fallback, since mixing the two would distort the canvas.
QSizeF presetCanvasSize(const PresetItem& preset, QSizeF fallback)
{
    if (preset.canvasWidth && *preset.canvasWidth > 1 && preset.canvasHeight && *preset.canvasHeight > 1)
        return QSizeF(*preset.canvasWidth, *preset.canvasHeight);
    return QSizeF(std::max(1.0, fallback.width()), std::max(1.0, fallback.height()));
}

Result<Scene> presetScene(const PresetItem& preset, QSizeF canvas)
{
    Scene scene;
    scene.backgroundColor = preset.backgroundColorValue;
    scene.showGrid = preset.showGrid;
    scene.snapToGrid = preset.snapToGrid;
    scene.gridSize = std::clamp(preset.gridSize, kMinGridSize, kMaxGridSize);
    // A background that cannot be loaded becomes empty bytes and does not fail the export.
    scene.backgroundImageBytes = preset_background::loadPresetBackgroundBytes(preset).value_or(QByteArray());
    if (preset.isTemplate) {
        scene.shapes = official_templates::buildFromName(preset.name, canvas);
        return Result<Scene>::success(std::move(scene));
    }
    for (size_t i = 0; i < preset.shapesJson.size(); ++i) {
        try {
            scene.shapes.push_back(ShapeItem::fromJson(preset.shapesJson[i]));
        } catch (const std::exception& e) {
            // Stops at the first bad marker and counts from one, so a fault in the entry at index
            // 2 reads "forma 3: ...".
            return Result<Scene>::failure(
                QStringLiteral("forma %1: %2").arg(i + 1).arg(QString::fromUtf8(e.what())));
        }
    }
    return Result<Scene>::success(std::move(scene));
}

QString presetShortName(const PresetItem& preset)
{
    const QString name = preset.name.trimmed();
    const qsizetype bullet = name.indexOf(QChar(0x2022));
    const QString own = bullet >= 0 ? name.mid(bullet + 1).trimmed() : name;
    // A name that ends at its bullet, such as "Dia 1 •", has nothing after it, so the full name is
    // used.
    return own.isEmpty() ? name : own;
}

QString suggestedFileName(const PresetItem& preset)
{
    QString name = preset.name.trimmed();
    // Characters are replaced one for one, control characters included: "Dia 1: Cena" becomes "Dia
    // 1_ Cena.qbr".
    for (QChar& c : name)
        if (QStringLiteral("<>:\"|?*/\\").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("preset");
    return name + QStringLiteral(".qbr");
}

Result<QByteArray> presetQbrDocument(const PresetItem& preset, QSizeF fallbackCanvas, const QDateTime& localTime)
{
    const QSizeF canvas = presetCanvasSize(preset, fallbackCanvas);
    Result<Scene> scene = presetScene(preset, canvas);
    if (!scene)
        return Result<QByteArray>::failure(scene.error());
    try {
        const Json document =
            qbr::buildDocument(*scene, presetShortName(preset), canvas, scene->backgroundImageBytes, localTime);
        return Result<QByteArray>::success(qbr::serializeDocument(document));
    } catch (const std::exception& e) {
        return Result<QByteArray>::failure(QString::fromUtf8(e.what()));
    }
}

} // namespace preset_qbr_export
