#pragma once

#include "ui/theme.h"

#include <QColor>
#include <QString>

class ClampedText;
class QLabel;
class QWidget;

// The look shared by the presets menu and its dialogs.
namespace presets_menu_style {

constexpr QRgb kAccent = theme::kAccent;

// A label in the theme's font of `size` and `weight`.
QLabel* label(const QString& text, qreal size, int weight, QColor color, QWidget* parent);
// The same, elided at the right to `width`, with the whole text as tooltip.
QLabel* elidedLabel(const QString& text, qreal size, int weight, QColor color, int width, QWidget* parent);
// Text of at most `maxLines` lines that wraps inside long words and ends
// with an ellipsis when cut, in the theme's font of `size` and `weight`.
ClampedText* clampedText(const QString& text, int maxLines, qreal size, int weight, QColor color, QWidget* parent);
// The "OFICIAL" badge of templates.
QLabel* officialBadge(QWidget* parent);
// Style sheet of the user row's round arrow buttons.
QString roundButtonStyle();

} // namespace presets_menu_style
