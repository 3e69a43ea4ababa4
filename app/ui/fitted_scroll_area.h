#pragma once

#include <QScrollArea>

// A vertical scroll area whose size hint is the height its widget needs at
// the area's width: a dialog or sheet sized from its size hint can be exactly
// as tall as its content, while the area itself shrinks to any height (the
// content then scrolls) when the window leaves less room. Frameless, with a
// transparent background and no horizontal scroll bar.
class FittedScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FittedScrollArea(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
