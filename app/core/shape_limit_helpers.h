#pragma once

// How many markers a window may hold.

// Side of the square cell that the window is divided into for the limit.
inline constexpr double kShapeLimitCell = 30.0;
// No window allows more markers than this.
inline constexpr int kMaxShapeCount = 2000;

// The largest number of markers allowed for a window of `width` by `height`
// logical pixels: one per whole 30 x 30 cell (each side counts at least one
// cell), never more than 2000. Depends on the window only, not on the marker
// size. Always at least 1; a NaN side counts as 1.
int maxShapesForCanvas(double width, double height);
