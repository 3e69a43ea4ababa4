#pragma once

#include <QTimer>
#include <QWidget>

// A small turning arc in the accent colour: progress without a known end
// (a share sheet opening). It turns only while shown and lets every mouse
// event through.
class Spinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 16;

    explicit Spinner(QWidget* parent = nullptr);

    bool isTurning() const { return m_timer.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};
