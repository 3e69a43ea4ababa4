/*
 * Works out the hit areas of a selected marker once from its square, then tests pointer positions
 * against the stored values. Corners, touch areas and handle types share one index order, so a
 * change to the order in forMarker must be matched in handleAt. Mouse tests yield to the grip,
 * while touch tests ignore it.
 */
#include "core/selection_geometry.h"

#include <QLineF>
#include <algorithm>

SelectionGeometry SelectionGeometry::forMarker(const QRectF& markerSquare)
{
    SelectionGeometry g;
    g.marker = markerSquare;
    g.corners = {markerSquare.topLeft(), markerSquare.topRight(), markerSquare.bottomLeft(),
                 markerSquare.bottomRight()};
    const double h = kHandleTouchSide / 2;
    for (size_t i = 0; i < g.corners.size(); ++i)
        g.handleAreas[i] = QRectF(g.corners[i] - QPointF(h, h), QSizeF(kHandleTouchSide, kHandleTouchSide));
    // For a square whose top-right corner is (100, 50), the button spans x 84 to 112 and y 38 to
    // 66.
    const QPointF buttonTopRight = markerSquare.topRight() + QPointF(kDeleteButtonOffset, -kDeleteButtonOffset);
    g.deleteButton = QRectF(buttonTopRight.x() - kDeleteButtonDiameter, buttonTopRight.y(), kDeleteButtonDiameter,
                            kDeleteButtonDiameter);
    // A side of 20 gives a band of 5 and a grip of 10; from 48 up the band stays at 12.
    const double band = std::min(kHandleMouseRadius, std::min(markerSquare.width(), markerSquare.height()) / 4);
    g.grip = markerSquare.adjusted(band, band, -band, -band);
    return g;
}

HandleType SelectionGeometry::handleAt(int i)
{
    static constexpr std::array<HandleType, 4> kOrder = {HandleType::topLeft, HandleType::topRight,
                                                         HandleType::bottomLeft, HandleType::bottomRight};
    // handleAtPoint passes -1 when no corner is near enough, and gets none back.
    return (i >= 0 && i < 4) ? kOrder[size_t(i)] : HandleType::none;
}

int SelectionGeometry::indexOf(HandleType handle)
{
    for (int i = 0; i < 4; ++i)
        if (handleAt(i) == handle)
            return i;
    return -1;
}

bool SelectionGeometry::hitsDeleteButton(QPointF point, PointerKind pointer) const
{
    if (pointer == PointerKind::mouse && grip.contains(point))
        return false;
    return QLineF(deleteButton.center(), point).length() <= kDeleteButtonDiameter / 2;
}

HandleType SelectionGeometry::handleAtPoint(QPointF point, PointerKind pointer) const
{
    if (pointer == PointerKind::touch) {
        // Areas of a marker narrower than 44 overlap, so the order of this loop decides who gets a
        // shared point.
        for (int i = 3; i >= 0; --i)
            if (handleAreas[size_t(i)].contains(point))
                return handleAt(i);
        return HandleType::none;
    }
    if (grip.contains(point))
        return HandleType::none;
    int nearest = -1;
    double nearestDistance = kHandleMouseRadius;
    for (int i = 0; i < 4; ++i) {
        const double d = QLineF(corners[size_t(i)], point).length();
        // A point exactly 12 away still counts, and a tie goes to the later corner.
        if (d <= nearestDistance) {
            nearest = i;
            nearestDistance = d;
        }
    }
    return handleAt(nearest);
}

QRectF SelectionGeometry::bounds() const
{
    QRectF r = marker.united(deleteButton);
    for (const QRectF& area : handleAreas)
        r = r.united(area);
    // The delete button's soft shadow reaches about 12 beyond the button.
    return r.adjusted(-14, -14, 14, 14);
}
