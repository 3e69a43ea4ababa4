#pragma once

#include "ui/theme.h"

#include <QPoint>
#include <QRgb>
#include <QWidget>

// One preset's card in the presets menu: a rounded, outlined face (the
// outline light blue when it is the current preset) that the menu fills with
// the miniature and texts. A click, Enter, Return or Space activates it;
// Delete asks to delete it; the arrow keys ask to move through the menu, Home
// and End to the first and last card of its row. A press that turns into a
// drag (a swipe of the carousel, a dragged row) is no click. Keyboard focus
// (any focus not given by a click) draws a ring inside the outline.
class PresetCard : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kHighlight = theme::kAccent;
    static constexpr QRgb kOutline = 0x3DFFFFFF; // white at 24 %
    static constexpr QRgb kFace = 0xFF23282F;
    // A pointer that travels farther than this between press and release
    // did not click.
    static constexpr int kClickSlop = 8;
    // The horizontal step of moveRequested() for Home and End.
    static constexpr int kToEnd = 1 << 20;

    PresetCard(int presetIndex, bool highlighted, int radius, QWidget* parent = nullptr);

    int presetIndex() const { return m_presetIndex; }
    bool isHighlighted() const { return m_highlighted; }
    QColor outlineColor() const;
    bool showsFocusRing() const { return m_keyboardFocus; }

Q_SIGNALS:
    void activated(int presetIndex);
    void deleteRequested(int presetIndex);
    // dx: -1, 0 or 1, or -kToEnd / kToEnd for the first and last card;
    // dy: -1, 0 or 1.
    void moveRequested(int dx, int dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_presetIndex;
    bool m_highlighted;
    int m_radius;
    bool m_pressed = false;
    bool m_keyboardFocus = false;
    QPoint m_pressPosition;
};
