#pragma once

#include <QString>

class QScrollBar;

// The one look of scroll bars: a thin faint track without arrow buttons and a
// rounded light handle that brightens under the mouse and turns light blue
// while dragged. theme::apply() gives it to every scroll bar of the
// application, popups included.
namespace scroll_bars {

// Thickness of a scroll bar, in logical pixels.
inline constexpr int kThickness = 10;
// Shortest a handle gets, so that a long list can still be grabbed.
inline constexpr int kMinHandleLength = 28;

// The style sheet rules of the look (they name QScrollBar only).
QString styleSheet();

} // namespace scroll_bars
