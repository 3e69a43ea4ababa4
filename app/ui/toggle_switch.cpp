/*
 * Paints a switch from its checked, hover and focus state, and lets arrow keys walk between
 * sibling choice buttons. A choice keeps its selected flag in a dynamic property, which moving the
 * focus leaves alone. Keys that are not plain arrows go on to KeyButton.
 */
#include "ui/toggle_switch.h"

#include "ui/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <vector>

ToggleSwitch::ToggleSwitch(QWidget* parent) : KeyButton(parent)
{
    setCheckable(true);
    setFixedSize(52, 32);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    // The 52 x 32 widget leaves a 48 x 24 track. The inset makes room for the halo: its radius is
    // 24 / 2 + 2 = 14 and the knob's centre is 14 from the near side, so it just fits.
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    painter.setPen(on ? Qt::NoPen : QPen(QColor(255, 255, 255, 140), 2));
    painter.setBrush(on ? QColor::fromRgba(theme::kAccent) : QColor(255, 255, 255, 30));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob's diameter is 18 when on and 12 when off.
    const double knob = on ? track.height() - 6 : track.height() - 12;
    const QPointF centre(on ? track.right() - track.height() / 2 : track.left() + track.height() / 2,
                         track.center().y());
    // Drawn before the knob so that the knob stays on top; focus decides the colour when the
    // pointer is over the switch too.
    if (underMouse() || hasFocus()) {
        QColor halo = QColor::fromRgba(theme::kAccent);
        halo.setAlpha(90);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hasFocus() ? halo : QColor(255, 255, 255, 40));
        painter.drawEllipse(centre, track.height() / 2 + 2, track.height() / 2 + 2);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? QColor(0x0b, 0x1a, 0x22) : QColor(255, 255, 255, 200));
    painter.drawEllipse(centre, knob / 2, knob / 2);
}

bool ChoiceButton::isSelected() const
{
    return property("selected").toBool();
}

void ChoiceButton::setSelected(bool selected)
{
    // An unset property also reads as false, so the isValid() test lets a first setSelected(false)
    // through to create it.
    if (isSelected() == selected && property("selected").isValid())
        return;
    setProperty("selected", selected);
    update();
}

void ChoiceButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    if ((!back && !forward) || event->modifiers() != Qt::NoModifier || !parentWidget()) {
        KeyButton::keyPressEvent(event);
        return;
    }
    // The choices beside this one that can take the focus, in reading order.
    std::vector<ChoiceButton*> row;
    for (ChoiceButton* choice : parentWidget()->findChildren<ChoiceButton*>(Qt::FindDirectChildrenOnly)) {
        // This button goes in whatever its own state, so the search below is sure to find it and
        // the steps to either side start from a valid place.
        if (choice == this ||
            (choice->isVisibleTo(parentWidget()) && choice->isEnabled() && (choice->focusPolicy() & Qt::TabFocus)))
            row.push_back(choice);
    }
    // Buttons at (0, 0), (60, 0) and (0, 40) sort in that order, so Right on the second moves to
    // the third, on the next line.
    std::sort(row.begin(), row.end(), [](const ChoiceButton* a, const ChoiceButton* b) {
        const QPoint pa = a->pos();
        const QPoint pb = b->pos();
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    const auto at = std::find(row.begin(), row.end(), this);
    ChoiceButton* next = nullptr;
    if (back && at != row.begin())
        next = *(at - 1);
    else if (forward && at + 1 != row.end())
        next = *(at + 1);
    if (!next) {
        // At the end of the row the key goes on to the parent (a list may
        // scroll with it).
        event->ignore();
        return;
    }
    next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    event->accept();
}
