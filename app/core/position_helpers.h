#pragma once

#include "models/shape_item.h"

#include <QPointF>
#include <vector>

// Automatic placement of new and duplicated markers. Positions and sizes are
// the markers' stored values, compared without any scaling.

// Free space kept around every marker when placing another one.
inline constexpr double kPlacementMargin = 4.0;
// Gap between a duplicate and the marker it copies.
inline constexpr double kDuplicateSpacing = 8.0;
// Smallest distance between two candidate spots of the placement scan.
inline constexpr double kMinPlacementStep = 10.0;

// The top-left corner for a new marker of side `size` in a window of
// `width` x `height` (each at least 1): the first spot of a row-by-row scan
// over the lattice 0, step, 2 step, ... (step = max(size + 8, 10), spots
// that keep the marker inside the window) whose square, with every marker's
// box enlarged by 4 on each side, overlaps no marker of `shapes` (hidden and
// locked ones count; touching is allowed). (0, 0) when no spot is free, when
// the window is smaller than the marker, or when `size` is NaN.
//
// Cost: O(n log n) in the number of markers plus the rows it looks at, not
// the number of spots times markers.
QPointF getNextNonOverlappingPosition(const std::vector<ShapeItem>& shapes, double height, double width,
                                      double size);

// The position for a copy of `source` (same size) in a window of `width` x
// `height`: the first of right, left, below, above, below-right and
// below-left of the source (at a distance of its size + 8, each clamped into
// the window) whose square, enlarged by 4 on each side, overlaps no enlarged
// box of `shapes` (the source, hidden and locked markers included; touching
// is allowed); when none is free, getNextNonOverlappingPosition for the
// source's size.
QPointF getDuplicateAdjacentPosition(const std::vector<ShapeItem>& shapes, const ShapeItem& source, double height,
                                     double width);
