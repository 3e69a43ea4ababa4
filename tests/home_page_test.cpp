#include "core/editing_document.h"
#include "painters/scene_export_renderer.h"
#include "screens/editor_canvas.h"
#include "screens/home_page.h"
#include "screens/home_page_fullscreen_part.h"
#include "screens/title_bar.h"
#include "services/wake_lock.h"
#include "support/fake_window_manager.h"
#include "support/test_support.h"
#include "ui/notices.h"
#include "ui/round_icon_button.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

class NoWakeLock : public WakeLock {
public:
    bool held = false;
    std::optional<QString> acquire() override
    {
        held = true;
        return std::nullopt;
    }
    std::optional<QString> release() override
    {
        held = false;
        return std::nullopt;
    }
    bool isHeld() const override { return held; }
};

ShapeItem marker(double x, double y, double size = 60, ShapeType type = ShapeType::square,
                 uint32_t color = 0xFFFFFFFF)
{
    ShapeItem s;
    s.type = type;
    s.position = {x, y};
    s.size = size;
    s.color = color;
    return s;
}

// A page in its own window, over temporary folders and fake platform services.
class PageFixture : public ::testing::Test {
protected:
    QTemporaryDir folders;
    testsupport::FakeWindowManager windowManager;
    NoWakeLock wakeLock;
    std::unique_ptr<MyHomePage> page;

    HomePageEnvironment environment()
    {
        HomePageEnvironment e;
        e.preferencesFolder = folders.filePath(QStringLiteral("prefs"));
        e.documentsFolder = folders.filePath(QStringLiteral("docs"));
        e.windowManager = &windowManager;
        e.wakeLock = &wakeLock;
        return e;
    }

    MyHomePage& open(QSize size = QSize(1000, 700))
    {
        page = std::make_unique<MyHomePage>(std::nullopt, nullptr, environment());
        page->resize(size);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        QCoreApplication::processEvents();
        return *page;
    }

    EditingDocument& doc() { return page->document(); }
    EditorCanvas& canvas() { return *page->canvas(); }
    QPoint at(int index, QPointF offset = {0.5, 0.5})
    {
        const QRectF r = markerRectOnCanvas(doc(), index, canvas().view());
        return (r.topLeft() + QPointF(r.width() * offset.x(), r.height() * offset.y())).toPoint();
    }
    QString notice() { return NoticeHost::of(page.get())->currentText(); }
};

QImage toArgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST_F(PageFixture, CanvasShowsExactlyWhatTheExportDraws)
{
    open();
    const QByteArray background = testsupport::qtPng(testsupport::solidImage(30, 60, QColor(200, 40, 40)));
    doc().setBackgroundImageBytes(background);
    doc().setBackgroundColorValue(0xFF2196F3);
    std::vector<ShapeItem> shapes;
    for (int k = 0; k < 6; ++k)
        shapes.push_back(marker(40 + 110 * k, 60 + 35 * k, 50 + 12 * k, ShapeType(k), 0xFFFFEB3B - 0x1000 * k));
    doc().setShapes(shapes);
    QCoreApplication::processEvents();

    page->controlColumn()->hide(); // the buttons float above the scene
    const QImage screen = toArgb(canvas().grab().toImage());
    ExportCanvas exportCanvas;
    exportCanvas.canvasSize = QSizeF(canvas().size());
    exportCanvas.windowSize = QSizeF(page->size());
    exportCanvas.referenceSize = page->referenceCanvasSize();
    const std::optional<QImage> exported = renderSceneForExport(doc().scene(), exportCanvas);
    ASSERT_TRUE(exported);
    ASSERT_EQ(screen.size(), exported->size());
    const QImage other = toArgb(*exported);
    int differing = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) != other.pixel(x, y)) {
                if (differing < 3)
                    ADD_FAILURE() << x << "," << y << " " << std::hex << screen.pixel(x, y) << " vs "
                                  << other.pixel(x, y);
                ++differing;
            }
    EXPECT_EQ(differing, 0);
}

TEST_F(PageFixture, LayoutFollowsTheWindowAndTheUndoButtonFollowsTheHistory)
{
    open(QSize(1000, 700));
    EXPECT_EQ(page->titleBar()->height(), MyHomePage::kTallTitleBarHeight);
    EXPECT_EQ(canvas().geometry().top(), MyHomePage::kTallTitleBarHeight);
    EXPECT_EQ(page->controlColumn()->x(), MyHomePage::kControlColumnLeft);
    EXPECT_FALSE(page->undoButton()->isVisible());
    EXPECT_EQ(page->referenceCanvasSize(), QSizeF(canvas().size()));

    page->resize(899, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->titleBar()->height(), MyHomePage::kShortTitleBarHeight);

    doc().setShapes({marker(100, 100)});
    doc().removeShape(0, true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->undoButton()->isVisible());
    QTest::mouseClick(page->undoButton(), Qt::LeftButton);
    EXPECT_EQ(doc().shapeCount(), 1);
    EXPECT_EQ(notice(), "Ação desfeita");
    EXPECT_FALSE(page->undoButton()->isVisible());
}

TEST_F(PageFixture, MouseSelectsDragsResizesAndDeletesMarkers)
{
    open();
    doc().setShapes({marker(100, 100), marker(400, 300)});
    QCoreApplication::processEvents();

    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, at(1));
    EXPECT_EQ(doc().selectedIndex(), 1);
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, QPoint(800, 500));
    EXPECT_EQ(doc().selectedIndex(), std::nullopt);

    // A drag of the first marker, in several moves: one undo step.
    const int rendersBefore = canvas().layerRenders();
    QPoint p = at(0);
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, p);
    for (int i = 0; i < 10; ++i) {
        p += QPoint(5, 3);
        QTest::mouseMove(&canvas(), p);
        canvas().repaint();
    }
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, p);
    EXPECT_EQ(doc().shapeAt(0).position, QPointF(150, 130));
    EXPECT_EQ(doc().selectedIndex(), 0);
    EXPECT_EQ(doc().history().undoCount(), 1);
    EXPECT_LE(canvas().layerRenders() - rendersBefore, 2) << "the resting markers are drawn once, not per move";

    // The bottom-right handle grows it with the top-left corner held.
    const QRectF r = markerRectOnCanvas(doc(), 0, canvas().view());
    QPoint corner = r.bottomRight().toPoint();
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(&canvas(), corner + QPoint(10, 10));
    QTest::mouseMove(&canvas(), corner + QPoint(20, 20));
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, corner + QPoint(20, 20));
    EXPECT_NEAR(doc().shapeAt(0).size, 60 + 40 / std::sqrt(2.0), 1.0);
    EXPECT_EQ(doc().shapeAt(0).position, QPointF(150, 130));

    // The red button removes it.
    const QRectF now = markerRectOnCanvas(doc(), 0, canvas().view());
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, (now.topRight() + QPointF(-2, 2)).toPoint());
    EXPECT_EQ(doc().shapeCount(), 1);
    EXPECT_EQ(notice(), "Forma removida");
}

TEST_F(PageFixture, KeysEditTheSelectedMarker)
{
    open();
    doc().setShapes({marker(100, 100), marker(300, 100)});
    canvas().setFocus();
    QTest::keyClick(&canvas(), Qt::Key_Tab);
    EXPECT_EQ(doc().selectedIndex(), 0);
    QTest::keyClick(&canvas(), Qt::Key_Right);
    QTest::keyClick(&canvas(), Qt::Key_Right);
    QTest::keyClick(&canvas(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(doc().shapeAt(0).position, QPointF(102, 116));
    EXPECT_EQ(doc().history().undoCount(), 1) << "one burst, one undo step";
    QTest::keyClick(&canvas(), Qt::Key_Delete);
    EXPECT_EQ(doc().shapeCount(), 1);
    QTest::keyClick(&canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().shapeCount(), 2);
    QTest::keyClick(&canvas(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(doc().shapeCount(), 1);
    QTest::keyClick(&canvas(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc().shapeCount(), 1) << "nothing left to redo";
}

TEST_F(PageFixture, DoubleClickPresentsTheSceneAndF11ComesBack)
{
    open();
    doc().setShapes({marker(100, 100)});
    doc().setSelectedIndex(0);
    QTest::mouseDClick(&canvas(), Qt::LeftButton, {}, QPoint(700, 400));
    ASSERT_TRUE(waitUntil([&] { return page->isUiHidden(); }));
    EXPECT_FALSE(page->titleBar()->isVisible());
    EXPECT_FALSE(page->controlColumn()->isVisible());
    EXPECT_EQ(doc().selectedIndex(), std::nullopt);
    EXPECT_TRUE(windowManager.frameless);
    EXPECT_TRUE(page->presentation().showHiddenUiHint());

    QTest::keyClick(&canvas(), Qt::Key_F11);
    ASSERT_TRUE(waitUntil([&] { return !page->isUiHidden() && !page->presentation().isTogglingUi(); }));
    EXPECT_TRUE(page->titleBar()->isVisible());
    EXPECT_EQ(windowManager.windowBounds, QRect(200, 100, 1000, 700));
}

TEST_F(PageFixture, ClosingSavesAndTheNextStartFindsEverything)
{
    open();
    ShapeItem named = marker(120, 80, 90, ShapeType::filledCircleCross, 0xFFF44336);
    named.customName = QStringLiteral("Alvo");
    doc().setShapes({named, marker(500, 300)});
    doc().setBackgroundColorValue(0xFF2196F3);
    doc().setBackgroundImageBytes(testsupport::qtPng(testsupport::solidImage(40, 20, Qt::white)));
    doc().setShowGrid(true);
    doc().setGridSize(24);
    doc().setDefaultShapeSize(90);
    page.reset();

    open();
    EXPECT_EQ(doc().shapes(), (std::vector<ShapeItem>{named, marker(500, 300)}));
    EXPECT_EQ(doc().backgroundColor(), 0xFF2196F3u);
    EXPECT_EQ(doc().backgroundImagePixelSize(), QSize(40, 20));
    EXPECT_TRUE(doc().showGrid());
    EXPECT_EQ(doc().gridSize(), 24);
    EXPECT_EQ(doc().defaults().size, 90);
    EXPECT_FALSE(doc().hasUnsavedChanges());
    EXPECT_FALSE(doc().canUndo());
}

TEST_F(PageFixture, CtrlSSavesWithItsNotice)
{
    open();
    doc().setShapes({marker(10, 10)});
    doc().markChanged();
    QTest::keyClick(&canvas(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(notice(), "Configuração salva");
    EXPECT_FALSE(doc().hasUnsavedChanges());
}
