/*
 * Moves a strip sideways by wheel, by mouse drag and by following the focus. setRow() puts one
 * event filter on the row and the widgets inside it, and ChildAdded events extend it to later
 * ones; the filter turns press, move and release into a drag. Wheel events take another path,
 * through wheelEvent() and scrollByWheel(). Each way ends in the horizontal scroll bar, which is
 * hidden but still holds the position and its limits.
 */
#include "ui/scroll_row.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

ScrollRow::ScrollRow(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    // Lets a drag start on the viewport too, where the row does not cover it.
    viewport()->installEventFilter(this);
}

void ScrollRow::setRow(QWidget* row)
{
    setWidget(row);
    watch(row);
}

void ScrollRow::watch(QObject* object)
{
    // Qt keeps a filter installed twice only once, so watching a widget again does no harm.
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child->isWidgetType())
            watch(child);
}

void ScrollRow::bringIntoView(QWidget* child)
{
    if (!widget() || !widget()->isAncestorOf(child))
        return;
    // The item of the row that holds `child` comes into view whole.
    QWidget* item = child;
    // Climbs to the direct child of the row, so a focused button brings its whole card along.
    while (item->parentWidget() && item->parentWidget() != widget())
        item = item->parentWidget();
    // Applies a pending layout now; otherwise the position of an item just added would be stale.
    if (widget()->layout())
        widget()->layout()->activate();
    ensureWidgetVisible(item, m_visibleMargin, 0);
}

bool ScrollRow::scrollByWheel(QWheelEvent* event)
{
    QScrollBar* bar = horizontalScrollBar();
    int delta = 0;
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    if (!pixels.isNull()) {
        delta = pixels.x() != 0 ? pixels.x() : pixels.y();
    } else {
        // Sideways notches first; a vertical wheel (with or without Shift) moves along the row.
        const int eighths = angle.x() != 0 ? angle.x() : angle.y();
        // The remainder carries fractions of a pixel to the next event. At a step of 50, four
        // turns of 15 give 6, 6, 6 and 7 pixels, together the 25 due for half a notch.
        const int total = eighths * m_wheelStep + m_wheelRemainder;
        delta = total / 120;
        m_wheelRemainder = total % 120;
    }
    const int before = bar->value();
    bar->setValue(std::clamp(before - delta, bar->minimum(), bar->maximum()));
    return bar->value() != before;
}

void ScrollRow::wheelEvent(QWheelEvent* event)
{
    const bool plainVertical =
        event->angleDelta().x() == 0 && event->pixelDelta().x() == 0 && !(event->modifiers() & Qt::ShiftModifier);
    // A sideways or Shift turn is accepted even at an end, so the page around does not move for
    // it.
    if (scrollByWheel(event) || !plainVertical)
        event->accept();
    else
        event->ignore(); // at an end: the page around scrolls instead
}

bool ScrollRow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* child = static_cast<QChildEvent*>(event)->child();
            child->isWidgetType() && watched != viewport())
            watch(child);
        break;
    case QEvent::FocusIn:
        // Focus from the keyboard (or given by the program) brings its item
        // into view; a click needs no scrolling, its item is under the pointer.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason && watched->isWidgetType())
            bringIntoView(static_cast<QWidget*>(watched));
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Buttons inside keep their own press; a drag starts anywhere else.
        if (mouse->button() == Qt::LeftButton && !qobject_cast<QAbstractButton*>(watched)) {
            m_pressed = true;
            m_dragging = false;
            // Global, because the widgets move under the pointer as the row scrolls and local
            // positions would shift with them.
            m_pressPosition = mouse->globalPosition();
            m_pressValue = horizontalScrollBar()->value();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton))
            break;
        const double dx = mouse->globalPosition().x() - m_pressPosition.x();
        if (!m_dragging && std::abs(dx) > kDragStart)
            m_dragging = true;
        if (m_dragging) {
            QScrollBar* bar = horizontalScrollBar();
            // Reckoned from the value at the press, so rounding does not add up: pressed at 200, a
            // move of -11 gives 211. A move of exactly 10 does not start a drag.
            bar->setValue(std::clamp(m_pressValue - int(std::lround(dx)), bar->minimum(), bar->maximum()));
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_pressed)
            break;
        m_pressed = false;
        if (m_dragging) {
            m_dragging = false;
            return true; // the end of a drag is no click
        }
        break;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}
