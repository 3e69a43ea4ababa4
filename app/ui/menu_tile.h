#pragma once

#include "ui/icons.h"
#include "ui/key_button.h"
#include "ui/theme.h"

#include <QStringList>

// A square menu tile: an icon above a short label on a rounded, outlined
// face. A click anywhere on it activates it (clicked()), and so do Enter,
// Return and Space while it has the keyboard focus. Hovering brightens the
// face; keyboard focus draws a ring around it.
//
// A tile is "active" or "inactive": the active look has a wider (1.8 instead
// of 1.4) and more opaque border and a brighter face; both looks stay
// clickable.
class MenuTile : public KeyButton {
    Q_OBJECT
public:
    static constexpr int kSide = 70;
    static constexpr int kRadius = 18;
    static constexpr int kIconSize = 32;
    static constexpr qreal kLabelSize = 10.5;
    static constexpr int kMaxLabelLines = 2;
    static constexpr qreal kActiveBorderWidth = 1.8;
    static constexpr qreal kInactiveBorderWidth = 1.4;
    static constexpr QRgb kFocusRing = theme::kAccent;

    MenuTile(icons::Icon icon, const QString& label, QWidget* parent = nullptr);

    icons::Icon tileIcon() const { return m_icon; }
    QString label() const { return text(); }

    bool isActive() const { return m_active; }
    void setActive(bool active);

    // The border of the current look.
    qreal borderWidth() const;
    QColor borderColor() const;
    // The colour of the icon and the label in the current look.
    QColor foregroundColor() const;

    // The label as painted: at most two lines, the last cut with an ellipsis
    // when the text does not fit.
    QStringList labelLines() const;

    // `text` broken into lines of at most `width` (at word boundaries where
    // possible, else anywhere), at most `maxLines` of them; when text is left
    // over, the last line ends with an ellipsis.
    static QStringList wrapLabel(const QString& text, const QFont& font, qreal width, int maxLines);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    icons::Icon m_icon;
    bool m_active = true;
};
