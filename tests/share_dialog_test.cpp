// The share dialog over a fake share sheet, and the page's share hooks.

#include "dialogs/share_dialog.h"
#include "screens/editor/home_page.h"
#include "services/share_service.h"
#include "services/wake_lock.h"
#include "support/fake_window_manager.h"
#include "support/test_support.h"
#include "ui/notices.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

// A share sheet that keeps each request open until the test answers it.
class FakeShareService : public ShareService {
public:
    // One call to share(): what was asked, and the callback that ends it.
    struct Pending {
        ShareRequest request;
        Done done;
    };
    // Entries stay here after being answered, so the size counts all shares made so far and tests
    // can still read earlier requests by index.
    std::vector<Pending> requests;

    // Returns without calling done, which leaves the caller in its sharing state for as long as
    // the test wants.
    void share(const ShareRequest& request, QWindow*, Done done) override
    {
        requests.push_back({request, std::move(done)});
    }
    // Answers the latest request: without an argument as handed over, with a text as a failure
    // carrying that text. The entry is not removed, so a second call would run the same callback
    // again. The ASSERT leaves only this helper, not the test that called it.
    void answer(std::optional<QString> error = std::nullopt)
    {
        ASSERT_FALSE(requests.empty());
        requests.back().done(error ? ShareResult::failure(*error)
                                   : ShareResult::success(ShareOutcome::handedOver()));
    }
    // A result that counts as success but whose outcome says only a folder was opened; the dialog
    // has to look at the outcome to tell it from a real share.
    void answerFolderOpened(const QString& why)
    {
        ASSERT_FALSE(requests.empty());
        requests.back().done(ShareResult::success(ShareOutcome::folderOpened(why)));
    }
};

// Opens the dialog over a plain window with the fake service behind it, so no share sheet of the
// system appears.
class ShareDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1280, 800);
        window.show();
        window.activateWindow();
        // hasFocus() is true only in the active window, so the focus checks need the window active
        // before the dialog opens.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        dialog = ShareDialog::showShareDialog(&window, service);
        QCoreApplication::processEvents();
    }

    // Covers both ways of being gone: finished but not yet deleted, and already deleted, where the
    // QPointer is null.
    bool isOpen() const { return dialog && !dialog->isFinished(); }

    QWidget window;
    FakeShareService service;
    // The dialog may delete itself after closing; the QPointer then becomes null instead of
    // dangling.
    QPointer<ShareDialog> dialog;
};

} // namespace

TEST_F(ShareDialogTest, OpensWithTheSevenLineMessageFocused)
{
    // Splitting keeps the empty strings, so the two blank lines of the message count towards the
    // seven.
    const QStringList lines = dialog->messageField()->toPlainText().split('\n');
    EXPECT_EQ(lines, QStringList({"Estou usando Quellbrix, app oficial da Tessarind para chroma key, tracking, "
                                  "presets e pós-produção.",
                                  "", "Site oficial:", ShareDialog::kProductPage, "",
                                  "Windows:", "Quellbrix para Windows."}));
    EXPECT_TRUE(dialog->messageField()->hasFocus());
    EXPECT_EQ(dialog->closeButton()->toolTip(), "Fechar");
    EXPECT_FALSE(dialog->copiedLabel()->isVisible());
    EXPECT_EQ(dialog->panel()->width(), 680);
    EXPECT_LE(dialog->panel()->height(), 560);

    // Enter starts a new line instead of acting.
    QTest::keyClick(dialog->messageField(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(dialog->messageField(), Qt::Key_Return);
    QTest::keyClicks(dialog->messageField(), "fim");
    EXPECT_TRUE(dialog->messageField()->toPlainText().endsWith("Windows.\nfim"));
    EXPECT_TRUE(service.requests.empty());
    EXPECT_TRUE(isOpen());
}

TEST_F(ShareDialogTest, SizeFollowsTheWindow)
{
    // The width is the smaller of 680 and the window's width less 36: 760 gives 680, 700 gives 664
    // and 300 gives 264. Height has the same margin but a cap of 560, and is only checked as an
    // upper limit because the content may need less.
    struct Case {
        QSize window;
        int width;
        int largestHeight;
    };
    // Never beyond the window less 36, however small it is.
    for (const Case& c : {Case{{761, 721}, 680, 560}, Case{{760, 720}, 680, 560}, Case{{700, 600}, 664, 560},
                          Case{{500, 500}, 464, 464}, Case{{300, 300}, 264, 264}}) {
        SCOPED_TRACE(c.window.width());
        // Asks for the rectangle that a given area would produce, so the real window need not be
        // resized.
        const QRect panel = dialog->panelRect(QRect(QPoint(0, 0), c.window));
        EXPECT_EQ(panel.width(), c.width);
        EXPECT_LE(panel.height(), c.largestHeight);
        EXPECT_GT(panel.height(), 0);
        const QPoint offset = panel.center() - QRect(QPoint(0, 0), c.window).center();
        // Centres are whole pixels, so each axis may be off by one; the Manhattan length adds
        // both, hence 2.
        EXPECT_LE(offset.manhattanLength(), 2) << "centred";
    }
}

TEST_F(ShareDialogTest, AsTallAsItsContentWithTheButtonsAlwaysInView)
{
    for (const QSize size : {QSize(1280, 800), QSize(700, 600), QSize(500, 400), QSize(400, 300)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        // The resize has to reach the dialog's layout before its geometry is read.
        QApplication::processEvents();
        const QRect panel = dialog->panel()->geometry();
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(panel));
        for (QWidget* button : std::initializer_list<QWidget*>{dialog->copyButton(), dialog->cancelButton(),
                                                               dialog->shareButton(), dialog->closeButton()})
            EXPECT_TRUE(testsupport::isFullyShown(button));
        // No empty band under the buttons: only the panel's padding.
        const int buttonsBottom =
            dialog->shareButton()->mapTo(dialog->panel(), QPoint(0, dialog->shareButton()->height())).y();
        // The button's lower edge is first mapped into the panel's coordinates, so the difference
        // is the space left under the buttons.
        EXPECT_LE(panel.height() - buttonsBottom, DialogFrame::kPadding);
        // The message shows its twelve lines when the window has room for them.
        if (size.height() >= 800)
            EXPECT_EQ(dialog->messageField()->height(), dialog->messageField()->maximumHeight());
    }
}

TEST_F(ShareDialogTest, ButtonsSitAtTheRightAndWrapOnANarrowWindowInTabOrder)
{
    QWidget* row = dialog->shareButton()->parentWidget();
    // QRect::right() is x + width - 1, so a button flush with the row's edge ends at the row's
    // width less one.
    const auto rightEdge = [row](QWidget* button) { return button->geometry().right() == row->width() - 1; };
    struct Case {
        int width;
        bool wraps;
    };
    // The narrowest window leaves 340 - 36 = 304 for the panel, too little for three buttons side
    // by side.
    for (const Case c : {Case{1280, false}, Case{700, false}, Case{340, true}}) {
        SCOPED_TRACE(c.width);
        window.resize(c.width, 700);
        QApplication::processEvents();
        QWidget* copy = dialog->copyButton();
        QWidget* cancel = dialog->cancelButton();
        QWidget* share = dialog->shareButton();
        EXPECT_TRUE(rightEdge(share));
        if (c.wraps) {
            EXPECT_GT(share->y(), copy->y()) << "Compartilhar moves to a row of its own";
            // Cancelar now ends the upper row, and that row must be aligned to the right as well.
            EXPECT_TRUE(rightEdge(cancel));
        } else {
            EXPECT_EQ(copy->y(), share->y());
            EXPECT_EQ(cancel->y(), share->y());
            EXPECT_EQ(copy->height(), share->height());
            EXPECT_LT(copy->x(), cancel->x());
            EXPECT_LT(cancel->x(), share->x());
        }
        for (QWidget* button : {copy, cancel, share})
            EXPECT_TRUE(testsupport::isFullyShown(button));
    }
    // Tab follows the layout, whatever rows the buttons sit on.
    dialog->closeButton()->setFocus(Qt::OtherFocusReason);
    // Each key goes to the control expected to hold the focus, and the check after it confirms the
    // next stop before the chain goes on.
    QTest::keyClick(dialog->closeButton(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->messageField()->hasFocus());
    QTest::keyClick(dialog->messageField(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->copyButton()->hasFocus());
    QTest::keyClick(dialog->copyButton(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->cancelButton()->hasFocus());
    QTest::keyClick(dialog->cancelButton(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->shareButton()->hasFocus());
}

TEST_F(ShareDialogTest, CopiesUntrimmedAndSharesTrimmed)
{
    // Has blanks in front and line breaks behind, so copying and sharing give visibly different
    // results.
    const QString edited = "  Minha mensagem\n\n";
    dialog->messageField()->setPlainText(edited);
    QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), edited);
    EXPECT_TRUE(dialog->copiedLabel()->isVisible());
    EXPECT_EQ(dialog->copiedLabel()->text(), "Mensagem copiada.");

    QTest::mouseClick(dialog->shareButton(), Qt::LeftButton);
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].request.text, "Minha mensagem");
    EXPECT_EQ(service.requests[0].request.subject, "Quellbrix");
    // An empty path marks this as a share of text alone, without a file.
    EXPECT_TRUE(service.requests[0].request.filePath.isEmpty());
    EXPECT_FALSE(dialog->copiedLabel()->isVisible()) << "sharing hides the confirmation";
    // Until this answer arrives the dialog counts as sharing; afterwards it is free again but
    // still open.
    service.answer();
    EXPECT_FALSE(dialog->isSharing());
    EXPECT_TRUE(isOpen()) << "the dialog stays open after sharing";

    // An empty message is copied too.
    dialog->messageField()->clear();
    QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    EXPECT_TRUE(dialog->copiedLabel()->isVisible());
}

TEST_F(ShareDialogTest, ABlankMessageIsNotShared)
{
    // Only spaces, tabs and line breaks: nothing is left after trimming, so no request is made and
    // the dialog never enters its sharing state.
    dialog->messageField()->setPlainText("   \n\t \n ");
    QTest::mouseClick(dialog->shareButton(), Qt::LeftButton);
    EXPECT_TRUE(service.requests.empty());
    EXPECT_FALSE(dialog->isSharing());
}

TEST_F(ShareDialogTest, WhileTheShareSheetIsOpenNothingReacts)
{
    QTest::mouseClick(dialog->shareButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->isSharing());
    EXPECT_EQ(dialog->shareButton()->text(), "Abrindo...");
    const QString before = dialog->messageField()->toPlainText();
    // A known clipboard text shows whether the blocked copy button wrote anything.
    QApplication::clipboard()->setText("antes");

    // None of these may act while the request is pending: a second share, a copy, both ways to
    // close, and typing.
    QTest::mouseClick(dialog->shareButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QTest::keyClicks(dialog->messageField(), "xyz");
    EXPECT_EQ(service.requests.size(), 1u) << "no second share";
    EXPECT_EQ(QApplication::clipboard()->text(), "antes");
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(dialog->messageField()->toPlainText(), before);

    // A failure is told, and everything works again.
    service.answer(QString("sem programa de e-mail"));
    EXPECT_FALSE(dialog->isSharing());
    EXPECT_EQ(dialog->shareButton()->text(), "Compartilhar");
    EXPECT_EQ(NoticeHost::of(&window)->currentText(),
              "Não foi possível abrir o compartilhamento: sem programa de e-mail");
    for (QWidget* control :
         {static_cast<QWidget*>(dialog->messageField()), static_cast<QWidget*>(dialog->copyButton()),
          static_cast<QWidget*>(dialog->cancelButton()), static_cast<QWidget*>(dialog->shareButton()),
          static_cast<QWidget*>(dialog->closeButton())})
        EXPECT_TRUE(control->isEnabled());

    // A share that sent nothing (only a folder opened) is not a success.
    QTest::mouseClick(dialog->shareButton(), Qt::LeftButton);
    // The reason given with the outcome appears in the same notice as a failure would.
    service.answerFolderOpened("nenhum programa de e-mail encontrado");
    EXPECT_FALSE(dialog->isSharing());
    EXPECT_EQ(NoticeHost::of(&window)->currentText(),
              "Não foi possível abrir o compartilhamento: nenhum programa de e-mail encontrado");
    // Cancelar was ignored during the share; that it closes the dialog now shows the block is
    // really lifted.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(isOpen());
}

TEST_F(ShareDialogTest, CloseButtonAndATapOutsideClose)
{
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(isOpen());
    // The same window can show a new dialog after the earlier one has closed.
    dialog = ShareDialog::showShareDialog(&window, service);
    QCoreApplication::processEvents();
    // In a window 1280 wide the panel of 680 starts 300 from the left, so this point is outside
    // it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(isOpen());
    // A share answered after the dialog has gone is ignored.
    dialog = ShareDialog::showShareDialog(&window, service);
    QTest::mouseClick(dialog->shareButton(), Qt::LeftButton);
    // Escape closes the dialog even while a share is pending, unlike the two closing buttons.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Waits until the object is really deleted, so the answer below runs a callback whose dialog
    // no longer exists. It must neither touch the dialog nor show a notice.
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    service.answer(QString("tarde demais"));
    EXPECT_NE(NoticeHost::of(&window)->currentText(), "Não foi possível abrir o compartilhamento: tarde demais");
}

// --- The page's share hooks --------------------------------------------------------

namespace {

// Reports success without holding anything, so the page can be built without keeping the machine
// awake.
class NoWakeLock : public WakeLock {
public:
    Status acquire() override { return Status::success(); }
    Status release() override { return Status::success(); }
    bool isHeld() const override { return false; }
};

} // namespace

TEST(PageSharing, SharesFilesWithTheirExportTextAndOpensTheShareDialog)
{
    // Preferences and documents go into a temporary folder that is deleted at the end, so the test
    // does not use the user's own files.
    QTemporaryDir folders;
    testsupport::FakeWindowManager windowManager;
    NoWakeLock wakeLock;
    FakeShareService service;
    HomePageEnvironment environment;
    environment.preferencesFolder = folders.filePath("prefs");
    environment.documentsFolder = folders.filePath("docs");
    // The environment holds plain pointers to these local objects. They are declared before the
    // page and so are destroyed after it.
    environment.windowManager = &windowManager;
    environment.wakeLock = &wakeLock;
    environment.shareService = &service;
    MyHomePage page(std::nullopt, nullptr, environment);
    page.resize(1000, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    QStringList answers;
    // The callback notes either "ok" or the error text, which lets the test see that the service's
    // answer comes back unchanged.
    page.shareFile("/saida/cena.jpg",
                   [&](const ShareResult& result) { answers << (result ? QString("ok") : result.error()); });
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].request.filePath, "/saida/cena.jpg");
    EXPECT_EQ(service.requests[0].request.text, "Quellbrix - JPEG export");
    service.answer(QString("recusado"));
    EXPECT_EQ(answers, QStringList{"recusado"}) << "the answer reaches whoever asked";

    page.openMenu(Menu::share);
    // The dialog is created inside the page, so it can be found among the page's children once the
    // menu entry has opened it.
    auto* dialog = page.findChild<ShareDialog*>();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->shareButton(), Qt::LeftButton);
    // The file request is still stored at index 0, so the dialog's share is the second entry. It
    // carries the default message because nothing was typed.
    ASSERT_EQ(service.requests.size(), 2u);
    EXPECT_EQ(service.requests[1].request.text, ShareDialog::defaultMessage());
}
