/*
 * Drives the create and edit pages for presets as a user would, with clicks and key presses on a
 * window that is really shown. Each page is built over the fixture's window, opened, and then
 * watched through signal spies: saved carries the entered texts, and finished tells that the
 * dialog has ended and how. The spies must be attached before the action, since they record only
 * what is emitted after that. Keyboard tests also depend on the window being active, which the
 * fixture waits for.
 */
#include "screens/editor/presets/preset_create_page.h"
#include "screens/editor/presets/preset_edit_page.h"

#include "support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every test gets a fresh window of 1000 by 700, which is also the size that the pages open over
// unless a test resizes it.
class PresetPages : public ::testing::Test {
protected:
    QWidget window;

    void SetUp() override
    {
        window.resize(1000, 700);
        window.show();
        window.activateWindow();
        // Without an active window QApplication::focusWidget() is null and the focus checks below
        // would fail for the wrong reason. A fatal failure here makes GoogleTest skip the test
        // body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST_F(PresetPages, CreatePageStartsFromTheDefaultsAndSavesThemUnchanged)
{
    auto* page = new PresetCreatePage(&window, QStringLiteral("Dia 3"), QStringLiteral("Cena 4"));
    page->open();
    // The list holds one entry per possible day of a month, so index n stands for day n + 1.
    EXPECT_EQ(page->folderField()->count(), 31);
    EXPECT_EQ(page->folderField()->itemText(0), QStringLiteral("Dia 1"));
    EXPECT_EQ(page->folderField()->itemText(30), QStringLiteral("Dia 31"));
    EXPECT_EQ(page->folderField()->currentText(), QStringLiteral("Dia 3"));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("Cena 4"));
    EXPECT_TRUE(page->descriptionField()->toPlainText().isEmpty());
    EXPECT_EQ(page->counterLabel()->text(), QStringLiteral("0/80"));

    QSignalSpy saved(page, &PresetCreatePage::saved);
    QSignalSpy finished(page, &ModalOverlay::finished);
    page->saveButton()->click();
    ASSERT_EQ(saved.count(), 1);
    // The result travels as the first argument of the signal, wrapped in a QVariant, and is
    // unpacked by its type.
    const auto result = saved.at(0).at(0).value<PresetCreatePageResult>();
    EXPECT_EQ(result.folder, QStringLiteral("Dia 3"));
    EXPECT_EQ(result.name, QStringLiteral("Cena 4"));
    EXPECT_TRUE(result.description.isEmpty());
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(PresetPages, AFolderOutsideTheChoicesStaysUntilOneIsPicked)
{
    auto* page = new PresetCreatePage(&window, QStringLiteral("Dia 45"), QStringLiteral("x"));
    page->open();
    // "Dia 45" is not among the 31 entries, so nothing is selected in the box. selectedDay() must
    // still give back the folder the page was opened with, or saving without touching the box
    // would move the preset.
    EXPECT_EQ(page->folderField()->currentIndex(), -1);
    EXPECT_EQ(page->selectedDay(), QStringLiteral("Dia 45"));
    page->folderField()->setFocus();
    QTest::keyClick(page->folderField(), Qt::Key_Down); // picks the first entry
    EXPECT_EQ(page->selectedDay(), QStringLiteral("Dia 1"));
    QTest::keyClick(page->folderField(), Qt::Key_Down);
    EXPECT_EQ(page->selectedDay(), QStringLiteral("Dia 2"));
    page->dismiss();
}

TEST_F(PresetPages, DescriptionStopsAtEightyCharactersWithItsCounter)
{
    auto* page = new PresetCreatePage(&window, QStringLiteral("Dia 1"), QStringLiteral("x"));
    page->open();
    page->descriptionField()->setFocus();
    // Ninety characters are typed and the last ten are refused.
    QTest::keyClicks(page->descriptionField(), QString(90, QLatin1Char('a')));
    EXPECT_EQ(page->descriptionField()->toPlainText(), QString(80, QLatin1Char('a')));
    EXPECT_EQ(page->counterLabel()->text(), QStringLiteral("80/80"));
    // Typing in the middle of a full text is refused too; deleting works.
    QTextCursor cursor = page->descriptionField()->textCursor();
    // Cutting the text off at the end after each key would let X, Y and Z in at position 10 and
    // push out three of the old letters. Finding 80 unchanged letters shows that the keys
    // themselves are refused.
    cursor.setPosition(10);
    page->descriptionField()->setTextCursor(cursor);
    QTest::keyClicks(page->descriptionField(), QStringLiteral("XYZ"));
    EXPECT_EQ(page->descriptionField()->toPlainText(), QString(80, QLatin1Char('a')));
    QTest::keyClick(page->descriptionField(), Qt::Key_Backspace);
    EXPECT_EQ(page->counterLabel()->text(), QStringLiteral("79/80"));
    // Enter starts a new line; in the name it moves on to the description.
    QTest::keyClick(page->descriptionField(), Qt::Key_Return);
    EXPECT_EQ(page->descriptionField()->toPlainText().count(QLatin1Char('\n')), 1);
    page->nameField()->setFocus();
    QTest::keyClick(page->nameField(), Qt::Key_Return);
    EXPECT_TRUE(page->descriptionField()->hasFocus());
    page->dismiss();
}

TEST_F(PresetPages, CancelCloseTapOutsideAndEscape)
{
    struct Case {
        const char* how;
        std::function<void(PresetFormPage*)> act;
        bool closes;
    };
    // The table separates deliberate ways out, which close the page, from a stray click or Escape,
    // which must not lose what was typed. The click at (3, 3) goes to the page itself, near its
    // top left corner.
    const Case cases[] = {
        {"Cancelar", [](PresetFormPage* p) { p->cancelButton()->click(); }, true},
        {"close button", [](PresetFormPage* p) { p->closeButton()->click(); }, true},
        {"tap outside", [](PresetFormPage* p) { QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(3, 3)); }, false},
        {"Escape", [](PresetFormPage* p) { QTest::keyClick(p, Qt::Key_Escape); }, false},
        {"Enter on Cancelar",
         [](PresetFormPage* p) {
             p->cancelButton()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(p->cancelButton(), Qt::Key_Return);
         },
         true},
        {"Enter on the close button",
         [](PresetFormPage* p) {
             p->closeButton()->setFocus(Qt::TabFocusReason);
             // Key_Enter is the keypad's key and Key_Return the main one, so the two button cases
             // cover both.
             QTest::keyClick(p->closeButton(), Qt::Key_Enter);
         },
         true},
    };
    for (const Case& c : cases) {
        auto* page = new PresetEditPage(&window, QStringLiteral("n"), QString());
        page->open();
        QSignalSpy saved(page, &PresetEditPage::saved);
        QSignalSpy finished(page, &ModalOverlay::finished);
        c.act(page);
        EXPECT_EQ(finished.count(), c.closes ? 1 : 0) << c.how;
        // A cancelled page finishes with an invalid QVariant, while a saved one finishes with
        // true.
        if (c.closes)
            EXPECT_FALSE(finished.at(0).at(0).isValid()) << c.how;
        EXPECT_EQ(saved.count(), 0) << c.how;
        // This clears away the pages that stayed open before the next case opens its own. It also
        // runs on pages that have already finished, so dismiss() has to accept that.
        page->dismiss();
    }
}

TEST_F(PresetPages, EditPageReturnsTheTextsUntrimmed)
{
    auto* page = new PresetEditPage(&window, QStringLiteral("Dia 2 • Cena 1"), QString());
    page->open();
    EXPECT_TRUE(page->descriptionField()->toPlainText().isEmpty());
    // The spaces around both texts must survive, so any trimming is up to the code that receives
    // the result.
    page->nameField()->setText(QStringLiteral("  Dia 2 • X "));
    page->descriptionField()->setPlainText(QStringLiteral(" d "));
    QSignalSpy saved(page, &PresetEditPage::saved);
    page->saveButton()->click();
    ASSERT_EQ(saved.count(), 1);
    const auto result = saved.at(0).at(0).value<PresetEditPageResult>();
    EXPECT_EQ(result.name, QStringLiteral("  Dia 2 • X "));
    EXPECT_EQ(result.description, QStringLiteral(" d "));
}

TEST_F(PresetPages, TabGoesRoundTheFormInLayoutOrderAndShowsTheFocus)
{
    auto* create = new PresetCreatePage(&window, QStringLiteral("Dia 3"), QStringLiteral("Cena 4"));
    auto* edit = new PresetEditPage(&window, QStringLiteral("Dia 2 • Cena 1"), QString());
    struct Case {
        PresetFormPage* page;
        std::vector<QWidget*> order;
    };
    const Case cases[] = {
        {create,
         {create->closeButton(), create->folderField(), create->nameField(), create->descriptionField(),
          create->cancelButton(), create->saveButton()}},
        {edit,
         {edit->closeButton(), edit->nameField(), edit->descriptionField(), edit->cancelButton(),
          edit->saveButton()}},
    };
    for (const Case& c : cases) {
        c.page->open();
        c.order.front()->setFocus(Qt::TabFocusReason);
        // The loop runs one step past the last widget to check that Tab wraps round. With the six
        // widgets of the create page, step 6 expects index 0 again.
        for (size_t step = 0; step <= c.order.size(); ++step) {
            QWidget* expected = c.order[step % c.order.size()];
            QWidget* now = QApplication::focusWidget();
            ASSERT_EQ(now, expected) << c.page->objectName().toStdString() << " step " << step;
            // The widget is grabbed with the focus and again after Tab has taken it away. Equal
            // pictures would mean that a keyboard user cannot see where the focus is.
            const QImage focused = now->grab().toImage();
            QTest::keyClick(now, Qt::Key_Tab);
            // What lost the focus looks different without it.
            EXPECT_NE(now->grab().toImage(), focused) << c.page->objectName().toStdString() << " step " << step;
        }
        // Shift+Tab goes back the same way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // The loop ended with one more Tab, which left the focus on the second widget, so one step
        // back reaches the first and another wraps to the last.
        EXPECT_EQ(QApplication::focusWidget(), c.order.front());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), c.order.back());
        // After a click on the dialog's background, Tab comes back in at the top.
        c.page->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(c.page, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), c.order.front());
        // Enter on "Salvar" saves.
        QSignalSpy finished(c.page, &ModalOverlay::finished);
        c.order.back()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.order.back(), Qt::Key_Return);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0), QVariant(true));
    }
}

TEST_F(PresetPages, SizesFollowTheWindowWithinTheirLimits)
{
    struct Case {
        QSize window;
        QSize create;
        QSize edit;
    };
    // In the middle row both panels take the window less 56 in width and 72 in height: 500 gives
    // 444 and 400 gives 328. The first row hits the upper limits. In the last row 144 by 128 would
    // be too small, so the lower limits win and the panel is larger than the window.
    const Case cases[] = {
        {{1000, 700}, {560, 470}, {520, 390}},
        {{500, 400}, {444, 328}, {444, 328}},
        {{200, 200}, {280, 320}, {280, 280}},
    };
    for (const Case& c : cases) {
        window.resize(c.window);
        auto* create = new PresetCreatePage(&window, QStringLiteral("Dia 1"), QStringLiteral("x"));
        auto* edit = new PresetEditPage(&window, QStringLiteral("x"), QString());
        // panelRect() works from the rectangle it is given, so the pages need not be opened.
        EXPECT_EQ(create->panelRect(QRect(QPoint(0, 0), c.window)).size(), c.create) << c.window.width();
        EXPECT_EQ(edit->panelRect(QRect(QPoint(0, 0), c.window)).size(), c.edit) << c.window.width();
        delete create;
        delete edit;
    }
}

} // namespace
