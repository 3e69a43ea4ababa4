/*
 * Filters the application's focus signal down to one scroll area and scrolls from a queued call,
 * comparing rectangles in the content's own coordinates.
 */
#include "ui/focus_in_view.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace {

void reveal(QScrollArea* area, QWidget* focused)
{
    QWidget* content = area->widget();
    // The focused widget may have been destroyed while the call was queued; the QPointer then
    // gives null.
    if (!focused || !content || !content->isAncestorOf(focused))
        return;
    // Scrolling moves the content up, so a y of -120 means the view starts at 120.
    const QRect shown(QPoint(0, -content->y()), area->viewport()->size());
    const QRect wanted(focused->mapTo(content, QPoint(0, 0)), focused->size());
    QScrollBar* bar = area->verticalScrollBar();
    if (wanted.height() > shown.height()) {
        // Taller than the view: enough of it showing is enough.
        if (wanted.intersected(shown).height() < shown.height() / 2)
            bar->setValue(wanted.top());
    } else if (wanted.top() < shown.top()) {
        bar->setValue(wanted.top());
    } else if (wanted.bottom() > shown.bottom()) {
        // QRect's bottom is inclusive: bottom 499 in a view of 300 gives 200, showing rows 200 to
        // 499.
        bar->setValue(wanted.bottom() - shown.height() + 1);
    }
}

} // namespace

void keepFocusInView(QScrollArea* area)
{
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        if (!now || !area->isAncestorOf(now))
            return;
        // Once pending layouts have run, so the sizes are the ones shown.
        QMetaObject::invokeMethod(
            area, [area, focused = QPointer<QWidget>(now)] { reveal(area, focused); }, Qt::QueuedConnection);
    });
}
