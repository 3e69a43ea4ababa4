/*
 * Paints a three-quarter arc that a timer turns; show and hide events start and stop the timer.
 */
#include "ui/spinner.h"

#include "ui/theme.h"

#include <QPainter>

Spinner::Spinner(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Twelve ticks of 40 ms make a full turn.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent*)
{
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(theme::kAccent), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree counter-clockwise, so the minus turns it clockwise.
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
}
