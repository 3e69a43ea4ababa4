/*
 * Draws a colour either as a swatch to choose or as a plain sample. The swatch builds its picture
 * in layers from its stored state: the filled shape, the selection ring or outline, an inner ring
 * for focus, hover or press, and last the warning badge, so each later layer covers what it
 * overlaps. Setters store the new value and ask for a repaint, which leaves the drawing itself to
 * paintEvent.
 */
#include "ui/color_swatch.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

ColorSwatch::ColorSwatch(uint32_t color, Shape shape, QWidget* parent)
    : ChoiceButton(parent), m_color(color), m_shape(shape)
{
    setAccessibleName(hexText());
    setToolTip(hexText());
    setSelected(false);
}

QString ColorSwatch::hexText() const
{
    // HexRgb leaves the alpha out, so 0xFF673AB7 and 0x80673AB7 both read "#673AB7".
    return QColor::fromRgba(m_color).name(QColor::HexRgb).toUpper();
}

void ColorSwatch::setCloseToBackground(bool close, const QString& why)
{
    if (m_warning == close)
        return;
    m_warning = close;
    // Without a reason, or once the sign is taken away, the tooltip goes back to the hex text.
    setToolTip(close && !why.isEmpty() ? why : hexText());
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isSelected();
    const bool circle = m_shape == Shape::circle;
    const qreal side = std::min(width(), height());
    const QRectF area((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // A path lying `inset` further in gets corners that much tighter, so the rings stay parallel
    // to the edge: 6 at the edge, 4.5 for the selected ring. The radius never drops below 1.
    const auto outline = [&](const QRectF& r, qreal inset) {
        QPainterPath path;
        if (circle)
            path.addEllipse(r);
        else
            path.addRoundedRect(r, std::max(1.0, kSquareRadius - inset), std::max(1.0, kSquareRadius - inset));
        return path;
    };

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_color));
    painter.drawPath(outline(area, 0));

    const qreal ring = selected ? 3.0 : 1.0;
    const QColor ringColor = QColor::fromRgba(selected ? kSelectedRing : circle ? kCircleOutline : kSquareOutline);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ringColor, ring));
    // A pen straddles its path, so the path moves in by half the ring's width to keep the stroke
    // within the area.
    painter.drawPath(outline(area.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2), ring / 2));

    // Inside the ring: the accent for keyboard focus, a light ring on hover.
    const bool focusRing = showsFocusRing();
    if (focusRing || underMouse() || isDown()) {
        // The 2 wide pen covers 1 to either side, so this ring starts where the outer one ends:
        // from 3 to 5 on a selected swatch.
        const qreal inset = ring + 1.0;
        painter.setPen(QPen(focusRing ? QColor::fromRgba(theme::kAccent) : QColor(255, 255, 255, 170), 2.0));
        painter.drawPath(outline(area.adjusted(inset, inset, -inset, -inset), inset));
    }

    if (m_warning) {
        // A small warning sign over the top-right corner.
        const qreal badge = std::max(12.0, side * 0.45);
        // A fifth of the badge reaches past the area's top and right edges.
        const QRectF box(area.right() - badge * 0.8, area.top() - badge * 0.2, badge, badge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 170));
        painter.drawEllipse(box);
        painter.setFont(icons::font(int(badge * 0.8)));
        painter.setPen(QColor::fromRgba(theme::kAmber));
        painter.drawText(box, Qt::AlignCenter, QString(icons::glyph(icons::Icon::warning)));
    }
}

ColorPreview::ColorPreview(int side, QWidget* parent) : QWidget(parent)
{
    setFixedSize(side, side);
}

void ColorPreview::setColor(uint32_t color)
{
    m_color = color;
    setProperty("argb", QVariant::fromValue(color));
    update();
}

void ColorPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Over black, as a backdrop of this colour shows it.
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(rect(), QColor::fromRgba(m_color));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
