/*
 * Chooses a usable layout size for a scene and draws the scene at a given output size in bands of
 * rows. SceneBandRenderer::prepare fixes the layout-to-pixel transform and decides whether the
 * background is decoded up front or streamed; render then draws a band through that transform. The
 * streamed background is shared by copies of a renderer and changes while bands are drawn, so a
 * mutex guards its reader and ring. The preview takes the same path with one band as high as the
 * picture.
 */
#include "painters/scene_export_renderer.h"

#include "core/canvas_geometry.h"
#include "core/export_helpers.h"
#include "core/reduced_row_reader.h"
#include "painters/scene_painter.h"

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

// A background read row by row at the output's size, shared by the copies of
// a renderer and the bands drawn at once: the rows read last are kept in a
// ring, rows below it are read again from the start.
class StreamedBackground {
public:
    // Members are initialised in declaration order, so the size and format are taken from the
    // reader before it is moved into m_reader.
    StreamedBackground(QByteArray bytes, std::unique_ptr<ReducedRowReader> reader)
        : m_bytes(std::move(bytes)), m_size(reader->size()), m_format(reader->format()),
          m_reader(std::move(reader))
    {
    }

    QImage::Format format() const { return m_format; }
    bool failed() const { return m_failed.load(); }
    void keep(int rows) { m_keep.store(std::max(rows, 0)); }

    // Copies rows top .. top + into.height() - 1 into `into` (as wide as the
    // background, of its format).
    bool copyRows(int top, QImage& into)
    {
        const int count = into.height();
        if (top < 0 || top + count > m_size.height() || into.width() != m_size.width())
            return false;
        const qsizetype rowBytes = static_cast<qsizetype>(m_size.width()) * 4;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failed.load())
            return false;
        // The ring holds the band plus the rows to keep: with 64 kept and a band of 32 it has 96
        // slots, so a band starting up to 64 rows above the newest one can still be copied without
        // reading again.
        const int capacity = std::max(m_keep.load() + count, count);
        if (capacity > m_capacity) {
            // A ring that cannot hold the band is made anew, and read anew.
            m_ring.assign(static_cast<size_t>(capacity) * rowBytes, 0);
            // A row's slot depends on the capacity, so rows stored under the old one could no
            // longer be found.
            m_capacity = capacity;
            m_first = m_end = 0;
            m_reader.reset();
        }
        // The reader only moves forward, so a row already dropped from the ring can be had only by
        // starting over at row 0.
        if (top < m_first || !m_reader) {
            m_reader = ReducedRowReader::open(m_bytes, m_size);
            m_first = m_end = 0;
            if (!m_reader)
                return fail();
        }
        // Rows above `top` that were not read yet pass through the ring too. Since the capacity is
        // at least `count`, the whole band is in the ring when the loop ends.
        while (m_end < top + count) {
            // The next row overwrites the slot of the oldest one, so that row is given up first:
            // with 96 slots, row 96 replaces row 0.
            if (m_end - m_first == m_capacity)
                ++m_first;
            if (!m_reader->readRow(slot(m_end)))
                return fail();
            ++m_end;
        }
        for (int y = 0; y < count; ++y)
            std::memcpy(into.scanLine(y), slot(top + y), static_cast<size_t>(rowBytes));
        return true;
    }

private:
    uchar* slot(int row)
    {
        return m_ring.data() + static_cast<size_t>(row % m_capacity) * static_cast<size_t>(m_size.width()) * 4;
    }
    // Called with the mutex held. Failure is final: the memory is released and later calls to
    // copyRows return false without trying again.
    bool fail()
    {
        m_failed = true;
        m_ring = {};
        m_reader.reset();
        return false;
    }

    // Kept for the object's whole life because the reader may have to be opened again.
    const QByteArray m_bytes;
    const QSize m_size;
    const QImage::Format m_format;
    std::mutex m_mutex;
    std::unique_ptr<ReducedRowReader> m_reader;
    std::vector<uchar> m_ring;
    int m_capacity = 0;
    int m_first = 0; // rows m_first .. m_end - 1 are in the ring
    int m_end = 0;
    // Atomic, like m_failed, because keep() and failed() work without taking the mutex.
    std::atomic<int> m_keep{0};
    std::atomic<bool> m_failed{false};
};

namespace {

bool usable(QSizeF size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 1 && size.height() > 1;
}

// A ratio that is not finite is caught before std::clamp, which would hand a NaN back; 3.0 becomes
// 2.0.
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
    // The window fallback may leave a side at exactly 1, which does not count as usable.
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
    // Compared as doubles, before the conversion to int and without integer overflow in the
    // product. Both limits are needed: 20000 by 5000 just passes, 20000 by 20000 has valid sides
    // but too many pixels.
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
        // Each call applies before the ones above it, so a point is scaled, then rotated, then
        // shifted. For an output 600 wide, the layout's origin lands on (600, 0), the top right
        // corner; without the shift the picture would lie left of the output.
        renderer.m_transform.translate(output.width(), 0);
        renderer.m_transform.rotate(90);
    }
    renderer.m_transform.scale(upright.width() / layout->width(), upright.height() / layout->height());

    // Asks the caller's scene, because the renderer's copy has had its image bytes cleared.
    if (namesBackground(scene)) {
        const QByteArray bytes = sceneBackgroundBytes(scene);
        // A large picture covering the whole output unturned and reduced on
        // both axes is read row by row as the bands need it.
        const QSize claimed = turnClockwise ? QSize() : ReducedRowReader::streamableSize(bytes);
        if (claimed.isValid() && !scene_painter::backgroundDecodedWhole(claimed) &&
            !scene_painter::backgroundTurns(*layout, claimed) && claimed.width() >= output.width() &&
            claimed.height() >= output.height() &&
            scene_painter::backgroundDecodeSize(claimed, *layout, renderer.m_transform) == output) {
            // If the reader cannot be opened, m_streamed stays empty and the ordinary decode below
            // takes over.
            if (auto reader = ReducedRowReader::open(bytes, output))
                renderer.m_streamed = std::make_shared<StreamedBackground>(bytes, std::move(reader));
        }
    }
    if (namesBackground(scene) && !renderer.m_streamed) {
        renderer.m_background =
            scene_painter::decodeBackground(sceneBackgroundBytes(scene), *layout, renderer.m_transform);
        // An undecodable background does not fail the preparation; the scene is drawn without it
        // and the flag lets the caller tell.
        renderer.m_backgroundLeftOut = renderer.m_background.isNull();
    }
    return renderer;
}

bool SceneBandRenderer::render(QImage& band, int top) const
{
    if (band.isNull() || band.width() != m_output.width() || band.format() != QImage::Format_RGB32 || top < 0 ||
        top + band.height() > m_output.height())
        return false;
    // An opaque streamed background covers the band: its rows are the band's.
    const bool opaqueRows = m_streamed && m_streamed->format() == QImage::Format_RGB32;
    if (opaqueRows) {
        if (!m_streamed->copyRows(top, band))
            return false;
    } else {
        // Pixels the scene leaves uncovered or translucent then show black rather than the band's
        // earlier contents.
        band.fill(Qt::black);
    }
    QPainter painter(&band);
    if (!painter.isActive())
        return false;
    painter.translate(0, -top);
    // Combined with the translation, not replacing it: the layout is mapped to output pixels and
    // then moved up by `top`, so output row 100 lands on row 0 of a band with top 100.
    painter.setTransform(m_transform, true);
    const SceneLayout layout{m_layout, m_reference, false};
    // The scene without grid or selection; markers that cannot reach this
    // band are left out.
    SceneParts parts;
    // In the band's own pixels, which matches the painter's transform now that it includes the
    // shift by `top`.
    parts.devicePixels = band.rect();
    if (m_streamed) {
        if (!opaqueRows) {
            // The backdrop colour, then the translucent rows over it.
            SceneParts colour;
            colour.markers = false;
            scene_painter::paintScene(painter, m_scene, QImage(), layout, colour);
            QImage rows(band.width(), band.height(), m_streamed->format());
            if (rows.isNull() || !m_streamed->copyRows(top, rows))
                return false;
            painter.save();
            // The rows are already output pixels for this band, so they are drawn one to one at
            // its origin; the layout transform would scale and shift them a second time.
            painter.resetTransform();
            painter.drawImage(0, 0, rows);
            painter.restore();
        }
        // Either way the background is in the band by now; painting it again would cover the
        // streamed rows with the backdrop colour.
        parts.background = false;
    }
    scene_painter::paintScene(painter, m_scene, m_background, layout, parts);
    painter.end();
    return true;
}

// Uses the same layout and transform as render, so the counts follow the placing of the markers it
// draws.
std::vector<int> SceneBandRenderer::markersPerBand(int bandRows) const
{
    return scene_painter::markersPerBand(m_scene, SceneLayout{m_layout, m_reference, false}, m_transform,
                                         m_output.height(), bandRows);
}

bool SceneBandRenderer::backgroundFailed() const
{
    return m_streamed && m_streamed->failed();
}

void SceneBandRenderer::keepBackgroundRows(int rows) const
{
    if (m_streamed)
        m_streamed->keep(rows);
}

std::optional<QImage> renderScenePreview(const Scene& scene, const ExportCanvas& canvas, QSize box)
{
    const auto pixels = exportRenderPixelSize(canvas);
    if (!pixels || box.isEmpty())
        return std::nullopt;
    QSize size = *pixels;
    // Shrinking a very flat picture can round a side to 0, which prepare refuses: 20000 by 10 in a
    // box of 200 by 200 would become 200 by 0 and is raised to 200 by 1.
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
