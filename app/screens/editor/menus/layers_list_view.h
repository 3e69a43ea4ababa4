#pragma once

#include "screens/editor/menus/layers_row_delegate.h"

#include <QListView>
#include <QPointer>
#include <functional>

// The layers list: one painted row per marker (LayersRowDelegate), so a long
// list costs no more than the rows on screen. A click on a row's label or
// button, or Enter / Space on the focused one, reports that action; the mouse
// shows where it is, the arrow keys move between rows (up/down) and between
// a row's label and buttons (left/right), and Tab leaves the list.
class LayersListView : public QListView {
    Q_OBJECT
public:
    explicit LayersListView(QWidget* parent = nullptr);

    LayersRowDelegate* rowDelegate() const { return m_delegate; }
    // Keeps the view `fraction` of the height of `window` tall, following
    // its resizes; when `room` is given, never taller than the height it
    // returns (what the rest of the view's sheet leaves), yet at least one
    // row tall.
    void followWindowHeight(QWidget* window, double fraction, std::function<int()> room = {});
    // Sets the height again, as a resize of the window does.
    void fitHeight();
    // Where `action` of `row` is, in viewport coordinates; empty for a row
    // that does not exist.
    QRect actionRect(int row, LayerAction action) const;

Q_SIGNALS:
    void actionTriggered(int row, LayerAction action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHover(int row, std::optional<LayerAction> action);
    void updateRow(int row);

    LayersRowDelegate* m_delegate;
    QPointer<QWidget> m_window;
    double m_heightFraction = 0;
    std::function<int()> m_room;
    int m_hoverRow = -1;
    int m_pressedRow = -1;
    std::optional<LayerAction> m_pressedAction;
};
