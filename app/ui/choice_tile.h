#pragma once

#include "ui/toggle_switch.h"

#include <QSize>
#include <functional>

class QPainter;

// One tile of a row of choices: a picture above a short label (at most two
// lines) on a rounded face. The selected tile has an accent border and a
// light accent face and its label in bold; hover and press brighten the
// face. Keyboard focus draws the kit's ring around the face, apart from it,
// so that it shows on a selected tile too. A click, Space, Enter or Return
// chooses it (clicked()); the owner marks the chosen one with setSelected().
class ChoiceTile : public ChoiceButton {
    Q_OBJECT
public:
    // Draws the picture into `box` (a square); `ink` is the label's colour.
    using PicturePainter = std::function<void(QPainter& painter, const QRectF& box, const QColor& ink)>;

    struct Look {
        qreal pictureSide = 35;
        qreal pictureTop = 12;
        qreal labelSize = 10.5;
        QSize preferredSize{80, 96};
    };

    static constexpr qreal kRadius = 14;
    // Tiles narrower than this draw a smaller picture and label.
    static constexpr qreal kNarrowWidth = 74;

    ChoiceTile(const QString& label, PicturePainter picture, const Look& look, QWidget* parent = nullptr);

    QSize sizeHint() const override { return m_look.preferredSize; }
    QSize minimumSizeHint() const override;
    // The face inside the widget (the rest is room for the focus ring).
    QRectF faceRect() const;
    // The colour of the picture's ink and the label in the current state.
    QColor inkColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PicturePainter m_picture;
    Look m_look;
};
