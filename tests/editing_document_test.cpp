/*
 * Drives EditingDocument through its public operations and reads back the scene, the selection,
 * the unsaved flag and the undo count. Most tests start from load(), which records no undo step
 * and leaves the document unchanged, so the counts that follow belong to the operation being
 * tested. Undo restores whole states, including the decoded background picture, and the tests
 * follow that through deleted files and reused buffers. Towards the end, a table of operations
 * listens to the changed signal and requires one announcement from each, with flags that match
 * what it touched.
 */
#include "editor/editing_document.h"

#include "editor/layer_operations.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Fields not set here keep their ShapeItem defaults, so a test that needs a name or a lock adds it
// to the returned value.
ShapeItem marker(double x, double y, double size = 60, ShapeType type = ShapeType::square)
{
    ShapeItem s;
    s.type = type;
    s.position = {x, y};
    s.size = size;
    s.color = 0xFFFFFFFF;
    return s;
}

// PNG bytes padded to exactly `size` bytes (data after IEND is ignored by decoders).
QByteArray pngOfSize(qsizetype size, QColor color = Qt::red)
{
    QByteArray bytes = testsupport::qtPng(testsupport::solidImage(8, 4, color));
    // `size` must be at least the length of the encoded picture. A smaller value makes the count
    // negative, which QByteArray turns into no padding, and the result would then be longer than
    // asked.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// A document holding `shapes`, loaded (no undo step, unchanged).
void loadShapes(EditingDocument& doc, std::vector<ShapeItem> shapes)
{
    Scene scene;
    scene.shapes = std::move(shapes);
    // The document's own defaults are handed back to it, so loading replaces the scene and leaves
    // the settings for new markers as they were.
    doc.load(scene, doc.defaults());
}

} // namespace

TEST(EditingDocument, UndoGoesBackOneChangeAtATimeAndRedoComesForward)
{
    EditingDocument doc;
    // The second argument is the most markers the document may hold. Ten leaves room for the adds
    // of this test, so none is refused.
    doc.addShape(marker(0, 0), 10);
    doc.addShape(marker(100, 0), 10);
    doc.chooseBackgroundColor(0xFF2196F3);
    ASSERT_EQ(doc.history().undoCount(), 3);

    EXPECT_TRUE(doc.undo().done);
    // The newest change goes first: the colour returns to its initial value while both markers
    // stay.
    EXPECT_EQ(doc.backgroundColor(), kInitialBackgroundColor);
    EXPECT_EQ(doc.shapeCount(), 2);
    EXPECT_TRUE(doc.undo().done);
    EXPECT_EQ(doc.shapeCount(), 1);
    EXPECT_TRUE(doc.redo().done);
    EXPECT_EQ(doc.shapeCount(), 2);
    EXPECT_TRUE(doc.hasUnsavedChanges());

    // A new change drops what could be redone.
    doc.addShape(marker(200, 0), 10);
    // Three changes, two undos and one redo leave the colour change as the one step still to be
    // redone. Adding a marker discards it.
    EXPECT_FALSE(doc.canRedo());
    EXPECT_FALSE(doc.redo().done);
}

TEST(EditingDocument, HistoryKeepsTheLatestHundredSteps)
{
    EditingDocument doc;
    // The limit of 1000 keeps adds from being refused, so it is the history that runs out of room
    // and not the document.
    for (int i = 0; i < UndoHistory::kMaxSteps + 5; ++i)
        doc.addShape(marker(i, 0), 1000);
    int undone = 0;
    while (doc.undo().done)
        ++undone;
    EXPECT_EQ(undone, UndoHistory::kMaxSteps);
    // The five steps beyond the maximum push out the five oldest. Undoing all that is kept
    // therefore stops at the state with the first five markers, not at an empty document.
    EXPECT_EQ(doc.shapeCount(), 5);
}

TEST(EditingDocument, ARefusedAddStillRecordsItsUndoStep)
{
    EditingDocument doc;
    loadShapes(doc, {marker(0, 0)});
    // One marker is present and the limit is one, so the add is refused. The step is recorded all
    // the same, while the unsaved flag stays down because the scene did not change.
    EXPECT_FALSE(doc.addShape(marker(10, 10), 1));
    EXPECT_EQ(doc.shapeCount(), 1);
    EXPECT_EQ(doc.history().undoCount(), 1);
    EXPECT_FALSE(doc.hasUnsavedChanges());
}

TEST(EditingDocument, UndoRestoresCustomNamesFlagsAndKeepsAValidSelection)
{
    EditingDocument doc;
    ShapeItem named = marker(10, 10);
    named.customName = QStringLiteral("Canto");
    named.isLocked = true;
    loadShapes(doc, {named, marker(100, 100)});
    doc.select(1);
    // Marker 1 is selected and marker 0 goes, so the selected marker moves down to index 0 and the
    // selection has to follow it. The second removal takes the selected marker itself, which
    // leaves nothing selected.
    doc.removeShape(0, false);
    EXPECT_EQ(doc.selectedIndex(), 0) << "the selection stays on the same marker";
    doc.removeShape(0, false);
    EXPECT_EQ(doc.selectedIndex(), std::nullopt);
    // One undo for each removal. The first marker must come back at index 0 with its custom name
    // and lock, which the equality below covers.
    doc.undo();
    doc.undo();
    ASSERT_EQ(doc.shapeCount(), 2);
    EXPECT_EQ(doc.shapeAt(0), named);

    doc.select(1);
    doc.clearShapes();
    EXPECT_EQ(doc.selectedIndex(), std::nullopt);
    doc.select(0); // out of range: ignored
    EXPECT_EQ(doc.selectedIndex(), std::nullopt);
}

TEST(EditingDocument, UndoNeverLosesABackgroundImage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bg.png"));
    const QByteArray fileBytes = pngOfSize(6000, Qt::blue);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fileBytes);
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        QString path;
        bool deleteFileBeforeUndo;
    };
    // The undo step holds the decoded picture: a file deleted meanwhile
    // changes nothing, and undo reads no file.
    const std::vector<Case> cases = {
        {"inline bytes", pngOfSize(307200), {}, false},
        {"large bytes without a path", pngOfSize(307201), {}, false},
        {"large bytes whose path is gone", pngOfSize(307201), dir.filePath("gone.png"), false},
        {"from a file", {}, file, false},
        {"from a file deleted meanwhile", {}, file, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects the file on disk, so it is written again if an earlier case removed
        // it. This keeps the cases independent of their order.
        if (!QFile::exists(file)) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(fileBytes);
        }
        EditingDocument doc;
        Scene scene;
        scene.backgroundImageBytes = c.bytes;
        scene.backgroundImagePath = c.path;
        // The scene carries only bytes or a path. The picture is decoded beforehand and passed to
        // load() beside it, and the assertion below makes sure there is an image to lose.
        doc.load(scene, doc.defaults(), BackgroundPicture::read(scene));
        ASSERT_FALSE(doc.backgroundImage().isNull());
        doc.chooseBackgroundColor(0xFFF44336);
        EXPECT_TRUE(doc.backgroundImage().isNull());
        if (c.deleteFileBeforeUndo)
            QFile::remove(file);
        ASSERT_TRUE(doc.undo().done);
        EXPECT_FALSE(doc.backgroundImage().isNull());
        // For the cases read from a file the bytes are empty and must stay empty after undo: the
        // step gives back the source as it was and does not turn the file's content into inline
        // bytes.
        EXPECT_EQ(doc.backgroundImageBytes(), c.bytes);
        EXPECT_EQ(doc.backgroundImagePath(), c.path);
    }
}

TEST(EditingDocument, ABackgroundIsItsOwnPictureWhateverBufferItCameFrom)
{
    EditingDocument doc;
    // Each background's bytes are freed once the next one is set, so a new
    // buffer may well sit at the address of the old one.
    for (const auto& [size, colour] :
         {std::pair{QSize(40, 20), QColor(Qt::green)}, std::pair{QSize(10, 30), QColor(Qt::blue)},
          std::pair{QSize(40, 20), QColor(Qt::red)}}) {
        {
            // The scope ends before the picture is read, so the checks below run after the test
            // has let go of its own handle on the bytes.
            const QByteArray bytes =
                testsupport::qtPng(testsupport::solidImage(size.width(), size.height(), colour));
            doc.setBackgroundImage(bytes, BackgroundPicture::decode(bytes));
        }
        const QImage shown = doc.backgroundImage();
        // The first and third pictures are both 40 x 20 and differ only in colour. A picture kept
        // by size or by buffer address would show green where red is expected.
        ASSERT_EQ(shown.size(), size);
        EXPECT_EQ(shown.pixelColor(0, 0), colour);
        // QImage gives a new cache key to newly made image data, so equal keys on two reads show
        // that the second did not decode again.
        EXPECT_EQ(doc.backgroundImage().cacheKey(), shown.cacheKey()) << "decoded once";
    }
    const QByteArray notAnImage("not an image");
    // Bytes that cannot be decoded must clear the picture. The red one set in the last round may
    // not stay on display.
    doc.setBackgroundImage(notAnImage, BackgroundPicture::decode(notAnImage));
    EXPECT_TRUE(doc.backgroundImage().isNull());
}

TEST(EditingDocument, GridSizeIsClamped)
{
    EditingDocument doc;
    doc.setGridSize(2, true);
    EXPECT_EQ(doc.gridSize(), kMinGridSize);
    doc.setGridSize(500, false);
    EXPECT_EQ(doc.gridSize(), kMaxGridSize);
    // NaN compares false with both limits, so a plain clamp would let it through. The maximum
    // expected here is also the value already in place from the call before.
    doc.setGridSize(std::numeric_limits<double>::quiet_NaN(), false);
    EXPECT_EQ(doc.gridSize(), kMaxGridSize);
}

TEST(EditingDocument, ApplySceneReplacesTheSceneAsOneUndoStep)
{
    EditingDocument doc;
    loadShapes(doc, {marker(0, 0)});
    doc.select(0);
    Scene incoming;
    incoming.shapes = {marker(5, 5), marker(80, 5)};
    incoming.backgroundColor = 0xFF000000;
    incoming.showGrid = true;
    incoming.gridSize = 32;
    // Index 0 would still be valid in the incoming scene, but it would mean another marker, so the
    // selection is dropped. Markers, colour and grid settings share a single step, which is why
    // one undo brings back both the marker and the initial colour.
    doc.applyScene(incoming);
    EXPECT_EQ(doc.shapeCount(), 2);
    EXPECT_EQ(doc.selectedIndex(), std::nullopt);
    EXPECT_TRUE(doc.showGrid());
    EXPECT_EQ(doc.history().undoCount(), 1);
    doc.undo();
    EXPECT_EQ(doc.shapeCount(), 1);
    EXPECT_EQ(doc.backgroundColor(), kInitialBackgroundColor);
}

TEST(EditingDocument, LoadingReplacesEverythingWithoutAnUndoStep)
{
    EditingDocument doc;
    doc.addShape(marker(0, 0), 10);
    doc.select(0);
    // Asserted first, so that the flag being down at the end shows load() cleared it. The same
    // goes for the undo step and the selection made above.
    ASSERT_TRUE(doc.hasUnsavedChanges());
    Scene stored;
    stored.shapes = {marker(1, 1), marker(2, 2)};
    stored.snapToGrid = true;
    NewShapeDefaults defaults;
    defaults.size = 90;
    doc.load(stored, defaults);
    EXPECT_EQ(doc.shapes(), stored.shapes);
    EXPECT_TRUE(doc.snapToGrid());
    EXPECT_EQ(doc.defaults(), defaults);
    EXPECT_EQ(doc.selectedIndex(), std::nullopt);
    EXPECT_FALSE(doc.canUndo());
    EXPECT_FALSE(doc.hasUnsavedChanges());
}

// Every operation announces itself once, saying what it changed; the undo
// steps are where the editor has always recorded them.
TEST(EditingDocument, EachOperationAnnouncesOneChangeWithWhatChanged)
{
    using Op = std::function<void(EditingDocument&)>;
    using Check = std::function<bool(const DocumentChange&)>;
    // One row for each operation. `undoSteps` is how many steps it must add, with -1 meaning the
    // count is not compared, and `says` tests the flags of the announced DocumentChange.
    struct Case {
        const char* name;
        Op op;
        int undoSteps;
        Check says;
    };
    const QByteArray png = testsupport::qtPng(testsupport::solidImage(8, 8, Qt::red));
    const std::vector<Case> cases = {
        {"add a marker", [](auto& d) { d.addShape(marker(300, 300), 10); }, 1,
         [](auto& c) { return c.markers && c.history && c.unsaved; }},
        {"remove a marker", [](auto& d) { d.removeShape(0, true); }, 1,
         [](auto& c) { return c.markers && c.selection && c.history; }},
        {"clear the markers", [](auto& d) { d.clearShapes(); }, 1,
         [](auto& c) { return c.markers && c.selection; }},
        {"a layer edit", [](auto& d) { layers::toggleHidden(d, 1); }, 1, [](auto& c) { return c.markers; }},
        {"select", [](auto& d) { d.select(1); }, 0, [](auto& c) { return c.selection && !c.history; }},
        {"a gesture begins", [](auto& d) { d.beginShapeGesture(1, true); }, 1,
         [](auto& c) { return c.history && c.selection && !c.geometryOf; }},
        {"a marker moves",
         [](auto& d) {
             // Without the last argument a move records no step, so a drag made of many moves
             // costs only the step recorded when the gesture began.
             d.moveShape(1, {7, 7}, 60);
         },
         0, [](auto& c) { return c.onlyGeometry() && c.geometryOf == 1 && c.unsaved; }},
        {"a key nudge",
         [](auto& d) {
             // A nudge has no gesture before it, so the last argument makes the move record its
             // own step. The change then reports history as well and is no longer geometry alone.
             d.moveShape(1, {7, 7}, 60, true);
         },
         1, [](auto& c) { return c.geometryOf == 1 && c.history && !c.onlyGeometry(); }},
        {"apply a scene", [](auto& d) { d.applyScene(Scene{}); }, 1,
         [](auto& c) { return c.markers && c.background && c.grid; }},
        {"choose a colour", [](auto& d) { d.chooseBackgroundColor(0xFF123456); }, 1,
         [](auto& c) { return c.background && !c.markers; }},
        {"choose an image", [&](auto& d) { d.setBackgroundImage(png, BackgroundPicture::decode(png)); }, 1,
         [](auto& c) { return c.background; }},
        {"show the grid", [](auto& d) { d.setShowGrid(true); }, 1, [](auto& c) { return c.grid; }},
        {"snap to the grid", [](auto& d) { d.setSnapToGrid(true); }, 1, [](auto& c) { return c.grid; }},
        {"a grid-size drag begins", [](auto& d) { d.beginGridSizeDrag(); }, 1,
         [](auto& c) { return c.history && !c.grid; }},
        {"grid size", [](auto& d) { d.setGridSize(40, true); }, 1, [](auto& c) { return c.grid; }},
        {"new marker kind", [](auto& d) { d.setNewShapeType(ShapeType::circle); }, 0,
         [](auto& c) { return c.defaults && c.unsaved; }},
        {"new marker size", [](auto& d) { d.setNewShapeSize(80); }, 0, [](auto& c) { return c.defaults; }},
        {"new marker colour", [](auto& d) { d.setNewShapeColor(0xFF000000); }, 0,
         [](auto& c) { return c.defaults; }},
        {"a preset added", [](auto& d) { d.noteOutsideEdit(OutsideEdit::presetAdded); }, 1,
         [](auto& c) { return c.history && c.unsaved && !c.markers; }},
        {"the presentation toggled", [](auto& d) { d.noteOutsideEdit(OutsideEdit::presentationToggled); }, 0,
         [](auto& c) { return c.unsaved && !c.history; }},
        {"a template laid out anew", [](auto& d) { d.relayOutShapes({marker(9, 9)}); }, 0,
         [](auto& c) { return c.markers && !c.history && !c.unsaved; }},
        {"saved", [](auto& d) { d.markSaved(); }, 0, [](auto& c) { return c.unsaved && !c.markers; }},
        {"load", [](auto& d) { d.load(Scene{}, NewShapeDefaults{}); }, -1,
         [](auto& c) { return c.markers && c.history; }},
        {"undo", [](auto& d) { d.undo(); }, -1, [](auto& c) { return c.markers && c.history; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditingDocument doc;
        loadShapes(doc, {marker(0, 0), marker(100, 0)});
        // With marker 0 selected, removing it, clearing the markers and selecting marker 1 all
        // have a selection to change.
        doc.select(0);
        // One step to undo before the operation; the change flag cleared
        // (but for "saved", which clears it).
        doc.chooseBackgroundColor(0xFF010203);
        // markSaved() announces nothing on a document without unsaved changes, so the "saved" row
        // needs the flag still up.
        if (QLatin1String(c.name) != QLatin1String("saved"))
            doc.markSaved();
        const int stepsBefore = doc.history().undoCount();
        // Attached after the setup, because loading, selecting and choosing a colour announce
        // themselves too and would spoil the count of one.
        QSignalSpy spy(&doc, &EditingDocument::changed);
        c.op(doc);
        ASSERT_EQ(spy.count(), 1);
        const auto change = spy.at(0).at(0).value<DocumentChange>();
        EXPECT_TRUE(c.says(change));
        // Loading empties the history and undo takes a step from it, so both rows carry -1 and
        // skip this comparison.
        if (c.undoSteps >= 0)
            EXPECT_EQ(doc.history().undoCount() - stepsBefore, c.undoSteps);
    }
}

TEST(EditingDocument, AnOperationThatChangesNothingAnnouncesNothing)
{
    EditingDocument doc;
    loadShapes(doc, {marker(0, 0)});
    // Attached after loading, which announces a change. Each call below meets a state with nothing
    // to do: no selection to clear, nothing unsaved, no marker at index 5, no layer edit and no
    // undo step.
    QSignalSpy spy(&doc, &EditingDocument::changed);
    doc.select(std::nullopt);
    doc.markSaved();
    doc.removeShape(5, true);
    EXPECT_FALSE(doc.applyLayerEdit(std::nullopt));
    EXPECT_FALSE(doc.undo().done);
    EXPECT_EQ(spy.count(), 0);
}
