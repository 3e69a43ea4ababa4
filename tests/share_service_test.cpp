// Sharing on Linux: what xdg-email receives (a fake one on PATH), the
// fall-backs to the file manager and to a mailto: link, and failures.

#include "dialogs/share_dialog.h"
#include "services/share_service.h"
#include "services/share_service_xdg.h"
#include "support/test_support.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

// Receives the URLs that QDesktopServices would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival and not cleared between shares, so a test that shares twice finds
    // the second URL at index 1.
    QList<QUrl> opened;
public Q_SLOTS:
    // Has to stay a slot of a Q_OBJECT class: setUrlHandler() is given the name "open" and Qt
    // calls it through the meta-object system.
    void open(const QUrl& url) { opened << url; }
};

// A fake xdg-email on PATH that writes its arguments (NUL-separated) to a file
// and exits with the code in $QB_XDG_EXIT after $QB_XDG_SLEEP seconds.
class XdgEmail : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedPath = qgetenv("PATH");
        QDir(dir.path()).mkpath("bin");
        // Holds no programs. A test points PATH here to make xdg-email impossible to find.
        QDir(dir.path()).mkpath("empty");
        received = dir.filePath("received");
        const QString script = dir.filePath("bin/xdg-email");
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The arguments are written before the sleep, so they can be read while the program still
        // runs. The redirection truncates the file, so each run replaces what the last one left.
        // NUL is the separator because an argument can hold newlines but never a NUL.
        f.write("#!/bin/sh\n"
                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$QB_XDG_OUT\"\n"
                "sleep \"${QB_XDG_SLEEP:-0}\"\n"
                "exit \"${QB_XDG_EXIT:-0}\"\n");
        // Closed before it is run: this flushes the text, and Linux refuses to execute a file
        // still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("QB_XDG_OUT", received.toLocal8Bit());
        qputenv("QB_XDG_EXIT", "0");
        qputenv("QB_XDG_SLEEP", "0");
        // Only the fake: neither a real xdg-email nor xdg-open is reachable.
        qputenv("PATH", (dir.filePath("bin") + ":/bin").toLocal8Bit());
        // Both fall-backs end in the catcher: "file" for an opened folder, "mailto" for a mail
        // link.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        QDesktopServices::setUrlHandler("mailto", &catcher, "open");
    }
    // Handlers and PATH belong to the whole process and would outlast the fixture; a handler left
    // set would still name this fixture's catcher. The QB_XDG variables can stay, since SetUp()
    // writes them again.
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("file");
        QDesktopServices::unsetUrlHandler("mailto");
        qputenv("PATH", savedPath);
    }

    // Shares and waits for the answer: "entregue", "pasta aberta: WHY" or
    // "falhou: REASON".
    QString share(ShareService& service, const ShareRequest& request)
    {
        bool answered = false;
        QString result;
        int calls = 0;
        service.share(request, nullptr, [&](const ShareResult& outcome) {
            answered = true;
            // The error case comes first because kind and why can be read only when the outcome
            // holds a value.
            if (!outcome)
                result = QStringLiteral("falhou: ") + outcome.error();
            else if (outcome->kind == ShareOutcome::Kind::folderOpened)
                result = QStringLiteral("pasta aberta: ") + outcome->why;
            else
                result = QStringLiteral("entregue");
            ++calls;
        });
        EXPECT_TRUE(waitUntil([&] { return answered; }, 10000));
        // waitUntil() stops at the first answer. The event loop runs a little longer so that a
        // second answer would be counted too.
        QTest::qWait(50);
        EXPECT_EQ(calls, 1) << "answered once";
        return result;
    }

    // Gives the arguments of the latest run, or an empty list when the program has not written the
    // file.
    QStringList receivedArguments()
    {
        QFile f(received);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments;
        for (const QByteArray& part : f.readAll().split('\0'))
            arguments << QString::fromUtf8(part);
        // Each argument ends in a NUL, so "a\0b\0" splits into "a", "b" and an empty part that is
        // no argument.
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

    QTemporaryDir dir;
    QByteArray savedPath;
    QString received;
    UrlCatcher catcher;
};

// Text that a shell would act on, if one were involved.
const QString kHostileText = QStringLiteral("-x $(touch %1) `touch %1` ; touch %1 | \"aspas\" 'simples'\n"
                                            "segunda linha com ção e ✓ & > %1");

} // namespace

TEST_F(XdgEmail, FilesAndTextsReachTheMailProgramExactlyAsGiven)
{
    XdgShareService service;
    // Takes the place of each %1 in the text, so a shell that ran any of the touch commands or the
    // redirection would create this file.
    const QString flag = dir.filePath("pwned");
    const QString hostile = kHostileText.arg(flag);
    // The name has a leading dash, a space and $(x), which must reach the program as one unchanged
    // argument.
    const QString file = dir.filePath("-cena $(x).png");
    QFile(file).open(QIODevice::WriteOnly);

    EXPECT_EQ(share(service, {"Quellbrix - PNG export", hostile, file}), "entregue");
    EXPECT_EQ(receivedArguments(), QStringList({"--utf8", "--subject", "Quellbrix - PNG export", "--body", hostile,
                                                "--attach", QFileInfo(file).absoluteFilePath()}));

    // Without a file the --attach pair is left out altogether, not passed with an empty path.
    EXPECT_EQ(share(service, {"Quellbrix", "Olá\n\nSite oficial:", {}}), "entregue");
    EXPECT_EQ(receivedArguments(),
              QStringList({"--utf8", "--subject", "Quellbrix", "--body", "Olá\n\nSite oficial:"}));

    EXPECT_FALSE(QFile::exists(flag)) << "no shell ran the text";
    EXPECT_TRUE(catcher.opened.isEmpty());
}

// Opening the folder sends nothing: the answer says only the folder opened,
// and why.
TEST_F(XdgEmail, WhenTheMailProgramFailsTheFolderOrAMailtoLinkOpens)
{
    XdgShareService service;
    const QString file = dir.filePath("saida/cena.qbr");
    QDir(dir.path()).mkpath("saida");
    QFile(file).open(QIODevice::WriteOnly);
    qputenv("QB_XDG_EXIT", "3"); // "a required tool could not be found"

    EXPECT_EQ(share(service, {"Quellbrix - .qbr export", "Quellbrix - .qbr export", file}),
              "pasta aberta: o programa de e-mail terminou com o código 3");
    ASSERT_EQ(catcher.opened.size(), 1);
    // The folder that holds the file is opened, not the file itself.
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(dir.filePath("saida")));

    // Unless percent-encoded in the link, & would begin another query item and # would cut the
    // body off as a fragment.
    const QString text = "Estou usando Quellbrix & amigos?\nhttps://tessarind.com/quellbrix#x";
    // Text alone fits whole into a mailto: link, so this fall-back counts as delivered, unlike the
    // opened folder.
    EXPECT_EQ(share(service, {"Quellbrix", text, {}}), "entregue");
    ASSERT_EQ(catcher.opened.size(), 2);
    const QUrl mailto = catcher.opened[1];
    EXPECT_EQ(mailto.scheme(), "mailto");
    const QUrlQuery query(mailto.query());
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Quellbrix");
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), text);
}

TEST_F(XdgEmail, WithoutAMailProgramOrHandlerTheShareFails)
{
    qputenv("PATH", dir.filePath("empty").toLocal8Bit());
    XdgShareService service;
    // xdg-email is missing: the mailto: link goes to the handler, the
    // file's folder to the file manager.
    EXPECT_EQ(share(service, {"Quellbrix", "texto", {}}), "entregue");
    EXPECT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(share(service, {"Quellbrix - PNG export", "t", dir.filePath("cena.png")}),
              "pasta aberta: nenhum programa de e-mail encontrado");
    // cena.png is never created here, yet its folder is still opened.
    EXPECT_EQ(catcher.opened.size(), 2);

    // Nothing at all can open them.
    QDesktopServices::unsetUrlHandler("mailto");
    QDesktopServices::unsetUrlHandler("file");
    // The failure carries both reasons, joined by "; ": why the mail program was not used, then
    // why the fall-back failed.
    EXPECT_EQ(share(service, {"Quellbrix", "texto", {}}),
              "falhou: nenhum programa de e-mail encontrado; nenhum programa abriu o link de e-mail");
    EXPECT_TRUE(share(service, {"Quellbrix - PNG export", "t", dir.filePath("cena.png")})
                    .startsWith("falhou: nenhum programa de e-mail encontrado; "));
}

TEST_F(XdgEmail, AMailProgramThatStaysOpenHasTakenTheShare)
{
    qputenv("QB_XDG_SLEEP", "3");
    // The program sleeps 3 s but the hand-off time is 300 ms: one still running by then is taken
    // to have accepted the share.
    XdgShareService service(nullptr, 300ms);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(share(service, {"Quellbrix", "texto", {}}), "entregue");
    // Waiting for the exit would take at least 3000 ms; answering at the hand-off takes about 350
    // ms, including the 50 ms that share() adds.
    EXPECT_LT(timer.elapsed(), 2500) << "answered at the hand-off time, not when the program ends";
    EXPECT_TRUE(catcher.opened.isEmpty()) << "no fall-back";
}

TEST_F(XdgEmail, TheShareDialogHandsItsMessageToTheMailProgram)
{
    XdgShareService service;
    QWidget window;
    window.resize(1000, 700);
    window.show();
    ShareDialog* dialog = ShareDialog::showShareDialog(&window, service);
    // The blank space around the message has to be gone from the --body argument, while the
    // message itself stays as it is.
    dialog->messageField()->setPlainText("  \n" + ShareDialog::defaultMessage() + "\n\n ");
    QTest::mouseClick(dialog->shareButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dialog->isSharing(); }, 10000));
    EXPECT_EQ(receivedArguments(),
              QStringList({"--utf8", "--subject", "Quellbrix", "--body", ShareDialog::defaultMessage()}));
}

TEST(ShareText, FollowsTheExportedKind)
{
    // cena.JPG shows that the case of the extension does not matter, and .jpg and .jpeg share one
    // text.
    const std::pair<const char*, const char*> cases[] = {
        {"/x/cena.png", "Quellbrix - PNG export"},   {"/x/cena.JPG", "Quellbrix - JPEG export"},
        {"/x/cena.jpeg", "Quellbrix - JPEG export"}, {"/x/cena.pdf", "Quellbrix - PDF export"},
        {"/x/cena.qbr", "Quellbrix - .qbr export"},
    };
    for (const auto& [path, text] : cases)
        EXPECT_EQ(shareTextForExportedFile(path), text) << path;
}

#include "share_service_test.moc"
