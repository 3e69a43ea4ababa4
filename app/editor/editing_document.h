#pragma once

#include "core/background_picture.h"
#include "core/scene.h"
#include "core/undo_history.h"
#include "models/shape_type.h"

#include <QMetaType>
#include <QObject>
#include <cstdint>
#include <optional>
#include <vector>

namespace layers {
struct LayerEdit;
}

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

// What one operation of the document changed, carried by its changed()
// signal so that each view redoes only its share.
struct DocumentChange {
    bool markers = false;          // the marker list beyond one marker's geometry
    std::optional<int> geometryOf; // the one marker moved or resized
    bool background = false;       // colour or image
    bool grid = false;             // shown, snapping or size
    bool selection = false;
    bool defaults = false; // kind, size and colour of new markers
    bool history = false;  // undo or redo steps
    bool unsaved = false;  // the change flag

    bool any() const
    {
        return markers || geometryOf || background || grid || selection || defaults || history || unsaved;
    }
    // Only one marker moved or resized (besides the bookkeeping of history
    // and change flag, which nothing draws on the canvas).
    bool onlyGeometry() const
    {
        return geometryOf && !markers && !background && !grid && !selection && !defaults && !history;
    }
    // The marker list or the marker moved; a view of the markers redraws.
    bool touchesMarkers() const { return markers || geometryOf; }
};

Q_DECLARE_METATYPE(DocumentChange)

// Changes that are kept outside the document but count as edits of the
// editing session (the scene's change flag, and an undo step where the
// editor records one for them).
enum class OutsideEdit {
    presetAdded,         // an undo step; marks the scene changed
    presetRemoved,       // an undo step; marks the scene changed
    presetEdited,        // marks the scene changed
    presentationToggled, // marks the scene changed
    keepScreenOnToggled, // marks the scene changed
};

// The scene and every piece of editing state of the editor: markers,
// background, grid settings, defaults for new markers, selection, undo
// history and change flag. Widgets read it and call its operations.
//
// Each public operation is one user operation: it records its own undo step
// where the editor's rules ask for one, marks the scene changed where it
// changes it, and announces itself with exactly one changed() carrying what
// changed (none when it changed nothing). Loading replaces the state without
// an undo step.
//
// The document does no file I/O: a background is handed over as a decoded
// BackgroundPicture by whoever chose or loaded it.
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

    // The background image to show, decoded when the background was chosen
    // or loaded; null when there is none or it could not be decoded.
    QImage backgroundImage() const { return m_picture.image(); }
    const BackgroundPicture& backgroundPicture() const { return m_picture; }

    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    const UndoHistory& history() const { return m_history; }
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }

    // Counts every change; a view can compare it to know whether it is current.
    quint64 revision() const { return m_revision; }
    // Counts the edits that replace or empty the whole marker list
    // (applyScene, clearShapes), as opposed to edits of single markers.
    quint64 markerListReplacements() const { return m_markerListReplacements; }

    // ---- loading and saving (no undo step)
    // Replaces the scene (selection cleared) and the defaults for new
    // markers, drops the undo history and clears the change flag.
    void load(const Scene& scene, const NewShapeDefaults& defaults, BackgroundPicture picture = {});
    // The scene has been saved: clears the change flag.
    void markSaved();
    // The in-memory background now also has a file copy at `path` (written
    // by a save); bytes and picture stay.
    void keepBackgroundFileCopy(const QString& path);

    // ---- markers
    // Records an undo step, then appends `shape` unless the list already
    // holds `limit` markers; false when refused (the undo step stays, as the
    // editor has always recorded it before checking the limit).
    bool addShape(const ShapeItem& shape, int limit);
    // Removes one marker after recording an undo step. `clearSelection`
    // clears the selection in any case; otherwise a selection of another
    // marker stays on that marker.
    void removeShape(int index, bool clearSelection);
    // Removes every marker after recording an undo step; clears the selection.
    void clearShapes();
    // The layers menu's edits (see layer_operations.h): records an undo
    // step, replaces the markers and selects as the edit says. False, with
    // nothing touched, when there is no edit.
    bool applyLayerEdit(const std::optional<layers::LayerEdit>& edit);
    // Replaces the markers with the same scene laid out anew for the canvas
    // (an applied template following the window), without an undo step or
    // the change flag; clears the selection.
    void relayOutShapes(std::vector<ShapeItem> shapes);

    // ---- gestures on one marker
    // A drag, pinch or handle drag begins: one undo step for the whole
    // gesture, and the marker selected when `select`.
    void beginShapeGesture(int index, bool select);
    // Moves or resizes one marker (within a gesture, or as a key nudge or a
    // wheel step, which record a step when `newUndoStep`); marks the scene
    // changed. The index must be valid.
    void moveShape(int index, QPointF position, double size, bool newUndoStep = false);

    // ---- selection
    void select(std::optional<int> index);

    // ---- the whole scene
    // Replaces markers, background and grid settings with `scene` (import,
    // presets) after recording an undo step; the selection is cleared.
    // `picture` is the scene's background, decoded by the caller.
    void applyScene(const Scene& scene, BackgroundPicture picture = {});

    // ---- background
    // A background colour chosen: records an undo step, sets the colour and
    // takes any background image away.
    void chooseBackgroundColor(uint32_t argb);
    // A background image chosen (kept as bytes): records an undo step.
    void setBackgroundImage(QByteArray bytes, BackgroundPicture picture);

    // ---- grid (each records an undo step, as the editor always has)
    void setShowGrid(bool show);
    void setSnapToGrid(bool snap);
    // A drag of the grid size begins: one undo step for the whole drag.
    void beginGridSizeDrag();
    // Clamped to 4..200; records a step when `newUndoStep`.
    void setGridSize(double size, bool newUndoStep);

    // ---- defaults for new markers (no undo step; mark the scene changed)
    void setNewShapeType(ShapeType type);
    void setNewShapeSize(double size);
    void setNewShapeColor(uint32_t argb);

    // ---- edits of things kept elsewhere (see OutsideEdit)
    void noteOutsideEdit(OutsideEdit edit);

    // ---- undo
    // Puts the latest undo step back (markers, background colour and image)
    // and marks the scene changed. The selection is kept when it still names
    // a marker, else cleared.
    UndoOutcome undo();
    // Takes the latest undone step forward again.
    UndoOutcome redo();

Q_SIGNALS:
    void changed(const DocumentChange& change);

private:
    SceneSnapshot snapshot() const;
    void restore(const SceneSnapshot& snapshot, DocumentChange& change);
    void recordStep(DocumentChange& change);
    void markUnsaved(DocumentChange& change);
    void selectInto(std::optional<int> index, DocumentChange& change);
    void setDefaults(const NewShapeDefaults& defaults);
    // Announces `change` once, when it changed anything.
    void finish(const DocumentChange& change);

    Scene m_scene;
    BackgroundPicture m_picture;
    NewShapeDefaults m_defaults;
    UndoHistory m_history;
    bool m_hasUnsavedChanges = false;
    quint64 m_revision = 0;
    quint64 m_markerListReplacements = 0;
};
