#include "ui/scroll_bars.h"

namespace scroll_bars {

QString styleSheet()
{
    return QStringLiteral(
               "QScrollBar { background: rgba(255, 255, 255, 0.06); border: none; border-radius: %1px; margin: 0; "
               "}"
               "QScrollBar:vertical { width: %2px; }"
               "QScrollBar:horizontal { height: %2px; }"
               "QScrollBar::handle { background: rgba(255, 255, 255, 0.32); border-radius: %3px; margin: 1px; }"
               "QScrollBar::handle:vertical { min-height: %4px; }"
               "QScrollBar::handle:horizontal { min-width: %4px; }"
               "QScrollBar::handle:hover { background: rgba(255, 255, 255, 0.55); }"
               "QScrollBar::handle:pressed { background: #7fd8ff; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; "
               "}"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(kThickness / 2)
        .arg(kThickness)
        .arg(kThickness / 2 - 1)
        .arg(kMinHandleLength);
}

} // namespace scroll_bars
