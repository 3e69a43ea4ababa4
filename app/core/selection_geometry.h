#pragma once

#include "models/handle_type.h"

#include <QPointF>
#include <QRectF>
#include <array>

// Where the selected marker's frame, handles and delete button sit, in canvas
// coordinates (logical pixels of the screen, so touch areas keep their size
// whatever the zoom of the scene).
struct SelectionGeometry {
    static constexpr double kHandleTouchSide = 44.0;
    static constexpr double kHandleDiameter = 16.0;
    static constexpr double kDeleteButtonDiameter = 28.0;
    // The delete button's top-right corner lies this far right of and above
    // the marker square's top-right corner.
    static constexpr double kDeleteButtonOffset = 12.0;
    static constexpr double kSelectionBorder = 2.0;

    QRectF marker;                     // the marker's square on the canvas
    std::array<QPointF, 4> corners;    // topLeft, topRight, bottomLeft, bottomRight
    std::array<QRectF, 4> handleAreas; // 44 x 44 touch areas centred on the corners
    QRectF deleteButton;               // the button's bounding square

    static SelectionGeometry forMarker(const QRectF& markerSquare);

    // The handle for corners[i] / handleAreas[i].
    static HandleType handleAt(int i);
    // The index of a handle in corners / handleAreas; -1 for none.
    static int indexOf(HandleType handle);

    // True when `point` lies on the round delete button.
    bool hitsDeleteButton(QPointF point) const;
    // The handle whose touch area holds `point` (the last drawn wins), or none.
    HandleType handleAtPoint(QPointF point) const;
};
