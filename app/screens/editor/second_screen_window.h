#pragma once

#include "painters/scene_painter.h"
#include "ui/scheduler.h"

#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class EditingDocument;
struct DocumentChange;

// The backdrop alone on a display of its own, beside the editor: a borderless
// window above the others that covers its display and draws the document's
// scene as the hidden-UI presentation does (scaled from the editing canvas,
// markers 2 in from every edge, no grid, no selection). It keeps no copy of
// the scene: it reads the document and repaints what each change touched
// (for a marker that moves, its old and new place only) over a cached layer
// of the background and the markers beneath it. Esc or Shift+F11 over it ask
// for it to close; the pointer disappears after a second without movement.
class SecondScreenWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCursorIdle{1000};
    static constexpr const char* kTitle = "Quellbrix — apresentação";

    // `reference` gives the size stored marker coordinates refer to (the
    // editing canvas as measured last).
    SecondScreenWindow(const EditingDocument& document, std::function<QSizeF()> reference, Scheduler& scheduler,
                       QWidget* parent = nullptr);

    // Covers `screen` and shows, without taking the focus from the editor;
    // follows the display's geometry while it lasts.
    void present(QScreen* screen);
    QScreen* targetScreen() const { return m_screen; }

    // The reference size may have changed: everything is drawn anew when it has.
    void referenceChanged();

    // The scene's layout on this window.
    SceneLayout layout() const;
    // How often the cached layer has been drawn, how often the window has
    // been painted, and the region the latest paint covered (for tests and
    // benchmarks).
    int layerRenders() const { return m_layerRenders; }
    int paints() const { return m_paints; }
    QRegion lastPaintedRegion() const { return m_lastPainted; }
    bool isCursorHidden() const { return m_cursorHidden; }

Q_SIGNALS:
    // Esc, Shift+F11 or the window system asked for the window to close.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void documentChanged(const DocumentChange& change);
    // The area marker `index` may touch in layout `l`, its anti-aliased
    // edge included; empty for an index the document lacks.
    QRect markerArea(int index, const SceneLayout& l) const;
    void invalidateAll();
    // Draws the layer anew when it is out of date; true when it did.
    bool ensureLayer();
    void pointerMoved();
    void checkCursorIdle();

    const EditingDocument& m_document;
    std::function<QSizeF()> m_reference;
    Scheduler& m_scheduler;
    QPointer<QScreen> m_screen;

    // The background and the markers beneath the live one (all of them
    // without one); the live marker and those above it are drawn over it
    // where a paint reaches.
    QPixmap m_layer;
    bool m_layerDirty = true;
    std::optional<int> m_live;
    std::optional<int> m_layerLive;
    QSizeF m_layerReference;
    QSize m_layerSize;
    qreal m_layerDpr = 0;
    int m_layerRenders = 0;
    QRect m_liveArea;
    // The areas of the markers above the live one, in list order.
    std::vector<QRect> m_aboveAreas;
    QRegion m_lastPainted;
    int m_paints = 0;

    bool m_cursorHidden = false;
    qint64 m_lastPointerMove = 0;
    Scheduler::TaskId m_cursorTask = 0;
};
