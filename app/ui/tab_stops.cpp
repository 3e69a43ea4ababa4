/*
 * The container's focusNextPrevChild and the event filter on separate controls hand their stops to
 * the same search, which finds the focused stop and steps round the list to the first other one
 * that can take the focus. If there is none, Qt's own handling runs instead. The lists hold
 * QPointers, so a deleted stop reads as null and is passed over.
 */
#include "ui/tab_stops.h"

#include <QApplication>
#include <QKeyEvent>

namespace tab_stops {

bool moveAlong(const std::vector<QPointer<QWidget>>& stops, bool forward)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    const int count = int(stops.size());
    int at = -1;
    for (int i = 0; i < count && at < 0; ++i)
        if (stops[size_t(i)] == focus)
            at = i;
    // An exact match wins over an ancestor, hence the second pass: focus inside a compound control
    // counts as being on that control.
    for (int i = 0; i < count && at < 0; ++i)
        if (stops[size_t(i)] && stops[size_t(i)]->isAncestorOf(focus))
            at = i;
    // From elsewhere (a dialog itself, focused by a click on its background)
    // Tab enters at the first stop and Shift+Tab at the last.
    if (at < 0)
        at = forward ? -1 : count;
    for (int step = 1; step <= count; ++step) {
        // Adding count keeps the index from going negative: with 4 stops, one step back from 0
        // gives (-1 % 4 + 4) % 4 = 3.
        QWidget* next = stops[size_t(((at + (forward ? step : -step)) % count + count) % count)];
        if (next && next != focus && next->isEnabled() && next->isVisible() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace tab_stops

bool TabStopsWidget::focusNextPrevChild(bool next)
{
    return tab_stops::moveAlong(m_stops, next) || QWidget::focusNextPrevChild(next);
}

TabRing::TabRing(std::vector<QPointer<QWidget>> stops, QObject* parent)
    : QObject(parent), m_stops(std::move(stops))
{
    for (QWidget* stop : m_stops)
        if (stop)
            stop->installEventFilter(this);
}

bool TabRing::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool backwards = key->key() == Qt::Key_Backtab ||
                                   (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
            // Returning true consumes the key, so neither the control nor Qt moves the focus a
            // second time.
            if ((key->key() == Qt::Key_Tab || backwards) && tab_stops::moveAlong(m_stops, !backwards))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
