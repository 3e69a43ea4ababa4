#pragma once

#include "core/scene.h"
#include "core/undo_history.h"
#include "models/preset_item.h"
#include "models/shape_type.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

// Sizes a gesture may give a marker, in stored units.
inline constexpr double kMinGestureShapeSize = 20.0;
inline constexpr double kMaxGestureShapeSize = 1200.0;

// Kind, size and colour given to the next new marker.
struct NewShapeDefaults {
    ShapeType type = ShapeType::square;
    double size = 60.0;
    uint32_t color = 0xFFFFFFFFu;

    bool operator==(const NewShapeDefaults&) const = default;
};

// The result of an undo or redo.
struct UndoOutcome {
    bool done = false; // false when there was nothing to take back
};

// The scene and every piece of editing state of the editor: markers,
// background, grid settings, defaults for new markers, selection, undo
// history, change flag, keep-screen-on choice and the preset list. Widgets
// read it and call its operations; it announces every change with changed().
//
// Two kinds of writers:
// - editing operations, which record one undo step before they change the
//   scene (where the editor's rules ask for one) and mark the scene changed
//   after it;
// - plain setters (set...), used by loading and by menus whose changes are
//   not undo steps, which only change the value.
class EditingDocument : public QObject {
    Q_OBJECT
public:
    explicit EditingDocument(QObject* parent = nullptr);

    // ---- reading
    const Scene& scene() const { return m_scene; }
    const std::vector<ShapeItem>& shapes() const { return m_scene.shapes; }
    int shapeCount() const { return int(m_scene.shapes.size()); }
    bool isValidIndex(int index) const { return index >= 0 && index < shapeCount(); }
    // The marker at `index`; the index must be valid.
    const ShapeItem& shapeAt(int index) const { return m_scene.shapes.at(size_t(index)); }
    std::optional<int> selectedIndex() const { return m_scene.selectedIndex; }
    uint32_t backgroundColor() const { return m_scene.backgroundColor; }
    const QByteArray& backgroundImageBytes() const { return m_scene.backgroundImageBytes; }
    const QString& backgroundImagePath() const { return m_scene.backgroundImagePath; }
    bool showGrid() const { return m_scene.showGrid; }
    bool snapToGrid() const { return m_scene.snapToGrid; }
    double gridSize() const { return m_scene.gridSize; }
    const NewShapeDefaults& defaults() const { return m_defaults; }
    bool keepScreenOn() const { return m_keepScreenOn; }
    const std::vector<PresetItem>& presets() const { return m_presets; }
    // True once the stored preset list has been read successfully; until
    // then nothing may write the preset list back.
    bool presetsLoaded() const { return m_presetsLoaded; }

    // The background image to show: decoded from the bytes in memory, else
    // read from the background path; null when there is none or it cannot be
    // decoded. Decoded once per background.
    QImage backgroundImage() const;
    // The background image's size in pixels, or nothing. Decoded once per
    // background (the bytes' buffer or the path is the key).
    std::optional<QSize> backgroundImagePixelSize() const;

    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    const UndoHistory& history() const { return m_history; }
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }

    // Counts every change; a view can compare it to know whether it is current.
    quint64 revision() const { return m_revision; }
    // Counts the edits that replace or empty the whole marker list
    // (applyScene, clearShapes), as opposed to edits of single markers.
    quint64 markerListReplacements() const { return m_markerListReplacements; }
    // When the latest change moved or resized one marker and changed nothing
    // else, its index; otherwise nothing. Lets a view keep what it cached of
    // the other markers.
    std::optional<int> lastChangeOnlyGeometryOf() const { return m_lastGeometryOnly; }

    // ---- undo and change tracking
    // Records the current markers, background colour and image as an undo step.
    void saveSnapshot();
    // Drops every undo and redo step.
    void clearHistory();
    // Puts the latest undo step back (markers, background colour and image)
    // and marks the scene changed. The selection is kept when it still names
    // a marker, else cleared.
    UndoOutcome undo();
    // Takes the latest undone step forward again.
    UndoOutcome redo();
    // Sets the change flag; announces only a different value.
    void markChanged(bool changed = true);

    // ---- plain setters (no undo step, no change flag)
    void setSelectedIndex(std::optional<int> index);
    void setBackgroundColorValue(uint32_t argb);
    // Background from bytes in memory (path cleared) ...
    void setBackgroundImageBytes(QByteArray bytes);
    // ... or from a file (bytes cleared); empty clears the background.
    void setBackgroundImagePath(QString path);
    // Keeps both, as after a save that wrote a copy of the in-memory bytes.
    void setBackgroundImageFileCopy(QString path);
    void clearBackgroundImage();
    void setShapes(std::vector<ShapeItem> shapes);
    void setDefaults(const NewShapeDefaults& defaults);
    void setDefaultShapeType(ShapeType type);
    void setDefaultShapeSize(double size);
    void setDefaultShapeColor(uint32_t argb);
    void setShowGrid(bool show);
    void setSnapToGrid(bool snap);
    // Clamped to 4..200.
    void setGridSize(double size);
    void setKeepScreenOn(bool on);
    void setPresets(std::vector<PresetItem> presets);
    void setPresetsLoaded(bool loaded);
    // Moves or resizes one marker in place (gestures); the index must be valid.
    void setShapeGeometry(int index, QPointF position, double size);

    // ---- editing operations
    // Replaces markers, background and grid settings with `scene` (import,
    // presets) after recording an undo step; the selection is cleared.
    void applyScene(const Scene& scene);
    // Removes one marker after recording an undo step. `clearSelection`
    // clears the selection in any case; otherwise a selection of another
    // marker stays on that marker.
    void removeShape(int index, bool clearSelection);
    // Removes every marker after recording an undo step; clears the selection.
    void clearShapes();
    // Appends a marker (no undo step: callers record theirs first, see the
    // shapes menu's limit rule).
    void appendShape(const ShapeItem& shape);
    // Sets the background colour after recording an undo step.
    void changeBackgroundColor(uint32_t argb);

Q_SIGNALS:
    void changed();

private:
    SceneSnapshot snapshot() const;
    void restore(const SceneSnapshot& snapshot);
    void notify(std::optional<int> geometryOnly = std::nullopt);

    Scene m_scene;
    NewShapeDefaults m_defaults;
    bool m_keepScreenOn = false;
    std::vector<PresetItem> m_presets;
    bool m_presetsLoaded = false;
    UndoHistory m_history;
    bool m_hasUnsavedChanges = false;
    quint64 m_revision = 0;
    quint64 m_markerListReplacements = 0;
    std::optional<int> m_lastGeometryOnly;

    // Decoded background and its key ("bytes:<size>:<buffer>" or "path:<path>").
    mutable QString m_imageKey;
    mutable QImage m_image;
    mutable bool m_imageTried = false;
};
