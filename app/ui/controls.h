#pragma once

#include "ui/icons.h"

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// Small pieces the menus and dialogs build with: labels in a given type and
// colour, dividers, flat round icon buttons, text fields with their captions,
// and the look of filled buttons.
namespace controls {

// A label of `text` at `pixelSize` logical pixels and `weight`, in `color`.
QLabel* label(const QString& text, qreal pixelSize, int weight, const QColor& color, QWidget* parent);

// A faint one-pixel line across its parent's width.
QFrame* divider(QWidget* parent);

// The look of a flat round icon button of the widget class `type`
// ("QPushButton", "QToolButton"): `padding` around an icon of `iconSize`
// logical pixels, a faint face on hover and press, a light-blue ring when
// focused.
QString flatIconButtonStyle(const QString& type, int iconSize, int padding);

// A flat round tool button showing `icon` in `color`, with `toolTip` as its
// tooltip and accessible name; Tab reaches it.
QToolButton* iconToolButton(icons::Icon icon, const QColor& color, int iconSize, int padding,
                            const QString& toolTip, QWidget* parent);

// The look of a dialog's main button: light blue, filled, with corners of
// `radius` logical pixels.
QString filledButtonStyle(int radius);

// A one-line text field holding `text`, in the dialogs' field look with its
// text at `pixelSize`; `caption` is its accessible name.
QLineEdit* textField(const QString& text, const QString& caption, qreal pixelSize, QWidget* parent);

// The small light-blue caption above a field, with the field as its buddy.
QLabel* fieldCaption(const QString& caption, QWidget* field, QWidget* parent);

} // namespace controls
