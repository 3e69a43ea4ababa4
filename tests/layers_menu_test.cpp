/*
 * Drives the layers sheet with mouse, keyboard and tooltip events on a fake editor page. A test
 * loads markers into the page's document, opens the sheet and triggers an action in a list row;
 * the edit lands in the document and the rows are then read back from the list's model. Both ends
 * are compared, together with the selection and the number of undo steps. Since the list is looked
 * up inside the current sheet, open() has to run before any helper that touches it. Painting is
 * checked on a grabbed picture of the list.
 */
#include "editor/editing_document.h"
#include "screens/editor/menus/home_page_layers_menu_part.h"
#include "screens/editor/menus/layers_list_model.h"
#include "screens/editor/menus/layers_list_view.h"
#include "support/document_setup.h"
#include "ui/bottom_sheet.h"
#include "ui/dialog_frame.h"

#include "support/fake_editor_page.h"
#include "support/test_support.h"
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Without a name the marker's row shows its kind, such as "1 - SQUARE".
ShapeItem marker(ShapeType type, QPointF position, double size = 40, std::optional<QString> name = std::nullopt)
{
    ShapeItem s;
    s.type = type;
    s.position = position;
    s.size = size;
    s.color = 0xFFFFFFFFu;
    s.customName = std::move(name);
    return s;
}

// Three markers: an unnamed square, a named circle and an unnamed filled circle.
std::vector<ShapeItem> threeMarkers()
{
    // The sizes 40, 100 and 50 differ, so a test can tell whether an exchange moved only the
    // position or the size as well.
    return {marker(ShapeType::square, {0, 0}, 40), marker(ShapeType::circle, {300, 200}, 100, QString("Alvo")),
            marker(ShapeType::filledCircle, {600, 0}, 50)};
}

// googletest builds a new fixture for each test, so document, undo history and sheet start afresh
// every time.
class LayersMenu : public ::testing::Test {
protected:
    // Later checks compute with this window size, for instance the list height and the dialog
    // width. If the page cannot be shown, the fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(host.showPage({1280, 720})); }
    void open()
    {
        sheet = part.openLayersMenu();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->isVisible());
        // Lets pending layout and paint events run, so that the row and action rectangles read
        // afterwards are the final ones.
        QApplication::processEvents();
    }

    EditingDocument& doc() { return host.doc; }
    // Looked up again on each call, so it follows `sheet` when a test closes one sheet and opens
    // another.
    LayersListView* list() { return sheet->findChild<LayersListView*>("layersList"); }
    QString rowText(int row) { return list()->model()->index(row, 0).data().toString(); }
    QStringList rowTexts()
    {
        QStringList out;
        for (int i = 0; i < list()->model()->rowCount(); ++i)
            out << rowText(i);
        return out;
    }
    void click(int row, LayerAction action)
    {
        // Must come before actionRect(): the rectangle is relative to the viewport and changes
        // with scrolling, and a click outside the viewport would not reach the row.
        list()->scrollTo(list()->model()->index(row, 0));
        const QRect rect = list()->actionRect(row, action);
        // An ASSERT in a helper returns from the helper only; the calling test goes on and fails
        // at its own checks.
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The tooltip the list shows over `action` of `row`.
    QString toolTipAt(int row, const QRect& rect)
    {
        // Sending the help event directly replaces the hover delay. It needs the same point twice,
        // once relative to the viewport and once on the screen.
        QHelpEvent event(QEvent::ToolTip, rect.center(), list()->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(list()->viewport(), &event);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        Q_UNUSED(row);
        return text;
    }
    // Passes over finished dialogs, so a second rename gets the new dialog even if an earlier one
    // is still a child of the page. Null when none is open.
    DialogFrame* openDialog()
    {
        for (DialogFrame* d : host.widget.findChildren<DialogFrame*>())
            if (!d->isFinished())
                return d;
        return nullptr;
    }
    // The picture is in device pixels, while item rectangles are in logical ones. Callers multiply
    // by devicePixelRatio() before they read a pixel.
    QImage listPicture() { return list()->viewport()->grab().toImage(); }

    // Has to be declared before `part`, which is built from it: members are created in this order
    // and destroyed in reverse.
    testsupport::FakeEditorPage host;
    HomePageLayersMenuPart part{host.context(), host};
    // Turns null if the sheet is destroyed, and open() points it at the newest sheet.
    QPointer<BottomSheet> sheet;
};

} // namespace

TEST_F(LayersMenu, EmptyCanvasShowsOnlyTheTextNoteAndClose)
{
    open();
    EXPECT_EQ(sheet->options().topRadius, 22);
    EXPECT_DOUBLE_EQ(sheet->options().maxHeightFraction, 0.85);
    EXPECT_FALSE(sheet->options().dismissOnDragDown);
    // Fetched once and checked again after markers are loaded, so the label has to be hidden in
    // place and not replaced.
    auto* empty = sheet->findChild<QLabel*>("emptyLabel");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "Nenhuma forma adicionada.");
    EXPECT_FALSE(list()->isVisible());
    QStringList labels;
    // Collecting the visible labels and comparing the full list also catches a text that should
    // not be there.
    for (QLabel* l : sheet->findChildren<QLabel*>())
        if (l->isVisible())
            labels << l->text();
    EXPECT_EQ(labels, QStringList({"Camadas", "Nenhuma forma adicionada.",
                                   "As alterações em camadas já ficam salvas automaticamente."}));

    // Markers added while the sheet is open appear at once.
    testsupport::loadShapes(doc(), threeMarkers());
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(list()->isVisible());
    EXPECT_EQ(rowTexts(), QStringList({"1 - SQUARE", "2 - Alvo", "3 - FILLEDCIRCLE"}));

    auto* close = sheet->findChild<QPushButton*>("closeButton");
    EXPECT_EQ(close->text(), "Fechar");
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(sheet->isFinished());
}

// Choosing a row changes the selection but not the document's content, so it must leave no undo
// step and no unsaved change.
TEST_F(LayersMenu, SelectingIsNoEditAndTheSelectedRowIsOutlined)
{
    testsupport::loadShapes(doc(), threeMarkers());
    open();
    // 60 percent of the window's 720 is 432.
    EXPECT_EQ(list()->height(), int(720 * 0.6));
    EXPECT_EQ(list()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    click(1, LayerAction::select);
    EXPECT_EQ(doc().selectedIndex(), 1);
    EXPECT_EQ(doc().history().undoCount(), 0);
    EXPECT_FALSE(doc().hasUnsavedChanges());

    // The outline's left edge, halfway down each row: light blue only for row 1.
    QApplication::processEvents();
    const QImage picture = listPicture();
    const qreal dpr = picture.devicePixelRatio();
    for (int row = 0; row < 3; ++row) {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        // The point 1.5 logical pixels from the row's left edge falls inside the outline, and
        // halfway down it is clear of the corners.
        const QRgb edge = picture.pixel(int((rect.left() + 1.5) * dpr), int(rect.center().y() * dpr));
        if (row == 1)
            EXPECT_EQ(edge, LayersRowDelegate::kSelectedOutline) << row;
        else
            EXPECT_NE(edge, LayersRowDelegate::kSelectedOutline) << row;
    }
}

TEST_F(LayersMenu, TogglesFlipFlagsAndTheirTooltipsAsOneUndoStepEach)
{
    testsupport::loadShapes(doc(), threeMarkers());
    // Selects a row other than the one being toggled, so that a toggle which moved the selection
    // would show.
    doc().select(2);
    open();
    // Both rectangles are read once and used again after the toggles, as neither toggle moves the
    // row or its buttons.
    const QRect hide = list()->actionRect(0, LayerAction::toggleHidden);
    const QRect lock = list()->actionRect(0, LayerAction::toggleLocked);
    EXPECT_EQ(toolTipAt(0, hide), "Ocultar");
    EXPECT_EQ(toolTipAt(0, lock), "Bloquear");

    click(0, LayerAction::toggleHidden);
    click(0, LayerAction::toggleLocked);
    EXPECT_TRUE(doc().shapeAt(0).isHidden);
    EXPECT_TRUE(doc().shapeAt(0).isLocked);
    EXPECT_EQ(doc().selectedIndex(), 2);
    EXPECT_EQ(doc().history().undoCount(), 2);
    EXPECT_TRUE(doc().hasUnsavedChanges());
    EXPECT_EQ(rowTexts().size(), 3) << "a hidden marker stays in the list";
    // The tooltip names what the next click would do, so it flips with the flag: "Ocultar" while
    // visible, "Mostrar" once hidden.
    EXPECT_EQ(toolTipAt(0, hide), "Mostrar");
    EXPECT_EQ(toolTipAt(0, lock), "Desbloquear");

    const std::pair<LayerAction, QString> tips[] = {
        {LayerAction::rename, "Renomear"},
        {LayerAction::duplicate, "Duplicar"},
        {LayerAction::moveToTop, "Mover para topo"},
        {LayerAction::moveToBottom, "Mover para base"},
        {LayerAction::exchangeWithPrevious, "Subir na lista e trocar posição no canvas"},
        {LayerAction::exchangeWithNext, "Descer na lista e trocar posição no canvas"},
    };
    for (const auto& [action, tip] : tips)
        EXPECT_EQ(toolTipAt(1, list()->actionRect(1, action)), tip);
}

// The copy becomes the last row and can be duplicated in turn. Its stored name already ends in the
// suffix, so the second copy carries it twice.
TEST_F(LayersMenu, DuplicateAppendsTheCopyAndSelectsIt)
{
    testsupport::loadShapes(doc(), threeMarkers());
    open();
    click(2, LayerAction::duplicate);
    EXPECT_EQ(rowTexts().last(), "4 - FILLEDCIRCLE (CÓPIA)");
    EXPECT_EQ(doc().selectedIndex(), 3);
    // The source's left edge 600, its size 50 and a gap of 8.
    EXPECT_EQ(doc().shapeAt(3).position, QPointF(658, 0)) << "right of the source";
    EXPECT_EQ(doc().history().undoCount(), 1);
    click(3, LayerAction::duplicate);
    EXPECT_EQ(rowTexts().last(), "5 - FILLEDCIRCLE (CÓPIA) (CÓPIA)");
    // Each duplicate is its own step, so a single undo takes back the second copy and leaves four
    // rows.
    ASSERT_TRUE(doc().undo().done);
    EXPECT_EQ(rowTexts().size(), 4);
}

TEST_F(LayersMenu, MovesAndExchangesWithTheirNoEffectEnds)
{
    testsupport::loadShapes(doc(), threeMarkers());
    open();
    // The ends change nothing and record nothing.
    click(0, LayerAction::exchangeWithPrevious);
    click(2, LayerAction::exchangeWithNext);
    click(0, LayerAction::moveToTop);
    click(2, LayerAction::moveToBottom);
    EXPECT_EQ(doc().history().undoCount(), 0);
    EXPECT_FALSE(doc().hasUnsavedChanges());
    // Compares the whole list with a fresh one, which covers names, sizes and positions as well as
    // the order.
    EXPECT_EQ(doc().shapes(), threeMarkers());

    // Exchange: the square (40 at 0,0) and "Alvo" (100 at 300,200) trade places.
    click(0, LayerAction::exchangeWithNext);
    EXPECT_EQ(rowTexts(), QStringList({"1 - Alvo", "2 - SQUARE", "3 - FILLEDCIRCLE"}));
    // The slots keep their places while the markers swap, so the square now sits at (300, 200)
    // with its own size of 40, and "Alvo" at (0, 0) with its 100.
    EXPECT_EQ(doc().shapeAt(1).position, QPointF(300, 200));
    EXPECT_EQ(doc().shapeAt(1).size, 40);
    EXPECT_EQ(doc().shapeAt(0).position, QPointF(0, 0));
    EXPECT_EQ(doc().shapeAt(0).size, 100);
    EXPECT_EQ(doc().selectedIndex(), 1);

    click(2, LayerAction::moveToTop);
    EXPECT_EQ(rowTexts(), QStringList({"1 - FILLEDCIRCLE", "2 - Alvo", "3 - SQUARE"}));
    // The selection follows the marker acted on: row 2 moved to the top is now row 0, and moving
    // it back down makes it row 2 again.
    EXPECT_EQ(doc().selectedIndex(), 0);
    click(0, LayerAction::moveToBottom);
    EXPECT_EQ(rowTexts(), QStringList({"1 - Alvo", "2 - SQUARE", "3 - FILLEDCIRCLE"}));
    EXPECT_EQ(doc().selectedIndex(), 2);
    click(1, LayerAction::exchangeWithPrevious);
    EXPECT_EQ(rowTexts(), QStringList({"1 - SQUARE", "2 - Alvo", "3 - FILLEDCIRCLE"}));
    EXPECT_EQ(doc().selectedIndex(), 0);
    // Two exchanges and two moves. The four clicks at the ends of the list added nothing.
    EXPECT_EQ(doc().history().undoCount(), 4);
}

// Saving goes through the dialog's button or Enter and trims the text; a blank text clears the
// name. Closing without saving leaves both the name and the undo history alone.
TEST_F(LayersMenu, RenameDialogSavesTrimmedNamesOrClearsThem)
{
    testsupport::loadShapes(doc(), threeMarkers());
    open();
    click(1, LayerAction::rename);
    DialogFrame* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->options().maxWidth, 520);
    // 72 percent of 1280 is 921, above the limit, so the panel is 520 wide.
    EXPECT_EQ(dialog->panel()->width(), int(1280 * 0.72) > 520 ? 520 : int(1280 * 0.72));
    // 52 percent of 720 is 374, so the limit of 340 applies.
    EXPECT_EQ(dialog->panel()->height(), std::min(int(720 * 0.52), 340));
    auto* field = dialog->findChild<QLineEdit*>("nameField");
    EXPECT_EQ(field->text(), "Alvo");
    EXPECT_EQ(field->placeholderText(), "Ex.: Ponto superior esquerdo");
    EXPECT_TRUE(field->hasFocus());

    // Neither a tap outside nor Escape closes it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isFinished());

    // Selects the old name so that the typed text replaces it instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, "  Canto superior  ");
    QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_EQ(doc().shapeAt(1).customName, QString("Canto superior"));
    EXPECT_EQ(rowText(1), "2 - Canto superior");
    EXPECT_EQ(doc().history().undoCount(), 1);

    // Spaces only: the kind's name comes back. Enter saves.
    click(1, LayerAction::rename);
    // The first dialog is finished, so both `dialog` and `field` must be fetched again; the old
    // field belongs to the old dialog.
    dialog = openDialog();
    field = dialog->findChild<QLineEdit*>("nameField");
    field->selectAll();
    QTest::keyClicks(field, "   ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(doc().shapeAt(1).customName.has_value());
    EXPECT_EQ(rowText(1), "2 - CIRCLE");
    EXPECT_EQ(doc().history().undoCount(), 2);

    // The close button changes nothing.
    click(0, LayerAction::rename);
    dialog = openDialog();
    // An unnamed marker starts with an empty field, not with its kind's name. Otherwise saving
    // untouched would store "SQUARE" as a custom name.
    EXPECT_EQ(dialog->findChild<QLineEdit*>("nameField")->text(), "");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("nameField"), "x");
    QTest::mouseClick(dialog->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_FALSE(doc().shapeAt(0).customName.has_value());
    EXPECT_EQ(doc().history().undoCount(), 2);
}

TEST_F(LayersMenu, KeyboardReachesEveryAction)
{
    testsupport::loadShapes(doc(), threeMarkers());
    open();
    list()->setFocus(Qt::TabFocusReason);
    // Down to the second row, right to "Duplicar" (label, hide, lock, rename, duplicate), Enter.
    QTest::keyClick(list(), Qt::Key_Down);
    // Four steps right from the label pass hide, lock and rename and stop on duplicate.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(list(), Qt::Key_Right);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(rowTexts().last(), "4 - Alvo (CÓPIA)");
    // Far left is the label: Space selects.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(list(), Qt::Key_Left);
    QTest::keyClick(list(), Qt::Key_Up);
    QTest::keyClick(list(), Qt::Key_Space);
    // The expected row is read from the list's current index, because duplicating has also changed
    // the selection. What counts is that Space selects the row the keys are on.
    EXPECT_EQ(doc().selectedIndex(), list()->currentIndex().row());
    // The one step is the duplicate; selecting by key records nothing, just like selecting by
    // mouse.
    EXPECT_EQ(doc().history().undoCount(), 1);

    // Escape closes the sheet, as a tap outside does.
    QTest::keyClick(list(), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isFinished());
    // Opens a second sheet, since the first is finished; `sheet` refers to the new one from here
    // on.
    open();
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(sheet->isFinished());
}

// The sign depends on both the marker's colour and the scene's background, so either can make it
// appear or go away. The test reads it three ways: from the model's role, from the tooltip and
// from the painted pixels.
TEST_F(LayersMenu, MarkersCloseToTheBackgroundAreFlagged)
{
    std::vector<ShapeItem> shapes = threeMarkers();
    shapes[1].color = 0xFF00C853u; // a darker chroma green on the default background
    testsupport::loadShapes(doc(), shapes);
    open();
    auto* model = list()->model();
    EXPECT_FALSE(model->index(0, 0).data(LayersListModel::CloseToBackgroundRole).toBool());
    EXPECT_TRUE(model->index(1, 0).data(LayersListModel::CloseToBackgroundRole).toBool());

    const QRect row1 = list()->visualRect(model->index(1, 0));
    EXPECT_EQ(toolTipAt(1, LayersRowDelegate::warningRect(row1)),
              "Cor próxima do fundo: o marcador pode sumir no chroma key");
    const QRect row0 = list()->visualRect(model->index(0, 0));
    // The same spot in a row without the sign belongs to the label, so its tooltip is the row's
    // text.
    EXPECT_EQ(toolTipAt(0, LayersRowDelegate::warningRect(row0)), "1 - SQUARE") << "no sign: the label's tooltip";

    // The sign is painted in amber in its place, and follows the background.
    const auto amberIn = [&](const QRect& rect) {
        // Grabbed anew on each call, so the check sees the list as it is painted now and not as it
        // was before the background changed.
        const QImage picture = listPicture();
        const qreal dpr = picture.devicePixelRatio();
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = picture.pixelColor(int(x * dpr), int(y * dpr));
                // Strong red and green with little blue. White text fails on blue, a green marker
                // on red, and a red one on green.
                if (c.red() > 200 && c.green() > 150 && c.blue() < 80)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(amberIn(LayersRowDelegate::warningRect(row1)));
    EXPECT_FALSE(amberIn(LayersRowDelegate::warningRect(row0)));
    // Only the background changes here. The marker keeps its green, which is no longer close, so
    // the sign must go while the sheet stays open.
    testsupport::loadInto(doc(), [&](Scene& s) { s.backgroundColor = 0xFFF44336u; });
    QApplication::processEvents();
    EXPECT_FALSE(amberIn(LayersRowDelegate::warningRect(row1)));
    EXPECT_FALSE(model->index(1, 0).data(LayersListModel::CloseToBackgroundRole).toBool());
}

TEST_F(LayersMenu, TwoThousandMarkersArePaintedRowsNotWidgets)
{
    std::vector<ShapeItem> shapes;
    // The kinds repeat every six markers. The last index, 1999, leaves 1 when divided by 6, the
    // same as index 1, and so reads as a circle below.
    for (int i = 0; i < 2000; ++i)
        shapes.push_back(marker(ShapeType(i % 6), {double(i % 40) * 30, double(i / 40) * 30}, 30));
    testsupport::loadShapes(doc(), shapes);
    open();
    EXPECT_EQ(list()->model()->rowCount(), 2000);
    // The rows are painted by the delegate. One widget per row would give thousands of children
    // here, so the small limit catches a change to that.
    EXPECT_LE(list()->viewport()->findChildren<QWidget*>().size(), 2);
    list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum());
    QApplication::processEvents();
    // A point 10 pixels above the bottom of the viewport must hit the last row once the list is
    // scrolled to its end.
    const QModelIndex last = list()->indexAt(QPoint(20, list()->viewport()->height() - 10));
    EXPECT_EQ(last.row(), 1999);
    EXPECT_EQ(last.data().toString(), "2000 - CIRCLE");
    // Acting on the last row after scrolling there.
    click(1999, LayerAction::moveToTop);
    EXPECT_EQ(rowText(0), "1 - CIRCLE");
    EXPECT_EQ(doc().selectedIndex(), 0);
    EXPECT_EQ(list()->verticalScrollBar()->value(), 0) << "the moved marker is kept in view";
}

TEST_F(LayersMenu, TheListGivesWaySoOnlyItScrollsAndFecharStaysInView)
{
    std::vector<ShapeItem> shapes;
    for (int i = 0; i < 30; ++i)
        shapes.push_back(marker(ShapeType::square, {double(i) * 10, 0}, 30));
    testsupport::loadShapes(doc(), shapes);
    // Events run first so that the sheet has adapted to the new size before it is measured.
    auto expectFitted = [&](QSize size) {
        SCOPED_TRACE(size.width());
        QApplication::processEvents();
        // A maximum of 0 means the sheet's own area has nothing to scroll, which leaves scrolling
        // to the list.
        EXPECT_EQ(sheet->scrollArea()->verticalScrollBar()->maximum(), 0) << "one scroll bar: the list's";
        EXPECT_TRUE(testsupport::isFullyShown(sheet->findChild<QPushButton*>("closeButton")));
        EXPECT_TRUE(testsupport::isFullyShown(list()));
        // However small the window, at least one full row stays visible, and the list never takes
        // more than its share of the height.
        EXPECT_GE(list()->height(), LayersRowDelegate::kRowHeight);
        EXPECT_LE(list()->height(), int(size.height() * HomePageLayersMenuPart::kListHeightFraction));
    };
    for (const QSize size : {QSize(1920, 1080), QSize(800, 600), QSize(500, 400)}) {
        ASSERT_TRUE(host.showPage(size));
        open();
        expectFitted(size);
        // Applies to the 1080 high window alone; at 600 and 400 the list may have to shrink below
        // its share.
        if (size.height() >= 1000) // room enough: the list keeps its share of the window
            EXPECT_EQ(list()->height(), int(size.height() * HomePageLayersMenuPart::kListHeightFraction));
        // Closes the sheet before the page is shown in the next size, so each round measures a
        // newly opened one.
        sheet->dismiss();
    }
    // A window made smaller while the sheet is open.
    ASSERT_TRUE(host.showPage({1280, 720}));
    open();
    // Resized without reopening, so the open sheet has to fit itself again.
    host.widget.resize(500, 400);
    expectFitted({500, 400});
}
