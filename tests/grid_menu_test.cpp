/*
 * Drives the grid bottom sheet through simulated mouse and keyboard input and checks three things
 * after each action: the document, the texts on the sheet and the notices the fake host collected.
 * The fixture opens the sheet before each test body, so tests start from a visible menu over a
 * document with default grid settings. Input goes to widgets found by object name; the document
 * changes, and the sheet is then expected to show the new values. Changes loaded straight into the
 * document must reach the sheet the same way. The undo count tells whether an action recorded
 * exactly the steps it should.
 */
#include "editor/editing_document.h"
#include "screens/editor/menus/home_page_grid_menu_part.h"
#include "support/document_setup.h"
#include "ui/bottom_sheet.h"
#include "ui/dialog_frame.h"

#include "support/fake_editor_page.h"
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

class GridMenu : public ::testing::Test {
protected:
    // The page has to be shown before the menu opens on it. A fatal failure here makes googletest
    // skip the test body, so the tests can use sheet without checking it again.
    void SetUp() override
    {
        ASSERT_TRUE(host.showPage({1280, 720}));
        sheet = part.openGridMenu();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->isVisible());
    }

    EditingDocument& doc() { return host.doc; }
    // This and the lookups below search by object name on every call, so renaming a widget in the
    // menu breaks the tests at run time, not at compile time.
    QAbstractButton* gridSwitch() { return sheet->findChild<QAbstractButton*>("showGridSwitch"); }
    QAbstractButton* snapSwitch() { return sheet->findChild<QAbstractButton*>("snapSwitch"); }
    QString snapLine() { return sheet->findChild<QLabel*>("snapLine")->text(); }
    QString sizeLine() { return sheet->findChild<QLabel*>("sizeLine")->text(); }
    QSlider* slider() { return sheet->findChild<QSlider*>("gridSizeSlider"); }
    // Asks the style where it draws the handle for the present value. A drag has to start there: a
    // press elsewhere on the groove makes the value jump, which is a step of its own.
    QPoint handleCentre()
    {
        QSlider* s = slider();
        QStyleOptionSlider option;
        option.initFrom(s);
        option.orientation = s->orientation();
        option.minimum = s->minimum();
        option.maximum = s->maximum();
        option.sliderPosition = s->sliderPosition();
        option.sliderValue = s->value();
        return s->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, s).center();
    }
    // The help dialog opened last, once it is on screen.
    DialogFrame* openHelp(const char* buttonName)
    {
        auto* help = sheet->findChild<QToolButton*>(buttonName);
        EXPECT_EQ(help->toolTip(), "O que é?");
        QTest::mouseClick(help, Qt::LeftButton);
        DialogFrame* dialog = nullptr;
        // A finished dialog may still be a child of the host widget, so those are passed over.
        // With no open dialog the result is null, which the callers assert on.
        for (DialogFrame* d : host.widget.findChildren<DialogFrame*>())
            if (!d->isFinished())
                dialog = d;
        return dialog;
    }

    // Must stay declared before part: members are built in order, and part takes its context from
    // host. Destruction runs the other way round, so part goes first.
    testsupport::FakeEditorPage host;
    HomePageGridMenuPart part{host.context()};
    // A QPointer turns null when the sheet is deleted, so a test cannot follow a dangling pointer.
    QPointer<BottomSheet> sheet;
};

} // namespace

TEST_F(GridMenu, ShowsTheDefaultsAndTheSnapLineFollowsTheSwitch)
{
    EXPECT_EQ(sheet->options().topRadius, 22);
    EXPECT_DOUBLE_EQ(sheet->options().maxHeightFraction, 0.8);
    EXPECT_FALSE(gridSwitch()->isChecked());
    EXPECT_FALSE(snapSwitch()->isChecked());
    EXPECT_EQ(snapLine(), "Snap: desligado");
    EXPECT_EQ(sizeLine(), "Tamanho do grid: 16px");
    EXPECT_EQ(slider()->value(), 16);
    EXPECT_EQ(slider()->minimum(), 4);
    EXPECT_EQ(slider()->maximum(), 200);

    QTest::mouseClick(snapSwitch(), Qt::LeftButton);
    EXPECT_TRUE(doc().snapToGrid());
    EXPECT_TRUE(snapSwitch()->isChecked());
    EXPECT_EQ(snapLine(), "Snap: passo 16px");
    ASSERT_EQ(host.timedNotices.size(), 1u);
    EXPECT_EQ(host.timedNotices[0], std::make_pair(QString("Snap ligado"), NoticeDuration::oneSecond));

    // Space flips the focused switch too.
    snapSwitch()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(snapSwitch(), Qt::Key_Space);
    EXPECT_FALSE(doc().snapToGrid());
    EXPECT_EQ(snapLine(), "Snap: desligado");
    EXPECT_EQ(host.timedNotices.back(), std::make_pair(QString("Snap desligado"), NoticeDuration::oneSecond));
    // One step for the click and one for the space key: switching back does not cancel the earlier
    // step.
    EXPECT_EQ(doc().history().undoCount(), 2);
}

TEST_F(GridMenu, GridSwitchIsAnUndoStepThatLeavesTheGridSettingsAlone)
{
    ShapeItem marker;
    marker.size = 40;
    testsupport::loadShapes(doc(), {marker});
    // Sets a background on top of the loaded shape. Neither load may record a step, since the
    // count after the first click is expected to be 1.
    testsupport::loadInto(doc(), [&](Scene& s) { s.backgroundColor = 0xFF2196F3u; });

    QTest::mouseClick(gridSwitch(), Qt::LeftButton);
    EXPECT_TRUE(doc().showGrid());
    EXPECT_TRUE(doc().hasUnsavedChanges());
    EXPECT_EQ(host.timedNotices.back(), std::make_pair(QString("Grid ligado"), NoticeDuration::oneSecond));
    ASSERT_EQ(doc().history().undoCount(), 1);

    // The step holds the scene, not the grid: the undo keeps the grid shown.
    doc().moveShape(0, QPointF(300, 200), 40);
    ASSERT_TRUE(doc().undo().done);
    EXPECT_EQ(doc().shapeAt(0).position, marker.position);
    EXPECT_EQ(doc().backgroundColor(), 0xFF2196F3u);
    EXPECT_TRUE(doc().showGrid());
    EXPECT_TRUE(gridSwitch()->isChecked());

    QTest::mouseClick(gridSwitch(), Qt::LeftButton);
    EXPECT_FALSE(doc().showGrid());
    EXPECT_EQ(host.timedNotices.back().first, "Grid desligado");
}

TEST_F(GridMenu, OneDragIsOneUndoStep)
{
    QSlider* s = slider();
    // Collects each size the document passes through, leaving out repeats in a row, because
    // changed may fire without the size being different.
    std::vector<double> seen;
    QObject::connect(&doc(), &EditingDocument::changed, [&] {
        if (seen.empty() || seen.back() != doc().gridSize())
            seen.push_back(doc().gridSize());
    });
    const QPoint start = handleCentre();
    QTest::mousePress(s, Qt::LeftButton, {}, start);
    // Moves in strides of 40 pixels and ends 20 pixels beyond the right edge, so the value must
    // stop at the maximum of 200 and not run past it.
    for (int x = start.x() + 40; x <= s->width() + 20; x += 40)
        QTest::mouseMove(s, QPoint(x, start.y()));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(s->width() + 20, start.y()));

    EXPECT_DOUBLE_EQ(doc().gridSize(), 200.0);
    EXPECT_GE(seen.size(), 4u) << "the size follows the drag";
    // The document took on at least four sizes on the way, yet press, moves and release together
    // count as one step.
    EXPECT_EQ(doc().history().undoCount(), 1);
    EXPECT_TRUE(doc().hasUnsavedChanges());
    EXPECT_EQ(sizeLine(), "Tamanho do grid: 200px");
    EXPECT_TRUE(host.timedNotices.empty()) << "no notice for the size";

    // A press on the groove jumps there: one more step. So does each arrow key.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() / 4, start.y()));
    EXPECT_LT(doc().gridSize(), 100.0);
    EXPECT_EQ(doc().history().undoCount(), 2);
    const double jumped = doc().gridSize();
    s->setFocus(Qt::TabFocusReason);
    QTest::keyClick(s, Qt::Key_Left);
    QTest::keyClick(s, Qt::Key_Left);
    // Each arrow press lowers the size by 1 and records its own step: 2 steps so far plus 2 keys
    // gives 4.
    EXPECT_DOUBLE_EQ(doc().gridSize(), jumped - 2);
    EXPECT_EQ(doc().history().undoCount(), 4);
}

TEST_F(GridMenu, FollowsTheDocumentAndRoundsTheSizes)
{
    // A half rounds up, so 40.5 is shown as 41 on both the label and the slider. The slider holds
    // whole numbers only; taking on the rounded value must not write it back as an edit.
    testsupport::loadInto(doc(), [&](Scene& s) { s.gridSize = 40.5; });
    EXPECT_EQ(sizeLine(), "Tamanho do grid: 41px");
    EXPECT_EQ(slider()->value(), 41);
    testsupport::loadInto(doc(), [&](Scene& s) { s.snapToGrid = true; });
    EXPECT_TRUE(snapSwitch()->isChecked());
    EXPECT_EQ(snapLine(), "Snap: passo 41px");
    EXPECT_EQ(doc().history().undoCount(), 0) << "showing a value records nothing";

    // Calls the text function directly for values around the rounding limit: 16.49 stays 16, 199.5
    // becomes 200. With snap off the size does not appear at all.
    const std::tuple<bool, double, QString> lines[] = {{true, 16.0, "Snap: passo 16px"},
                                                       {true, 16.49, "Snap: passo 16px"},
                                                       {true, 199.5, "Snap: passo 200px"},
                                                       {false, 80.0, "Snap: desligado"}};
    for (const auto& [snap, size, expected] : lines)
        EXPECT_EQ(HomePageGridMenuPart::snapLineText(snap, size), expected);
    EXPECT_EQ(HomePageGridMenuPart::sizeLineText(4.4), "Tamanho do grid: 4px");
}

TEST_F(GridMenu, HelpDialogsAndDismissal)
{
    DialogFrame* snapHelp = openHelp("snapHelpButton");
    ASSERT_NE(snapHelp, nullptr);
    EXPECT_EQ(snapHelp->titleLabel()->text(), "Snap no Grid");
    const QString snapText = snapHelp->messageLabel()->text();
    EXPECT_TRUE(snapText.contains("Com o Snap ligado, mover e redimensionar encaixa nos pontos da grade.<br><br>"
                                  "Isso deixa tudo alinhado, mas o movimento fica em “saltos”.<br><br>"
                                  "Para ajuste fino, desligue o Snap temporariamente."))
        << snapText.toStdString();
    auto* understood = snapHelp->findChild<QPushButton*>("understoodButton");
    ASSERT_NE(understood, nullptr);
    EXPECT_EQ(understood->text(), "Entendi");
    // The button must already have the focus, so that Return closes the dialog without a click
    // first.
    EXPECT_TRUE(understood->hasFocus());
    QTest::keyClick(understood, Qt::Key_Return);
    EXPECT_TRUE(snapHelp->isFinished());

    DialogFrame* gridHelp = openHelp("gridHelpButton");
    ASSERT_NE(gridHelp, nullptr);
    EXPECT_EQ(gridHelp->titleLabel()->text(), "Mostrar Grid");
    EXPECT_TRUE(gridHelp->messageLabel()->text().contains(
        "Exibe uma grade por cima do fundo para ajudar no alinhamento visual.<br><br>"
        "A grade não aparece no arquivo exportado (PNG/JPEG/PDF)."));
    // A tap outside closes the help, and only the help.
    QTest::mouseClick(gridHelp, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(gridHelp->isFinished());
    EXPECT_FALSE(sheet->isFinished());

    EXPECT_EQ(part.openGridMenu(), sheet.data()) << "one sheet at a time";
    // Sent to whichever widget has the focus now that the help is closed, as a real key press
    // would be. Escape has to reach the sheet from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isFinished());
}
