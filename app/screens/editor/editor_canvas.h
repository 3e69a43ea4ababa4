#pragma once

#include "editor/marker_gestures.h"
#include "models/shape_item.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

class EditingDocument;
struct DocumentChange;
class HomePageFullscreenPart;

// The canvas region of the editor: draws the scene from the document (the
// markers that do not move are one cached layer; a drag repaints only the
// changed rectangle), the selection overlay and the hidden-UI hint, and turns
// mouse, wheel and touch input into marker gestures.
class EditorCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    // A pause this long ends a burst of wheel steps (one undo step each burst).
    static constexpr int kWheelBurstMs = 400;
    static constexpr double kWheelStepFactor = 1.1;
    static constexpr const char* kHiddenUiHint = "Toque duas vezes na tela para mostrar as opções";

    EditorCanvas(EditingDocument& document, MarkerGestures& gestures, HomePageFullscreenPart& presentation,
                 QWidget* parent = nullptr);

    // The current layout of the scene on this canvas.
    CanvasView view() const;
    // Drops every gesture in progress (the canvas was replaced).
    void resetGestures();
    // How many times the cached layer of resting markers has been drawn.
    int layerRenders() const { return m_layerRenders; }
    // Where the export preview is open, taps on the empty canvas keep the selection.
    void setExportPreviewOpen(bool open) { m_gestures.setKeepSelectionOnEmptyTap(open); }

    // Lets the selection overlay reach over `above`, the widget right above
    // the canvas (the title bar): the part of the selected marker's frame,
    // handles and delete button that lies above the canvas is drawn over it
    // and takes the handles' and the button's input there.
    void extendOverlayOver(QWidget* above);
    // The widget that does so, once extended.
    QWidget* overlayExtension() const { return m_overlayExtension; }
    // The selected marker's overlay while it is shown (UI shown, a visible
    // marker selected), in canvas coordinates.
    std::optional<SelectionGeometry> selectionOverlay() const;
    // What `point` (canvas coordinates) touches.
    CanvasHit hitAt(QPointF point, PointerKind pointer) const;

    // Pointer input in canvas coordinates: the canvas's own mouse events and
    // those the overlay extension forwards.
    void pointerPress(QPointF point, PointerKind pointer);
    void pointerMove(QPointF point, bool leftButtonDown);
    void pointerRelease(QPointF point);
    // The mouse pointer's shape over `point`.
    Qt::CursorShape cursorAt(QPointF point) const { return m_gestures.cursorAt(point, view()); }

Q_SIGNALS:
    void doubleTapped();
    void noticeRequested(const QString& text);
    void laidOut(QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void documentChanged(const DocumentChange& change);
    // Schedules a repaint of `area` (canvas coordinates) on the canvas and on
    // the overlay extension; the whole of both without an area.
    void invalidate(std::optional<QRectF> area = std::nullopt);
    // The marker drawn above the cached layer: the one being changed, else
    // the selected one while the UI is shown.
    std::optional<int> liveIndex() const;
    QRectF liveRect(int index) const;
    void ensureLayer(std::optional<int> live);
    void paintHint(QPainter& painter);
    void updateCursor(QPointF point);

    EditingDocument& m_document;
    MarkerGestures& m_gestures;
    HomePageFullscreenPart& m_presentation;

    QTimer m_longPress;
    QTimer m_wheelBurst;
    bool m_wheelBurstOpen = false;
    bool m_pinching = false;
    double m_pinchStartDistance = 0.0;
    bool m_suppressRelease = false;

    // The cached layer and what it was drawn from.
    QPixmap m_layer;
    std::optional<int> m_layerLive;
    std::vector<ShapeItem> m_layerShapes;
    uint32_t m_layerBackground = 0;
    QImage m_layerImage;
    bool m_layerGrid = false;
    double m_layerGridSize = 0.0;
    CanvasView m_layerView;
    qreal m_layerDpr = 0.0;
    int m_layerRenders = 0;
    QRectF m_lastLiveRect;

    QWidget* m_overlayExtension = nullptr;
};
