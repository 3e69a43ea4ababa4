#include "ui/window_cover.h"

#include <QEvent>
#include <QPainter>

WindowCover::WindowCover(QWidget* anchor) : QWidget(anchor->window())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    parentWidget()->installEventFilter(this);
    hide();
}

void WindowCover::setColor(QColor color)
{
    color.setAlpha(255);
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void WindowCover::setCovering(bool covering)
{
    if (covering) {
        setGeometry(parentWidget()->rect());
        show();
        raise();
        // On the screen now, not at the next frame: whatever the window does
        // next happens beneath it.
        repaint();
    } else {
        hide();
    }
}

void WindowCover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}

bool WindowCover::eventFilter(QObject* watched, QEvent* event)
{
    // Follows the window's size at once, before anything is drawn at the new size.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
