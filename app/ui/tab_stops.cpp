#include "ui/tab_stops.h"

#include <QApplication>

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
    for (int i = 0; i < count && at < 0; ++i)
        if (stops[size_t(i)] && stops[size_t(i)]->isAncestorOf(focus))
            at = i;
    if (at < 0)
        return false;
    for (int step = 1; step < count; ++step) {
        QWidget* next = stops[size_t(((at + (forward ? step : -step)) % count + count) % count)];
        if (next && next->isEnabled() && next->isVisible() && (next->focusPolicy() & Qt::TabFocus)) {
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
