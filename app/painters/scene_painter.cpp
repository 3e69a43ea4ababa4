#include "painters/scene_painter.h"

#include "core/canvas_geometry.h"
#include "core/color_helpers.h"
#include "core/marker_geometry.h"
#include "core/selection_geometry.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultGridSpacing = 16.0;
constexpr int kGridLineAlpha = 41; // 16 % of 255
// More lines than this on one axis are denser than any screen shows; such a
// grid is not drawn rather than drawn for minutes.
constexpr double kMaxGridLinesPerAxis = 100000;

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
    case ShapeType::x:
        painter.drawLine(QLineF(r.topLeft(), r.bottomRight()));
        painter.drawLine(QLineF(r.topRight(), r.bottomLeft()));
        break;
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
    if (shape.isHidden || !(shape.size > 0))
        return;
    double side = canvas_geometry::renderedShapeSize(shape, layout.canvas, layout.reference);
    QPointF topLeft =
        canvas_geometry::renderedShapePosition(shape, layout.canvas, layout.reference, layout.fullscreen);
    if (selected) {
        const double b = SelectionGeometry::kSelectionBorder;
        topLeft += QPointF(b, b);
        side = std::max(side - 2 * b, 0.0);
    }
    paintMarkerShape(painter, shape.type, shape.color, topLeft, side);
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
                bool drawGrid)
{
    paintBackground(painter, layout.canvas, scene.backgroundColor, background);
    if (drawGrid)
        paintGrid(painter, layout.canvas, scene.gridSize, true);
    paintMarkers(painter, scene.shapes, layout);
}

} // namespace scene_painter
