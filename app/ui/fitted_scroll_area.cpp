#include "ui/fitted_scroll_area.h"

#include <QResizeEvent>
#include <algorithm>

FittedScrollArea::FittedScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

QSize FittedScrollArea::sizeHint() const
{
    const QWidget* content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const QMargins frame = contentsMargins();
    const QSize contentHint = content->sizeHint();
    // Once laid out, the height for the width the area has; before that, for
    // the width the content asks for.
    const int width = testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_WState_Visible)
                          ? std::max(1, this->width() - frame.left() - frame.right())
                          : contentHint.width();
    int height = content->hasHeightForWidth() ? content->heightForWidth(width) : -1;
    if (height < 0)
        height = contentHint.height();
    return {contentHint.width() + frame.left() + frame.right(), height + frame.top() + frame.bottom()};
}

QSize FittedScrollArea::minimumSizeHint() const
{
    // Any height: the content scrolls.
    return {QScrollArea::minimumSizeHint().width(), 0};
}

void FittedScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A new width may change the height the content needs.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}
