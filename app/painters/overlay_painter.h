#pragma once

#include "core/selection_geometry.h"

class QPainter;

// The on-screen controls of the selected marker, drawn over the scene in
// canvas coordinates at the places `geometry` gives: a white frame 2 wide
// along the inside of the marker's square; on each corner a handle (white
// circle of diameter 16 with a 1-wide border of black at 26 % opacity, over a
// small shadow: black at 12 %, 1 down, blur 2); then, on top where it overlaps
// the top-right handle, the delete button (red 0xFFFF5252 circle of diameter
// 28 with a white close mark the size of an 18 icon, over a soft shadow).
// Never part of an export or a thumbnail. Leaves the painter's state as it was.
void paintSelectionOverlay(QPainter& painter, const SelectionGeometry& geometry);
