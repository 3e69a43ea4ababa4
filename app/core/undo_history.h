#pragma once

#include "core/background_picture.h"
#include "models/shape_item.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <vector>

// What one undo step restores: the markers, the background colour and the
// background image. The image bytes and the decoded picture are kept as they
// are (shared, not copied), so a step never depends on a file that may be
// gone later.
struct SceneSnapshot {
    std::vector<ShapeItem> shapes;
    uint32_t backgroundColor = 0;
    QByteArray backgroundImageBytes;
    QString backgroundImagePath;
    BackgroundPicture backgroundPicture;

    bool operator==(const SceneSnapshot&) const = default;
};

// A bounded list of undo steps with redo. Recording a step drops every redo
// step; the oldest step goes when the limit is passed.
class UndoHistory {
public:
    static constexpr int kMaxSteps = 100;

    void record(SceneSnapshot snapshot);
    void clear();

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    int undoCount() const { return int(m_undo.size()); }
    int redoCount() const { return int(m_redo.size()); }

    // Takes the latest step; `current` becomes the newest redo step.
    SceneSnapshot takeUndo(SceneSnapshot current);
    // Takes the latest redo step; `current` becomes the newest undo step.
    SceneSnapshot takeRedo(SceneSnapshot current);

private:
    std::deque<SceneSnapshot> m_undo;
    std::deque<SceneSnapshot> m_redo;
};
