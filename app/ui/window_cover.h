#pragma once

#include <QColor>
#include <QWidget>

// A plain colour over the whole of a window, above everything else in it
// (used while the window changes its size and decorations, so that nothing
// half-arranged is seen). Takes no input.
class WindowCover : public QWidget {
    Q_OBJECT
public:
    // Covers the top-level window of `anchor`; hidden until shown.
    explicit WindowCover(QWidget* anchor);

    void setColor(QColor color);
    QColor color() const { return m_color; }
    // Shows the cover above the window's other children, or hides it.
    void setCovering(bool covering);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor m_color = Qt::black;
};
