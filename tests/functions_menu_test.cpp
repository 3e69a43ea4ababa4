/*
 * Tests the functions menu, the about dialog and the clear-screen dialog on a shown fake page,
 * using real mouse and key events. The fake page stands in for the other parts of the editor: it
 * records the name of each action asked of it and whether a modal was open at that moment, so the
 * tests can prove that the menu closes before it acts. Delayed actions run on a hand-moved clock,
 * while the deletion of closed sheets needs the real event loop. The clear-screen tests work on
 * the page's document and check its shapes, undo history and notices.
 */
#include "editor/editing_document.h"
#include "screens/editor/menus/home_page_functions_menu_part.h"
#include "support/document_setup.h"
#include "ui/bottom_sheet.h"
#include "ui/dialog_frame.h"
#include "ui/menu_tile.h"
#include "ui/theme.h"

#include "support/fake_editor_page.h"
#include "support/test_support.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

using testsupport::FakeEditorPage;

constexpr QSize kWindow{1280, 800};

// Returns the first tile whose label matches exactly, or null. Most callers use the result
// directly, so the label must exist in the sheet they pass.
MenuTile* tileOf(QWidget* sheet, const QString& label)
{
    for (MenuTile* tile : sheet->findChildren<MenuTile*>())
        if (tile->label() == label)
            return tile;
    return nullptr;
}

// Finds a button by the text it displays, so changing a caption in the interface means changing it
// in these tests too.
QPushButton* buttonOf(QWidget* overlay, const QString& text)
{
    for (QPushButton* button : overlay->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

ShapeItem marker(double x, double y, uint32_t color)
{
    ShapeItem s;
    s.position = QPointF(x, y);
    s.size = 40;
    s.color = color;
    return s;
}

// Sends the key to whichever widget has the focus, as a keyboard would, so these tests also check
// where the focus is. The assertion leaves this helper alone; the calling test goes on, marked as
// failed.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
}

// The menu over a shown page.
class FunctionsMenu : public ::testing::Test {
protected:
    // A fatal failure here keeps GoogleTest from running the test body, so the tests can rely on a
    // shown page.
    void SetUp() override { ASSERT_TRUE(host.showPage(kWindow)); }

    FakeEditorPage host;
    // The fake page is passed several times because it plays several of the roles the part depends
    // on. It is declared first, so it outlives the part.
    HomePageFunctionsMenuPart part{host.context(), host, host, host, host.keepOn};
};

} // namespace

// --- Menu tile ---------------------------------------------------------------------

TEST(MenuTile, ActiveLookIsWiderAndMoreOpaque)
{
    MenuTile tile(icons::Icon::screenOn, "Tela ligada");
    EXPECT_EQ(tile.size(), QSize(70, 70));
    EXPECT_TRUE(tile.isActive());
    // The active values are saved before the change, because the getters report the current look.
    const qreal activeWidth = tile.borderWidth();
    const int activeAlpha = tile.borderColor().alpha();
    tile.setActive(false);
    EXPECT_DOUBLE_EQ(activeWidth, 1.8);
    EXPECT_DOUBLE_EQ(tile.borderWidth(), 1.4);
    EXPECT_GT(activeAlpha, tile.borderColor().alpha());
    EXPECT_LT(tile.foregroundColor().alpha(), 255);
}

TEST(MenuTile, LabelTakesAtMostTwoLinesCutWithAnEllipsis)
{
    // Wrapping depends on glyph widths, so the test measures with the same size and weight that
    // the tile uses for its label.
    const QFont font = theme::font(MenuTile::kLabelSize, QFont::Bold);
    EXPECT_EQ(MenuTile::wrapLabel("Grid", font, 62, 2), QStringList{"Grid"});
    const QStringList two = MenuTile::wrapLabel("Tela inteira", font, 62, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two.join(' '), "Tela inteira");
    const QStringList cut = MenuTile::wrapLabel("Uma legenda longa demais para caber", font, 62, 2);
    ASSERT_EQ(cut.size(), 2);
    EXPECT_TRUE(cut[1].endsWith(QChar(0x2026))) << cut.join('|').toStdString();
    const QFontMetricsF metrics(font);
    // The ellipsis counts too: the cut second line must fit in 62 with the added character
    // included.
    for (const QString& line : cut)
        EXPECT_LE(metrics.horizontalAdvance(line), 62.0) << line.toStdString();
}

TEST(MenuTile, EnterReturnSpaceAndClickActivate)
{
    FakeEditorPage host;
    ASSERT_TRUE(host.showPage(kWindow));
    auto* tile = new MenuTile(icons::Icon::grid, "Grid", host.pageWidget());
    tile->show();
    QSignalSpy clicks(tile, &MenuTile::clicked);
    // The point lies near the lower left corner of the 70 by 70 tile, so the whole square has to
    // react, not just the icon or the label.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(3, 66));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(tile->showsFocusRing()) << "a click gives no keyboard focus ring";

    // The click may have left the focus here, and focusing a widget that already has it sends no
    // new focus event. Clearing it first lets the Tab reason arrive, on which the ring depends.
    tile->clearFocus();
    tile->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tile->hasFocus());
    EXPECT_TRUE(tile->showsFocusRing());
    QTest::keyClick(tile, Qt::Key_Return);
    QTest::keyClick(tile, Qt::Key_Enter);
    QTest::keyClick(tile, Qt::Key_Space);
    // One mouse click and three keys make four; the letter sent next must not add a fifth.
    EXPECT_EQ(clicks.count(), 4);
    QTest::keyClick(tile, Qt::Key_A);
    EXPECT_EQ(clicks.count(), 4);
}

// --- Functions menu ------------------------------------------------------------------

TEST_F(FunctionsMenu, TenTilesInTwoRowsWithTheirTooltips)
{
    BottomSheet* sheet = part.openFunctionsMenu();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->options().background, QColor::fromRgba(0xFF14161A));
    EXPECT_EQ(sheet->options().topRadius, 22);
    EXPECT_DOUBLE_EQ(sheet->options().maxHeightFraction, 0.82);
    EXPECT_EQ(part.openFunctionsMenu(), sheet) << "one menu at a time";

    const QStringList first = {"Formas", "Tela inteira", "Tela ligada", "Compart.", "Salvar"};
    const QStringList second = {"Importar", "Exportar", "Presets", "Camadas", "Grid"};
    // Uses EXPECT because a fatal assertion cannot stand in a lambda that returns a value. A
    // missing tile is left out, and the size checks below then stop the test before the rows are
    // indexed.
    auto rowOf = [&](const QStringList& labels) {
        std::vector<MenuTile*> row;
        for (const QString& label : labels) {
            MenuTile* tile = tileOf(sheet, label);
            EXPECT_NE(tile, nullptr) << label.toStdString();
            if (tile)
                row.push_back(tile);
        }
        return row;
    };
    const std::vector<MenuTile*> top = rowOf(first);
    const std::vector<MenuTile*> bottom = rowOf(second);
    ASSERT_EQ(top.size(), 5u);
    ASSERT_EQ(bottom.size(), 5u);
    // One line each on a wide window, left to right, 12 apart in the first row and 20 in the second.
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(top[i]->y(), top[0]->y());
        // The distance between left edges is the tile width plus the gap: 82 in the first row and
        // 90 in the second.
        EXPECT_EQ(top[i]->x() - top[i - 1]->x(), 70 + 12);
        EXPECT_EQ(bottom[i]->mapTo(sheet, QPoint()).y(), bottom[0]->mapTo(sheet, QPoint()).y());
        EXPECT_EQ(bottom[i]->x() - bottom[i - 1]->x(), 70 + 20);
    }
    // Positions are mapped to the sheet because y() is relative to a tile's own parent. A
    // difference above 70 means that the rows do not touch.
    EXPECT_GT(bottom[0]->mapTo(sheet, QPoint()).y(), top[0]->mapTo(sheet, QPoint()).y() + 70);
    // Centred in the sheet.
    const int left = top[0]->mapTo(sheet, QPoint()).x();
    // The row is 5 x 70 + 4 x 12 = 398 wide. In a sheet of 1280 that leaves 882, or 441 on either
    // side; the tolerance of 1 allows for an odd remainder.
    const int right = sheet->width() - (top[4]->mapTo(sheet, QPoint()).x() + 70);
    EXPECT_LE(std::abs(left - right), 1);

    EXPECT_EQ(tileOf(sheet, "Salvar")->toolTip(), "Salvar (Ctrl+S)");
    EXPECT_EQ(tileOf(sheet, "Tela inteira")->toolTip(), "Tela inteira (F11)");
    // This tile mirrors a flag that is off at the start, while the others always wear the active
    // look.
    EXPECT_FALSE(tileOf(sheet, "Tela ligada")->isActive());
    for (MenuTile* tile : sheet->findChildren<MenuTile*>())
        if (tile->label() != "Tela ligada")
            EXPECT_TRUE(tile->isActive()) << tile->label().toStdString();
}

TEST(FunctionsMenuSizes, CompactWindowsGetTighterSpacingAndATallerLimit)
{
    // Each size is small in one direction only, 499 high or 759 wide, so either one alone must be
    // enough to choose the compact layout.
    for (QSize size : {QSize(1280, 499), QSize(759, 800)}) {
        FakeEditorPage host;
        ASSERT_TRUE(host.showPage(size));
        HomePageFunctionsMenuPart part(host.context(), host, host, host, host.keepOn);
        BottomSheet* sheet = part.openFunctionsMenu();
        EXPECT_DOUBLE_EQ(sheet->options().maxHeightFraction, 0.88);
        EXPECT_EQ(tileOf(sheet, "Tela inteira")->x() - tileOf(sheet, "Formas")->x(), 70 + 10);
        EXPECT_EQ(tileOf(sheet, "Exportar")->x() - tileOf(sheet, "Importar")->x(), 70 + 14);
        // The limit is rounded down: a window 499 high allows a panel of 439, since 499 x 0.88 =
        // 439.12.
        EXPECT_LE(sheet->panel()->height(), int(size.height() * 0.88));
    }
}

TEST(FunctionsMenuSizes, NarrowSheetWrapsTheRows)
{
    FakeEditorPage host;
    // Five tiles with the compact gap need 5 x 70 + 4 x 10 = 390, which is more than 330, so the
    // first row has to break.
    ASSERT_TRUE(host.showPage({330, 700}));
    HomePageFunctionsMenuPart part(host.context(), host, host, host, host.keepOn);
    BottomSheet* sheet = part.openFunctionsMenu();
    MenuTile* formas = tileOf(sheet, "Formas");
    MenuTile* salvar = tileOf(sheet, "Salvar");
    EXPECT_GT(salvar->y(), formas->y());
    for (MenuTile* tile : sheet->findChildren<MenuTile*>()) {
        // Wrapping must not push a tile past the edge, so its rectangle is compared in the sheet's
        // own coordinates.
        const QRect inSheet(tile->mapTo(sheet, QPoint()), tile->size());
        EXPECT_TRUE(sheet->rect().contains(inSheet)) << tile->label().toStdString();
    }
}

TEST_F(FunctionsMenu, EachTileClosesTheMenuThenActs)
{
    // "Tela inteira" and "Compart." are left out because they act after a delay, which the next
    // test covers.
    const std::pair<QString, QString> cases[] = {
        {"Formas", "openShapesMenu"},   {"Tela ligada", "toggleKeepScreenOn"},
        {"Salvar", "saveConfig"},       {"Importar", "openImportMenu"},
        {"Exportar", "openExportMenu"}, {"Presets", "openPresetsMenu"},
        {"Camadas", "openLayersMenu"},  {"Grid", "openGridMenu"},
    };
    for (const auto& [label, action] : cases) {
        host.requests.clear();
        host.modalOpenAtRequests.clear();
        // The sheet is deleted some time after it closes. QPointer turns null then, where a plain
        // pointer would be left dangling.
        QPointer<BottomSheet> sheet = part.openFunctionsMenu();
        QTest::mouseClick(tileOf(sheet, label), Qt::LeftButton);
        EXPECT_TRUE(!sheet || sheet->isFinished()) << label.toStdString();
        EXPECT_EQ(host.requests, QStringList{action}) << label.toStdString();
        // One entry for one request, and it is false: no modal was open when the action arrived.
        EXPECT_EQ(host.modalOpenAtRequests, std::vector<bool>{false})
            << "the menu closed first: " << label.toStdString();
        // These actions run within the click; nothing may be left for the clock.
        EXPECT_EQ(host.clock.pendingTasks(), 0);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet; }));
    }
}

TEST(FunctionsMenuDelays, FullScreenAndShareWaitForTheSheetAndSkipAClosedPage)
{
    struct Case {
        QString label;
        std::chrono::milliseconds delay;
        QString action;
    } cases[] = {{"Tela inteira", 220ms, "toggleUiHidden(true)"}, {"Compart.", 260ms, "openShareDialog"}};
    for (const Case& c : cases) {
        for (bool closeMeanwhile : {false, true}) {
            FakeEditorPage host;
            ASSERT_TRUE(host.showPage(kWindow));
            HomePageFunctionsMenuPart part(host.context(), host, host, host, host.keepOn);
            BottomSheet* sheet = part.openFunctionsMenu();
            QTest::mouseClick(tileOf(sheet, c.label), Qt::LeftButton);
            EXPECT_TRUE(sheet->isFinished());
            EXPECT_TRUE(host.requests.empty());
            // Stops one millisecond short, at 219 or 259 ms, so that the next millisecond shows
            // the exact moment of the action.
            host.clock.advance(c.delay - 1ms);
            EXPECT_TRUE(host.requests.empty()) << c.label.toStdString();
            if (closeMeanwhile)
                host.life.close();
            // If the page closed in the last millisecond, the waiting step still comes due but
            // must ask for nothing.
            host.clock.advance(1ms);
            EXPECT_EQ(host.requests, closeMeanwhile ? QStringList() : QStringList{c.action})
                << c.label.toStdString() << " closed=" << closeMeanwhile;
            EXPECT_EQ(host.modalOpenAtRequests, std::vector<bool>(closeMeanwhile ? 0 : 1, false));
        }
    }
}

TEST_F(FunctionsMenu, FullScreenAsksForTheOppositeOfTheHiddenFlag)
{
    for (bool hidden : {false, true}) {
        host.uiHidden = hidden;
        QTest::mouseClick(tileOf(part.openFunctionsMenu(), "Tela inteira"), Qt::LeftButton);
        // Uses the part's own constant, so this test keeps working if the delay changes; the exact
        // figure is checked in the test above.
        host.clock.advance(HomePageFunctionsMenuPart::kFullScreenDelay);
    }
    EXPECT_EQ(host.requests, QStringList({"toggleUiHidden(true)", "toggleUiHidden(false)"}));
}

TEST_F(FunctionsMenu, KeepScreenOnTileFollowsTheFlag)
{
    QPointer<BottomSheet> sheet = part.openFunctionsMenu();
    QTest::mouseClick(tileOf(sheet, "Tela ligada"), Qt::LeftButton);
    EXPECT_TRUE(host.keepScreenOn().isOn());
    // Waits for the old sheet to be deleted, so the menu opened next is a new one that reads the
    // flag afresh.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet; }));

    sheet = part.openFunctionsMenu();
    EXPECT_TRUE(tileOf(sheet, "Tela ligada")->isActive());
    // A change while the menu is open shows at once.
    host.keepScreenOn().set(false);
    EXPECT_FALSE(tileOf(sheet, "Tela ligada")->isActive());
}

TEST_F(FunctionsMenu, OutsideTapAndEscapeCloseWithoutActing)
{
    BottomSheet* sheet = part.openFunctionsMenu();
    // The panel takes at most 0.82 x 800 = 656 of the height, so a point 20 from the top of the
    // sheet falls outside it.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(sheet->isFinished());

    sheet = part.openFunctionsMenu();
    EXPECT_FALSE(sheet->isFinished());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The focus must be inside the sheet, or the Escape sent next would go to a widget behind it.
    EXPECT_TRUE(QApplication::focusWidget() == sheet || sheet->isAncestorOf(QApplication::focusWidget()));
    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(sheet->isFinished());
    // One second outlasts both delays, 220 and 260 ms, so an action that was merely postponed
    // would be recorded by now.
    host.clock.advance(1s);
    EXPECT_TRUE(host.requests.empty());
}

TEST_F(FunctionsMenu, KeyboardReachesTheTilesAndEnterActs)
{
    BottomSheet* sheet = part.openFunctionsMenu();
    // The version badge comes first, then the tiles.
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget()), buttonOf(sheet, "WINDOWS 1.0.8"));
    pressKey(Qt::Key_Tab);
    auto* first = qobject_cast<MenuTile*>(QApplication::focusWidget());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->label(), "Formas");
    EXPECT_TRUE(first->showsFocusRing());
    // From "Formas", two more steps pass "Tela inteira" and stop at the third tile, in the order
    // the row is laid out.
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    auto* third = qobject_cast<MenuTile*>(QApplication::focusWidget());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->label(), "Tela ligada");
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(sheet->isFinished());
    EXPECT_EQ(host.requests, QStringList{"toggleKeepScreenOn"});
    EXPECT_EQ(host.modalOpenAtRequests, std::vector<bool>{false});
}

TEST_F(FunctionsMenu, VersionBadgeOpensTheAboutDialog)
{
    BottomSheet* sheet = part.openFunctionsMenu();
    QPushButton* badge = buttonOf(sheet, "WINDOWS 1.0.8");
    ASSERT_NE(badge, nullptr);
    QTest::mouseClick(badge, Qt::LeftButton);
    // Looks among the page's direct children only, so the dialog must belong to the page and not
    // to the menu it was opened from.
    DialogFrame* about = host.pageWidget()->findChild<DialogFrame*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->titleLabel()->text(), "Quellbrix");
    EXPECT_EQ(about->titleLabel()->palette().color(QPalette::WindowText), QColor::fromRgba(theme::kAmber));
    const QString body = about->messageLabel()->text();
    EXPECT_TRUE(body.contains("Versão Windows 1.0.8<br>Tessarind")) << body.toStdString();
    EXPECT_EQ(about->options().background, QColor::fromRgba(0xFF1B1F25));
    EXPECT_EQ(about->options().radius, 18);
    // Connected before the click, since a spy records just the signals sent after it was made.
    QSignalSpy closed(about, &DialogFrame::finished);
    QTest::mouseClick(buttonOf(about, "Fechar"), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(FunctionsMenu, AboutDialogClosesOnOutsideTapAndEscape)
{
    DialogFrame* byTap = part.showWindowsAboutDialog();
    QTest::mouseClick(byTap, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(byTap->isFinished());
    DialogFrame* byKey = part.showWindowsAboutDialog();
    ASSERT_TRUE(byKey->isAncestorOf(QApplication::focusWidget()));
    // The closing button has the focus from the start, so the dialog can be answered without the
    // mouse.
    EXPECT_EQ(QApplication::focusWidget(), buttonOf(byKey, "Fechar"));
    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(byKey->isFinished());
}

// --- Clear screen ---------------------------------------------------------------------

class ClearScreen : public FunctionsMenu {
protected:
    // Loads three markers with the second one selected, plus a background and a grid that clearing
    // must leave alone. Loading adds no undo step: the cancel test below expects a count of 0.
    void SetUp() override
    {
        FunctionsMenu::SetUp();
        EditingDocument& doc = host.document();
        testsupport::loadShapes(
            doc, {marker(10, 10, 0xFFF44336), marker(80, 10, 0xFF2196F3), marker(150, 10, 0xFFFFEB3B)});
        doc.select(1);
        testsupport::loadInto(doc, [&](Scene& s) { s.backgroundColor = 0xFF123456; });
        testsupport::loadInto(doc, [&](Scene& s) { s.showGrid = true; });
    }
};

TEST_F(ClearScreen, LimparRemovesEveryMarkerAndUndoBringsThemBackInOrder)
{
    EditingDocument& doc = host.document();
    // A copy, so it keeps the markers and their order after the document is emptied.
    const std::vector<ShapeItem> before = doc.shapes();
    DialogFrame* dialog = part.confirmClearScreen();
    EXPECT_EQ(dialog->titleLabel()->text(), "Limpar tela");
    EXPECT_TRUE(dialog->messageLabel()->text().contains("Remover todas as formas da tela?"));
    QTest::mouseClick(buttonOf(dialog, "Limpar"), Qt::LeftButton);

    EXPECT_TRUE(doc.shapes().empty());
    EXPECT_FALSE(doc.selectedIndex().has_value());
    EXPECT_TRUE(doc.hasUnsavedChanges());
    // Three markers go in a single step, so one undo has to bring all of them back.
    EXPECT_EQ(doc.history().undoCount(), 1);
    EXPECT_EQ(doc.backgroundColor(), 0xFF123456u);
    EXPECT_TRUE(doc.showGrid());
    ASSERT_EQ(host.timedNotices.size(), 1u);
    EXPECT_EQ(host.timedNotices[0], std::make_pair(QString("Formas removidas"), NoticeDuration::oneSecond));

    EXPECT_TRUE(doc.undo().done);
    EXPECT_EQ(doc.shapes(), before);
}

TEST_F(ClearScreen, AnEmptyCanvasStillRecordsAStepAndShowsTheNotice)
{
    EditingDocument& doc = host.document();
    // Empties the document without recording a step, so the count of 1 below comes from
    // clearScreen() alone.
    testsupport::loadShapes(doc, {});
    part.clearScreen();
    EXPECT_EQ(doc.history().undoCount(), 1);
    EXPECT_TRUE(doc.hasUnsavedChanges());
    EXPECT_EQ(host.notices, QStringList{"Formas removidas"});
    EXPECT_TRUE(doc.undo().done);
    EXPECT_TRUE(doc.shapes().empty());
}

TEST_F(ClearScreen, CancelOutsideTapAndEscapeRemoveNothing)
{
    EditingDocument& doc = host.document();
    const std::vector<ShapeItem> before = doc.shapes();
    const std::function<void(DialogFrame*)> ways[] = {
        [](DialogFrame* d) { QTest::mouseClick(buttonOf(d, "Cancelar"), Qt::LeftButton); },
        [](DialogFrame* d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5)); },
        [](DialogFrame*) { pressKey(Qt::Key_Escape); },
        [](DialogFrame*) {
            pressKey(Qt::Key_Tab);
            pressKey(Qt::Key_Backtab);
            EXPECT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget())->text(), "Cancelar");
            pressKey(Qt::Key_Return);
        },
    };
    int index = 0;
    for (const auto& way : ways) {
        DialogFrame* dialog = part.confirmClearScreen();
        way(dialog);
        EXPECT_TRUE(dialog->isFinished()) << index;
        EXPECT_EQ(doc.shapes(), before) << index;
        // Cancelling must leave no empty step in the history either, or the next undo would seem
        // to do nothing.
        EXPECT_EQ(doc.history().undoCount(), 0) << index;
        EXPECT_TRUE(host.notices.empty()) << index;
        ++index;
    }
}

TEST_F(ClearScreen, EnterKeepsTheMarkersAndTheFocusShowsOnCancelar)
{
    EditingDocument& doc = host.document();
    const std::vector<ShapeItem> before = doc.shapes();
    DialogFrame* dialog = part.confirmClearScreen();
    QPushButton* cancel = buttonOf(dialog, "Cancelar");
    QPushButton* clear = buttonOf(dialog, "Limpar");
    ASSERT_EQ(QApplication::focusWidget(), cancel) << "the safe answer is the default";

    // The focused button wears a ring in the title colour; the other none.
    const auto ringed = [](QPushButton* button) {
        // Looks at the three leftmost pixels at half height, where a ring would cross. The channel
        // differences are added up and must stay below 60, which allows for blended edges: 15 in
        // each channel gives 45 and passes, 25 in each gives 75 and does not.
        const QImage image = button->grab().toImage();
        const QColor ring = QColor::fromRgba(theme::kDialogTitle);
        for (int x = 0; x < 3; ++x) {
            const QColor c(image.pixel(x, image.height() / 2));
            if (std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) +
                    std::abs(c.blue() - ring.blue()) <
                60)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(ringed(cancel));
    EXPECT_FALSE(ringed(clear));

    pressKey(Qt::Key_Return);
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_EQ(doc.shapes(), before);
    EXPECT_EQ(doc.history().undoCount(), 0);

    // Choosing "Limpar" from the keyboard takes a deliberate Tab first.
    dialog = part.confirmClearScreen();
    pressKey(Qt::Key_Tab);
    // The new dialog has buttons of its own; the pointer from before belongs to the finished one.
    clear = buttonOf(dialog, "Limpar");
    ASSERT_EQ(QApplication::focusWidget(), clear);
    EXPECT_TRUE(ringed(clear));
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_TRUE(doc.shapes().empty());
}
