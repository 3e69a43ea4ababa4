/*
 * Holds the editor's state and funnels its announced changes through notify(), which moves the
 * revision and emits changed(). Editing operations that are undo steps call saveSnapshot() before
 * touching the scene, then set the change flag and notify again. Undo and redo swap the current
 * snapshot for a recorded one through restore(). Markers are named by list index, so code that
 * shortens or replaces the list must also correct the selection. The decoded background is cached
 * separately, under a key made from the scene's bytes or path.
 */
#include "core/editing_document.h"

#include "core/image_decode.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

EditingDocument::EditingDocument(QObject* parent) : QObject(parent) {}

// ---- reading

QImage EditingDocument::backgroundImage() const
{
    // Bytes win over the path, as in the loading below. The key uses the buffer's size and
    // address, so checking it reads neither the image nor the file.
    QString key;
    if (!m_scene.backgroundImageBytes.isEmpty())
        key = QStringLiteral("bytes:%1:%2")
                  .arg(m_scene.backgroundImageBytes.size())
                  .arg(quintptr(m_scene.backgroundImageBytes.constData()));
    else if (!m_scene.backgroundImagePath.isEmpty())
        key = QStringLiteral("path:") + m_scene.backgroundImagePath;
    if (key.isEmpty())
        return {};
    // m_imageTried makes a failed decode count as an answer too; otherwise each repaint of an
    // undecodable background would try again.
    if (m_imageTried && key == m_imageKey)
        return m_image;

    QByteArray bytes = m_scene.backgroundImageBytes;
    if (bytes.isEmpty()) {
        // The isFile test comes before opening, because opening something like a FIFO could block.
        const QFileInfo info(m_scene.backgroundImagePath);
        QFile file(m_scene.backgroundImagePath);
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    m_image = bytes.isEmpty() ? QImage() : decodeImageBytes(bytes);
    m_imageKey = key;
    m_imageTried = true;
    return m_image;
}

std::optional<QSize> EditingDocument::backgroundImagePixelSize() const
{
    const QImage image = backgroundImage();
    if (image.isNull())
        return std::nullopt;
    return image.size();
}

// ---- undo and change tracking

SceneSnapshot EditingDocument::snapshot() const
{
    return SceneSnapshot{m_scene.shapes, m_scene.backgroundColor, m_scene.backgroundImageBytes,
                         m_scene.backgroundImagePath};
}

// Overwrites only what a snapshot holds; grid settings and defaults stay. It does not notify, so
// the caller must, once the change flag is set. A background known only by its path is dropped
// when that file no longer exists.
void EditingDocument::restore(const SceneSnapshot& snapshot)
{
    m_scene.shapes = snapshot.shapes;
    m_scene.backgroundColor = snapshot.backgroundColor;
    if (!snapshot.backgroundImageBytes.isEmpty()) {
        // Keep the path beside the bytes: a later save can reuse its copy.
        m_scene.backgroundImageBytes = snapshot.backgroundImageBytes;
        m_scene.backgroundImagePath = snapshot.backgroundImagePath;
    } else if (!snapshot.backgroundImagePath.isEmpty() && QFileInfo::exists(snapshot.backgroundImagePath)) {
        m_scene.backgroundImageBytes.clear();
        m_scene.backgroundImagePath = snapshot.backgroundImagePath;
    } else {
        m_scene.backgroundImageBytes.clear();
        m_scene.backgroundImagePath.clear();
    }
    // Must follow the shapes assignment, since isValidIndex checks against the restored list.
    if (m_scene.selectedIndex && !isValidIndex(*m_scene.selectedIndex))
        m_scene.selectedIndex.reset();
}

// Call this before the change. It notifies as well, so listeners run once while the scene still
// has its old contents, and an editing operation that uses it emits changed() twice.
void EditingDocument::saveSnapshot()
{
    m_history.record(snapshot());
    notify();
}

void EditingDocument::clearHistory()
{
    if (!m_history.canUndo() && !m_history.canRedo())
        return;
    m_history.clear();
    notify();
}

UndoOutcome EditingDocument::undo()
{
    if (!m_history.canUndo())
        return {};
    // The arguments are evaluated first, so the history receives the present state before
    // restore() overwrites it.
    restore(m_history.takeUndo(snapshot()));
    m_hasUnsavedChanges = true;
    notify();
    return {true};
}

UndoOutcome EditingDocument::redo()
{
    if (!m_history.canRedo())
        return {};
    restore(m_history.takeRedo(snapshot()));
    m_hasUnsavedChanges = true;
    notify();
    return {true};
}

void EditingDocument::markChanged(bool changed)
{
    if (m_hasUnsavedChanges == changed)
        return;
    m_hasUnsavedChanges = changed;
    notify();
}

// The counter and geometry index are set before the signal, so directly connected slots read
// current values. Callers that pass no index clear the hint left by an earlier move.
void EditingDocument::notify(std::optional<int> geometryOnly)
{
    ++m_revision;
    m_lastGeometryOnly = geometryOnly;
    Q_EMIT changed();
}

// ---- plain setters

void EditingDocument::setSelectedIndex(std::optional<int> index)
{
    // An index outside the list means no selection: with three markers, 3 and -1 both clear it.
    if (index && !isValidIndex(*index))
        index.reset();
    if (m_scene.selectedIndex == index)
        return;
    m_scene.selectedIndex = index;
    notify();
}

void EditingDocument::setBackgroundColorValue(uint32_t argb)
{
    if (m_scene.backgroundColor == argb)
        return;
    m_scene.backgroundColor = argb;
    notify();
}

void EditingDocument::setBackgroundImageBytes(QByteArray bytes)
{
    // Clearing the path keeps a file of the previous background from being paired with the new
    // bytes.
    m_scene.backgroundImageBytes = std::move(bytes);
    m_scene.backgroundImagePath.clear();
    notify();
}

void EditingDocument::setBackgroundImagePath(QString path)
{
    m_scene.backgroundImageBytes.clear();
    m_scene.backgroundImagePath = std::move(path);
    notify();
}

// The bytes stay and still form the cache key, so recording the saved path causes no new decode.
void EditingDocument::setBackgroundImageFileCopy(QString path)
{
    m_scene.backgroundImagePath = std::move(path);
    notify();
}

void EditingDocument::clearBackgroundImage()
{
    if (m_scene.backgroundImageBytes.isEmpty() && m_scene.backgroundImagePath.isEmpty())
        return;
    m_scene.backgroundImageBytes.clear();
    m_scene.backgroundImagePath.clear();
    notify();
}

void EditingDocument::setShapes(std::vector<ShapeItem> shapes)
{
    m_scene.shapes = std::move(shapes);
    // The selection survives by index alone, so it may name a different marker in the new list.
    if (m_scene.selectedIndex && !isValidIndex(*m_scene.selectedIndex))
        m_scene.selectedIndex.reset();
    notify();
}

void EditingDocument::setDefaults(const NewShapeDefaults& defaults)
{
    if (m_defaults == defaults)
        return;
    m_defaults = defaults;
    notify();
}

// Changes one field of a copy and leaves comparison and notification to setDefaults, as do the two
// setters below.
void EditingDocument::setDefaultShapeType(ShapeType type)
{
    NewShapeDefaults d = m_defaults;
    d.type = type;
    setDefaults(d);
}

void EditingDocument::setDefaultShapeSize(double size)
{
    NewShapeDefaults d = m_defaults;
    d.size = size;
    setDefaults(d);
}

void EditingDocument::setDefaultShapeColor(uint32_t argb)
{
    NewShapeDefaults d = m_defaults;
    d.color = argb;
    setDefaults(d);
}

void EditingDocument::setShowGrid(bool show)
{
    if (m_scene.showGrid == show)
        return;
    m_scene.showGrid = show;
    notify();
}

void EditingDocument::setSnapToGrid(bool snap)
{
    if (m_scene.snapToGrid == snap)
        return;
    m_scene.snapToGrid = snap;
    notify();
}

void EditingDocument::setGridSize(double size)
{
    // std::clamp would let NaN through, because every comparison with it is false.
    if (!(size == size)) // NaN
        return;
    // Clamping precedes the comparison, so asking for 500 when the grid is already at the 200
    // limit announces nothing.
    size = std::clamp(size, kMinGridSize, kMaxGridSize);
    if (m_scene.gridSize == size)
        return;
    m_scene.gridSize = size;
    notify();
}

void EditingDocument::setKeepScreenOn(bool on)
{
    if (m_keepScreenOn == on)
        return;
    m_keepScreenOn = on;
    notify();
}

void EditingDocument::setPresets(std::vector<PresetItem> presets)
{
    m_presets = std::move(presets);
    notify();
}

// Sets the flag silently: neither revision() nor changed() reports it.
void EditingDocument::setPresetsLoaded(bool loaded)
{
    m_presetsLoaded = loaded;
}

void EditingDocument::setShapeGeometry(int index, QPointF position, double size)
{
    // at() throws for a bad index; a negative one becomes a huge size_t and is caught the same
    // way.
    ShapeItem& shape = m_scene.shapes.at(size_t(index));
    if (shape.position == position && shape.size == size)
        return;
    shape.position = position;
    shape.size = size;
    // The only call that passes an index. Changing anything besides position and size here would
    // make views keep stale caches.
    notify(index);
}

// ---- editing operations

void EditingDocument::applyScene(const Scene& scene)
{
    saveSnapshot();
    m_scene.shapes = scene.shapes;
    m_scene.backgroundColor = scene.backgroundColor;
    m_scene.backgroundImageBytes = scene.backgroundImageBytes;
    m_scene.backgroundImagePath = scene.backgroundImagePath;
    m_scene.showGrid = scene.showGrid;
    m_scene.snapToGrid = scene.snapToGrid;
    // NaN falls back to the initial size before clamping, which could not correct it.
    m_scene.gridSize = std::clamp(scene.gridSize == scene.gridSize ? scene.gridSize : kInitialGridSize,
                                  kMinGridSize, kMaxGridSize);
    // Old indexes mean nothing in the new list, so the selection goes even if its number would
    // still fit.
    m_scene.selectedIndex.reset();
    ++m_markerListReplacements;
    m_hasUnsavedChanges = true;
    notify();
}

void EditingDocument::removeShape(int index, bool clearSelection)
{
    // Checked before the snapshot, so a bad index leaves no empty undo step.
    if (!isValidIndex(index))
        return;
    saveSnapshot();
    m_scene.shapes.erase(m_scene.shapes.begin() + index);
    auto& selected = m_scene.selectedIndex;
    if (clearSelection || (selected && *selected == index))
        selected.reset();
    else if (selected && *selected > index)
        --*selected; // the selection stays on the same marker
    m_hasUnsavedChanges = true;
    notify();
}

void EditingDocument::clearShapes()
{
    saveSnapshot();
    m_scene.shapes.clear();
    m_scene.selectedIndex.reset();
    ++m_markerListReplacements;
    m_hasUnsavedChanges = true;
    notify();
}

// Adding at the end leaves existing indexes, and so the selection, unchanged.
void EditingDocument::appendShape(const ShapeItem& shape)
{
    m_scene.shapes.push_back(shape);
    m_hasUnsavedChanges = true;
    notify();
}

// Unlike setBackgroundColorValue, this does not compare first: choosing the same colour still
// records a step and sets the change flag.
void EditingDocument::changeBackgroundColor(uint32_t argb)
{
    saveSnapshot();
    m_scene.backgroundColor = argb;
    m_hasUnsavedChanges = true;
    notify();
}
