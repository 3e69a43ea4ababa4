#include "ui/focus_in_view.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

void keepFocusInView(QScrollArea* area)
{
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        QWidget* content = area->widget();
        if (!now || !content || !content->isAncestorOf(now))
            return;
        const QRect shown(QPoint(0, -content->y()), area->viewport()->size());
        const QRect wanted(now->mapTo(content, QPoint(0, 0)), now->size());
        QScrollBar* bar = area->verticalScrollBar();
        if (wanted.top() < shown.top() || wanted.height() > shown.height())
            bar->setValue(wanted.top());
        else if (wanted.bottom() > shown.bottom())
            bar->setValue(wanted.bottom() - shown.height() + 1);
    });
}
