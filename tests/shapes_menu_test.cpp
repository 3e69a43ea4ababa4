/*
 * Opens the shapes menu on a fake editor page and drives its real widgets with simulated mouse and
 * key events, then checks what reached the document. Widgets are found by object name, text or
 * class, so those are part of what the tests fix. Control flows from widget to document defaults
 * or shapes and back into the sheet's labels and selection marks. The fixture opens the sheet
 * before each of its tests, and two derived fixtures only change the page size. The plain tests
 * build their own page or call the static size functions directly.
 */
#include "editor/editing_document.h"
#include "screens/editor/menus/home_page_shapes_menu_part.h"
#include "support/document_setup.h"
#include "ui/bottom_sheet.h"

#include "support/fake_editor_page.h"
#include "support/test_support.h"
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

class ShapesMenu : public ::testing::Test {
protected:
    // The size has to be known at construction, since SetUp shows the page with it; a derived
    // fixture passes its own size here.
    explicit ShapesMenu(QSize size = {1280, 800}) : pageSize(size) {}

    void SetUp() override
    {
        // The page must be showing before the menu is opened on it. A failed ASSERT here ends the
        // test before its body runs, so the bodies use the sheet without checking it.
        ASSERT_TRUE(host.showPage(pageSize));
        sheet = part.openShapesMenu();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->isVisible());
    }

    EditingDocument& doc() { return host.document(); }
    // Builds the object name from the enum's integer value, so renumbering ShapeType changes which
    // tile is found. The result is null when no tile has that name.
    QAbstractButton* typeTile(ShapeType type)
    {
        return sheet->findChild<QAbstractButton*>(QStringLiteral("shapeType%1").arg(int(type)));
    }
    QAbstractButton* swatch(int index)
    {
        return sheet->findChild<QAbstractButton*>(QStringLiteral("shapeColor%1").arg(index));
    }
    QSlider* slider() { return sheet->findChild<QSlider*>("shapeSizeSlider"); }
    QLabel* sizeLabel() { return sheet->findChild<QLabel*>("shapeSizeLabel"); }
    // Searches by the visible caption, so a changed caption gives null here and breaks each test
    // that clicks the result.
    QPushButton* addButton()
    {
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->text() == "Adicionar na Tela")
                return button;
        return nullptr;
    }
    // Asks for a QToolButton without a name, which works as long as the close button is the first
    // one found in the sheet.
    QToolButton* closeButton() { return sheet->findChild<QToolButton*>(); }
    static bool selected(QWidget* w) { return w->property("selected").toBool(); }

    const QSize pageSize;
    testsupport::FakeEditorPage host;
    // Built from host, so it must be declared after it; members are also destroyed in reverse
    // order, which ends the part before its host.
    HomePageShapesMenuPart part{host.context(), host};
    // Turns null by itself once the sheet object is deleted.
    QPointer<BottomSheet> sheet;
};

// Sets only position and size; the other fields keep ShapeItem's own defaults.
ShapeItem marker(double x, double y, double size = 30)
{
    ShapeItem s;
    s.position = QPointF(x, y);
    s.size = size;
    return s;
}

} // namespace

TEST_F(ShapesMenu, OnlyTheCloseButtonClosesTheSheet)
{
    EXPECT_EQ(sheet->options().background, QColor::fromRgba(0xFF1B1F25));
    EXPECT_EQ(sheet->options().topRadius, 18);
    EXPECT_DOUBLE_EQ(sheet->options().maxHeightFraction, 0.86);

    // The panel takes at most 0.86 of the height, so a point this near the top lies above it: a
    // tap outside, which must not close the sheet.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // A long drag down on the panel.
    const QPoint top = sheet->panel()->geometry().topLeft() + QPoint(200, 10);
    QTest::mousePress(sheet, Qt::LeftButton, {}, top);
    QTest::mouseMove(sheet, top + QPoint(0, 400));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, top + QPoint(0, 400));
    EXPECT_FALSE(sheet->isFinished());
    EXPECT_TRUE(sheet->isVisible());

    QToolButton* close = closeButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), "Fechar");
    // Opening again while the sheet is up returns the same object instead of stacking a second
    // one.
    EXPECT_EQ(part.openShapesMenu(), sheet.data()) << "one sheet at a time";
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(sheet->isFinished());
}

TEST_F(ShapesMenu, ControlsSetTheDefaultsAndMarkTheSceneChanged)
{
    // The starting state is square, white and 60; the later checks that a mark moved away depend
    // on it.
    ASSERT_TRUE(selected(typeTile(ShapeType::square)));
    ASSERT_TRUE(selected(swatch(0))); // white
    EXPECT_EQ(sizeLabel()->text(), "Tamanho: 60");

    QTest::mouseClick(typeTile(ShapeType::cross), Qt::LeftButton);
    EXPECT_EQ(doc().defaults().type, ShapeType::cross);
    EXPECT_TRUE(doc().hasUnsavedChanges());
    EXPECT_TRUE(selected(typeTile(ShapeType::cross)));
    EXPECT_FALSE(selected(typeTile(ShapeType::square)));

    // Clears the changed flag, so that the next check can only pass if the colour click sets it
    // again.
    doc().markSaved();
    QTest::mouseClick(swatch(3), Qt::LeftButton);
    EXPECT_EQ(doc().defaults().color, 0xFF2196F3u);
    EXPECT_TRUE(doc().hasUnsavedChanges());
    EXPECT_TRUE(selected(swatch(3)));
    EXPECT_FALSE(selected(swatch(0)));

    // The slider: a press on the groove jumps there; arrow keys move by one.
    testsupport::loadShapes(doc(), {marker(0, 0, 60)});
    doc().markSaved();
    QSlider* s = slider();
    // The range is 30 to 200, so three quarters along is about 30 + 0.75 x 170 = 157.5. The bounds
    // below are wide because handle size and groove margins depend on the style.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() * 3 / 4, s->height() / 2));
    const double jumped = doc().defaults().size;
    EXPECT_GT(jumped, 130.0);
    EXPECT_LT(jumped, 190.0);
    EXPECT_TRUE(doc().hasUnsavedChanges());
    // The label drops the fraction instead of rounding, hence the int() cast.
    EXPECT_EQ(sizeLabel()->text(), "Tamanho: " + QString::number(int(jumped)));
    s->setFocus(Qt::TabFocusReason);
    QTest::keyClick(s, Qt::Key_Right);
    // Compared with a tolerance of one thousandth, the step in which the slider counts.
    EXPECT_NEAR(doc().defaults().size, jumped + 1, 1e-3);
    // Home and End go to the ends of the range, which pins the smallest size at 30 and the largest
    // at 200.
    QTest::keyClick(s, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(doc().defaults().size, 30.0);
    QTest::keyClick(s, Qt::Key_End);
    EXPECT_DOUBLE_EQ(doc().defaults().size, 200.0);
    EXPECT_EQ(doc().shapes(), std::vector<ShapeItem>{marker(0, 0, 60)}) << "markers on the canvas keep their size";
    EXPECT_EQ(doc().history().undoCount(), 0) << "choosing defaults is no undo step";
}

TEST_F(ShapesMenu, SheetShowsTheDocumentsDefaultsAsTheyChange)
{
    // One value shows both conversions: the label cuts 123.9 to 123, while the slider holds
    // thousandths and so reads 123900.
    doc().setNewShapeSize(123.9);
    EXPECT_EQ(sizeLabel()->text(), "Tamanho: 123");
    EXPECT_EQ(slider()->value(), 123900);
    doc().setNewShapeType(ShapeType::filledCircle);
    EXPECT_TRUE(selected(typeTile(ShapeType::filledCircle)));
    // This colour is not in the palette, so no swatch may stay marked, not even the one selected
    // before.
    doc().setNewShapeColor(0xFF123456);
    for (int i = 0; i < 14; ++i)
        EXPECT_FALSE(selected(swatch(i))) << i;
    // The second palette colour is partly transparent; setting it on the document marks its swatch
    // without a click.
    doc().setNewShapeColor(0xD9000000);
    EXPECT_TRUE(selected(swatch(1)));
}

TEST_F(ShapesMenu, TilesAndColoursInTheirOrder)
{
    const std::vector<std::pair<ShapeType, QString>> expected = {{ShapeType::square, "Quadrado"},
                                                                 {ShapeType::circle, "Círculo"},
                                                                 {ShapeType::x, "X"},
                                                                 {ShapeType::cross, "Cruz"},
                                                                 {ShapeType::filledCircleCross, "Círculo e Cruz"},
                                                                 {ShapeType::filledCircle, "Círculo Preenchido"}};
    // Starts below zero so that a first tile at x = 0 passes. Each later tile must lie further
    // right than the one before, which proves the order on screen and not just the names.
    int previousX = -1;
    for (const auto& [type, label] : expected) {
        QAbstractButton* tile = typeTile(type);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->text(), label);
        EXPECT_GT(tile->x(), previousX);
        previousX = tile->x();
    }
    // The position in this array is the number in the swatch's object name, so the two orders must
    // stay in step.
    const uint32_t palette[] = {0xFFFFFFFF, 0xD9000000, 0xFFF44336, 0xFF2196F3, 0xFFFFEB3B,
                                0xFF4CAF50, 0xFF9C27B0, 0xFFFF9800, 0xFF00BCD4, 0xFFE91E63,
                                0xFF009688, 0xFFCDDC39, 0xFF3F51B5, 0xFF795548};
    previousX = -1;
    for (int i = 0; i < 14; ++i) {
        QTest::mouseClick(swatch(i), Qt::LeftButton);
        EXPECT_EQ(doc().defaults().color, palette[i]) << i;
        EXPECT_GT(swatch(i)->x(), previousX);
        previousX = swatch(i)->x();
    }
}

TEST_F(ShapesMenu, PreviewsShowTheirKindInLightBlue)
{
    // The middle of a filled circle is painted; the middle of a square outline is not.
    auto previewCentre = [&](ShapeType type) {
        QAbstractButton* tile = typeTile(type);
        const QImage image = tile->grab().toImage();
        const qreal dpr = image.devicePixelRatio();
        // grab() returns device pixels, so logical coordinates are multiplied by the ratio. The
        // preview is 35 high and starts 12 down, which puts its middle at 29.5: row 29 at ratio 1,
        // row 59 at ratio 2.
        return image.pixelColor(QPoint(int(tile->width() / 2 * dpr), int((12 + 35.0 / 2) * dpr)));
    };
    const QColor filled = previewCentre(ShapeType::filledCircle);
    EXPECT_GT(filled.blue(), 150);
    // Blue must also clearly exceed red, otherwise a white or grey fill would pass the brightness
    // check.
    EXPECT_GT(filled.blue(), filled.red() + 40);
    const QColor hollow = previewCentre(ShapeType::square);
    EXPECT_LT(hollow.blue(), 100);
}

TEST_F(ShapesMenu, AddPlacesMarkersWithTheDefaultsOneUndoStepEach)
{
    QTest::mouseClick(typeTile(ShapeType::x), Qt::LeftButton);
    QTest::mouseClick(swatch(2), Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(addButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isFinished()) << "the sheet stays open for more";
    ASSERT_EQ(doc().shapeCount(), 3);
    // Markers of size 60 are placed 68 apart along the first row, leaving a gap of 8 between
    // neighbours.
    const QPointF expected[] = {{0, 0}, {68, 0}, {136, 0}};
    for (int i = 0; i < 3; ++i) {
        const ShapeItem& s = doc().shapeAt(i);
        EXPECT_EQ(s.position, expected[i]);
        EXPECT_EQ(s.type, ShapeType::x);
        EXPECT_EQ(s.size, 60.0);
        EXPECT_EQ(s.color, 0xFFF44336u);
        EXPECT_FALSE(s.customName.has_value());
        EXPECT_FALSE(s.isLocked);
        EXPECT_FALSE(s.isHidden);
    }
    // Choosing the type and the colour added nothing to the history; only the three adds did, so
    // one undo takes away just the last marker.
    EXPECT_EQ(doc().history().undoCount(), 3);
    EXPECT_TRUE(doc().hasUnsavedChanges());
    EXPECT_TRUE(host.notices.empty());
    doc().undo();
    EXPECT_EQ(doc().shapeCount(), 2);
    EXPECT_EQ(addButton()->height(), 50);
}

TEST_F(ShapesMenu, KeyboardChoosesAndAddsButEscapeDoesNotClose)
{
    // Sent to whatever holds the focus right after opening, so the result does not rely on a
    // control having been clicked first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isFinished());
    // Tab reaches the close button first, then the type tiles.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), closeButton());
    // Two more steps from the close button: the first lands on the square tile, the second on the
    // circle.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), typeTile(ShapeType::circle));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(doc().defaults().type, ShapeType::circle);
    addButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(addButton(), Qt::Key_Return);
    ASSERT_EQ(doc().shapeCount(), 1);
    EXPECT_EQ(doc().shapeAt(0).type, ShapeType::circle);
    // Escape is tried again from the Add button, because a focused button could handle the key
    // differently from the sheet.
    QTest::keyClick(addButton(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isFinished());
}

// Runs on a 1000 x 700 page, where fewer markers fit and the limit can be reached with a short
// list.
class ShapesMenuOnASmallWindow : public ShapesMenu {
protected:
    ShapesMenuOnASmallWindow() : ShapesMenu({1000, 700}) {}
};

TEST_F(ShapesMenuOnASmallWindow, LimitFollowsTheWindowAndARefusedAddStillRecordsAStep)
{
    // 1000 x 700: 33 x 23 = 759 markers.
    std::vector<ShapeItem> many;
    // One short of the limit, so the first click fills the last place and the second is refused.
    // All of them share one position, which shows that the limit counts markers and not occupied
    // places.
    for (int i = 0; i < 758; ++i)
        many.push_back(marker(0, 0));
    testsupport::loadShapes(doc(), many);
    QTest::mouseClick(addButton(), Qt::LeftButton);
    EXPECT_EQ(doc().shapeCount(), 759);
    EXPECT_TRUE(host.notices.empty());

    const std::vector<ShapeItem> full = doc().shapes();
    // Resets the flag after the successful add, so that the later check shows the refused add
    // leaves the document unchanged.
    doc().markSaved();
    QTest::mouseClick(addButton(), Qt::LeftButton);
    EXPECT_EQ(doc().shapeCount(), 759);
    ASSERT_EQ(host.timedNotices.size(), 1u);
    EXPECT_EQ(host.timedNotices[0].first, "Limite de formas atingido (máx 759 com esse tamanho)");
    EXPECT_EQ(host.timedNotices[0].second, NoticeDuration::oneSecond);
    // One step for the add that worked and one for the refused one, although the latter changed no
    // marker.
    EXPECT_EQ(doc().history().undoCount(), 2);
    EXPECT_FALSE(doc().hasUnsavedChanges());
    EXPECT_TRUE(doc().undo().done);
    EXPECT_EQ(doc().shapes(), full) << "the refused add's step restores the same scene";
}

TEST(ShapesMenuSheet, NothingIsCutOffAndAdicionarNaTelaStaysInViewAtEveryWindowSize)
{
    for (const QSize size :
         {QSize(1280, 800), QSize(800, 600), QSize(500, 400), QSize(400, 300), QSize(360, 640)}) {
        testsupport::FakeEditorPage host;
        // Each size gets a fresh page, part and document, so a count of one at the end belongs to
        // this pass alone.
        ASSERT_TRUE(host.showPage(size));
        HomePageShapesMenuPart part{host.context(), host};
        BottomSheet* sheet = part.openShapesMenu();
        ASSERT_NE(sheet, nullptr);
        // Lets pending layout work finish; before that the geometry checked below may not be
        // final.
        QCoreApplication::processEvents();
        QPushButton* add = nullptr;
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->text() == "Adicionar na Tela")
                add = button;
        ASSERT_NE(add, nullptr);
        // Checked before any scrolling, so the button must be in view from the start, unlike the
        // controls below.
        EXPECT_TRUE(testsupport::isFullyShown(add)) << size.width() << "x" << size.height();
        // Nothing runs off the sheet's side: the close button, every kind and
        // every colour can be scrolled to and seen whole.
        std::vector<QWidget*> controls{sheet->findChild<QToolButton*>()};
        for (int i = 0; i < 6; ++i)
            controls.push_back(sheet->findChild<QWidget*>(QStringLiteral("shapeType%1").arg(i)));
        for (int i = 0; i < 14; ++i)
            controls.push_back(sheet->findChild<QWidget*>(QStringLiteral("shapeColor%1").arg(i)));
        for (QWidget* control : controls) {
            ASSERT_NE(control, nullptr);
            // Scrolls only as far as needed, with no extra margin, so a control wider than the
            // visible area would still fail the next check.
            sheet->scrollArea()->ensureWidgetVisible(control, 0, 0);
            EXPECT_TRUE(testsupport::isFullyShown(control))
                << size.width() << "x" << size.height() << " " << control->objectName().toStdString();
        }
        // ... and it works where it is shown.
        QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
        EXPECT_EQ(host.document().shapeCount(), 1) << size.width() << "x" << size.height();
        // Ends the sheet while the part and the page it was opened on still exist.
        sheet->dismiss();
    }
}

// Runs on a page 560 wide, narrow enough for tiles and circles to be sized from the space
// available.
class ShapesMenuCompact : public ShapesMenu {
protected:
    ShapesMenuCompact() : ShapesMenu({560, 800}) {}
};

TEST_F(ShapesMenuCompact, TilesAndCirclesShareTheAvailableWidth)
{
    EXPECT_DOUBLE_EQ(sheet->options().maxHeightFraction, 0.92);
    // 560 wide, 16 margins: 528 available. Tiles (528 - 5 x 12) / 6 = 78, circles (528 - 13 x 6) / 14 = 32.1.
    QAbstractButton* first = typeTile(ShapeType::square);
    QAbstractButton* second = typeTile(ShapeType::circle);
    // Widgets have whole-pixel geometry while the computed sizes are fractions, so one pixel of
    // difference is allowed.
    EXPECT_NEAR(first->width(), 78, 1);
    EXPECT_EQ(first->height(), 92);
    EXPECT_NEAR(second->x() - first->x(), 78 + 12, 1);
    EXPECT_NEAR(swatch(0)->width(), 32, 1);
    EXPECT_NEAR(swatch(1)->x() - swatch(0)->x(), 32.14 + 6, 1);
    // Both rows are centred.
    const int left = first->mapTo(sheet, QPoint()).x();
    QAbstractButton* last = typeTile(ShapeType::filledCircle);
    // Both distances are measured in the sheet's coordinates. With tiles of 78 the row fills 6 x
    // 78 + 5 x 12 = 528, which leaves 16 on each side.
    const int right = sheet->width() - (last->mapTo(sheet, QPoint()).x() + last->width());
    EXPECT_LE(std::abs(left - right), 1);
}

TEST(ShapesMenuSizes, TileWidthAndCircleDiameterStayWithinTheirBounds)
{
    // An even share of the width is held between 68 and 80 for tiles and between 28 and 35 for
    // circles. At 1000 with spacing 15 the tile share is (1000 - 75) / 6 = 154, cut to 80. At 500
    // with spacing 6 it is (500 - 30) / 6 = 78.33, used as it is. At 400 with spacing 12 it is
    // (400 - 60) / 6 = 56.7, raised to 68.
    struct Case {
        double available, spacing, tile, circle;
    } cases[] = {
        {1000, 15, 80, 35}, // both at their largest
        {500, 6, 78.333333333333, 30.142857142857},
        {400, 12, 68, 28}, // both at their smallest
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(HomePageShapesMenuPart::typeTileWidth(c.available, c.spacing), c.tile, 1e-6) << c.available;
        EXPECT_NEAR(HomePageShapesMenuPart::colorCircleDiameter(c.available, c.spacing), c.circle, 1e-6)
            << c.available;
    }
}
