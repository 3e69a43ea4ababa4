/*
 * Paints chips, pill buttons and the options button from the state they have at paint time:
 * checked, pressed, hovered, focused. Their size hints add kRingRoom on both sides of the face,
 * and paintEvent() draws the face inside that margin, so that paintFocusRing() has room around it.
 * PopupMenu is styled by a style sheet instead. OptionsButton opens its menu through openMenu(),
 * for clicks and keys alike, and repaints when the menu opens and closes.
 */
#include "ui/pill_controls.h"
#include "ui/style.h"

#include "ui/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace pill {

void paintFocusRing(QPainter& painter, const QRectF& pill, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(kAccent), 2.0));
    // With kRingRoom at 3 the line's middle lies 2 outside the pill. The pen is 2 wide, so the
    // ring covers 1 to 3 outside: a gap of 1, and nothing beyond the reserved room. The radius
    // grows by the same amount to keep the curves parallel.
    const qreal grow = kRingRoom - 1;
    painter.drawRoundedRect(pill.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    painter.restore();
}

} // namespace pill

namespace {

QColor white(qreal alpha)
{
    // Alpha runs from 0 to 1 here: 0.20 becomes 51 of 255.
    return QColor(255, 255, 255, qRound(alpha * 255));
}

// The pill of `height` centred in `widget`'s rectangle, with room for the ring.
QRectF centredPill(const QWidget& widget, int pillHeight)
{
    // Dividing by 2.0 keeps halves: a pill of 30 starts at 3 in a widget 36 high, and at 3.5 in
    // one 37 high.
    const qreal top = (widget.height() - pillHeight) / 2.0;
    return QRectF(pill::kRingRoom, top, widget.width() - 2 * pill::kRingRoom, pillHeight);
}

} // namespace

// ---- Chip

Chip::Chip(const QString& text, QWidget* parent) : KeyButton(parent)
{
    setText(text);
    setCheckable(true);
    setAccessibleName(text);
    setFont(theme::font(kTextSize, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Chip::sizeHint() const
{
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    // A text 40 wide gives 40 + 28 + 6 = 74, by 30 + 6 = 36 high.
    return {textWidth + 2 * kHorizontalPadding + 2 * pill::kRingRoom, kPillHeight + 2 * pill::kRingRoom};
}

QRectF Chip::pillRect() const
{
    return centredPill(*this, kPillHeight);
}

void Chip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pillArea = pillRect();
    const qreal radius = pillArea.height() / 2;
    if (isChecked()) {
        QColor face = QColor::fromRgba(pill::kAccent);
        // Pressed is tested before hovered, since a button held down with the mouse is normally
        // under it as well.
        if (isDown())
            face = face.darker(115);
        else if (underMouse())
            face = face.lighter(108);
        painter.setPen(Qt::NoPen);
        painter.setBrush(face);
        painter.drawRoundedRect(pillArea, radius, radius);
    } else {
        painter.setPen(QPen(white(0.30), 1.0));
        painter.setBrush(isDown() ? white(0.16) : (underMouse() ? white(0.08) : QColor(Qt::transparent)));
        // The outline is centred on its path, so half a pixel inwards keeps it within the pill.
        // The filled face above has no pen and needs no inset.
        painter.drawRoundedRect(pillArea.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    painter.setPen(isChecked() ? QColor::fromRgba(pill::kOnAccent) : QColor(Qt::white));
    painter.drawText(pillArea, Qt::AlignCenter, text());
    if (showsFocusRing())
        pill::paintFocusRing(painter, pillArea, radius);
}

// ---- PillButton

PillButton::PillButton(std::optional<icons::Icon> icon, const QString& text, QWidget* parent)
    : KeyButton(parent), m_icon(icon)
{
    setText(text);
    setAccessibleName(text);
    setFont(theme::font(kTextSize, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PillButton::sizeHint() const
{
    const int height = kPillHeight + 2 * pill::kRingRoom;
    // Without a text the widget is a square of 40; the pill in it is 34 by 34 with radius 17,
    // which makes a circle.
    if (text().isEmpty())
        return {height, height};
    int width = 2 * kHorizontalPadding + QFontMetrics(font()).horizontalAdvance(text());
    // The 8 is the gap between icon and text and must match the one in paintEvent(). A text 50
    // wide with an icon gives 28 + 50 + 28 + 6 = 112.
    if (m_icon)
        width += kIconSize + 8;
    return {width + 2 * pill::kRingRoom, height};
}

QRectF PillButton::pillRect() const
{
    return centredPill(*this, kPillHeight);
}

void PillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pillArea = pillRect();
    const qreal radius = pillArea.height() / 2;
    qreal face = 0.06;
    if (isDown())
        face = 0.20;
    else if (underMouse())
        face = 0.14;
    const QColor foreground = isEnabled() ? QColor(Qt::white) : white(0.38);
    painter.setPen(QPen(white(0.22), 1.0));
    painter.setBrush(white(face));
    painter.drawRoundedRect(pillArea.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const QFontMetricsF metrics(font());
    const qreal textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const qreal iconWidth = m_icon ? kIconSize : 0;
    const qreal gap = m_icon && !text().isEmpty() ? 8 : 0;
    // Icon, gap and text are centred as one group. At the hinted width of 112 for a text 50 wide,
    // the centre is 56 and the group 78 wide, so it starts at 17: the ring's room of 3 plus the
    // padding of 14.
    qreal x = pillArea.center().x() - (iconWidth + gap + textWidth) / 2;
    if (m_icon) {
        const QPixmap glyph = icons::pixmap(*m_icon, foreground, kIconSize, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, pillArea.center().y() - kIconSize / 2.0), glyph);
        x += iconWidth + gap;
    }
    if (!text().isEmpty()) {
        painter.setPen(foreground);
        // drawText() clips to its rectangle by default; the extra pixel leaves room for rounding
        // in the measured width.
        painter.drawText(QRectF(x, pillArea.top(), textWidth + 1, pillArea.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    if (showsFocusRing())
        pill::paintFocusRing(painter, pillArea, radius);
}

// ---- PopupMenu

PopupMenu::PopupMenu(QWidget* parent) : QMenu(parent)
{
    setFont(theme::font(14));
    // name() returns #rrggbb without alpha, which loses nothing as long as kSurface is opaque.
    setStyleSheet(
        QStringLiteral("QMenu { background: %1; color: white; border: 1px solid rgba(255, 255, 255, 0.18);"
                       " padding: 6px 0; }"
                       "QMenu::item { padding: 8px 28px 8px 18px; background: transparent; }"
                       "QMenu::item:selected { background: rgba(127, 216, 255, 0.18); color: %2; }"
                       "QMenu::item:disabled { color: rgba(255, 255, 255, 0.38); }"
                       "QMenu::separator { height: 1px; background: rgba(255, 255, 255, 0.12);"
                       " margin: 6px 0; }")
            .arg(QColor::fromRgba(kSurface).name(), style::accent()));
}

// ---- OptionsButton

OptionsButton::OptionsButton(const QString& toolTip, QWidget* parent)
    : KeyButton(parent), m_menu(new PopupMenu(this))
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Return, Enter, Space and Down are handled in keyPressEvent() and do not reach the button's
    // own click handling, so a key press does not also arrive here.
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(false); });
}

QSize OptionsButton::sizeHint() const
{
    return {kDiameter + 2 * pill::kRingRoom, kDiameter + 2 * pill::kRingRoom};
}

void OptionsButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF round(width() / 2.0 - kDiameter / 2.0, height() / 2.0 - kDiameter / 2.0, kDiameter, kDiameter);
    qreal face = 0;
    // The button keeps its pressed look for as long as its menu is open.
    if (isDown() || m_menu->isVisible())
        face = 0.18;
    else if (underMouse())
        face = 0.10;
    if (face > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(face));
        painter.drawEllipse(round);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const qreal dot = 3.6;
    // The dots sit at -6, 0 and +6 from the centre; at 3.6 across they leave gaps of 2.4.
    for (int i = -1; i <= 1; ++i)
        painter.drawEllipse(QPointF(round.center().x(), round.center().y() + i * 6.0), dot / 2, dot / 2);
    if (showsFocusRing())
        pill::paintFocusRing(painter, round, kDiameter / 2.0);
}

void OptionsButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
        // Holding the key down opens the menu once. Repeats are still accepted, so they go neither
        // to the base class nor to the parent.
        if (!event->isAutoRepeat())
            openMenu(true);
        event->accept();
        return;
    default:
        KeyButton::keyPressEvent(event);
    }
}

void OptionsButton::openMenu(bool fromKeyboard)
{
    if (m_menu->isVisible() || m_menu->actions().isEmpty())
        return;
    // The negative offset lines up the right edges: a button 34 wide with a menu 160 wide puts the
    // menu's left edge at -126.
    const QPoint below = mapToGlobal(QPoint(width() - m_menu->sizeHint().width(), height()));
    // popup() returns at once, unlike exec(), so the rest of this method runs while the menu is
    // open.
    m_menu->popup(below);
    if (fromKeyboard) {
        // Separators and disabled entries are passed over; if nothing else is there, no entry
        // becomes active.
        for (QAction* action : m_menu->actions())
            if (action->isEnabled() && !action->isSeparator()) {
                m_menu->setActiveAction(action);
                break;
            }
    }
    QPointer<OptionsButton> self(this);
    // The connection is made anew at each opening, so it must end after one use; otherwise old
    // ones would pile up and each would ask for a repaint.
    connect(
        m_menu, &QMenu::aboutToHide, this,
        [self] {
            if (self)
                self->update();
        },
        Qt::SingleShotConnection);
    update();
}
