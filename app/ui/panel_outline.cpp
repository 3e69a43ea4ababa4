/*
 * Draws a rounded outline from a child widget that covers its panel, and filters the panel's
 * events to keep its size and place on top.
 */
#include "ui/panel_outline.h"

#include <QEvent>
#include <QPainter>

PanelOutline::PanelOutline(QWidget* panel, int radius, QColor color)
    : QWidget(panel), m_radius(radius), m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->installEventFilter(this);
    setGeometry(panel->rect());
    raise();
}

bool PanelOutline::eventFilter(QObject* watched, QEvent* event)
{
    // A child added later would be stacked above the outline, so that raises it again too.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return false;
}

void PanelOutline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards keeps the 1-wide line inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}
