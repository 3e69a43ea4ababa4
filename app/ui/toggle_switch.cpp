#include "ui/toggle_switch.h"

#include "ui/theme.h"

#include <QPainter>
#include <QVariant>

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
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    painter.setPen(on ? Qt::NoPen : QPen(QColor(255, 255, 255, 140), 2));
    painter.setBrush(on ? QColor::fromRgba(theme::kAccent) : QColor(255, 255, 255, 30));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double knob = on ? track.height() - 6 : track.height() - 12;
    const QPointF centre(on ? track.right() - track.height() / 2 : track.left() + track.height() / 2,
                         track.center().y());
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
    if (isSelected() == selected && property("selected").isValid())
        return;
    setProperty("selected", selected);
    update();
}
