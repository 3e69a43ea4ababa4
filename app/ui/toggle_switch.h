#pragma once

#include "ui/key_button.h"

// An on/off switch: a rounded track with a round knob. Space, Enter and a
// click flip it; hover and keyboard focus show a halo around the knob.
class ToggleSwitch : public KeyButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One of a row of choices; the chosen one is "selected" (a dynamic property,
// so that style sheets and painters can tell). The arrow keys move the focus
// to the previous or next choice beside it (its siblings, in reading order),
// as in a group of radio buttons; Space or Enter then chooses.
class ChoiceButton : public KeyButton {
    Q_OBJECT
public:
    explicit ChoiceButton(QWidget* parent = nullptr) : KeyButton(parent) {}

    bool isSelected() const;
    void setSelected(bool selected);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
