/*
 * Paints a square tile by hand in layers: face and border, then the focus ring, then icon and
 * label as one centred block. The active flag picks the border, the foreground and the base
 * brightness, while press and hover states inherited from the button brighten the face further.
 * The label is kept as the button's text and wrapped afresh at each paint by wrapLabel, which
 * needs no tile and can be used alone.
 */
#include "ui/menu_tile.h"

#include "ui/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// Room between the face's edge and the label.
constexpr qreal kLabelInset = 4.0;
constexpr qreal kLabelGap = 3.0;
// Lines of a two-line label sit a little closer than the font's own height.
constexpr qreal kLineSpacing = 0.9;

QColor white(qreal alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

MenuTile::MenuTile(icons::Icon icon, const QString& label, QWidget* parent) : KeyButton(parent), m_icon(icon)
{
    setText(label);
    setAccessibleName(label);
    setFixedSize(kSide, kSide);
}

void MenuTile::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

qreal MenuTile::borderWidth() const
{
    return m_active ? kActiveBorderWidth : kInactiveBorderWidth;
}

QColor MenuTile::borderColor() const
{
    return white(m_active ? 0.55 : 0.22);
}

QColor MenuTile::foregroundColor() const
{
    return white(m_active ? 1.0 : 0.6);
}

QFont MenuTile::labelFont() const
{
    return theme::font(kLabelSize, QFont::Bold);
}

QStringList MenuTile::labelLines() const
{
    // The insets leave 70 - 2 * 4 = 62 pixels for a line.
    return wrapLabel(text(), labelFont(), kSide - 2 * kLabelInset, kMaxLabelLines);
}

QStringList MenuTile::wrapLabel(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || maxLines <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before textLength() is read, as it decides where the line breaks.
        line.setLineWidth(width);
        // With maxLines 2 this is the second line. It takes the text from its start to the end,
        // with line breaks and runs of spaces made single spaces, and is shortened only if too
        // wide.
        if (int(lines.size()) == maxLines - 1) {
            // The last line takes whatever is left, cut to fit.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Trimming drops the space at which the line broke, which would shift the centring.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QSize MenuTile::sizeHint() const
{
    return {kSide, kSide};
}

void MenuTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Alphas add up: an active tile is 0.08 at rest, 0.14 hovered and 0.18 pressed. Pressed is
    // tested first, since a pressed tile is usually hovered too.
    qreal face = m_active ? 0.08 : 0.03;
    if (isDown())
        face += 0.10;
    else if (underMouse())
        face += 0.06;

    const qreal border = borderWidth();
    // A pen straddles its outline, so insetting by half the border (0.9 of 1.8) keeps the stroke
    // inside the widget.
    const QRectF faceRect = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setBrush(white(face));
    painter.setPen(QPen(borderColor(), border));
    painter.drawRoundedRect(faceRect, kRadius, kRadius);

    if (showsFocusRing()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(kFocusRing), 2.0));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    }

    // Icon and label, centred together.
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QStringList lines = labelLines();
    const qreal lineHeight = metrics.height() * kLineSpacing;
    // The last line counts at full height and those before it at the closer spacing. With a font
    // height of 14, two lines take 14 + 12.6 = 26.6, so the block is 61.6 high and starts 4.2 from
    // the top.
    const qreal labelHeight = lines.isEmpty() ? 0.0 : metrics.height() + lineHeight * qreal(lines.size() - 1);
    const qreal top = (height() - (kIconSize + kLabelGap + labelHeight)) / 2.0;

    const QColor foreground = foregroundColor();
    const QPixmap glyph = icons::pixmap(m_icon, foreground, kIconSize, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - kIconSize) / 2.0, top), glyph);

    painter.setFont(font);
    painter.setPen(foreground);
    qreal y = top + kIconSize + kLabelGap;
    for (const QString& line : lines) {
        // Each box has the full font height although lines advance by 0.9 of it, so neighbouring
        // boxes overlap slightly and letters are not cut.
        painter.drawText(QRectF(kLabelInset, y, width() - 2 * kLabelInset, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, line);
        y += lineHeight;
    }
}
