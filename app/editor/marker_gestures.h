#pragma once

#include "core/selection_geometry.h"
#include "models/handle_type.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <Qt>
#include <optional>

class EditingDocument;

// How the scene is laid out on the canvas being touched.
struct CanvasView {
    QSizeF canvas;                   // the canvas size (logical pixels)
    std::optional<QSizeF> reference; // the size stored coordinates refer to
    bool uiHidden = false;           // presenting: no selection, no handles
};

// What a point on the canvas touches, topmost first: the selected marker's
// delete button and handles (their areas depend on the pointer, see
// SelectionGeometry), then the visible markers from the top down.
struct CanvasHit {
    enum class Kind { none, deleteButton, handle, marker };
    Kind kind = Kind::none;
    int index = -1;
    HandleType handle = HandleType::none;

    bool operator==(const CanvasHit&) const = default;
};

// The marker's square on the canvas.
QRectF markerRectOnCanvas(const EditingDocument& document, int index, const CanvasView& view);
CanvasHit hitTestCanvas(const EditingDocument& document, const CanvasView& view, QPointF point,
                        PointerKind pointer);

// The gestures on markers and handles, as plain logic over the document:
// the canvas widget feeds it pointer positions in canvas coordinates.
// Each gesture that changes a marker is one undo step of the document,
// recorded when it starts.
class MarkerGestures {
public:
    // A press that moves less than this (logical pixels) is a tap.
    static constexpr double kDragThreshold = 4.0;

    explicit MarkerGestures(EditingDocument& document) : m_document(document) {}

    // While set, a tap on the empty canvas keeps the selection.
    void setKeepSelectionOnEmptyTap(bool keep) { m_keepSelectionOnEmptyTap = keep; }

    // ---- pointer sequence (one pointer: mouse or one finger)
    void press(QPointF point, const CanvasView& view, PointerKind pointer = PointerKind::mouse);
    void move(QPointF point, const CanvasView& view);
    // Ends the sequence; returns the notice to show, if any.
    std::optional<QString> release(QPointF point, const CanvasView& view);
    // The pointer was held still long enough: removes the pressed marker
    // while the UI is shown. Ends the sequence when it acts.
    bool longPress(const CanvasView& view);
    void cancel();
    bool isPressed() const { return m_pressed; }
    bool isDragging() const { return m_dragging; }
    // The marker a drag, pinch or handle drag is changing.
    std::optional<int> activeIndex() const { return m_active; }
    HandleType activeHandle() const { return m_activeHandle; }

    // The mouse pointer's shape over `point`: diagonal resize over handles,
    // move over the selected marker, a hand over the delete button.
    Qt::CursorShape cursorAt(QPointF point, const CanvasView& view) const;

    // ---- moving and pinching a marker
    void dragStart(int index, const CanvasView& view);
    void dragUpdate(int index, QPointF canvasDelta, const CanvasView& view);
    // A pinch: the size becomes the size at the start x `scale`; the
    // top-left corner stays.
    void pinchUpdate(int index, double scale);
    void dragEnd();

    // ---- handles
    void handlePanStart(int index, HandleType handle);
    void handlePanUpdate(int index, QPointF delta, QSizeF canvas);
    void handlePanEnd(int index);

    // ---- keys and wheel on the selected marker; `newBurst` starts a new
    // undo step, later calls of the same burst add to it. A hidden or locked
    // marker is left alone.
    // Moves by `storedDelta`; with snapping on, each axis the delta moves
    // goes to the next grid line in its direction instead (the other axis to
    // its nearest line), within the canvas.
    void nudgeSelected(QPointF storedDelta, bool newBurst, const CanvasView& view);
    void scaleSelected(double factor, bool newBurst);

private:
    bool isLocked(int index) const;
    // The size a pinch of `scale` gives the active marker (clamped, snapped).
    double pinchedSize(double scale) const;
    QSizeF referenceSize(const CanvasView& view) const;

    EditingDocument& m_document;
    bool m_keepSelectionOnEmptyTap = false;

    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPoint;
    QPointF m_lastPoint;
    CanvasHit m_pressHit;

    std::optional<int> m_active;
    HandleType m_activeHandle = HandleType::none;
    double m_resizeBaseSize = 60.0;
    // The unsnapped track of the active marker, so that snapping follows the
    // pointer instead of swallowing small movements.
    QPointF m_rawPosition;
    double m_rawSize = 0.0;
    double m_burstScale = 1.0;
};
