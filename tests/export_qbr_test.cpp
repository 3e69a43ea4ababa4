/*
 * Drives the export of a scene to a project file through its whole path: name dialog, save dialog,
 * write, notice and the question about sharing. The fixture hosts the export part in a fake page
 * and replaces the save dialog with a lambda that records the suggested name and returns a canned
 * result. A test sets `answer` or `dialogFails` first, calls exportAsQbr(), then works the
 * returned dialog with simulated clicks and keys. Outcomes are read from host.notices, suggestions
 * and the temporary folder.
 */
#include "core/qbr_file.h"
#include "dialogs/qbr_file_name_dialog.h"
#include "dialogs/save_then_optional_share.h"
#include "editor/editing_document.h"
#include "screens/editor/export/home_page_export_part.h"
#include "support/document_setup.h"
#include "support/fake_editor_page.h"
#include "support/test_support.h"
#include "ui/dialog_frame.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Gives each test a new temporary folder, fake page and export part, so notices and suggestions
// start empty. With its defaults the save dialog acts as if the user had cancelled it, because
// `answer` holds no path.
class QbrExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.canvas = QSizeF(900, 500);
        host.widget.resize(1280, 800);
        host.widget.show();
        // The tests read focus and visibility and send mouse clicks, so the window has to be on
        // screen before they start.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.widget));
        // The lambda reads `answer` and `dialogFails` when it is called, not here, so a test can
        // set them after SetUp as long as it does so before the name is accepted. An empty
        // `answer` still goes through success(): that is how a cancel is told apart from a
        // failure.
        part.setSaveDialog([this](QWidget*, const QString&, const QString& suggested, const QString&) {
            suggestions << suggested;
            return dialogFails ? SavePathChoice::failure(QStringLiteral("portal de arquivos indisponível"))
                               : SavePathChoice::success(answer);
        });
    }

    // A scene with every stored detail a project file keeps.
    void fillScene()
    {
        // The two shapes differ in type, position, size and colour and carry opposite flags: the
        // first is locked and has a non-ASCII name, the second is hidden and half transparent
        // (alpha 0x80). A field that is dropped or swapped between them shows up when the shapes
        // are compared.
        ShapeItem a;
        a.type = ShapeType::cross;
        a.position = QPointF(12.5, 40);
        a.size = 80;
        a.color = 0xFF112233u;
        a.customName = QStringLiteral("Ponto ç");
        a.isLocked = true;
        ShapeItem b;
        b.type = ShapeType::filledCircle;
        b.position = QPointF(300, 200);
        b.size = 64;
        b.color = 0x80FFFFFFu;
        b.isHidden = true;
        testsupport::loadShapes(host.doc, {a, b});
        testsupport::loadInto(host.doc, [&](Scene& s) { s.backgroundColor = 0xFF123456u; });
        testsupport::loadInto(host.doc, [&](Scene& s) { s.showGrid = true; });
        testsupport::loadInto(host.doc, [&](Scene& s) { s.snapToGrid = true; });
        testsupport::loadBackgroundBytes(host.doc, testsupport::qtPng(testsupport::solidImage(8, 4, Qt::red)));
    }

    // Types `name` into the name dialog and presses "Avançar".
    void enterName(QbrFileNameDialog* dialog, const QString& name)
    {
        // setText replaces the proposed name at once, so what the dialog receives is exactly
        // `name`, outer spaces included.
        dialog->nameField()->setText(name);
        QTest::mouseClick(dialog->nextButton(), Qt::LeftButton);
    }

    // Finds the open question about sharing, or null if there is none. Frames already finished are
    // skipped because they can still be children of the page, and the title tells the question
    // from the name dialog.
    DialogFrame* shareQuestion()
    {
        for (DialogFrame* frame : host.widget.findChildren<DialogFrame*>())
            if (!frame->isFinished() && frame->titleLabel()->text() == QStringLiteral("Compartilhar"))
                return frame;
        return nullptr;
    }

    QTemporaryDir dir;
    testsupport::FakeEditorPage host;
    // Declared after `host` because it is built from it: members are initialised in order of
    // declaration and destroyed in reverse, so the page outlives the part.
    HomePageExportPart part{host.context(), host, host};
    // The path the save dialog returns; empty means that the user cancelled.
    std::optional<QString> answer;
    bool dialogFails = false;
    // One entry for each time the save dialog was opened, so an empty list proves that it was not
    // reached.
    QStringList suggestions;
};

// Exports a filled scene, decodes the file and applies it to an empty scene, then compares the
// result with the document field by field.
TEST_F(QbrExport, WritesTheSceneThatReadsBackTheSame)
{
    fillScene();
    QbrFileNameDialog* dialog = part.exportAsQbr();
    ASSERT_TRUE(dialog->isVisible());
    // The digits differ from run to run, so the pattern checks their number and not their value.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^chroma_\\d{13}\\.qbr$"))
                    .match(dialog->nameField()->text())
                    .hasMatch());
    EXPECT_TRUE(dialog->nameField()->hasFocus());
    // The chosen path has no ending on purpose: the file is expected at destino.qbr, so the export
    // has to add it.
    answer = dir.filePath(QStringLiteral("destino"));
    enterName(dialog, QStringLiteral("  Cena.QBR "));

    // The typed "  Cena.QBR " is trimmed and its ending becomes lower case in the suggestion. The
    // project inside the file takes the name without the ending, "Cena", and not the name of the
    // chosen file.
    EXPECT_EQ(suggestions, QStringList{QStringLiteral("Cena.qbr")});
    const QString path = dir.filePath(QStringLiteral("destino.qbr"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << host.notices.join(" | ").toStdString();
    const auto document = qbr::decodeQbrDataFromBytes(file.readAll());
    ASSERT_TRUE(document);
    const Json& project = (*document)["project"];
    EXPECT_EQ(project["name"], "Cena");
    EXPECT_EQ(project["canvasWidth"], 900.0);
    EXPECT_EQ(project["canvasHeight"], 500.0);

    const Scene before = host.doc.scene();
    // Starting from a default Scene means that the values set by fillScene can come only from the
    // file.
    const qbr::ApplyOutcome outcome = qbr::applyImportedQbrData(*document, Scene());
    ASSERT_EQ(outcome.kind, qbr::ApplyOutcome::Kind::applied);
    EXPECT_EQ(outcome.scene.backgroundColor, before.backgroundColor);
    EXPECT_EQ(outcome.scene.showGrid, before.showGrid);
    EXPECT_EQ(outcome.scene.snapToGrid, before.snapToGrid);
    EXPECT_EQ(outcome.scene.gridSize, before.gridSize);
    EXPECT_EQ(outcome.scene.backgroundImageBytes, before.backgroundImageBytes);
    // Fatal on purpose: the loop below indexes both lists with the same counter.
    ASSERT_EQ(outcome.scene.shapes.size(), before.shapes.size());
    for (size_t i = 0; i < before.shapes.size(); ++i)
        EXPECT_TRUE(outcome.scene.shapes[i] == before.shapes[i]) << i;

    EXPECT_EQ(host.notices, QStringList{QStringLiteral("Arquivo salvo: destino.qbr")});
    DialogFrame* question = shareQuestion();
    ASSERT_NE(question, nullptr);
    // Answering no closes the question, and nothing may reach the page's shared files.
    question->finish(QVariant(false));
    EXPECT_TRUE(host.sharedFiles.isEmpty());
}

// Runs four ways of backing out and expects the same single notice from them. `answer` stays empty
// throughout, so in the last case the name is accepted and it is the save dialog that cancels.
TEST_F(QbrExport, CancellingEitherDialogWritesNothing)
{
    struct Case {
        const char* name;
        std::function<void(QbrFileNameDialog*)> act;
    };
    const Case cases[] = {
        {"close button", [](QbrFileNameDialog* d) { QTest::mouseClick(d->closeButton(), Qt::LeftButton); }},
        {"escape", [](QbrFileNameDialog* d) { QTest::keyClick(d->nameField(), Qt::Key_Escape); }},
        {"blank name", [this](QbrFileNameDialog* d) { enterName(d, QStringLiteral("   ")); }},
        {"save dialog cancelled", [this](QbrFileNameDialog* d) { enterName(d, QStringLiteral("cena")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Notices are cleared for each case, but suggestions are left to add up for the check
        // after the loop.
        host.notices.clear();
        QbrFileNameDialog* dialog = part.exportAsQbr();
        QTest::mouseClick(&host.widget, Qt::LeftButton, {}, QPoint(4, 4)); // a tap outside does nothing
        ASSERT_FALSE(dialog->isFinished());
        c.act(dialog);
        EXPECT_TRUE(dialog->isFinished());
        EXPECT_EQ(host.notices, QStringList{QStringLiteral("Salvamento cancelado")});
    }
    // One entry after four cases: the close button, Escape and the blank name ended the export
    // before the save dialog opened.
    EXPECT_EQ(suggestions, QStringList{QStringLiteral("cena.qbr")});
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// The save dialog succeeds here, but the path lies in a folder that does not exist, so the failure
// comes from the write itself.
TEST_F(QbrExport, WriteFailuresAreReportedWithTheirReason)
{
    answer = dir.filePath(QStringLiteral("missing/cena.qbr"));
    enterName(part.exportAsQbr(), QStringLiteral("cena"));
    ASSERT_EQ(host.notices.size(), 1);
    // Only the prefix is compared, since the reason after it depends on the system.
    EXPECT_TRUE(host.notices[0].startsWith(QStringLiteral("Erro ao exportar .qbr: ")))
        << host.notices[0].toStdString();
    EXPECT_EQ(shareQuestion(), nullptr);
}

// Only a real cancel is "Salvamento cancelado"; a save dialog that fails
// says so, with its reason.
TEST_F(QbrExport, AFailingSaveDialogIsAFailureNotACancel)
{
    // Makes the lambda return its failure, whose text must appear unchanged after the export's own
    // prefix.
    dialogFails = true;
    enterName(part.exportAsQbr(), QStringLiteral("cena"));
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("Erro ao exportar .qbr: portal de arquivos indisponível")});
    EXPECT_EQ(shareQuestion(), nullptr);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Tries three refused names in one dialog, then a good one in the same dialog, to show that a
// refusal leaves it usable.
TEST_F(QbrExport, AForbiddenNameIsRefusedWithItsReasonAndCanBeCorrected)
{
    QbrFileNameDialog* dialog = part.exportAsQbr();
    // Names with and without the ending are both here, so the check for forbidden characters has
    // to cover the two forms.
    for (const char* name : {"cena:1", "a*b", "x?.qbr"}) {
        SCOPED_TRACE(name);
        host.notices.clear();
        dialog->nameField()->setText(QString::fromLatin1(name));
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        EXPECT_EQ(host.notices, QStringList{QStringLiteral(
                                    "Nome de arquivo não permitido. Não use os caracteres < > : \" | ? *")});
        EXPECT_FALSE(dialog->isFinished()) << "the name can be corrected";
        EXPECT_TRUE(dialog->nameField()->hasFocus());
    }
    EXPECT_TRUE(suggestions.isEmpty()) << "no save dialog for a refused name";

    // Drops the last refusal, so that the list below holds nothing but the notice of the
    // successful save.
    host.notices.clear();
    answer = dir.filePath(QStringLiteral("cena1.qbr"));
    enterName(dialog, QStringLiteral("cena1"));
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_EQ(suggestions, QStringList{QStringLiteral("cena1.qbr")});
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("Arquivo salvo: cena1.qbr")});
}

// Opens a new dialog at each window size, down to 400 x 300, and expects both buttons and the
// field to be wholly visible.
TEST_F(QbrExport, NameDialogKeepsItsButtonsInViewOnSmallWindows)
{
    for (const QSize size : {QSize(1280, 800), QSize(500, 400), QSize(400, 300)}) {
        SCOPED_TRACE(size.width());
        host.widget.resize(size);
        QbrFileNameDialog* dialog = part.exportAsQbr();
        // Lets pending resize and layout events run; before that the positions could still be the
        // old ones.
        QApplication::processEvents();
        EXPECT_TRUE(testsupport::isFullyShown(dialog->nextButton()));
        EXPECT_TRUE(testsupport::isFullyShown(dialog->closeButton()));
        EXPECT_TRUE(testsupport::isFullyShown(dialog->nameField())) << "it grows to hold its content";
        // Closes the dialog so that the next size starts without one left open.
        dialog->dismiss();
    }
}

// The ending is recognised whatever its case and then kept as typed, and only the very end of the
// name counts: "a.qbr.txt" still gets ".qbr". A name of nothing but white space gives no value
// instead of a bare ".qbr".
TEST(QbrFileNameDialogName, AddsTheEndingOnlyWhenMissing)
{
    EXPECT_EQ(QbrFileNameDialog::nameFromField(QStringLiteral("Cena.QBR")), QStringLiteral("Cena.QBR"));
    EXPECT_EQ(QbrFileNameDialog::nameFromField(QStringLiteral("  meu_layout ")), QStringLiteral("meu_layout.qbr"));
    EXPECT_EQ(QbrFileNameDialog::nameFromField(QStringLiteral("a.qbr.txt")), QStringLiteral("a.qbr.txt.qbr"));
    EXPECT_FALSE(QbrFileNameDialog::nameFromField(QStringLiteral(" \t ")));
}

} // namespace

TEST_F(QbrExport, TabVisitsOnlyTheDialogsControls)
{
    QbrFileNameDialog* dialog = part.exportAsQbr();
    ASSERT_TRUE(host.showPage(QSize(1000, 700)));
    dialog->nameField()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> visited;
    for (int i = 0; i < 6; ++i) {
        // The focus is noted before Tab is pressed, so the first entry is where the walk began,
        // the name field.
        visited << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Field, "Avançar", close button, and round again: the overlay itself is
    // never a stop (it would show no focus).
    EXPECT_EQ(visited.mid(3), visited.mid(0, 3));
    EXPECT_TRUE(visited.contains(dialog->nameField()));
    EXPECT_TRUE(visited.contains(dialog->closeButton()));
    EXPECT_FALSE(visited.contains(dialog));
}
