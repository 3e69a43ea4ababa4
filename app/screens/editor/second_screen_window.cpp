/*
 * Draws the document's scene in two stages: a cached pixmap holds the background and the markers
 * below the one being moved, and each paint puts that marker and those above it on top.
 * documentChanged() decides whether a change needs a new layer or just the repaint of two small
 * areas, and paintEvent() has ensureLayer() rebuild the pixmap when anything it was drawn from
 * differs. The document is read by reference and must outlive the window. Separately, one
 * scheduled task hides the pointer when it rests.
 */
#include "screens/editor/second_screen_window.h"

#include "core/canvas_geometry.h"
#include "editor/editing_document.h"
#include "ui/device_layer.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace {

// Anti-aliased strokes reach up to this far beyond a marker's square.
constexpr int kEdgeMargin = 2;

} // namespace

SecondScreenWindow::SecondScreenWindow(const EditingDocument& document, std::function<QSizeF()> reference,
                                       Scheduler& scheduler, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_document(document),
      m_reference(std::move(reference)), m_scheduler(scheduler)
{
    setObjectName(QStringLiteral("secondScreenWindow"));
    setWindowTitle(QString::fromUtf8(kTitle));
    // With these two attributes Qt does not clear the background first, so paintEvent() must cover
    // what it is asked to paint; the layer pixmap does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The editor's window decides when the program ends.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would arrive only with a button held, and pointerMoved() would
    // miss plain movement.
    setMouseTracking(true);
    connect(&m_document, &EditingDocument::changed, this, &SecondScreenWindow::documentChanged);
}

void SecondScreenWindow::present(QScreen* screen)
{
    m_screen = screen;
    if (!screen)
        return;
    // Creates the native window before it is shown, so that windowHandle() exists and the screen
    // can be set before anything appears.
    create();
    if (QWindow* handle = windowHandle())
        handle->setScreen(screen);
    setGeometry(screen->geometry());
    connect(screen, &QScreen::geometryChanged, this, [this](const QRect& geometry) { setGeometry(geometry); });
    show();
}

SceneLayout SecondScreenWindow::layout() const
{
    return SceneLayout{QSizeF(size()), canvas_geometry::atLeastOne(m_reference()), true};
}

void SecondScreenWindow::referenceChanged()
{
    // Compares the clamped size because the layer stores the clamped one: a raw 0 x 0 would never
    // equal the stored 1 x 1 and would force a redraw at each signal.
    if (canvas_geometry::atLeastOne(m_reference()) != m_layerReference)
        invalidateAll();
}

void SecondScreenWindow::invalidateAll()
{
    // Only marks the layer; the drawing waits for the next paint, so several changes in a row cost
    // one rebuild.
    m_layerDirty = true;
    update();
}

QRect SecondScreenWindow::markerArea(int index, const SceneLayout& l) const
{
    if (!m_document.isValidIndex(index))
        return {};
    const ShapeItem& shape = m_document.shapeAt(index);
    const double side = canvas_geometry::renderedShapeSize(shape, l.canvas, l.reference);
    const QPointF topLeft = canvas_geometry::renderedShapePosition(shape, l.canvas, l.reference, true);
    // Rounds outwards before adding the margin: a marker at x 10.4 with side 20 ends at 30.4,
    // becomes 10 to 31, and with 2 on each side covers 8 to 33.
    return QRectF(topLeft, QSizeF(side, side))
        .toAlignedRect()
        .adjusted(-kEdgeMargin, -kEdgeMargin, kEdgeMargin, kEdgeMargin);
}

void SecondScreenWindow::documentChanged(const DocumentChange& change)
{
    // Grid, selection, defaults and history are not drawn here.
    if (change.markers || change.background) {
        // Markers may have been added, removed or reordered, so the old index could now mean
        // another marker.
        m_live.reset();
        invalidateAll();
        return;
    }
    if (!change.geometryOf)
        return;
    const int index = *change.geometryOf;
    if (!m_document.isValidIndex(index)) {
        m_live.reset();
        invalidateAll();
        return;
    }
    const QRect now = markerArea(index, layout());
    // With five markers and index 2 moving, the first change asks for a layer holding only markers
    // 0 and 1. Later moves of the same marker find that layer in place and take the cheap branch.
    if (m_layerDirty || m_live != index || m_layerLive != index) {
        // Another marker moves now: the layer is drawn anew without it (and
        // without the markers above it, which are drawn over it).
        m_live = index;
        invalidateAll();
    } else {
        // m_liveArea still holds the previous place here, so the union erases the marker there and
        // draws it at the new one; it must be replaced only afterwards.
        update(QRegion(m_liveArea) | now);
    }
    m_liveArea = now;
}

bool SecondScreenWindow::ensureLayer()
{
    const qreal dpr = devicePixelRatioF();
    const SceneLayout l = layout();
    // Each value the pixmap was drawn from is compared, so a new pixel ratio or reference size is
    // caught even if nobody marked the layer dirty.
    if (!m_layerDirty && m_layerLive == m_live && m_layerSize == size() && m_layerDpr == dpr &&
        m_layerReference == *l.reference && !m_layer.isNull())
        return false;

    fitLayerTo(m_layer, *this, dpr);
    QPainter painter(&m_layer);
    SceneParts parts;
    parts.markersBefore = m_live;
    scene_painter::paintScene(painter, m_document.scene(), m_document.backgroundImage(), l, parts);
    painter.end();
    const std::vector<ShapeItem>& shapes = m_document.shapes();

    // Where the markers above the live one lie; they stay put until the
    // layer is drawn anew.
    m_aboveAreas.clear();
    // Hidden markers get an empty area instead of being left out, so entry n stays marker live + 1
    // + n; with marker 2 live, entry 0 is marker 3.
    if (m_live)
        for (size_t i = size_t(*m_live) + 1; i < shapes.size(); ++i)
            m_aboveAreas.push_back(shapes[i].isHidden ? QRect() : markerArea(int(i), l));

    m_layerDirty = false;
    m_layerLive = m_live;
    m_layerSize = size();
    m_layerDpr = dpr;
    m_layerReference = *l.reference;
    if (m_live)
        m_liveArea = markerArea(*m_live, l);
    ++m_layerRenders;
    return true;
}

void SecondScreenWindow::paintEvent(QPaintEvent* event)
{
    // The document may have lost this marker since the change was noted; without a live index
    // ensureLayer() puts all markers into the layer.
    if (m_live && !m_document.isValidIndex(*m_live))
        m_live.reset();
    if (ensureLayer() && !event->region().contains(rect()))
        update(); // the layer changed under the whole window: all of it follows
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_layer);
    if (m_live) {
        // The moving marker, then whatever lies above it in the list where
        // this paint reaches: the same order as the whole scene.
        const SceneLayout l = layout();
        const std::vector<ShapeItem>& shapes = m_document.shapes();
        // The bounding rectangle may be larger than the region to paint, which at worst draws a
        // marker needlessly and never skips one that is touched.
        const QRect bounds = event->rect();
        scene_painter::paintMarker(painter, shapes[size_t(*m_live)], l);
        for (size_t above = 0; above < m_aboveAreas.size() && size_t(*m_live) + 1 + above < shapes.size(); ++above)
            if (m_aboveAreas[above].intersects(bounds))
                scene_painter::paintMarker(painter, shapes[size_t(*m_live) + 1 + above], l);
    }
    m_lastPainted = event->region();
    ++m_paints;
}

void SecondScreenWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Being dirty also makes documentChanged() ask for the whole window, as areas computed for the
    // old size no longer fit.
    m_layerDirty = true;
}

void SecondScreenWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Starts the countdown on showing, so a pointer that never moves over the window disappears
    // too.
    pointerMoved();
}

void SecondScreenWindow::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape ||
        (event->key() == Qt::Key_F11 && (mods & Qt::ShiftModifier) && !(mods & Qt::ControlModifier))) {
        event->accept();
        Q_EMIT closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SecondScreenWindow::mouseMoveEvent(QMouseEvent* event)
{
    pointerMoved();
    QWidget::mouseMoveEvent(event);
}

void SecondScreenWindow::closeEvent(QCloseEvent* event)
{
    // The part that opened the window closes it.
    event->ignore();
    // Since the event was ignored the window stays up until its owner acts, and the wake lock is
    // released along the same path as for Esc.
    Q_EMIT closeRequested();
}

// The pointer shows while it moves and goes after kCursorIdle of stillness.
void SecondScreenWindow::pointerMoved()
{
    m_lastPointerMove = m_scheduler.nowMs();
    if (m_cursorHidden) {
        m_cursorHidden = false;
        unsetCursor();
    }
    // One task is pending at a time and 0 means none; further movement only updates the time stamp
    // instead of rescheduling at each mouse event.
    if (!m_cursorTask)
        m_cursorTask = m_scheduler.schedule(kCursorIdle, this, [this] { checkCursorIdle(); });
}

void SecondScreenWindow::checkCursorIdle()
{
    m_cursorTask = 0;
    // If the pointer last moved 700 ms after the task was set, the check at 1000 ms finds 300 ms
    // of stillness and waits another 700, hiding it a full second after the movement.
    const qint64 still = m_scheduler.nowMs() - m_lastPointerMove;
    if (still < kCursorIdle.count()) {
        m_cursorTask = m_scheduler.schedule(std::chrono::milliseconds(kCursorIdle.count() - still), this,
                                            [this] { checkCursorIdle(); });
        return;
    }
    m_cursorHidden = true;
    setCursor(Qt::BlankCursor);
}
