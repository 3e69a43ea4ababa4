#pragma once

#include <QPointF>
#include <QPointer>
#include <QScrollArea>

// A row that scrolls sideways (a strip of cards): the wheel, Shift with the
// wheel and a sideways wheel or touchpad all move it along, and so does
// dragging it with the mouse (a press that travels farther than kDragStart
// scrolls and clicks nothing). Whatever inside it takes the focus other than
// by a click is scrolled into view. A plain wheel turn at either end is left to the
// surroundings, so a page around the row still scrolls. Wheel turns over the
// items reach the row as they do any scroll area.
class ScrollRow : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kDragStart = 10;
    // Pixels per wheel notch unless set.
    static constexpr int kDefaultWheelStep = 120;

    explicit ScrollRow(QWidget* parent = nullptr);

    // Puts `row` in the area (it becomes resizable with it) and follows the
    // mouse on it and on everything it holds.
    void setRow(QWidget* row);
    // How far one wheel notch (120 eighths of a degree) scrolls.
    void setWheelStep(int pixels) { m_wheelStep = pixels; }
    int wheelStep() const { return m_wheelStep; }
    // Room kept beside an item brought into view.
    void setVisibleMargin(int pixels) { m_visibleMargin = pixels; }
    // Scrolls so that `child` (anything inside the row) is in view.
    void bringIntoView(QWidget* child);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab passes on as in any container; the item that takes the focus
    // brings itself into view.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    void wheelEvent(QWheelEvent* event) override;

private:
    void watch(QObject* object);
    // Scrolls for a wheel event; false when it could not move.
    bool scrollByWheel(QWheelEvent* event);

    int m_wheelStep = kDefaultWheelStep;
    int m_visibleMargin = 0;
    int m_wheelRemainder = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPosition;
    int m_pressValue = 0;
};
