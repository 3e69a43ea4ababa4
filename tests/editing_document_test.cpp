#include "core/editing_document.h"

#include "support/test_support.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

} // namespace

TEST(EditingDocument, UndoGoesBackOneChangeAtATimeAndRedoComesForward)
{
    EditingDocument doc;
    doc.saveSnapshot();
    doc.appendShape(marker(0, 0));
    doc.saveSnapshot();
    doc.appendShape(marker(100, 0));
    doc.changeBackgroundColor(0xFF2196F3);
    ASSERT_EQ(doc.history().undoCount(), 3);

    EXPECT_TRUE(doc.undo().done);
    EXPECT_EQ(doc.backgroundColor(), kInitialBackgroundColor);
    EXPECT_EQ(doc.shapeCount(), 2);
    EXPECT_TRUE(doc.undo().done);
    EXPECT_EQ(doc.shapeCount(), 1);
    EXPECT_TRUE(doc.redo().done);
    EXPECT_EQ(doc.shapeCount(), 2);
    EXPECT_TRUE(doc.hasUnsavedChanges());

    // A new change drops what could be redone.
    doc.saveSnapshot();
    doc.appendShape(marker(200, 0));
    EXPECT_FALSE(doc.canRedo());
    EXPECT_FALSE(doc.redo().done);
}

TEST(EditingDocument, HistoryKeepsTheLatestHundredSteps)
{
    EditingDocument doc;
    for (int i = 0; i < UndoHistory::kMaxSteps + 5; ++i) {
        doc.saveSnapshot();
        doc.appendShape(marker(i, 0));
    }
    int undone = 0;
    while (doc.undo().done)
        ++undone;
    EXPECT_EQ(undone, UndoHistory::kMaxSteps);
    EXPECT_EQ(doc.shapeCount(), 5);
}

TEST(EditingDocument, UndoRestoresCustomNamesFlagsAndKeepsAValidSelection)
{
    EditingDocument doc;
    ShapeItem named = marker(10, 10);
    named.customName = QStringLiteral("Canto");
    named.isLocked = true;
    doc.setShapes({named, marker(100, 100)});
    doc.setSelectedIndex(1);
    doc.removeShape(0, false);
    EXPECT_EQ(doc.selectedIndex(), 0) << "the selection stays on the same marker";
    doc.removeShape(0, false);
    EXPECT_EQ(doc.selectedIndex(), std::nullopt);
    doc.undo();
    doc.undo();
    ASSERT_EQ(doc.shapeCount(), 2);
    EXPECT_EQ(doc.shapeAt(0), named);

    doc.setSelectedIndex(1);
    doc.clearShapes();
    EXPECT_EQ(doc.selectedIndex(), std::nullopt);
    doc.setSelectedIndex(0); // out of range: ignored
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
        bool expectImage;
    };
    const std::vector<Case> cases = {
        {"inline bytes", pngOfSize(307200), {}, false, true},
        {"large bytes without a path", pngOfSize(307201), {}, false, true},
        {"large bytes whose path is gone", pngOfSize(307201), dir.filePath("gone.png"), false, true},
        {"from a file", {}, file, false, true},
        {"from a file deleted meanwhile", {}, file, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!QFile::exists(file)) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(fileBytes);
        }
        EditingDocument doc;
        if (!c.bytes.isEmpty()) {
            doc.setBackgroundImageBytes(c.bytes);
            if (!c.path.isEmpty())
                doc.setBackgroundImageFileCopy(c.path);
        } else {
            doc.setBackgroundImagePath(c.path);
        }
        doc.changeBackgroundColor(0xFFF44336);
        doc.clearBackgroundImage();
        if (c.deleteFileBeforeUndo)
            QFile::remove(file);
        ASSERT_TRUE(doc.undo().done);
        EXPECT_EQ(!doc.backgroundImage().isNull(), c.expectImage);
        EXPECT_EQ(doc.backgroundImageBytes(), c.bytes);
    }
}

TEST(EditingDocument, BackgroundIsDecodedOncePerBackground)
{
    EditingDocument doc;
    const QByteArray bytes = testsupport::qtPng(testsupport::solidImage(40, 20, Qt::green));
    doc.setBackgroundImageBytes(bytes);
    const QImage first = doc.backgroundImage();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(doc.backgroundImagePixelSize(), QSize(40, 20));
    EXPECT_EQ(doc.backgroundImage().cacheKey(), first.cacheKey());

    doc.setBackgroundImageBytes(testsupport::qtPng(testsupport::solidImage(10, 30, Qt::green)));
    EXPECT_NE(doc.backgroundImage().cacheKey(), first.cacheKey());
    EXPECT_EQ(doc.backgroundImagePixelSize(), QSize(10, 30));

    doc.setBackgroundImageBytes(QByteArray("not an image"));
    EXPECT_EQ(doc.backgroundImagePixelSize(), std::nullopt);
}

TEST(EditingDocument, ChangeFlagAnnouncesOnlyRealChanges)
{
    EditingDocument doc;
    QSignalSpy spy(&doc, &EditingDocument::changed);
    doc.markChanged(false);
    EXPECT_EQ(spy.count(), 0);
    doc.markChanged();
    EXPECT_EQ(spy.count(), 1);
    doc.markChanged(true);
    EXPECT_EQ(spy.count(), 1);
    doc.setGridSize(2);
    EXPECT_EQ(doc.gridSize(), kMinGridSize);
    doc.setGridSize(500);
    EXPECT_EQ(doc.gridSize(), kMaxGridSize);
}

TEST(EditingDocument, ApplySceneReplacesTheSceneAsOneUndoStep)
{
    EditingDocument doc;
    doc.setShapes({marker(0, 0)});
    doc.setSelectedIndex(0);
    Scene incoming;
    incoming.shapes = {marker(5, 5), marker(80, 5)};
    incoming.backgroundColor = 0xFF000000;
    incoming.showGrid = true;
    incoming.gridSize = 32;
    doc.applyScene(incoming);
    EXPECT_EQ(doc.shapeCount(), 2);
    EXPECT_EQ(doc.selectedIndex(), std::nullopt);
    EXPECT_TRUE(doc.showGrid());
    doc.undo();
    EXPECT_EQ(doc.shapeCount(), 1);
    EXPECT_EQ(doc.backgroundColor(), kInitialBackgroundColor);
}
