#pragma once

#include "screens/editor/editor_context.h"

#include <QElapsedTimer>

class EditorCanvas;
class HomePageFullscreenPart;
class HomePageUndoMixin;
class MarkerGestures;
class QKeyEvent;

// The editor's keys: Delete/Backspace remove the selected marker, arrows move
// it (by 1, Shift: by the grid size; with snapping on, to the next grid line
// either way; one undo step per burst of presses), Tab and Shift+Tab select
// the next and previous visible marker, Ctrl+Z undoes, Ctrl+Y and
// Ctrl+Shift+Z redo, Ctrl+S saves, F11 toggles the presentation and Esc
// leaves it, Shift+F11 opens or closes the presentation on another display
// (SecondScreenPart). A hidden marker (selected in the layers menu) is neither moved
// nor removed by keys; a notice says why.
class HomePageKeyboardPart {
public:
    // Key presses this far apart belong to different bursts.
    static constexpr int kBurstGapMs = 600;

    HomePageKeyboardPart(const EditorContext& context, PresentationControls& controls, ConfigSaver& config,
                         MarkerGestures& gestures, HomePageUndoMixin& undo, HomePageFullscreenPart& presentation,
                         EditorCanvas& canvas);

    // True when the key was taken.
    bool handleKeyPress(QKeyEvent* event);

private:
    void selectNeighbour(int direction);

    EditorContext m_context;
    PresentationControls& m_controls;
    ConfigSaver& m_config;
    MarkerGestures& m_gestures;
    HomePageUndoMixin& m_undo;
    HomePageFullscreenPart& m_presentation;
    EditorCanvas& m_canvas;
    QElapsedTimer m_lastNudge;
};
