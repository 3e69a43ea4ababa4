/*
 * Applies edits to one in-memory scene and reports each as a single change record. An operation
 * starts with an empty DocumentChange, snapshots the state first where it wants an undo step,
 * alters the scene, and ends in finish(), which raises the revision and emits. The snapshot has to
 * come before the edit, because undo puts back what it holds. The private helpers before finish()
 * only fill in the record and never emit, so one operation can combine several of them and still
 * announce itself once.
 */
#include "editor/editing_document.h"

#include "editor/layer_operations.h"

#include <algorithm>
#include <utility>

namespace {

// `size == size` is false only for NaN, which std::clamp would pass through unchanged. With the
// limits 4..200, 500 gives 200 and NaN gives the fallback, itself clamped.
double clampedGridSize(double size, double fallback)
{
    return std::clamp(size == size ? size : fallback, kMinGridSize, kMaxGridSize);
}

} // namespace

EditingDocument::EditingDocument(QObject* parent) : QObject(parent) {}

// ---- bookkeeping

SceneSnapshot EditingDocument::snapshot() const
{
    // The selection is left out, so restore() has to check the current one against the list it
    // puts back.
    return SceneSnapshot{m_scene.shapes, m_scene.backgroundColor, m_scene.backgroundImageBytes,
                         m_scene.backgroundImagePath, m_picture};
}

void EditingDocument::restore(const SceneSnapshot& snapshot, DocumentChange& change)
{
    // Set without comparing, so views redraw markers and background even when the step held the
    // same content.
    change.markers = true;
    change.background = true;
    m_scene.shapes = snapshot.shapes;
    m_scene.backgroundColor = snapshot.backgroundColor;
    // The background comes back as the step holds it, bytes, path and picture
    // together: a step never depends on a file being where it was.
    m_scene.backgroundImageBytes = snapshot.backgroundImageBytes;
    m_scene.backgroundImagePath = snapshot.backgroundImagePath;
    m_picture = snapshot.backgroundPicture;
    // Runs after the shapes are replaced, since isValidIndex() reads the current list. With marker
    // 4 selected and a step of three markers, the selection is cleared.
    if (m_scene.selectedIndex && !isValidIndex(*m_scene.selectedIndex)) {
        m_scene.selectedIndex.reset();
        change.selection = true;
    }
}

void EditingDocument::recordStep(DocumentChange& change)
{
    m_history.record(snapshot());
    // This flag alone makes finish() emit, so an operation that records a step is announced even
    // if no value changed.
    change.history = true;
}

void EditingDocument::markUnsaved(DocumentChange& change)
{
    // Only the move from saved to unsaved is reported; later edits leave `unsaved` false in their
    // record.
    if (m_hasUnsavedChanges)
        return;
    m_hasUnsavedChanges = true;
    change.unsaved = true;
}

void EditingDocument::selectInto(std::optional<int> index, DocumentChange& change)
{
    // An index outside the list counts as no selection. Doing this before the comparison means a
    // bad index with nothing selected is no change. Callers that alter the marker list do so
    // first, as validity is judged on the current list.
    if (index && !isValidIndex(*index))
        index.reset();
    if (m_scene.selectedIndex == index)
        return;
    m_scene.selectedIndex = index;
    change.selection = true;
}

void EditingDocument::finish(const DocumentChange& change)
{
    if (!change.any())
        return;
    // Raised before the signal, so a directly connected slot already reads the new revision.
    ++m_revision;
    Q_EMIT changed(change);
}

// ---- loading and saving

void EditingDocument::load(const Scene& scene, const NewShapeDefaults& defaults, BackgroundPicture picture)
{
    DocumentChange change;
    change.markers = change.background = change.grid = change.selection = true;
    // Copies the selection and the unclamped grid size too; the next two lines correct both.
    m_scene = scene;
    m_scene.gridSize = clampedGridSize(scene.gridSize, kInitialGridSize);
    m_scene.selectedIndex.reset();
    m_picture = std::move(picture);
    if (m_defaults != defaults) {
        m_defaults = defaults;
        change.defaults = true;
    }
    if (m_history.canUndo() || m_history.canRedo()) {
        m_history.clear();
        change.history = true;
    }
    if (m_hasUnsavedChanges) {
        m_hasUnsavedChanges = false;
        change.unsaved = true;
    }
    finish(change);
}

void EditingDocument::markSaved()
{
    if (!m_hasUnsavedChanges)
        return;
    m_hasUnsavedChanges = false;
    DocumentChange change;
    change.unsaved = true;
    finish(change);
}

void EditingDocument::keepBackgroundFileCopy(const QString& path)
{
    // The change flag is left alone, as only the location of the file copy differs.
    if (m_scene.backgroundImagePath == path)
        return;
    m_scene.backgroundImagePath = path;
    DocumentChange change;
    change.background = true;
    finish(change);
}

// ---- markers

bool EditingDocument::addShape(const ShapeItem& shape, int limit)
{
    DocumentChange change;
    recordStep(change);
    // Compared before appending: with a limit of 50, the 50th marker is accepted and the 51st
    // refused. A refusal still emits, carrying only the history flag.
    const bool added = shapeCount() < limit;
    if (added) {
        m_scene.shapes.push_back(shape);
        change.markers = true;
        markUnsaved(change);
    }
    finish(change);
    return added;
}

void EditingDocument::removeShape(int index, bool clearSelection)
{
    if (!isValidIndex(index))
        return;
    DocumentChange change;
    recordStep(change);
    m_scene.shapes.erase(m_scene.shapes.begin() + index);
    change.markers = true;
    auto& selected = m_scene.selectedIndex;
    // Indices after the removed one shift down. With 3 selected, removing 1 leaves 2 selected,
    // removing 3 clears the selection, and removing 5 leaves it alone.
    if (selected && (clearSelection || *selected >= index)) {
        if (clearSelection || *selected == index)
            selected.reset();
        else
            --*selected; // the selection stays on the same marker
        change.selection = true;
    }
    markUnsaved(change);
    finish(change);
}

void EditingDocument::clearShapes()
{
    DocumentChange change;
    recordStep(change);
    m_scene.shapes.clear();
    change.markers = true;
    selectInto(std::nullopt, change);
    ++m_markerListReplacements;
    markUnsaved(change);
    finish(change);
}

bool EditingDocument::applyLayerEdit(const std::optional<layers::LayerEdit>& edit)
{
    if (!edit)
        return false;
    DocumentChange change;
    recordStep(change);
    m_scene.shapes = edit->shapes;
    change.markers = true;
    // The edit's index refers to the new list, so the shapes are replaced first. Without one, the
    // current index stays if it still fits the list.
    if (edit->selectIndex)
        selectInto(edit->selectIndex, change);
    else if (m_scene.selectedIndex && !isValidIndex(*m_scene.selectedIndex))
        selectInto(std::nullopt, change);
    markUnsaved(change);
    finish(change);
    return true;
}

void EditingDocument::relayOutShapes(std::vector<ShapeItem> shapes)
{
    DocumentChange change;
    // An identical layout with nothing selected leaves the record empty, so no signal is sent and
    // the revision stays.
    if (m_scene.shapes != shapes) {
        m_scene.shapes = std::move(shapes);
        change.markers = true;
    }
    selectInto(std::nullopt, change);
    finish(change);
}

// ---- gestures

void EditingDocument::beginShapeGesture(int index, bool select)
{
    DocumentChange change;
    // Holds the state before the gesture. The moveShape() calls that follow leave `newUndoStep`
    // false, so one undo returns to the start of the drag.
    recordStep(change);
    if (select)
        selectInto(index, change);
    finish(change);
}

void EditingDocument::moveShape(int index, QPointF position, double size, bool newUndoStep)
{
    DocumentChange change;
    if (newUndoStep)
        recordStep(change);
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and is
    // rejected too. The size is stored as given, so callers apply any gesture limits.
    ShapeItem& shape = m_scene.shapes.at(size_t(index));
    if (shape.position != position || shape.size != size) {
        shape.position = position;
        shape.size = size;
        change.geometryOf = index;
    }
    markUnsaved(change);
    finish(change);
}

// ---- selection

void EditingDocument::select(std::optional<int> index)
{
    DocumentChange change;
    selectInto(index, change);
    finish(change);
}

// ---- the whole scene

void EditingDocument::applyScene(const Scene& scene, BackgroundPicture picture)
{
    DocumentChange change;
    recordStep(change);
    // Fields are copied one by one, so the selection carried by `scene` is ignored.
    m_scene.shapes = scene.shapes;
    m_scene.backgroundColor = scene.backgroundColor;
    m_scene.backgroundImageBytes = scene.backgroundImageBytes;
    m_scene.backgroundImagePath = scene.backgroundImagePath;
    m_picture = std::move(picture);
    m_scene.showGrid = scene.showGrid;
    m_scene.snapToGrid = scene.snapToGrid;
    m_scene.gridSize = clampedGridSize(scene.gridSize, kInitialGridSize);
    change.markers = change.background = change.grid = true;
    selectInto(std::nullopt, change);
    ++m_markerListReplacements;
    markUnsaved(change);
    finish(change);
}

// ---- background

void EditingDocument::chooseBackgroundColor(uint32_t argb)
{
    DocumentChange change;
    recordStep(change);
    m_scene.backgroundColor = argb;
    // Bytes, path and picture describe the same image and are dropped together.
    m_scene.backgroundImageBytes.clear();
    m_scene.backgroundImagePath.clear();
    m_picture = {};
    change.background = true;
    markUnsaved(change);
    finish(change);
}

void EditingDocument::setBackgroundImage(QByteArray bytes, BackgroundPicture picture)
{
    DocumentChange change;
    recordStep(change);
    m_scene.backgroundImageBytes = std::move(bytes);
    // The old path belongs to the previous image; keepBackgroundFileCopy() can set one for the new
    // bytes.
    m_scene.backgroundImagePath.clear();
    m_picture = std::move(picture);
    change.background = true;
    markUnsaved(change);
    finish(change);
}

// ---- grid

void EditingDocument::setShowGrid(bool show)
{
    DocumentChange change;
    recordStep(change);
    if (m_scene.showGrid != show) {
        m_scene.showGrid = show;
        change.grid = true;
    }
    markUnsaved(change);
    finish(change);
}

void EditingDocument::setSnapToGrid(bool snap)
{
    DocumentChange change;
    recordStep(change);
    if (m_scene.snapToGrid != snap) {
        m_scene.snapToGrid = snap;
        change.grid = true;
    }
    markUnsaved(change);
    finish(change);
}

void EditingDocument::beginGridSizeDrag()
{
    DocumentChange change;
    recordStep(change);
    finish(change);
}

void EditingDocument::setGridSize(double size, bool newUndoStep)
{
    DocumentChange change;
    if (newUndoStep)
        recordStep(change);
    if (size == size) { // not NaN
        // Clamped before comparing, so dragging on to 250 when the size is already 200 reports no
        // grid change. NaN skips the block and keeps the current size.
        size = std::clamp(size, kMinGridSize, kMaxGridSize);
        if (m_scene.gridSize != size) {
            m_scene.gridSize = size;
            change.grid = true;
        }
    }
    markUnsaved(change);
    finish(change);
}

// ---- defaults for new markers

void EditingDocument::setDefaults(const NewShapeDefaults& defaults)
{
    DocumentChange change;
    if (m_defaults != defaults) {
        m_defaults = defaults;
        change.defaults = true;
    }
    markUnsaved(change);
    finish(change);
}

void EditingDocument::setNewShapeType(ShapeType type)
{
    // Starts from a copy of the current defaults, so the other fields survive and setDefaults()
    // emits at most once.
    NewShapeDefaults d = m_defaults;
    d.type = type;
    setDefaults(d);
}

void EditingDocument::setNewShapeSize(double size)
{
    NewShapeDefaults d = m_defaults;
    d.size = size;
    setDefaults(d);
}

void EditingDocument::setNewShapeColor(uint32_t argb)
{
    NewShapeDefaults d = m_defaults;
    d.color = argb;
    setDefaults(d);
}

// ---- edits kept elsewhere

void EditingDocument::noteOutsideEdit(OutsideEdit edit)
{
    DocumentChange change;
    // The other kinds only raise the change flag, so they emit nothing when it is already set.
    if (edit == OutsideEdit::presetAdded || edit == OutsideEdit::presetRemoved)
        recordStep(change);
    markUnsaved(change);
    finish(change);
}

// ---- undo

UndoOutcome EditingDocument::undo()
{
    if (!m_history.canUndo())
        return {};
    DocumentChange change;
    // The snapshot passed in is the state before restore() overwrites it, handed to the history in
    // exchange for the step taken.
    restore(m_history.takeUndo(snapshot()), change);
    change.history = true;
    markUnsaved(change);
    finish(change);
    return {true};
}

UndoOutcome EditingDocument::redo()
{
    if (!m_history.canRedo())
        return {};
    DocumentChange change;
    restore(m_history.takeRedo(snapshot()), change);
    change.history = true;
    markUnsaved(change);
    finish(change);
    return {true};
}
