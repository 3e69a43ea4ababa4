#pragma once

#include <QString>

class QComboBox;
class QWidget;

// The kit's drop-down button: the field look of the dialogs (a faint face, a
// light outline, rounded corners, a light-blue ring when focused) with its
// menu on the dark dialog colour. The wheel changes its choice only while it
// has the focus; otherwise the wheel scrolls whatever holds it.
namespace drop_down {

// The style sheet of the look.
QString styleSheet();

// A drop-down in the look; `caption` is its accessible name.
QComboBox* create(const QString& caption, QWidget* parent);

} // namespace drop_down
