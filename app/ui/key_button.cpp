/*
 * Turns Enter and Return into clicks and keeps a flag, set from the reason on focus in and cleared
 * on focus out, that showsFocusRing reads.
 */
#include "ui/key_button.h"

#include <QKeyEvent>

KeyButton::KeyButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

bool KeyButton::showsFocusRing() const
{
    return m_keyboardFocus && hasFocus();
}

void KeyButton::keyPressEvent(QKeyEvent* event)
{
    // Repeats of a held key are left out, so holding it clicks once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void KeyButton::focusInEvent(QFocusEvent* event)
{
    m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void KeyButton::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}
