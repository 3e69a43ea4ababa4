/*
 * Draws the controls around a selected marker from back to front: the frame, the corner handles,
 * then the delete button, so that later parts cover earlier ones. The helpers change pen and brush
 * freely and rely on paintSelectionOverlay to turn on anti-aliasing and to restore the painter
 * afterwards.
 */
#include "painters/overlay_painter.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <cmath>

namespace {

constexpr QRgb kHandleFill = 0xFFFFFFFF;
constexpr QRgb kHandleBorder = 0x42000000; // black at 26 %
constexpr QRgb kHandleShadow = 0x1F000000; // black at 12 %
constexpr double kHandleShadowOffset = 1.0;
constexpr double kHandleShadowBlur = 2.0;

constexpr QRgb kDeleteButtonFill = 0xFFFF5252;
constexpr QRgb kDeleteButtonMark = 0xFFFFFFFF;
constexpr double kDeleteIconSize = 18.0;
constexpr QRgb kDeleteButtonShadow = 0x40000000; // black at 25 %
constexpr double kDeleteButtonShadowOffset = 2.0;
constexpr double kDeleteButtonShadowBlur = 6.0;

// The close mark of an icon box of side 24: two arms from 5.7 to 18.3 on each
// axis, 2 wide, cut square.
constexpr double kMarkHalfSpan = 6.295 / 24;
constexpr double kMarkWidth = 2.0 / 24;

// Scales the alpha the colour already has instead of replacing it, so a shadow never gets darker
// than its constant.
QColor withAlphaFactor(QRgb argb, double factor)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(c.alphaF() * factor);
    return c;
}

// A disc of `radius` at `centre` as a blurred shadow in `argb`: a Gaussian of
// the blur's standard deviation across its edge.
void drawDiscShadow(QPainter& painter, QPointF centre, double radius, double blur, QRgb argb)
{
    // For a handle, blur 2 gives a sigma of about 1.65; with radius 8 the gradient then ends near
    // 12.96, three sigmas beyond the edge, where coverage is only about 0.1 % and the cut does not
    // show.
    const double sigma = blur * 0.57735 + 0.5;
    const double outer = radius + 3 * sigma;
    QRadialGradient gradient(centre, outer);
    constexpr int kStops = 24;
    for (int k = 0; k <= kStops; ++k) {
        const double d = outer * k / kStops;
        // Coverage is close to 1 well inside the disc, exactly one half at its edge and falls
        // towards 0 outside.
        const double coverage = 0.5 * std::erfc((d - radius) / (sigma * std::sqrt(2.0)));
        gradient.setColorAt(double(k) / kStops, withAlphaFactor(argb, coverage));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, outer, outer);
}

void drawFrame(QPainter& painter, const QRectF& marker)
{
    const double b = SelectionGeometry::kSelectionBorder;
    QPainterPath frame;
    frame.setFillRule(Qt::OddEvenFill);
    frame.addRect(marker);
    // Under the odd-even rule the inner rectangle cuts the hole. A marker no larger than two
    // borders on either axis has no room for one and is filled solid white; adjusting it anyway
    // would give an empty or inverted rectangle.
    if (marker.width() > 2 * b && marker.height() > 2 * b)
        frame.addRect(marker.adjusted(b, b, -b, -b));
    painter.fillPath(frame, Qt::white);
}

void drawHandle(QPainter& painter, QPointF centre)
{
    const double r = SelectionGeometry::kHandleDiameter / 2;
    drawDiscShadow(painter, centre + QPointF(0, kHandleShadowOffset), r, kHandleShadowBlur, kHandleShadow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kHandleFill));
    painter.drawEllipse(centre, r, r);
    painter.setPen(QPen(QColor::fromRgba(kHandleBorder), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The stroke is 1 wide and centred on its path, so the radius is cut by 0.5 to keep it inside
    // the fill: with r = 8 it covers 7 to 8.
    painter.drawEllipse(centre, r - 0.5, r - 0.5);
}

void drawDeleteButton(QPainter& painter, const QRectF& button)
{
    const QPointF c = button.center();
    const double r = button.width() / 2;
    drawDiscShadow(painter, c + QPointF(0, kDeleteButtonShadowOffset), r, kDeleteButtonShadowBlur,
                   kDeleteButtonShadow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kDeleteButtonFill));
    painter.drawEllipse(c, r, r);
    // With an icon size of 18 the arms reach about 4.72 from the centre on each axis and are drawn
    // 1.5 wide.
    const double e = kDeleteIconSize * kMarkHalfSpan;
    painter.setPen(
        QPen(QColor::fromRgba(kDeleteButtonMark), kDeleteIconSize * kMarkWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QLineF(c.x() - e, c.y() - e, c.x() + e, c.y() + e));
    painter.drawLine(QLineF(c.x() + e, c.y() - e, c.x() - e, c.y() + e));
}

} // namespace

void paintSelectionOverlay(QPainter& painter, const SelectionGeometry& geometry)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawFrame(painter, geometry.marker);
    for (const QPointF& corner : geometry.corners)
        drawHandle(painter, corner);
    drawDeleteButton(painter, geometry.deleteButton);
    painter.restore();
}
