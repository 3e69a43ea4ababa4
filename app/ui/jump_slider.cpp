/*
 * Makes a left press jump by first setting the value under the pointer and then passing the same
 * event to QSlider, which finds the handle there and starts its usual drag.
 */
#include "ui/jump_slider.h"
#include "ui/style.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <algorithm>

JumpSlider::JumpSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral(
            "QSlider { min-height: 28px; border-radius: 6px; }"
            "QSlider:focus { background: rgba(127, 216, 255, 0.08); }"
            "QSlider::groove:horizontal { height: 4px; background: rgba(255, 255, 255, 0.22); border-radius: 2px; "
            "}"
            "QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
            "QSlider::handle:horizontal { background: %1; width: 18px; margin: -7px 0; border-radius: 9px; }"
            "QSlider::handle:horizontal:hover { background: #b3ebff; }")
            .arg(style::accent()));
}

void JumpSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    // Set before the signal and the value change, so that slots of either already see isDragging()
    // as true.
    m_dragging = true;
    Q_EMIT pressStarted();
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // A press on the handle itself leaves the value alone, so taking it off-centre causes no jump.
    if (!handle.contains(event->position().toPoint())) {
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        // The handle's left edge travels the groove less one handle width. With a groove of 218 at
        // x 0 and a handle of 18, a press at 109 gives position 100 of 200, the middle; positions
        // beyond either end are clamped to the limits.
        const int span = groove.width() - handle.width();
        const int pos = int(event->position().x()) - groove.x() - handle.width() / 2;
        setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), pos, std::max(1, span)));
    }
    QSlider::mousePressEvent(event);
}

void JumpSlider::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    // Cleared after the base class has run, so slots called during the release still see a drag.
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void JumpSlider::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
}
