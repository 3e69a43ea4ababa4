#pragma once

#include <QWidget>

// Lies over its parent, dims whatever lies under it (black at 40 %) and takes
// every mouse and wheel event, so the controls beneath do not react while a
// task runs (a card with its progress sits on top of it).
class BlockingLayer : public QWidget {
    Q_OBJECT
public:
    explicit BlockingLayer(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
