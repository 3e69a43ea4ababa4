#include "painters/scene_export_renderer.h"

#include "core/canvas_geometry.h"
#include "core/export_helpers.h"
#include "painters/scene_painter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <new>

namespace {

bool usable(QSizeF size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 1 && size.height() > 1;
}

double clampedRatio(double ratio)
{
    return std::isfinite(ratio) ? std::clamp(ratio, 1.0, 2.0) : 1.0;
}

bool namesBackground(const Scene& scene)
{
    return !scene.backgroundImageBytes.isEmpty() || !scene.backgroundImagePath.isEmpty();
}

} // namespace

std::optional<QSizeF> exportLayoutSize(const ExportCanvas& canvas)
{
    QSizeF s;
    if (usable(canvas.canvasSize))
        s = canvas.canvasSize;
    else if (canvas.referenceSize && usable(*canvas.referenceSize))
        s = *canvas.referenceSize;
    else
        s = canvas_geometry::atLeastOne(canvas.windowSize);
    if (!usable(s))
        return std::nullopt;
    const QSizeF o = resolveExportCanvasSizeLikeScreenshot(s);
    if (!usable(o))
        return std::nullopt;
    return o;
}

std::optional<QSize> exportRenderPixelSize(const ExportCanvas& canvas)
{
    const auto o = exportLayoutSize(canvas);
    if (!o)
        return std::nullopt;
    const double ratio = clampedRatio(canvas.devicePixelRatio);
    const double pw = std::max(roundHalfAwayFromZero(o->width() * ratio), 1.0);
    const double ph = std::max(roundHalfAwayFromZero(o->height() * ratio), 1.0);
    if (pw > kMaxExportRenderSide || ph > kMaxExportRenderSide || pw * ph > kMaxExportRenderPixels)
        return std::nullopt;
    return QSize(static_cast<int>(pw), static_cast<int>(ph));
}

std::optional<SceneBandRenderer> SceneBandRenderer::prepare(const Scene& scene, const ExportCanvas& canvas,
                                                            QSize output, bool turnClockwise)
{
    const auto layout = exportLayoutSize(canvas);
    if (!layout || output.isEmpty() || output.width() > kMaxExportRenderSide ||
        output.height() > kMaxExportRenderSide)
        return std::nullopt;
    SceneBandRenderer renderer;
    renderer.m_scene = scene;
    renderer.m_scene.backgroundImageBytes.clear(); // decoded below; not needed twice
    renderer.m_layout = *layout;
    renderer.m_reference = canvas.referenceSize;
    renderer.m_output = output;

    // The upright picture before the turn: as wide as the output is high when
    // it is turned. (x, y) of the upright picture lands on (height - y, x).
    const QSize upright = turnClockwise ? output.transposed() : output;
    if (turnClockwise) {
        renderer.m_transform.translate(output.width(), 0);
        renderer.m_transform.rotate(90);
    }
    renderer.m_transform.scale(upright.width() / layout->width(), upright.height() / layout->height());

    if (namesBackground(scene)) {
        renderer.m_background =
            scene_painter::decodeBackground(sceneBackgroundBytes(scene), *layout, renderer.m_transform);
        renderer.m_backgroundLeftOut = renderer.m_background.isNull();
    }
    return renderer;
}

bool SceneBandRenderer::render(QImage& band, int top) const
{
    if (band.isNull() || band.width() != m_output.width() || band.format() != QImage::Format_RGB32 || top < 0 ||
        top + band.height() > m_output.height())
        return false;
    band.fill(Qt::black);
    QPainter painter(&band);
    if (!painter.isActive())
        return false;
    painter.translate(0, -top);
    painter.setTransform(m_transform, true);
    // The scene without grid or selection; markers that cannot reach this
    // band are left out.
    SceneParts parts;
    parts.devicePixels = band.rect();
    scene_painter::paintScene(painter, m_scene, m_background, SceneLayout{m_layout, m_reference, false}, parts);
    painter.end();
    return true;
}

std::optional<QImage> renderScenePreview(const Scene& scene, const ExportCanvas& canvas, QSize box)
{
    const auto pixels = exportRenderPixelSize(canvas);
    if (!pixels || box.isEmpty())
        return std::nullopt;
    QSize size = *pixels;
    if (size.width() > box.width() || size.height() > box.height())
        size = size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    try {
        const auto renderer = SceneBandRenderer::prepare(scene, canvas, size, false);
        if (!renderer)
            return std::nullopt;
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull() || !renderer->render(image, 0))
            return std::nullopt;
        return image;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
