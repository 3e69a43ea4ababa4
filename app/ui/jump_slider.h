#pragma once

#include <QSlider>

// A horizontal slider in the kit's light-blue look that the mouse and the
// keyboard both work. A press anywhere on the groove moves the handle there
// and drags it from there. The wheel moves it only while it has the focus;
// otherwise the wheel scrolls whatever holds it.
class JumpSlider : public QSlider {
    Q_OBJECT
public:
    explicit JumpSlider(QWidget* parent = nullptr);

    // True from a left-button press until its release.
    bool isDragging() const { return m_dragging; }

Q_SIGNALS:
    // A left-button press began, before the value moves to it.
    void pressStarted();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_dragging = false;
};
