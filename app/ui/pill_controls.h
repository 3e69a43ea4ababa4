#pragma once

#include "ui/icons.h"
#include "ui/key_button.h"
#include "ui/theme.h"

#include <QMenu>
#include <QRgb>
#include <optional>

class QPainter;

// Pill-shaped controls of the kit, painted by hand so that they look the same
// on every platform and at every size: a choice chip, an outlined button with
// an optional icon, a round options button with its pop-up menu. Keyboard
// focus draws a light-blue ring around the pill, apart from it by a small gap
// so that it shows on a filled face too.
namespace pill {

inline constexpr QRgb kAccent = theme::kAccent;
inline constexpr QRgb kOnAccent = 0xFF0B1A22;
// Room around the pill for the focus ring.
inline constexpr int kRingRoom = 3;

// Draws the focus ring around `pill` (a rounded rectangle of `radius`).
void paintFocusRing(QPainter& painter, const QRectF& pill, qreal radius);

} // namespace pill

// A choice chip: a label in a pill, filled light blue with dark text when
// checked, outlined when not. A click, Space, Enter or Return checks it.
class Chip : public KeyButton {
    Q_OBJECT
public:
    static constexpr int kPillHeight = 30;
    static constexpr int kHorizontalPadding = 14;
    static constexpr qreal kTextSize = 13;

    explicit Chip(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The pill inside the widget (the rest is room for the focus ring).
    QRectF pillRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An outlined pill button with an icon, a text or both (a circle with an icon
// alone: give it a tooltip). Hovering and pressing brighten its face.
class PillButton : public KeyButton {
    Q_OBJECT
public:
    static constexpr int kPillHeight = 34;
    static constexpr int kIconSize = 20;
    static constexpr int kHorizontalPadding = 14;
    static constexpr qreal kTextSize = 14;

    PillButton(std::optional<icons::Icon> icon, const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QRectF pillRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<icons::Icon> m_icon;
};

// The kit's pop-up menu: a dark surface with a light outline, entries in the
// theme's type, the entry under the pointer or keyboard tinted light blue.
class PopupMenu : public QMenu {
    Q_OBJECT
public:
    static constexpr QRgb kSurface = 0xFF2A3038;

    explicit PopupMenu(QWidget* parent = nullptr);
};

// A round, flat options button (three dots) that opens its PopupMenu below
// it on a click, Space, Enter or Return; from the keyboard the first entry is
// active at once. `toolTip` is its tooltip and accessible name.
class OptionsButton : public KeyButton {
    Q_OBJECT
public:
    static constexpr int kDiameter = 28;

    explicit OptionsButton(const QString& toolTip, QWidget* parent = nullptr);

    PopupMenu* menu() const { return m_menu; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openMenu(bool fromKeyboard);

    PopupMenu* m_menu;
};
