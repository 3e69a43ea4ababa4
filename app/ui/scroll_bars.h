#pragma once

#include <QProxyStyle>

class QApplication;

// The one look of scroll bars: a thin faint track without arrow buttons and a
// rounded light handle that brightens under the mouse and turns light blue
// while dragged. ScrollBarStyle draws it over any base style;
// theme::apply() installs it for the whole application, popups included.
// Widgets with a style sheet that styles QScrollBar itself keep theirs.
namespace scroll_bars {

// Thickness of a scroll bar, in logical pixels.
inline constexpr int kThickness = 10;
// Shortest a handle gets, so that a long list can still be grabbed.
inline constexpr int kMinHandleLength = 28;

// Makes the application's style a ScrollBarStyle over its current one (once).
void install(QApplication& app);

} // namespace scroll_bars

// A proxy style that draws and measures scroll bars in the kit's look and
// leaves everything else to its base style.
class ScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes ownership of `base` (the default style when null).
    explicit ScrollBarStyle(QStyle* base = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& pos,
                                     const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};
