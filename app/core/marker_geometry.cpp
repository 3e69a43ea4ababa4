#include "core/marker_geometry.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

MarkerGeometry MarkerGeometry::compute(ShapeType type, QPointF origin, double side, double height)
{
    MarkerGeometry g;
    g.outlineWidth = std::max(side * 0.06, 2.0);
    const bool strokesOnly = type == ShapeType::x || type == ShapeType::cross;
    g.inset = strokesOnly ? g.outlineWidth : g.outlineWidth + 4.0;
    const double innerWidth = std::max(side - 2 * g.inset, 0.0);
    const double innerHeight = std::max(height - 2 * g.inset, 0.0);
    g.inner = QRectF(origin.x() + g.inset, origin.y() + g.inset, innerWidth, innerHeight);
    g.crossPenWidth = innerWidth * 0.15;
    return g;
}

namespace {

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

void drawMarker(QPainter& painter, ShapeType type, uint32_t argb, QPointF origin, double side, double height)
{
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || !std::isfinite(side) || !std::isfinite(height))
        return;
    const MarkerGeometry g = MarkerGeometry::compute(type, origin, side, height);
    const QColor color = QColor::fromRgba(argb);
    const QRectF& r = g.inner;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen outline(color, g.outlineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(outline);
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
        QPen cross(color, g.crossPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(cross);
        const double dy = r.height() * 0.18;
        const double dx = r.width() * 0.18;
        painter.drawLine(QLineF(r.center().x(), r.top() + dy, r.center().x(), r.bottom() - dy));
        painter.drawLine(QLineF(r.left() + dx, r.center().y(), r.right() - dx, r.center().y()));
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
