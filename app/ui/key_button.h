#pragma once

#include <QAbstractButton>

// Base of the buttons the kit paints by hand (tiles, swatches, switches): a
// pointing-hand cursor, hover tracking and keyboard focus. Enter and Return
// click it as Space does, and it remembers whether its focus came from the
// keyboard, so that a subclass can draw a focus ring for keyboard users only.
class KeyButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit KeyButton(QWidget* parent = nullptr);

    // True while the button has the focus and got it other than by a click.
    bool showsFocusRing() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_keyboardFocus = false;
};
