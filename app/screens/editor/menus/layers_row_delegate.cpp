/*
 * Lays out and paints the rows of the layers list. The geometry derives from the row's rectangle:
 * the card is trimmed from it, the buttons are counted back from the card's right edge, and
 * painting, hit testing and tooltips share the resulting rectangles. paint() reads the marker's
 * state from the model's roles and combines it with the hover, press and focus state pushed in by
 * the view. The setters only store that state, so the view has to repaint the rows concerned.
 * Icons are drawn once into cached pixmaps and reused.
 */
#include "screens/editor/menus/layers_row_delegate.h"

#include "screens/editor/menus/layers_list_model.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Texts of the rows.
namespace text {
const QString hide = QStringLiteral("Ocultar");
const QString show = QStringLiteral("Mostrar");
const QString lock = QStringLiteral("Bloquear");
const QString unlock = QStringLiteral("Desbloquear");
const QString rename = QStringLiteral("Renomear");
const QString duplicate = QStringLiteral("Duplicar");
const QString moveToTop = QStringLiteral("Mover para topo");
const QString moveToBottom = QStringLiteral("Mover para base");
const QString exchangeUp = QStringLiteral("Subir na lista e trocar posição no canvas");
const QString exchangeDown = QStringLiteral("Descer na lista e trocar posição no canvas");
const QString closeToBackground = QStringLiteral("Cor próxima do fundo: o marcador pode sumir no chroma key");
} // namespace text

// Glyphs of the icon font beyond the kit's named icons.
constexpr char16_t kVerticalAlignTop = 0xe25a;
constexpr char16_t kVerticalAlignBottom = 0xe258;
constexpr char16_t kArrowUpward = 0xe5d8;
constexpr char16_t kArrowDownward = 0xe5db;
const char16_t kWarning = icons::glyph(icons::Icon::warning).unicode();

constexpr int kCardInsetY = 3;
constexpr int kRightPadding = 6;
constexpr int kLabelLeft = 14;
constexpr int kGap = 6;
constexpr QRgb kIconColor = 0xDDFFFFFF;
constexpr QRgb kActiveIconColor = theme::kAccent;

QRect cardRect(const QRect& row)
{
    // Leaves 3 pixels above and below: a 52 pixel row carries a 46 pixel card, and neighbouring
    // cards are 6 apart.
    return row.adjusted(0, kCardInsetY, 0, -kCardInsetY);
}

// Left edge of the first button.
int buttonsLeft(const QRect& row)
{
    // QRect::right() is left + width - 1, hence the + 1. For a row 500 wide starting at 0: 499 + 1
    // - 6 - 8 * 34 = 222.
    return cardRect(row).right() + 1 - kRightPadding - (kLayerActionCount - 1) * LayersRowDelegate::kButtonSize;
}

// The eye and lock icons show the marker's present state, while toolTip() names what a click would
// do: a hidden marker has the crossed eye and the tip "Mostrar". The label has no icon and gives
// 0.
char16_t code(LayerAction action, bool hidden, bool locked)
{
    switch (action) {
    case LayerAction::toggleHidden:
        return icons::glyph(hidden ? icons::Icon::visibilityOff : icons::Icon::visibility).unicode();
    case LayerAction::toggleLocked:
        return icons::glyph(locked ? icons::Icon::lock : icons::Icon::lockOpen).unicode();
    case LayerAction::rename:
        return icons::glyph(icons::Icon::edit).unicode();
    case LayerAction::duplicate:
        return icons::glyph(icons::Icon::copy).unicode();
    case LayerAction::moveToTop:
        return kVerticalAlignTop;
    case LayerAction::moveToBottom:
        return kVerticalAlignBottom;
    case LayerAction::exchangeWithPrevious:
        return kArrowUpward;
    case LayerAction::exchangeWithNext:
        return kArrowDownward;
    case LayerAction::select:
        break;
    }
    return 0;
}

} // namespace

LayersRowDelegate::LayersRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect LayersRowDelegate::actionRect(const QRect& row, LayerAction action)
{
    const QRect card = cardRect(row);
    if (action == LayerAction::select)
        return QRect(QPoint(card.left(), card.top()), QPoint(buttonsLeft(row) - 1, card.bottom()));
    // The enum's order is the order on screen: toggleHidden is 1 and takes slot 0,
    // exchangeWithNext is 8 and takes slot 7. Reordering LayerAction moves the buttons.
    const int slot = int(action) - 1;
    // The + 1 makes up for QRect::center() rounding down. In a row at y 0 the card spans 3 to 48
    // with centre 25, so the button spans 9 to 42 and has 6 pixels of card on either side.
    return QRect(buttonsLeft(row) + slot * kButtonSize, card.center().y() - kButtonSize / 2 + 1, kButtonSize,
                 kButtonSize);
}

QRect LayersRowDelegate::warningRect(const QRect& row)
{
    // Lies inside the label area, so actionAt() reports select for a click on the sign. With the
    // first button at 222 the sign starts at 222 - 6 - 18 = 198.
    return QRect(buttonsLeft(row) - kGap - kWarningSize, cardRect(row).center().y() - kWarningSize / 2 + 1,
                 kWarningSize, kWarningSize);
}

std::optional<LayerAction> LayersRowDelegate::actionAt(const QRect& row, QPoint pos)
{
    if (!cardRect(row).contains(pos))
        return std::nullopt;
    // Starts at 1 because 0 is the label. The label area ends one pixel before the first button,
    // so no position belongs to both; the strips of card above, below and right of the buttons
    // belong to neither.
    for (int i = 1; i < kLayerActionCount; ++i) {
        if (actionRect(row, LayerAction(i)).contains(pos))
            return LayerAction(i);
    }
    if (actionRect(row, LayerAction::select).contains(pos))
        return LayerAction::select;
    return std::nullopt;
}

QString LayersRowDelegate::toolTip(LayerAction action, bool hidden, bool locked)
{
    switch (action) {
    case LayerAction::toggleHidden:
        return hidden ? text::show : text::hide;
    case LayerAction::toggleLocked:
        return locked ? text::unlock : text::lock;
    case LayerAction::rename:
        return text::rename;
    case LayerAction::duplicate:
        return text::duplicate;
    case LayerAction::moveToTop:
        return text::moveToTop;
    case LayerAction::moveToBottom:
        return text::moveToBottom;
    case LayerAction::exchangeWithPrevious:
        return text::exchangeUp;
    case LayerAction::exchangeWithNext:
        return text::exchangeDown;
    case LayerAction::select:
        break;
    }
    return {};
}

QString LayersRowDelegate::closeToBackgroundToolTip()
{
    return text::closeToBackground;
}

void LayersRowDelegate::setHover(int row, std::optional<LayerAction> action)
{
    m_hoverRow = row;
    m_hoverAction = action;
}

void LayersRowDelegate::setPressed(int row, std::optional<LayerAction> action)
{
    m_pressedRow = row;
    m_pressedAction = action;
}

void LayersRowDelegate::setFocusAction(LayerAction action)
{
    m_focusAction = action;
}

const QPixmap& LayersRowDelegate::glyph(char16_t glyphCode, QRgb color, qreal dpr) const
{
    // Three fields that must not overlap, or two icons would share one pixmap: the glyph in the
    // top 16 bits, the pixel ratio times 100 in the next 16 (1.5 is kept as 150) and the colour in
    // the low 32.
    const quint64 key = (quint64(glyphCode) << 48) | (quint64(qRound(dpr * 100) & 0xFFFF) << 32) | quint64(color);
    auto it = m_glyphs.find(key);
    if (it != m_glyphs.end())
        return *it;
    // Sized in device pixels: 20 at a ratio of 1.5 gives 30 by 30. Once the ratio is set, the
    // drawing below works in logical units again.
    QPixmap pm(QSize(kIconSize, kIconSize) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so it is cleared before the glyph is drawn.
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor::fromRgba(color));
    painter.setFont(icons::font(kIconSize));
    painter.drawText(QRectF(0, 0, kIconSize, kIconSize), Qt::AlignCenter, QString(QChar(glyphCode)));
    painter.end();
    // The reference points into the hash, and a later insert may move its entries, so callers
    // should use it before asking for another glyph.
    return *m_glyphs.insert(key, pm);
}

void LayersRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const QRect row = option.rect;
    const int r = index.row();
    const bool selected = index.data(LayersListModel::SelectedRole).toBool();
    const bool hidden = index.data(LayersListModel::HiddenRole).toBool();
    const bool locked = index.data(LayersListModel::LockedRole).toBool();
    const bool warn = index.data(LayersListModel::CloseToBackgroundRole).toBool();
    // The view sets this state on the current row alone, and only while it has the focus, so a
    // single row shows the focus ring.
    const bool viewFocused = option.state & QStyle::State_HasFocus;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The card: light blue outline for the selected marker, a faint one otherwise.
    const QRectF card = QRectF(cardRect(row)).adjusted(1, 1, -1, -1);
    painter->setBrush(m_hoverRow == r ? QColor(255, 255, 255, 12) : QColor(Qt::transparent));
    painter->setPen(QPen(QColor::fromRgba(selected ? kSelectedOutline : kPlainOutline), selected ? 2.0 : 1.0));
    painter->drawRoundedRect(card, 10, 10);

    // Hover, press and keyboard focus of the label and the buttons.
    const auto highlight = [&](LayerAction action, const QRectF& area, qreal radius) {
        // An empty action never equals `action`, so a press or hover beside the actions lights
        // none of them. A press wins over hover with the stronger fill, and the focus ring is
        // drawn on top of either.
        const bool pressed = m_pressedRow == r && m_pressedAction == action;
        const bool hovered = m_hoverRow == r && m_hoverAction == action;
        if (pressed || hovered) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(255, 255, 255, pressed ? 48 : 28));
            painter->drawRoundedRect(area, radius, radius);
        }
        if (viewFocused && m_focusAction == action) {
            painter->setPen(QPen(QColor::fromRgba(kSelectedOutline), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(area.adjusted(1, 1, -1, -1), radius, radius);
        }
    };

    const QRect labelArea = actionRect(row, LayerAction::select);
    highlight(LayerAction::select, QRectF(labelArea).adjusted(3, 3, -2, -3), 8);
    // With the first button at 222 the label area ends at 221, so the text may reach 215, or 192
    // when the warning sign at 198 takes its place. The width is floored at 0 for rows too narrow
    // for any text.
    const int textRight = (warn ? warningRect(row).left() : labelArea.right()) - kGap;
    const QRect textRect(labelArea.left() + kLabelLeft, labelArea.top(),
                         std::max(0, textRight - labelArea.left() - kLabelLeft), labelArea.height());
    // The selected row's heavier font is wider, so the text is shortened with the metrics of this
    // same font.
    const QFont font = theme::font(14, selected ? QFont::DemiBold : QFont::Normal);
    painter->setFont(font);
    painter->setPen(QColor(255, 255, 255, hidden ? 130 : 235));
    const QString label = index.data(LayersListModel::LabelRole).toString();
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(font).elidedText(label, Qt::ElideRight, textRect.width()));

    if (warn)
        painter->drawPixmap(warningRect(row).topLeft() - QPoint(1, 1), glyph(kWarning, theme::kAmber, dpr),
                            QRect(QPoint(0, 0), QSize(kWarningSize, kWarningSize) * dpr));

    for (int i = 1; i < kLayerActionCount; ++i) {
        const auto action = LayerAction(i);
        const QRect button = actionRect(row, action);
        // The 34 pixel button shrinks to 32, and a radius of 34 / 2 - 1 = 16 makes the highlight a
        // full circle.
        highlight(action, QRectF(button).adjusted(1, 1, -1, -1), kButtonSize / 2.0 - 1);
        const bool active =
            (action == LayerAction::toggleHidden && hidden) || (action == LayerAction::toggleLocked && locked);
        const QPixmap& icon = glyph(code(action, hidden, locked), active ? kActiveIconColor : kIconColor, dpr);
        // The + 1 again offsets the rounded centre: a button at x 222 has centre 238, so the icon
        // starts at 238 - 10 + 1 = 229, 7 pixels from either edge.
        const QPoint at = button.center() - QPoint(kIconSize / 2, kIconSize / 2) + QPoint(1, 1);
        painter->drawPixmap(at, icon);
    }
    painter->restore();
}

QSize LayersRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), kRowHeight);
}

bool LayersRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const std::optional<LayerAction> action = actionAt(option.rect, event->pos());
    QString tip;
    QRect area;
    // Buttons come first, then the warning, then the label. The warning has to be asked before the
    // label because it lies inside the label's area, and its tip would otherwise never appear.
    if (action && *action != LayerAction::select) {
        tip = toolTip(*action, index.data(LayersListModel::HiddenRole).toBool(),
                      index.data(LayersListModel::LockedRole).toBool());
        area = actionRect(option.rect, *action);
    } else if (index.data(LayersListModel::CloseToBackgroundRole).toBool() &&
               warningRect(option.rect).contains(event->pos())) {
        tip = closeToBackgroundToolTip();
        area = warningRect(option.rect);
    } else if (action) {
        // The whole label, since paint() may have cut it short.
        tip = index.data(LayersListModel::LabelRole).toString();
        area = actionRect(option.rect, LayerAction::select);
    }
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    // The area ties the tip to its button, sign or label: it goes away once the mouse leaves that
    // rectangle.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), area);
    return true;
}
