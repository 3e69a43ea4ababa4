#include "painters/scene_painter.h"

#include "core/canvas_geometry.h"
#include "core/color_helpers.h"
#include "core/image_decode.h"
#include "core/marker_geometry.h"
#include "core/selection_geometry.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultGridSpacing = 16.0;
constexpr int kGridLineAlpha = 41; // 16 % of 255
// More lines than this on one axis are denser than any screen shows; such a
// grid is not drawn rather than drawn for minutes.
constexpr double kMaxGridLinesPerAxis = 100000;
// Device pixels kept around a marker's square when deciding whether it reaches
// the pixels a picture keeps: anti-aliased edges reach at most one pixel
// beyond the geometry.
constexpr int kMarkerPixelMargin = 3;

bool finite(QSizeF size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height());
}

bool turnsImage(QSizeF canvas, QSize image)
{
    const bool landscapeCanvas = canvas.width() >= canvas.height();
    const bool portraitImage = image.width() < image.height();
    const bool landscapeImage = image.width() > image.height();
    return (landscapeCanvas && portraitImage) || (!landscapeCanvas && landscapeImage);
}

// Draws `image` stretched over `target` (in the painter's current
// coordinates). An image much larger than the pixels it lands on is first
// reduced with an area-averaging filter, which bilinear sampling alone would
// alias.
void drawStretched(QPainter& painter, const QImage& image, const QRectF& target)
{
    const QTransform& t = painter.deviceTransform();
    const double pixelsWide = target.width() * std::hypot(t.m11(), t.m12());
    const double pixelsHigh = target.height() * std::hypot(t.m21(), t.m22());
    if (std::isfinite(pixelsWide) && std::isfinite(pixelsHigh) && pixelsWide >= 1 && pixelsHigh >= 1 &&
        (image.width() > 2 * pixelsWide || image.height() > 2 * pixelsHigh)) {
        // Reduce only: an axis the target enlarges keeps the image's pixels.
        const int w = static_cast<int>(std::min(std::round(pixelsWide), double(image.width())));
        const int h = static_cast<int>(std::min(std::round(pixelsHigh), double(image.height())));
        const QImage reduced = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!reduced.isNull()) {
            painter.drawImage(target, reduced);
            return;
        }
    }
    painter.drawImage(target, image);
}

// Where a marker is drawn on the layout's canvas: the square it is drawn in.
struct MarkerSquare {
    QPointF topLeft;
    double side = 0;
};

// Nothing for a hidden marker or one of size 0 or less (or not a number).
std::optional<MarkerSquare> markerSquare(const ShapeItem& shape, const SceneLayout& layout, bool selected)
{
    if (shape.isHidden || !(shape.size > 0))
        return std::nullopt;
    MarkerSquare square;
    if (layout.placed) {
        square.topLeft = shape.position;
        square.side = std::max(shape.size, 1.0);
    } else {
        square.side = canvas_geometry::renderedShapeSize(shape, layout.canvas, layout.reference);
        square.topLeft =
            canvas_geometry::renderedShapePosition(shape, layout.canvas, layout.reference, layout.fullscreen);
    }
    if (selected) {
        const double b = SelectionGeometry::kSelectionBorder;
        square.topLeft += QPointF(b, b);
        square.side = std::max(square.side - 2 * b, 0.0);
    }
    return square;
}

// Whether the square, under `toDevice`, may touch `pixels` (device pixels,
// bounds included). Geometry too wild to bound may touch anything
// (paintMarkerShape decides what it makes of it).
bool mayReach(const MarkerSquare& square, const QTransform& toDevice, const QRect& pixels)
{
    const QRectF device = toDevice.mapRect(QRectF(square.topLeft, QSizeF(square.side, square.side)));
    const double edges[] = {device.left(), device.right(), device.top(), device.bottom()};
    for (const double edge : edges)
        if (!std::isfinite(edge) || std::abs(edge) >= 1e9)
            return true;
    const auto first = [](double edge) { return static_cast<int>(std::floor(edge)) - kMarkerPixelMargin; };
    const auto last = [](double edge) { return static_cast<int>(std::ceil(edge)) + kMarkerPixelMargin; };
    return last(device.right()) >= pixels.left() && first(device.left()) <= pixels.right() &&
           last(device.bottom()) >= pixels.top() && first(device.top()) <= pixels.bottom();
}

// The outline of the ellipse inscribed in `r`, as a filled ring of width `w`
// centred on the ellipse: the same pixels as a stroke, at a fraction of the
// cost of stroking.
void drawEllipseOutline(QPainter& painter, const QRectF& r, double w, const QColor& color)
{
    const double half = w / 2;
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(r.adjusted(-half, -half, half, half));
    if (r.width() > w && r.height() > w)
        ring.addEllipse(r.adjusted(half, half, -half, -half));
    painter.fillPath(ring, color);
}

} // namespace

namespace scene_painter {

void paintBackground(QPainter& painter, QSizeF canvas, uint32_t argb, const QImage& image)
{
    if (!finite(canvas))
        return;
    const QRectF area(QPointF(0, 0), canvas);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(area, QColor::fromRgba(backdropColor(argb)));
    if (!image.isNull() && canvas.width() > 0 && canvas.height() > 0) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (turnsImage(canvas, image.size())) {
            painter.translate(canvas.width() / 2, canvas.height() / 2);
            painter.rotate(-90);
            drawStretched(painter, image,
                          QRectF(-canvas.height() / 2, -canvas.width() / 2, canvas.height(), canvas.width()));
        } else {
            drawStretched(painter, image, area);
        }
    }
    painter.restore();
}

void paintGrid(QPainter& painter, QSizeF size, double spacing, bool antialiased)
{
    const double g = (spacing > 0 && std::isfinite(spacing)) ? spacing : kDefaultGridSpacing;
    const double w = size.width();
    const double h = size.height();
    if (!finite(size) || w / g > kMaxGridLinesPerAxis || h / g > kMaxGridLinesPerAxis)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.setPen(QPen(QColor(255, 255, 255, kGridLineAlpha), 1.0));
    for (long long i = 0; i * g <= w; ++i)
        painter.drawLine(QLineF(i * g, 0, i * g, h));
    for (long long i = 0; i * g <= h; ++i)
        painter.drawLine(QLineF(0, i * g, w, i * g));
    painter.restore();
}

void paintMarkerShape(QPainter& painter, ShapeType type, uint32_t argb, QPointF topLeft, double side)
{
    if (!std::isfinite(topLeft.x()) || !std::isfinite(topLeft.y()) || !std::isfinite(side) || side < 0)
        return;
    const MarkerGeometry g = MarkerGeometry::compute(type, topLeft, side);
    const QColor color = QColor::fromRgba(argb);
    const QRectF& r = g.inner;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(color, g.outlineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);

    switch (type) {
    case ShapeType::square:
        painter.drawRect(r);
        break;
    case ShapeType::circle:
        drawEllipseOutline(painter, r, g.outlineWidth, color);
        break;
    case ShapeType::x: {
        // Both strokes as one outline, filled: a filled path lands on the
        // pixels its device coordinates give, so a band of a picture (the
        // painter translated) gets the pixels of the whole picture, where
        // a wide diagonal line is first cut to the device in floating point.
        QPainterPath strokes;
        strokes.moveTo(r.topLeft());
        strokes.lineTo(r.bottomRight());
        strokes.moveTo(r.topRight());
        strokes.lineTo(r.bottomLeft());
        QPainterPathStroker stroker;
        stroker.setWidth(g.outlineWidth);
        stroker.setCapStyle(Qt::SquareCap);
        stroker.setJoinStyle(Qt::MiterJoin);
        painter.fillPath(stroker.createStroke(strokes), color);
        break;
    }
    case ShapeType::cross:
        painter.drawLine(QLineF(r.center().x(), r.top(), r.center().x(), r.bottom()));
        painter.drawLine(QLineF(r.left(), r.center().y(), r.right(), r.center().y()));
        break;
    case ShapeType::filledCircleCross: {
        drawEllipseOutline(painter, r, g.outlineWidth, color);
        painter.setPen(QPen(color, g.crossPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double a = g.crossArmInset;
        painter.drawLine(QLineF(r.center().x(), r.top() + a, r.center().x(), r.bottom() - a));
        painter.drawLine(QLineF(r.left() + a, r.center().y(), r.right() - a, r.center().y()));
        break;
    }
    case ShapeType::filledCircle:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(r);
        break;
    }
    painter.restore();
}

void paintMarker(QPainter& painter, const ShapeItem& shape, const SceneLayout& layout, bool selected)
{
    if (const auto square = markerSquare(shape, layout, selected))
        paintMarkerShape(painter, shape.type, shape.color, square->topLeft, square->side);
}

void paintMarkers(QPainter& painter, const std::vector<ShapeItem>& shapes, const SceneLayout& layout,
                  std::optional<int> skip)
{
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (skip && *skip >= 0 && static_cast<size_t>(*skip) == i)
            continue;
        paintMarker(painter, shapes[i], layout);
    }
}

void paintScene(QPainter& painter, const Scene& scene, const QImage& background, const SceneLayout& layout,
                const SceneParts& parts)
{
    if (parts.background)
        paintBackground(painter, layout.canvas, scene.backgroundColor, background);
    if (parts.grid)
        paintGrid(painter, layout.canvas, scene.gridSize, true);
    if (!parts.markers)
        return;
    const QTransform toDevice = painter.deviceTransform();
    const size_t end = parts.markersBefore
                           ? std::min(scene.shapes.size(), size_t(std::max(0, *parts.markersBefore)))
                           : scene.shapes.size();
    for (size_t i = 0; i < end; ++i) {
        if (parts.skip && *parts.skip >= 0 && static_cast<size_t>(*parts.skip) == i)
            continue;
        const ShapeItem& shape = scene.shapes[i];
        const bool selected = parts.selected && *parts.selected >= 0 && static_cast<size_t>(*parts.selected) == i;
        const auto square = markerSquare(shape, layout, selected);
        if (!square || (parts.devicePixels && !mayReach(*square, toDevice, *parts.devicePixels)))
            continue;
        paintMarkerShape(painter, shape.type, shape.color, square->topLeft, square->side);
    }
}

std::vector<int> markersPerBand(const Scene& scene, const SceneLayout& layout, const QTransform& toDevice,
                                int rows, int bandRows)
{
    if (rows <= 0 || bandRows <= 0)
        return {};
    const int bands = (rows + bandRows - 1) / bandRows;
    // +1 where a marker's rows begin, -1 after they end.
    std::vector<int> steps(size_t(bands) + 1, 0);
    for (const ShapeItem& shape : scene.shapes) {
        const auto square = markerSquare(shape, layout, false);
        if (!square)
            continue;
        const QRectF device = toDevice.mapRect(QRectF(square->topLeft, QSizeF(square->side, square->side)));
        // Geometry too wild to bound may reach every band (as for mayReach).
        int first = 0;
        int last = rows - 1;
        const double edges[] = {device.left(), device.right(), device.top(), device.bottom()};
        if (std::all_of(std::begin(edges), std::end(edges),
                        [](double edge) { return std::isfinite(edge) && std::abs(edge) < 1e9; })) {
            first = std::max(first, static_cast<int>(std::floor(device.top())) - kMarkerPixelMargin);
            last = std::min(last, static_cast<int>(std::ceil(device.bottom())) + kMarkerPixelMargin);
        }
        if (first > last)
            continue;
        ++steps[size_t(first / bandRows)];
        --steps[size_t(last / bandRows) + 1];
    }
    std::vector<int> counts(size_t(bands), 0);
    int running = 0;
    for (int band = 0; band < bands; ++band)
        counts[size_t(band)] = running += steps[size_t(band)];
    return counts;
}

void paintScene(QPainter& painter, const Scene& scene, const QImage& background, const SceneLayout& layout,
                bool drawGrid)
{
    SceneParts parts;
    parts.grid = drawGrid;
    paintScene(painter, scene, background, layout, parts);
}

namespace {

// Device pixels a background of `image` pixels covers on `canvas` under
// `toDevice`, turned as paintBackground turns it.
QSizeF backgroundDevicePixels(QSize image, QSizeF canvas, const QTransform& toDevice)
{
    QTransform t = toDevice;
    QSizeF target = canvas;
    if (turnsImage(canvas, image)) {
        t.translate(canvas.width() / 2, canvas.height() / 2);
        t.rotate(-90);
        target = canvas.transposed();
    }
    return {target.width() * std::hypot(t.m11(), t.m12()), target.height() * std::hypot(t.m21(), t.m22())};
}

bool usablePixels(QSizeF pixels)
{
    return std::isfinite(pixels.width()) && std::isfinite(pixels.height()) && pixels.width() >= 1 &&
           pixels.height() >= 1;
}

// A background whose whole raster stays within this many bytes is decoded
// whole (and reduced once as paintBackground would reduce it); a larger one
// is decoded straight at the size it is drawn, so that no image costs more
// memory than the picture.
constexpr qint64 kWholeBackgroundBytes = 16ll * 1024 * 1024;

} // namespace

bool backgroundTurns(QSizeF canvas, QSize image)
{
    return turnsImage(canvas, image);
}

bool backgroundDecodedWhole(QSize image)
{
    return qint64(image.width()) * image.height() * 4 <= kWholeBackgroundBytes;
}

QSize backgroundDecodeSize(QSize image, QSizeF canvas, const QTransform& toDevice)
{
    const QSizeF pixels = backgroundDevicePixels(image, canvas, toDevice);
    if (!usablePixels(pixels) ||
        (image.width() <= std::round(pixels.width()) && image.height() <= std::round(pixels.height())))
        return image;
    return {static_cast<int>(std::min(std::round(pixels.width()), double(image.width()))),
            static_cast<int>(std::min(std::round(pixels.height()), double(image.height())))};
}

QImage decodeBackground(const QByteArray& bytes, QSizeF canvas, const QTransform& toDevice)
{
    if (bytes.isEmpty())
        return {};
    QImage image = decodeImageBytesAt(bytes, [&](QSize claimed) {
        if (backgroundDecodedWhole(claimed))
            return claimed;
        return backgroundDecodeSize(claimed, canvas, toDevice);
    });
    // Reduced once here as paintBackground would reduce it at every draw: an
    // image more than twice the size of the device pixels it covers.
    const QSizeF pixels = backgroundDevicePixels(image.size(), canvas, toDevice);
    if (!image.isNull() && usablePixels(pixels) &&
        (image.width() > 2 * pixels.width() || image.height() > 2 * pixels.height())) {
        const QSize reduced(static_cast<int>(std::min(std::round(pixels.width()), double(image.width()))),
                            static_cast<int>(std::min(std::round(pixels.height()), double(image.height()))));
        image = image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace scene_painter
