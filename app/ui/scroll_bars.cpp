/*
 * Measures, hit-tests and paints scroll bars, and passes other controls to the base style.
 * handleSpan() works out the handle from range, page and position; subControlRect() turns that
 * into rectangles, and both hit-testing and painting take theirs from there, so the three stay in
 * step. A change to the geometry belongs in handleSpan() or subControlRect(), not in the painting.
 */
#include "ui/scroll_bars.h"

#include "ui/theme.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <algorithm>

namespace {

// White at about 6, 32, 55 and 14 % opacity, so the bar takes its tone from what lies behind it.
const QColor kTrack(255, 255, 255, 15);
const QColor kHandle(255, 255, 255, 82);
const QColor kHandleHover(255, 255, 255, 140);
const QColor kHandleDisabled(255, 255, 255, 36);

// The handle's length and its start along the bar, for the bar's range,
// page and position.
std::pair<int, int> handleSpan(const QStyleOptionSlider& bar, int length)
{
    // 64 bits, as the distance between two int limits, and the page times the length below, can
    // exceed an int.
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int handle = length;
    if (range > 0) {
        const qint64 page = std::max(bar.pageStep, 1);
        // The handle takes the page's share of the whole content. With a range of 900, a page of
        // 100 and a bar of 200 that is 100 * 200 / 1000 = 20, raised to 28. Without a range it
        // fills the bar.
        handle = int(std::clamp<qint64>(page * length / (range + page), scroll_bars::kMinHandleLength, length));
    }
    handle = std::min(handle, length);
    // The handle travels over what it leaves free: with 28 of 200 taken, position 450 of 0 to 900
    // starts it at 86 of 172.
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                      std::max(0, length - handle), bar.upsideDown);
    return {handle, start};
}

} // namespace

namespace scroll_bars {

void install(QApplication& app)
{
    // A second call would otherwise put one ScrollBarStyle over another.
    if (qobject_cast<ScrollBarStyle*>(app.style()))
        return;
    // The base is a new instance of the current style, made by name, so the proxy does not depend
    // on the object that setStyle() replaces.
    app.setStyle(new ScrollBarStyle(QStyleFactory::create(app.style()->name())));
}

} // namespace scroll_bars

ScrollBarStyle::ScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

int ScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return scroll_bars::kThickness;
    case PM_ScrollBarSliderMin:
        return scroll_bars::kMinHandleLength;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect ScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                     SubControl subControl, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect groove = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? groove.width() : groove.height();
    // The three parts tile the bar without gaps. For a bar of 200 with a handle of 28 at 86, the
    // page before covers 0 to 86, the handle 86 to 114 and the page after the last 86.
    const auto [handle, start] = handleSpan(*bar, length);
    auto along = [&](int from, int size) {
        return horizontal ? QRect(groove.x() + from, groove.y(), size, groove.height())
                          : QRect(groove.x(), groove.y() + from, groove.width(), size);
    };
    QRect result;
    switch (subControl) {
    case SC_ScrollBarGroove:
        result = groove;
        break;
    case SC_ScrollBarSlider:
        result = along(start, handle);
        break;
    case SC_ScrollBarSubPage:
        result = along(0, start);
        break;
    case SC_ScrollBarAddPage:
        result = along(start + handle, length - start - handle);
        break;
    default: // no arrow buttons
        break;
    }
    // Mirrors the part within the bar for right-to-left layouts; the code above reckons from the
    // left.
    return visualRect(bar->direction, bar->rect, result);
}

QStyle::SubControl ScrollBarStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                         const QPoint& pos, const QWidget* widget) const
{
    if (control != CC_ScrollBar || !qstyleoption_cast<const QStyleOptionSlider*>(option))
        return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    // The groove is left out: it covers the whole bar, and a hit on it would not say which way to
    // page.
    for (const SubControl part : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, part, widget).contains(pos))
            return part;
    return SC_None;
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const QRectF track = QRectF(bar->rect);
    const qreal trackRadius = std::min(track.width(), track.height()) / 2.0;
    painter->setBrush(kTrack);
    painter->drawRoundedRect(track, trackRadius, trackRadius);

    // With nothing to scroll only the track is painted, although handleSpan() gives a handle of
    // full length.
    if (bar->maximum > bar->minimum) {
        const QRectF handle =
            QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(1, 1, -1, -1);
        const bool enabled = bar->state & State_Enabled;
        // A press or hover on the track leaves the handle plain. Sunken is tested before hover
        // because a dragged handle is usually under the mouse as well.
        const bool onHandle = bar->activeSubControls & SC_ScrollBarSlider;
        QColor color = kHandle;
        if (!enabled)
            color = kHandleDisabled;
        else if (onHandle && (bar->state & State_Sunken))
            color = QColor::fromRgba(theme::kDialogTitle);
        else if (onHandle && (bar->state & State_MouseOver))
            color = kHandleHover;
        const qreal radius = std::min(handle.width(), handle.height()) / 2.0;
        painter->setBrush(color);
        painter->drawRoundedRect(handle, radius, radius);
    }
    painter->restore();
}

void ScrollBarStyle::polish(QWidget* widget)
{
    // The base style goes first, so the hover attribute stays on whatever it does to a scroll bar.
    QProxyStyle::polish(widget);
    // The handle brightens under the mouse.
    if (qobject_cast<QScrollBar*>(widget))
        widget->setAttribute(Qt::WA_Hover);
}
