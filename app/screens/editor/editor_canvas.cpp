/*
 * Shows the scene being edited and turns mouse, touch and wheel input into gestures on its
 * markers. Painting has two parts: ensureLayer keeps a picture of the scene without the live
 * marker (the one in a gesture, else the selected one), and paintEvent copies that picture and
 * draws the live marker and its selection overlay on top. Presses made here or on the extension
 * over the widget above go through pointerPress, pointerMove and pointerRelease to m_gestures.
 * Document changes return through documentChanged, which picks how much to repaint.
 */
#include "screens/editor/editor_canvas.h"

#include "core/selection_geometry.h"
#include "editor/editing_document.h"
#include "painters/overlay_painter.h"
#include "painters/scene_painter.h"
#include "screens/editor/home_page_fullscreen_part.h"
#include "ui/device_layer.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <QWheelEvent>
#include <cmath>

namespace {

// Room around a marker for its selection frame, handles, delete button and
// their shadows.
constexpr double kOverlayMargin = 30.0;

// The marker at `skip` is not in the cached layer, so its changes don't count: with skip 2, an
// edit of marker 2 keeps the layer and an edit of marker 1 does not. A different number of markers
// is always a difference.
bool sameShapesExcept(const std::vector<ShapeItem>& a, const std::vector<ShapeItem>& b, std::optional<int> skip)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (skip && int(i) == *skip)
            continue;
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

bool sameView(const CanvasView& a, const CanvasView& b)
{
    return a.canvas == b.canvas && a.reference == b.reference && a.uiHidden == b.uiHidden;
}

// Mouse events Qt makes from a finger carry the touch screen as their device.
PointerKind pointerKindOf(const QInputEvent* event)
{
    return event->deviceType() == QInputDevice::DeviceType::TouchScreen ? PointerKind::touch : PointerKind::mouse;
}

// Lies over the widget above the canvas and draws the part of the selection
// overlay that reaches up there; takes presses on the handles and the delete
// button there and hands them to the canvas, and lets every other press
// through to the widget below.
class OverlayExtension : public QWidget {
public:
    OverlayExtension(EditorCanvas& canvas, QWidget* host) : QWidget(host), m_canvas(canvas)
    {
        setObjectName(QStringLiteral("selectionOverlayExtension"));
        // Leaves the host's own pixels showing wherever no overlay is drawn.
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setGeometry(host->rect());
        // The host resizes without telling its children, so eventFilter watches it to keep this
        // widget covering it.
        host->installEventFilter(this);
        raise();
        show();
    }

    // The canvas's origin in this widget's coordinates.
    QPointF canvasOrigin() const { return mapFrom(window(), m_canvas.mapTo(window(), QPointF(0, 0))); }
    // With the canvas's top 50 below this widget's top, a press at (10, 45) becomes (10, -5):
    // above the canvas, where hitAt can still find a handle.
    QPointF toCanvas(QPointF point) const { return point - canvasOrigin(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        const std::optional<SelectionGeometry> overlay = m_canvas.selectionOverlay();
        if (!overlay)
            return;
        QPainter painter(this);
        // The overlay is in canvas coordinates. Shifted by the canvas's origin it lines up with
        // the part the canvas draws, and this widget's edges cut off the rest.
        painter.translate(canvasOrigin());
        paintSelectionOverlay(painter, *overlay);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const QPointF p = toCanvas(event->position());
        const PointerKind pointer = pointerKindOf(event);
        const CanvasHit::Kind kind = m_canvas.hitAt(p, pointer).kind;
        if (event->button() != Qt::LeftButton ||
            (kind != CanvasHit::Kind::handle && kind != CanvasHit::Kind::deleteButton)) {
            event->ignore();
            return;
        }
        // From here until the left button is released every move goes to the canvas, even when the
        // pointer has left the handle.
        m_forwarding = true;
        m_canvas.pointerPress(p, pointer);
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPointF p = toCanvas(event->position());
        if (m_forwarding)
            m_canvas.pointerMove(p, event->buttons() & Qt::LeftButton);
        // Looked up after the move is forwarded, so that the cursor follows the geometry the drag
        // has just produced.
        const CanvasHit::Kind kind = m_canvas.hitAt(p, PointerKind::mouse).kind;
        const bool control =
            m_forwarding || kind == CanvasHit::Kind::handle || kind == CanvasHit::Kind::deleteButton;
        const Qt::CursorShape shape = control ? m_canvas.cursorAt(p) : Qt::ArrowCursor;
        if (cursor().shape() != shape)
            setCursor(shape);
        event->setAccepted(m_forwarding);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_forwarding || event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        m_forwarding = false;
        m_canvas.pointerRelease(toCanvas(event->position()));
        event->accept();
    }

private:
    EditorCanvas& m_canvas;
    bool m_forwarding = false;
};

} // namespace

EditorCanvas::EditorCanvas(EditingDocument& document, MarkerGestures& gestures,
                           HomePageFullscreenPart& presentation, QWidget* parent)
    : QWidget(parent), m_document(document), m_gestures(gestures), m_presentation(presentation)
{
    // The layer's backdrop is opaque and covers the widget, so Qt need not clear it before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without this Qt sends no touch events to event() and pinching would not work.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("editorCanvas"));

    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    // A long press that did something must not also count as a tap when the finger or button
    // lifts, so the coming release is suppressed.
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (m_gestures.longPress(view()))
            m_suppressRelease = true;
    });
    m_wheelBurst.setSingleShot(true);
    m_wheelBurst.setInterval(kWheelBurstMs);
    connect(&m_wheelBurst, &QTimer::timeout, this, [this] { m_wheelBurstOpen = false; });

    connect(&m_document, &EditingDocument::changed, this, &EditorCanvas::documentChanged);
    connect(&m_presentation, &HomePageFullscreenPart::changed, this, [this] { invalidate(); });
    connect(&m_presentation, &HomePageFullscreenPart::canvasReplaced, this, &EditorCanvas::resetGestures);
}

// Built anew on each call, so hit tests, gestures and painting all use the current size and
// presentation state.
CanvasView EditorCanvas::view() const
{
    const PresentationState& state = m_presentation.state();
    return CanvasView{QSizeF(size()), state.referenceCanvasSize, state.uiHidden};
}

// Drops a press, drag or pinch in progress without passing through pointerRelease, so no notice is
// emitted. The timer stops first, or it could still report a long press for the dropped gesture.
void EditorCanvas::resetGestures()
{
    m_longPress.stop();
    m_gestures.cancel();
    m_pinching = false;
    m_suppressRelease = false;
    invalidate();
}

// `above` becomes the extension's parent and so owns it. While an extension exists, further calls
// do nothing.
void EditorCanvas::extendOverlayOver(QWidget* above)
{
    if (m_overlayExtension || !above)
        return;
    m_overlayExtension = new OverlayExtension(*this, above);
}

// Empty when the UI is hidden, when nothing valid is selected or when the selected marker is
// hidden. The canvas and the extension both draw from this result, which keeps the two parts of
// the frame in step.
std::optional<SelectionGeometry> EditorCanvas::selectionOverlay() const
{
    const CanvasView v = view();
    const auto selected = m_document.selectedIndex();
    if (v.uiHidden || !selected || !m_document.isValidIndex(*selected) || m_document.shapeAt(*selected).isHidden)
        return std::nullopt;
    return SelectionGeometry::forMarker(markerRectOnCanvas(m_document, *selected, v));
}

CanvasHit EditorCanvas::hitAt(QPointF point, PointerKind pointer) const
{
    return hitTestCanvas(m_document, view(), point, pointer);
}

// `area` is in canvas coordinates; without one, both widgets repaint whole. Rounding goes outwards
// (10.4 to 20.2 becomes 10 to 21), so anti-aliased edges are not left behind.
void EditorCanvas::invalidate(std::optional<QRectF> area)
{
    auto* extension = static_cast<OverlayExtension*>(m_overlayExtension);
    if (!area) {
        update();
        if (extension)
            extension->update();
        return;
    }
    update(area->toAlignedRect());
    if (extension && extension->isVisible())
        extension->update(area->translated(extension->canvasOrigin()).toAlignedRect() & extension->rect());
}

// A gesture's marker goes before the selected one, and with the UI hidden only a gesture makes a
// marker live. The index is checked last because callers pass it straight to shapeAt.
std::optional<int> EditorCanvas::liveIndex() const
{
    std::optional<int> live = m_gestures.activeIndex();
    if (!live && !m_presentation.isUiHidden())
        live = m_document.selectedIndex();
    if (live && !m_document.isValidIndex(*live))
        live.reset();
    return live;
}

// A marker at (100, 100) of size 40 gives (70, 70) to (170, 170). An index out of range gives an
// empty rectangle.
QRectF EditorCanvas::liveRect(int index) const
{
    if (!m_document.isValidIndex(index))
        return {};
    return markerRectOnCanvas(m_document, index, view())
        .adjusted(-kOverlayMargin, -kOverlayMargin, kOverlayMargin, kOverlayMargin);
}

void EditorCanvas::documentChanged(const DocumentChange& change)
{
    const std::optional<int> moved = change.onlyGeometry() ? change.geometryOf : std::nullopt;
    // The short way needs a layer that already leaves out the moved marker. Otherwise the layer
    // has to be redrawn, and the whole widget with it.
    if (moved && moved == liveIndex() && moved == m_layerLive) {
        const QRectF now = liveRect(*moved);
        // The old place is repainted too, from the layer, to wipe the marker and frame drawn there
        // last.
        invalidate(m_lastLiveRect.united(now));
        m_lastLiveRect = now;
        return;
    }
    invalidate();
}

// Redraws the cached layer only when something it shows has changed. `live` is part of the key:
// selecting another marker puts the former one back into the layer and takes the new one out.
void EditorCanvas::ensureLayer(std::optional<int> live)
{
    const CanvasView v = view();
    const qreal dpr = devicePixelRatioF();
    const bool grid = m_document.showGrid() && !v.uiHidden;
    const QImage image = m_document.backgroundImage();
    // The image is compared by its cache key, which avoids comparing pixels, and the grid spacing
    // counts only while the grid is shown.
    const bool valid = !m_layer.isNull() && m_layerDpr == dpr && sameView(m_layerView, v) && m_layerLive == live &&
                       m_layerBackground == m_document.backgroundColor() &&
                       m_layerImage.cacheKey() == image.cacheKey() && m_layerGrid == grid &&
                       (!grid || m_layerGridSize == m_document.gridSize()) &&
                       sameShapesExcept(m_layerShapes, m_document.shapes(), live);
    if (valid)
        return;

    fitLayerTo(m_layer, *this, dpr);
    QPainter painter(&m_layer);
    SceneParts parts;
    parts.grid = grid;
    parts.skip = live;
    scene_painter::paintScene(painter, m_document.scene(), image, SceneLayout{v.canvas, v.reference, v.uiHidden},
                              parts);
    painter.end();

    // These are the values tested above. A new input to the picture must be added both there and
    // here, or the layer would go stale or be redrawn at every paint.
    m_layerDpr = dpr;
    m_layerView = v;
    m_layerLive = live;
    m_layerBackground = m_document.backgroundColor();
    m_layerImage = image;
    m_layerGrid = grid;
    m_layerGridSize = m_document.gridSize();
    m_layerShapes = m_document.shapes();
    ++m_layerRenders;
}

void EditorCanvas::paintEvent(QPaintEvent*)
{
    const std::optional<int> live = liveIndex();
    ensureLayer(live);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_layer);

    const CanvasView v = view();
    if (live) {
        const ShapeItem& shape = m_document.shapeAt(*live);
        const bool selected = !v.uiHidden && m_document.selectedIndex() == live;
        // Drawn after the layer, the live marker lies above all others while it is live, whatever
        // its place in the list.
        scene_painter::paintMarker(painter, shape, SceneLayout{v.canvas, v.reference, v.uiHidden}, selected);
        if (const std::optional<SelectionGeometry> overlay = selected ? selectionOverlay() : std::nullopt)
            paintSelectionOverlay(painter, *overlay);
        // Remembered for documentChanged, which has to repaint this place when the marker moves
        // away.
        m_lastLiveRect = liveRect(*live);
    } else {
        m_lastLiveRect = {};
    }
    if (v.uiHidden && m_presentation.showHiddenUiHint())
        paintHint(painter);
}

void EditorCanvas::paintHint(QPainter& painter)
{
    const QString text = QString::fromUtf8(kHiddenUiHint);
    const QFont font = theme::font(18, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // Leaves the box's padding of 18 and a margin of 20 on each side: a canvas 400 wide gives text
    // up to 324 wide. The floor of 40 keeps the width positive on a very narrow canvas.
    const double maxTextWidth = std::max(width() - 2.0 * 18 - 40, 40.0);
    // The huge height lets the wrapped text take as many lines as it needs; the box is then sized
    // from the result.
    const QRectF textBounds =
        metrics.boundingRect(QRectF(0, 0, maxTextWidth, 1e6), Qt::AlignCenter | Qt::TextWordWrap, text);
    const QSizeF box(textBounds.width() + 2 * 18, textBounds.height() + 2 * 14);
    const QRectF boxRect(QPointF((width() - box.width()) / 2, (height() - box.height()) / 2), box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xA6000000));
    painter.drawRoundedRect(boxRect, 10, 10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(boxRect.adjusted(18, 14, -18, -14), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}

void EditorCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layer needs no reset here: the canvas size is part of the view, so the next paint finds
    // the layer out of date.
    Q_EMIT laidOut(QSizeF(size()));
}

void EditorCanvas::updateCursor(QPointF point)
{
    const Qt::CursorShape shape = cursorAt(point);
    if (cursor().shape() != shape)
        setCursor(shape);
}

void EditorCanvas::pointerPress(QPointF point, PointerKind pointer)
{
    setFocus(Qt::MouseFocusReason);
    // Clears a suppression left over from an earlier press, which would otherwise swallow this
    // press's release.
    m_suppressRelease = false;
    m_gestures.press(point, view(), pointer);
    m_longPress.start();
    invalidate();
}

void EditorCanvas::pointerMove(QPointF point, bool leftButtonDown)
{
    // The timer stops only once m_gestures counts the movement as a drag, so a slight tremor
    // doesn't prevent a long press. Nothing is invalidated here; a move that changes the document
    // repaints through documentChanged.
    if (m_gestures.isPressed() && leftButtonDown) {
        m_gestures.move(point, view());
        if (m_gestures.isDragging())
            m_longPress.stop();
    }
}

void EditorCanvas::pointerRelease(QPointF point)
{
    // Stopped first so that it can't fire after the release. A suppressed release ends the gesture
    // by cancelling it and so has no effect as a tap.
    m_longPress.stop();
    if (m_suppressRelease) {
        m_suppressRelease = false;
        m_gestures.cancel();
    } else if (const std::optional<QString> notice = m_gestures.release(point, view())) {
        Q_EMIT noticeRequested(*notice);
    }
    invalidate();
}

void EditorCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pointerPress(event->position(), pointerKindOf(event));
}

void EditorCanvas::mouseMoveEvent(QMouseEvent* event)
{
    pointerMove(event->position(), event->buttons() & Qt::LeftButton);
    updateCursor(event->position());
}

void EditorCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pointerRelease(event->position());
    updateCursor(event->position());
}

void EditorCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Qt sends the second press of a double click as this event instead of a press. The gesture is
    // dropped and the release that follows is suppressed, so the second click is not also taken as
    // a tap.
    m_longPress.stop();
    m_gestures.cancel();
    m_suppressRelease = true;
    Q_EMIT doubleTapped();
}

void EditorCanvas::wheelEvent(QWheelEvent* event)
{
    const auto selected = m_document.selectedIndex();
    // Only Ctrl with the wheel over the selected marker scales it. Any other wheel event is
    // ignored, so it goes on to the parent.
    if (!(event->modifiers() & Qt::ControlModifier) || !selected || view().uiHidden) {
        event->ignore();
        return;
    }
    const CanvasHit hit = hitAt(event->position(), PointerKind::mouse);
    if (hit.index != *selected || hit.kind == CanvasHit::Kind::none) {
        event->ignore();
        return;
    }
    // One notch of an ordinary wheel is 120, so a fine device sending 60 makes half a step.
    // Sideways scrolling gives 0 and is accepted without starting a burst.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->accept();
        return;
    }
    // Steps multiply: two notches apply the factor twice, and turning back by two undoes them. The
    // second argument is true only for the first step of a burst.
    m_gestures.scaleSelected(std::pow(kWheelStepFactor, steps), !m_wheelBurstOpen);
    m_wheelBurstOpen = true;
    // Each step restarts the timer, so the burst ends kWheelBurstMs after the last one.
    m_wheelBurst.start();
    event->accept();
}

bool EditorCanvas::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Tab picks markers on the canvas: let the page have it instead of
        // moving the focus.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            event->ignore();
            return false;
        }
        return QWidget::event(event);
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        const auto& points = touch->points();
        if (event->type() == QEvent::TouchCancel) {
            resetGestures();
            return true;
        }
        if (points.size() >= 2) {
            // Two fingers: a pinch of the marker under the first one.
            const double distance = QLineF(points[0].position(), points[1].position()).length();
            if (!m_pinching) {
                m_longPress.stop();
                // Tested where the first finger went down, as it may have moved before the second
                // one arrived. The one-finger gesture is then cancelled even if no marker was hit.
                const CanvasHit hit = hitAt(points[0].pressPosition(), PointerKind::touch);
                m_gestures.cancel();
                if (hit.kind == CanvasHit::Kind::marker) {
                    m_gestures.dragStart(hit.index, view());
                    m_pinching = true;
                    // At least 1, so the division below can't be by zero when both fingers start
                    // at the same point.
                    m_pinchStartDistance = std::max(distance, 1.0);
                }
            } else if (const auto index = m_gestures.activeIndex()) {
                // The ratio is to the distance at the start, not to the last update: fingers first
                // 100 apart and now 150 give 1.5.
                m_gestures.pinchUpdate(*index, distance / m_pinchStartDistance);
            }
            if (event->type() == QEvent::TouchEnd) {
                m_gestures.dragEnd();
                m_pinching = false;
            }
            event->accept();
            return true;
        }
        // After a pinch, a finger still down is swallowed until the touch ends, so that it doesn't
        // turn into a drag of its own.
        if (m_pinching) {
            if (event->type() == QEvent::TouchEnd) {
                m_gestures.dragEnd();
                m_pinching = false;
            }
            event->accept();
            return true;
        }
        // One finger: let Qt synthesize the mouse events.
        return QWidget::event(event);
    }
    default:
        return QWidget::event(event);
    }
}
