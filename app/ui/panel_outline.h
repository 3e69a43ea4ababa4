#pragma once

#include <QColor>
#include <QWidget>

// A thin light outline drawn over the edge of `panel` (a rounded panel of
// `radius`): it follows the panel's size, stays on top of its children and
// lets every mouse event through.
class PanelOutline : public QWidget {
    Q_OBJECT
public:
    PanelOutline(QWidget* panel, int radius, QColor color = QColor(255, 255, 255, 36));

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
    QColor m_color;
};
