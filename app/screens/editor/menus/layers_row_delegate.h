#pragma once

#include "ui/theme.h"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <optional>

// What a row of the layers list offers, left to right: the label (selects
// the marker) and eight buttons.
enum class LayerAction {
    select,
    toggleHidden,
    toggleLocked,
    rename,
    duplicate,
    moveToTop,
    moveToBottom,
    exchangeWithPrevious,
    exchangeWithNext,
};
inline constexpr int kLayerActionCount = 9;

// Paints the rows of the layers list from the model's roles: an outlined
// card (light blue for the selected marker) with the number and name, a
// warning sign for a marker whose colour is close to the background, and
// the eight action buttons with their icons. The view tells it which row and
// action the mouse is over, pressed or focused, and asks it where each
// action sits.
class LayersRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;
    static constexpr int kButtonSize = 34;
    static constexpr int kIconSize = 20;
    static constexpr int kWarningSize = 18;
    static constexpr QRgb kSelectedOutline = theme::kAccent;
    static constexpr QRgb kPlainOutline = 0x29FFFFFF;

    explicit LayersRowDelegate(QObject* parent = nullptr);

    // Where `action` sits in a row occupying `row`; the label area for select.
    static QRect actionRect(const QRect& row, LayerAction action);
    // Where the warning sign sits in a row.
    static QRect warningRect(const QRect& row);
    // The action under `pos` in a row occupying `row`, or nothing outside it.
    static std::optional<LayerAction> actionAt(const QRect& row, QPoint pos);
    // The tooltip of a button for a marker with these flags ("Ocultar" /
    // "Mostrar", "Bloquear" / "Desbloquear", "Renomear", ...); empty for select.
    static QString toolTip(LayerAction action, bool hidden, bool locked);
    // The warning sign's tooltip.
    static QString closeToBackgroundToolTip();

    // State the view shows; -1 for no row.
    void setHover(int row, std::optional<LayerAction> action);
    void setPressed(int row, std::optional<LayerAction> action);
    void setFocusAction(LayerAction action);
    LayerAction focusAction() const { return m_focusAction; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Tooltips: the button's, the warning's, or the full label.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // The icon font's glyph `code` in `color`, drawn once per colour and
    // pixel ratio.
    const QPixmap& glyph(char16_t code, QRgb color, qreal dpr) const;

    int m_hoverRow = -1;
    std::optional<LayerAction> m_hoverAction;
    int m_pressedRow = -1;
    std::optional<LayerAction> m_pressedAction;
    LayerAction m_focusAction = LayerAction::select;
    mutable QHash<quint64, QPixmap> m_glyphs;
};
