/*
 * Paints a fixed-size round button and limits clicks to its disc. Enter and leave events keep the
 * hover flag and ask for a repaint; paintEvent() then picks the fill from that flag and Qt's
 * pressed and focus states.
 */
#include "ui/round_icon_button.h"

#include <QPainter>

RoundIconButton::RoundIconButton(icons::Icon icon, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setFixedSize(kDiameter, kDiameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void RoundIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The inset leaves room for the 1.5-wide focus ring, which reaches 0.75 past the outline.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = QColor::fromRgba(kBackground);
    if (isDown())
        fill = fill.lighter(160);
    else if (m_hovered || hasFocus())
        fill = fill.lighter(135);
    painter.setPen(hasFocus() ? QPen(QColor(255, 255, 255, 160), 1.5) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    const QPixmap glyph = icons::pixmap(m_icon, Qt::white, kIconSize, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0), glyph);
}

bool RoundIconButton::hitButton(const QPoint& pos) const
{
    // The radius is 24 around (24, 24): the corner (0, 0) gives 1152, above 576, and is no hit.
    const QPointF c = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - c;
    return d.x() * d.x() + d.y() * d.y() <= (kDiameter / 2.0) * (kDiameter / 2.0);
}

void RoundIconButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RoundIconButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
