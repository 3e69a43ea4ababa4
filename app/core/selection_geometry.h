#pragma once

#include "models/handle_type.h"

#include <QPointF>
#include <QRectF>
#include <array>

// What kind of pointer touches the canvas: a mouse (or pen) aims to the pixel,
// a finger needs room.
enum class PointerKind { mouse, touch };

// Where the selected marker's frame, handles and delete button sit, in canvas
// coordinates (logical pixels of the screen, so touch areas keep their size
// whatever the zoom of the scene).
struct SelectionGeometry {
    static constexpr double kHandleTouchSide = 44.0;
    static constexpr double kHandleDiameter = 16.0;
    // With a mouse a handle takes its visible circle and this much around it.
    static constexpr double kHandleMouseSlack = 4.0;
    static constexpr double kHandleMouseRadius = kHandleDiameter / 2 + kHandleMouseSlack;
    static constexpr double kDeleteButtonDiameter = 28.0;
    // The delete button's top-right corner lies this far right of and above
    // the marker square's top-right corner.
    static constexpr double kDeleteButtonOffset = 12.0;
    static constexpr double kSelectionBorder = 2.0;

    QRectF marker;                     // the marker's square on the canvas
    std::array<QPointF, 4> corners;    // topLeft, topRight, bottomLeft, bottomRight
    std::array<QRectF, 4> handleAreas; // 44 x 44 touch areas centred on the corners
    QRectF deleteButton;               // the button's bounding square
    // With a mouse, a press here always moves the marker: the square less a
    // band of a quarter of its side (at most the handle's mouse radius) along
    // each edge. Small markers thus keep a body to grab; on markers of 48 and
    // more the band holds the handles' whole reach.
    QRectF grip;

    static SelectionGeometry forMarker(const QRectF& markerSquare);

    // The handle for corners[i] / handleAreas[i].
    static HandleType handleAt(int i);
    // The index of a handle in corners / handleAreas; -1 for none.
    static int indexOf(HandleType handle);

    // True when `point` lies on the round delete button (with a mouse: and
    // outside the grip).
    bool hitsDeleteButton(QPointF point, PointerKind pointer) const;
    // The handle `point` takes, or none. Touch: the 44 x 44 areas (the last
    // drawn wins). Mouse: within kHandleMouseRadius of a corner and outside
    // the grip (the nearest corner wins).
    HandleType handleAtPoint(QPointF point, PointerKind pointer) const;
    // Everything the overlay draws or takes input on, shadows included.
    QRectF bounds() const;
};
