/*
 * Paints a choice tile from its current button state: first the face and its border, then the
 * focus ring, the picture and the label below it. The caller's PicturePainter draws the picture
 * with the same ink as the label, and Look supplies the sizes, which shrink on a narrow tile.
 */
#include "ui/choice_tile.h"

#include "ui/menu_tile.h"
#include "ui/pill_controls.h"
#include "ui/theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

QColor white(qreal alpha)
{
    QColor color(Qt::white);
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

ChoiceTile::ChoiceTile(const QString& label, PicturePainter picture, const Look& look, QWidget* parent)
    : ChoiceButton(parent), m_picture(std::move(picture)), m_look(look)
{
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    setSelected(false);
}

QSize ChoiceTile::minimumSizeHint() const
{
    // With the default 35 pixel picture this is 35 + 12 plus twice the ring room. The label does
    // not count.
    const int side = int(std::ceil(m_look.pictureSide)) + 2 * (pill::kRingRoom + 6);
    return {side, side};
}

QRectF ChoiceTile::faceRect() const
{
    const qreal room = pill::kRingRoom;
    return QRectF(rect()).adjusted(room, room, -room, -room);
}

QColor ChoiceTile::inkColor() const
{
    if (!isEnabled())
        return white(0.35);
    return isSelected() ? QColor(Qt::white) : white(0.8);
}

void ChoiceTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isSelected();
    const QColor accent = QColor::fromRgba(theme::kAccent);

    qreal face = selected ? 0.16 : 0.04;
    // Press is tested before hover because the pointer is usually over a pressed tile. A selected
    // tile goes from 0.16 to 0.26 when pressed and to 0.22 when hovered.
    if (isDown())
        face += 0.10;
    else if (underMouse())
        face += 0.06;
    const qreal border = selected ? 2.0 : 1.0;
    const QRectF outer = faceRect();
    QColor fill = selected ? accent : QColor(Qt::white);
    fill.setAlphaF(float(face));
    painter.setBrush(fill);
    painter.setPen(QPen(selected ? accent : white(0.18), border));
    // A pen is centred on its path, so the inset of half the border keeps the whole stroke inside
    // the face.
    painter.drawRoundedRect(outer.adjusted(border / 2, border / 2, -border / 2, -border / 2), kRadius, kRadius);
    if (showsFocusRing())
        pill::paintFocusRing(painter, outer, kRadius);

    const bool narrow = width() < kNarrowWidth;
    // The ratio turns the default 35 into 31; the one for the label turns 10.5 into 9.8.
    const qreal side = narrow ? m_look.pictureSide * 31.0 / 35.0 : m_look.pictureSide;
    const QColor ink = inkColor();
    const QRectF box((width() - side) / 2.0, m_look.pictureTop, side, side);
    if (m_picture) {
        // The callback may leave the painter with another pen, transform or clip, which must not
        // reach the label.
        painter.save();
        m_picture(painter, box, ink);
        painter.restore();
    }

    const qreal labelSize = narrow ? m_look.labelSize * 9.8 / 10.5 : m_look.labelSize;
    const QFont font = theme::font(labelSize, selected ? QFont::Bold : QFont::Medium);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(ink);
    const qreal textWidth = outer.width() - 8.0;
    qreal y = box.bottom() + 8.0;
    for (const QString& line : MenuTile::wrapLabel(text(), font, textWidth, 2)) {
        painter.drawText(QRectF(outer.left() + 4.0, y, textWidth, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, line);
        y += metrics.height();
    }
}
