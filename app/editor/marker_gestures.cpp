/*
 * Turns pointer, pinch, key and wheel input into selection, removal, move and resize calls on the
 * document. press() fixes what was hit, move() starts a drag once the threshold is reached and
 * feeds deltas to dragUpdate or handlePanUpdate, and release() ends the drag or treats the
 * sequence as a tap. The start methods set m_active, and the update methods do nothing unless it
 * names their marker. Position and size are tracked unsnapped between drag updates, while the
 * document gets the snapped values. Keys and wheel bypass the pointer sequence and act on the
 * selected marker.
 */
#include "editor/marker_gestures.h"

#include "core/canvas_geometry.h"
#include "core/grid_helpers.h"
#include "core/selection_geometry.h"
#include "editor/editing_document.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace {

double clampSize(double size)
{
    return std::clamp(size, kMinGestureShapeSize, kMaxGestureShapeSize);
}

// The grid line after `value` in the direction of `direction` (the nearest
// line when it is 0), on a grid of `spacing` (taken as 1 when 0 or less).
double nextGridLine(double value, double direction, double spacing)
{
    const double g = spacing > 0 ? spacing : 1.0;
    if (direction == 0)
        return snapValueToGrid(value, g);
    // A value a rounding error away from a line counts as on it.
    constexpr double kOnLine = 1e-9;
    // Works in cells, so a value already on a line moves a full cell. With g = 16, going up takes
    // both 32 and 40 to 48; going down takes 40 to 32 and 32 to 16.
    const double cells = value / g;
    return direction > 0 ? (std::floor(cells + kOnLine) + 1) * g : (std::ceil(cells - kOnLine) - 1) * g;
}

} // namespace

// The index is not checked here; hitTestCanvas passes only indices it has checked or counted
// itself.
QRectF markerRectOnCanvas(const EditingDocument& document, int index, const CanvasView& view)
{
    const ShapeItem& shape = document.shapeAt(index);
    const double r = canvas_geometry::renderedShapeSize(shape, view.canvas, view.reference);
    const QPointF p = canvas_geometry::renderedShapePosition(shape, view.canvas, view.reference, view.uiHidden);
    return {p, QSizeF(r, r)};
}

CanvasHit hitTestCanvas(const EditingDocument& document, const CanvasView& view, QPointF point,
                        PointerKind pointer)
{
    using Kind = CanvasHit::Kind;
    const auto selected = document.selectedIndex();
    // The selected marker's controls are tested before the marker bodies, so they can be grabbed
    // even where another marker lies over them. A hidden marker or a hidden UI offers no controls.
    if (!view.uiHidden && selected && document.isValidIndex(*selected) && !document.shapeAt(*selected).isHidden) {
        const auto g = SelectionGeometry::forMarker(markerRectOnCanvas(document, *selected, view));
        if (g.hitsDeleteButton(point, pointer))
            return {Kind::deleteButton, *selected, HandleType::none};
        if (const HandleType h = g.handleAtPoint(point, pointer); h != HandleType::none)
            return {Kind::handle, *selected, h};
    }
    // Later markers are painted above earlier ones, so the search runs from the end and the first
    // match is the topmost. Locked markers still count as hits; the gesture methods refuse to
    // change them.
    for (int i = document.shapeCount() - 1; i >= 0; --i) {
        if (document.shapeAt(i).isHidden)
            continue;
        if (markerRectOnCanvas(document, i, view).contains(point))
            return {Kind::marker, i, HandleType::none};
    }
    return {};
}

bool MarkerGestures::isLocked(int index) const
{
    return m_document.isValidIndex(index) && m_document.shapeAt(index).isLocked;
}

QSizeF MarkerGestures::referenceSize(const CanvasView& view) const
{
    return canvas_geometry::renderReferenceCanvasSize(view.canvas, view.reference);
}

// ---- pointer sequence

void MarkerGestures::press(QPointF point, const CanvasView& view, PointerKind pointer)
{
    // Closes a sequence that never got its release, so a drag left open is ended before the new
    // press is stored.
    cancel();
    m_pressed = true;
    m_pressPoint = m_lastPoint = point;
    // The hit is decided once, here. Later moves keep acting on it even when the pointer leaves
    // the marker or crosses another one.
    m_pressHit = hitTestCanvas(m_document, view, point, pointer);
}

void MarkerGestures::move(QPointF point, const CanvasView& view)
{
    if (!m_pressed)
        return;
    using Kind = CanvasHit::Kind;
    if (!m_dragging) {
        // From (10,10), a move to (12,12) covers about 2.8 and is still a tap, while (13,13)
        // covers about 4.2 and starts a drag.
        if (QLineF(m_pressPoint, point).length() < kDragThreshold)
            return;
        if (m_pressHit.kind != Kind::marker && m_pressHit.kind != Kind::handle) {
            // A drag that began on nothing (or on the delete button) does nothing.
            m_dragging = true;
            // With the hit emptied and m_dragging set, later moves change nothing and release()
            // does not see a tap, so the delete button does not fire and the selection is kept.
            m_pressHit = {};
            m_lastPoint = point;
            return;
        }
        m_dragging = true;
        if (m_pressHit.kind == Kind::handle)
            handlePanStart(m_pressHit.index, m_pressHit.handle);
        else
            dragStart(m_pressHit.index, view);
        // The movement since the press counts, so nothing is lost to the threshold.
        m_lastPoint = m_pressPoint;
    }
    // Deltas are measured from the previous point. On the first dragging move that is the press
    // point, so a press at x = 10 followed by a move to x = 15 gives the full 5.
    const QPointF delta = point - m_lastPoint;
    m_lastPoint = point;
    if (m_pressHit.kind == Kind::handle)
        handlePanUpdate(m_pressHit.index, delta, view.canvas);
    else if (m_pressHit.kind == Kind::marker)
        dragUpdate(m_pressHit.index, delta, view);
}

std::optional<QString> MarkerGestures::release(QPointF point, const CanvasView& view)
{
    if (!m_pressed)
        return std::nullopt;
    // The last stretch is applied first, so a release far from the press counts as a drag even if
    // no move came between. The hit and the dragging flag must be read after this call, which can
    // change both.
    move(point, view);
    using Kind = CanvasHit::Kind;
    const CanvasHit hit = m_pressHit;
    const bool wasDragging = m_dragging;
    std::optional<QString> notice;
    if (wasDragging) {
        if (hit.kind == Kind::handle)
            handlePanEnd(hit.index);
        else if (hit.kind == Kind::marker)
            dragEnd();
    } else {
        switch (hit.kind) {
        case Kind::deleteButton:
            // The index dates from the press, so it is checked again before the removal.
            if (m_document.isValidIndex(hit.index)) {
                m_document.removeShape(hit.index, true);
                notice = QStringLiteral("Forma removida");
            }
            break;
        case Kind::handle:
        case Kind::marker:
            m_document.select(hit.index);
            break;
        case Kind::none:
            if (!m_keepSelectionOnEmptyTap)
                m_document.select(std::nullopt);
            break;
        }
    }
    m_pressed = false;
    m_dragging = false;
    m_pressHit = {};
    return notice;
}

bool MarkerGestures::longPress(const CanvasView& view)
{
    if (!m_pressed || m_dragging || view.uiHidden || m_pressHit.kind != CanvasHit::Kind::marker)
        return false;
    const int index = m_pressHit.index;
    // cancel() empties m_pressHit, which is why the index is copied beforehand. It also clears
    // m_pressed, so the release that follows is not taken as a tap.
    cancel();
    if (!m_document.isValidIndex(index))
        return false;
    m_document.removeShape(index, false);
    return true;
}

void MarkerGestures::cancel()
{
    // Nothing is rolled back: changes already sent to the document stay. A handle drag ends
    // through handlePanEnd to get its final snap. Dragging a locked marker's handle leaves
    // m_activeHandle at none and takes the other branch. Without a drag, m_active is left as it
    // is.
    if (m_dragging && m_activeHandle != HandleType::none && m_active)
        handlePanEnd(*m_active);
    else if (m_dragging)
        dragEnd();
    m_pressed = false;
    m_dragging = false;
    m_pressHit = {};
}

Qt::CursorShape MarkerGestures::cursorAt(QPointF point, const CanvasView& view) const
{
    const HandleType active = m_activeHandle;
    // While a handle is being dragged it decides the cursor, wherever the pointer is; the index of
    // -1 is not read for handles.
    const CanvasHit hit = active != HandleType::none ? CanvasHit{CanvasHit::Kind::handle, -1, active}
                                                     : hitTestCanvas(m_document, view, point, PointerKind::mouse);
    switch (hit.kind) {
    case CanvasHit::Kind::handle:
        return (hit.handle == HandleType::topLeft || hit.handle == HandleType::bottomRight) ? Qt::SizeFDiagCursor
                                                                                            : Qt::SizeBDiagCursor;
    case CanvasHit::Kind::deleteButton:
        return Qt::PointingHandCursor;
    case CanvasHit::Kind::marker:
        if (m_dragging || (!view.uiHidden && m_document.selectedIndex() == hit.index))
            return Qt::SizeAllCursor;
        return Qt::ArrowCursor;
    case CanvasHit::Kind::none:
        break;
    }
    return Qt::ArrowCursor;
}

// ---- moving and pinching

void MarkerGestures::dragStart(int index, const CanvasView& view)
{
    if (!m_document.isValidIndex(index))
        return;
    // A locked marker can be selected but m_active is not set, so the updates that follow do
    // nothing.
    if (isLocked(index)) {
        if (!view.uiHidden)
            m_document.select(index);
        return;
    }
    m_document.beginShapeGesture(index, !view.uiHidden);
    const ShapeItem& shape = m_document.shapeAt(index);
    m_active = index;
    // The base size serves pinchUpdate, which accepts a marker only after this method has made it
    // active.
    m_resizeBaseSize = shape.size;
    m_rawPosition = shape.position;
    m_rawSize = shape.size;
}

void MarkerGestures::dragUpdate(int index, QPointF canvasDelta, const CanvasView& view)
{
    if (!m_document.isValidIndex(index) || isLocked(index) || m_active != index)
        return;
    const ShapeItem& shape = m_document.shapeAt(index);
    const QSizeF r = referenceSize(view);
    const QPointF d = canvas_geometry::mapCanvasDeltaToStoredDelta(shape, view.canvas, view.reference, canvasDelta,
                                                                   view.uiHidden);
    // A marker larger than the reference size gets a limit of 0, because std::clamp needs its
    // upper bound to be no less than the lower one.
    const double maxX = std::max(r.width() - shape.size, 0.0);
    const double maxY = std::max(r.height() - shape.size, 0.0);
    // The raw track is clamped too, so movement past an edge is dropped and the marker follows at
    // once when the pointer turns back.
    m_rawPosition = {std::clamp(m_rawPosition.x() + d.x(), 0.0, maxX),
                     std::clamp(m_rawPosition.y() + d.y(), 0.0, maxY)};
    QPointF p = m_rawPosition;
    if (m_document.snapToGrid()) {
        p = snapOffsetToGrid(p, true, m_document.gridSize());
        // Snapping can round past the edge, so the limit is applied again and wins over the grid.
        p = {std::clamp(p.x(), 0.0, maxX), std::clamp(p.y(), 0.0, maxY)};
    }
    m_document.moveShape(index, p, shape.size);
}

void MarkerGestures::pinchUpdate(int index, double scale)
{
    // A NaN scale would pass straight through std::clamp and reach the stored size, hence the
    // finiteness test.
    if (!m_document.isValidIndex(index) || isLocked(index) || m_active != index || !std::isfinite(scale))
        return;
    m_document.moveShape(index, m_document.shapeAt(index).position, pinchedSize(scale));
}

double MarkerGestures::pinchedSize(double scale) const
{
    // The scale is relative to the size at the start, not to the last update: a base of 60 with
    // scale 1.5 gives 90 before clamping and snapping. Snapping may leave the allowed range, so
    // the size is clamped again after it.
    const double size = clampSize(m_resizeBaseSize * scale);
    return m_document.snapToGrid() ? clampSize(snapSizeToGrid(true, size, m_document.gridSize())) : size;
}

void MarkerGestures::dragEnd()
{
    m_active.reset();
}

// ---- handles

void MarkerGestures::handlePanStart(int index, HandleType handle)
{
    if (!m_document.isValidIndex(index))
        return;
    if (isLocked(index)) {
        m_document.select(index);
        return;
    }
    m_document.beginShapeGesture(index, true);
    const ShapeItem& shape = m_document.shapeAt(index);
    m_active = index;
    m_activeHandle = handle;
    m_resizeBaseSize = shape.size;
    m_rawPosition = shape.position;
    m_rawSize = shape.size;
}

void MarkerGestures::handlePanUpdate(int index, QPointF delta, QSizeF canvas)
{
    // The active handle is set only for an unlocked marker, so this also drops updates after a
    // refused start.
    if (!m_document.isValidIndex(index) || isLocked(index) || m_activeHandle == HandleType::none ||
        m_active != index)
        return;
    // Handles work in the editing view, where the reference size follows the
    // canvas; the scale is that of the canvas as measured.
    const double s = std::max(canvas_geometry::shapeRenderScale(canvas, std::nullopt), 0.0001);
    // The signs point outwards from the dragged corner, so pulling away from the marker grows it
    // and pushing inwards shrinks it.
    double cx = 1, cy = 1;
    switch (m_activeHandle) {
    case HandleType::topLeft:
        cx = -1, cy = -1;
        break;
    case HandleType::topRight:
        cx = 1, cy = -1;
        break;
    case HandleType::bottomLeft:
        cx = -1, cy = 1;
        break;
    case HandleType::bottomRight:
        cx = 1, cy = 1;
        break;
    case HandleType::none:
        return;
    }
    const double z = m_rawSize;
    // Projects the movement onto the corner's diagonal and converts it to stored units. At scale
    // 1, dragging topLeft by (-10,-10) gives 20 / 1.414, about 14.14, so 60 becomes about 74.14.
    const double n = clampSize(z + (delta.x() * cx + delta.y() * cy) / std::sqrt(2.0) / s);
    // Taken from the clamped size, so the corner stops moving once a size limit is reached.
    const double m = n - z;
    QPointF p = m_rawPosition;
    // Shifts the origin so that the opposite corner stays put. For topLeft at (100,100) growing
    // from 60 to 74.14, the origin goes to 85.86 and the far corner stays at 160.
    switch (m_activeHandle) {
    case HandleType::topLeft:
        p -= QPointF(m, m);
        break;
    case HandleType::topRight:
        p.ry() -= m;
        break;
    case HandleType::bottomLeft:
        p.rx() -= m;
        break;
    default:
        break;
    }
    // Stored before snapping, so small movements add up until they reach the next grid step.
    m_rawSize = n;
    m_rawPosition = p;
    double size = n;
    if (m_document.snapToGrid()) {
        size = clampSize(snapSizeToGrid(true, size, m_document.gridSize()));
        p = snapOffsetToGrid(p, true, m_document.gridSize());
    }
    m_document.moveShape(index, p, size);
}

void MarkerGestures::handlePanEnd(int index)
{
    m_activeHandle = HandleType::none;
    m_active.reset();
    // The gesture ends on the grid; the scene was marked changed when it moved.
    if (m_document.snapToGrid() && m_document.isValidIndex(index) && !isLocked(index)) {
        const ShapeItem& shape = m_document.shapeAt(index);
        const double g = m_document.gridSize();
        m_document.moveShape(index, snapOffsetToGrid(shape.position, true, g),
                             clampSize(snapSizeToGrid(true, shape.size, g)));
    }
}

// ---- keys and wheel

void MarkerGestures::nudgeSelected(QPointF storedDelta, bool newBurst, const CanvasView& view)
{
    const auto selected = m_document.selectedIndex();
    if (!selected || !m_document.isValidIndex(*selected) || isLocked(*selected) ||
        m_document.shapeAt(*selected).isHidden)
        return;
    const ShapeItem& shape = m_document.shapeAt(*selected);
    QPointF p = shape.position + storedDelta;
    if (m_document.snapToGrid()) {
        const double g = m_document.gridSize();
        // With snapping on, only the sign of the delta matters: on a grid of 16, a delta of 1 or
        // of 10 takes 32 to 48.
        p = {nextGridLine(shape.position.x(), storedDelta.x(), g),
             nextGridLine(shape.position.y(), storedDelta.y(), g)};
    }
    const QSizeF r = referenceSize(view);
    // Applied after the grid step, so at the edge the limit wins and the marker may rest off the
    // grid.
    p = {std::clamp(p.x(), 0.0, std::max(r.width() - shape.size, 0.0)),
         std::clamp(p.y(), 0.0, std::max(r.height() - shape.size, 0.0))};
    m_document.moveShape(*selected, p, shape.size, newBurst);
}

void MarkerGestures::scaleSelected(double factor, bool newBurst)
{
    const auto selected = m_document.selectedIndex();
    if (!selected || !m_document.isValidIndex(*selected) || isLocked(*selected) ||
        m_document.shapeAt(*selected).isHidden || !std::isfinite(factor))
        return;
    // A change of marker, or a drag that has reset m_active in between, also starts a new step,
    // since the stored base size would no longer apply.
    const bool newStep = newBurst || m_active != *selected;
    if (newStep) {
        m_active = *selected;
        m_resizeBaseSize = m_document.shapeAt(*selected).size;
        m_burstScale = 1.0;
    }
    // Factors multiply up against the base size instead of the last snapped one, so small steps
    // are not lost to the grid: 60 with two factors of 1.1 gives 60 x 1.21 = 72.6 before snapping.
    m_burstScale *= factor;
    m_document.moveShape(*selected, m_document.shapeAt(*selected).position, pinchedSize(m_burstScale), newStep);
}
