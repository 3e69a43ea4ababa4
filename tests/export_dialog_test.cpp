/*
 * Runs the export flow through its real dialogs on a fake editor page: each fixture test opens an
 * ExportPreviewDialog through HomePageExportPart, acts on its controls and checks the files,
 * notices and dialog state that result. Timed steps wait for host.clock to be advanced, so the
 * capture attempts, the pause before a save and the progress card come one by one. Drawing and
 * writing run on workers and are awaited with waitUntil. SaveDialogProbe stands in for the file
 * dialog, recording what it was asked and giving prepared answers. The last two tests call
 * saveThenOptionalShare and pickUserSavePath directly.
 */
#include "dialogs/export_preview_dialog.h"
#include "dialogs/save_then_optional_share.h"
#include "editor/editing_document.h"
#include "screens/editor/export/home_page_export_part.h"
#include "services/export_service.h"
#include "support/document_setup.h"
#include "support/fake_editor_page.h"
#include "support/test_support.h"
#include "ui/bottom_sheet.h"
#include "ui/choice_tile.h"
#include "ui/dialog_frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest/qtestspontaneevent.h>

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kNameRefused = QStringLiteral("Nome de arquivo não permitido. Não use os caracteres < > : \" | ? *");

// The shared fake page, shown, with a 640 x 360 canvas.
struct Host : testsupport::FakeEditorPage {
    Host()
    {
        // The size the page reports is kept equal to the size of the real widget. A test that
        // changes one has to change the other, or the dialog is laid out for a window that is not
        // there.
        window = QSizeF(1280, 800);
        canvas = QSizeF(640, 360);
        widget.resize(1280, 800);
        widget.show();
        // Focus checks need an active window, since Qt gives keyboard focus only to widgets of
        // one.
        widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
};

// What the injected save dialog was asked and what it answers.
struct SaveDialogProbe {
    // No value means the user cancelled. An empty string is accepted too and pickUserSavePath
    // treats it the same way.
    std::optional<QString> answer;
    QString failure; // the dialog fails with this reason when set
    QStringList titles;
    QStringList suggestions;

    // The returned function keeps a pointer to this probe, so the probe must outlive whoever holds
    // it. The answer is read at each call, which lets a test change it after the function was
    // installed. A failure text wins over any answer.
    SaveDialogFunction function()
    {
        return [this](QWidget*, const QString& title, const QString& suggested, const QString&) {
            titles << title;
            suggestions << suggested;
            return failure.isEmpty() ? SavePathChoice::success(answer) : SavePathChoice::failure(failure);
        };
    }
};

// Common ground for the dialog tests: a page with a red disc on blue, a temporary folder for the
// saved files and an export part whose file dialog is the probe.
class ExportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ShapeItem disc;
        disc.type = ShapeType::filledCircle;
        disc.position = QPointF(0, 0);
        disc.size = 120;
        disc.color = 0xFFFF0000u;
        testsupport::loadShapes(host.doc, {disc});
        testsupport::loadInto(host.doc, [&](Scene& s) { s.backgroundColor = 0xFF0000FFu; });
        part.setSaveDialog(probe.function());
    }

    // Opens the dialog for `format` and lets the first capture attempt run.
    ExportPreviewDialog* open(const QString& format = QStringLiteral("png"))
    {
        ExportPreviewDialog* dialog = part.prepareAndPreviewExport(format);
        EXPECT_EQ(dialog->previewPanel()->currentIndex(), 0); // "Gerando prévia..."
        // The preview panel shows page 0 while waiting, 1 after a failure and 2 with a picture.
        // Waiting for anything but 0 ends in both outcomes, so a test that needs the picture
        // checks for 2 itself.
        host.clock.advance(10ms);
        // Drawn on a worker: shown once it is back.
        EXPECT_TRUE(testsupport::waitUntil([&] { return dialog->previewPanel()->currentIndex() != 0; }));
        return dialog;
    }

    void choose(QComboBox* menu, int index)
    {
        // Setting the index from code does not emit activated(), which Qt keeps for choices made
        // by the user. It is emitted by hand so the dialog reacts as it would to a click.
        menu->setCurrentIndex(index);
        Q_EMIT menu->activated(index);
    }

    // Clicks "Salvar" and runs the save to its end.
    void saveAndWait(ExportPreviewDialog* dialog)
    {
        // A successful save destroys the dialog, so it is watched through a QPointer. A null guard
        // counts as finished, and so does a dialog that is no longer saving.
        QPointer<ExportPreviewDialog> guard = dialog;
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Two steps are needed: the first lets the focus pause pass and puts the dialog in its
        // saving state, the second runs the zero-delay task that starts the work.
        host.clock.advance(HomePageExportPart::kFocusSettle);
        host.clock.advance(0ms);
        // A failed assertion here leaves only this helper, not the calling test, which goes on to
        // its own checks.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !guard || !guard->data().saving; }, 60000));
    }

    DialogFrame* shareQuestion()
    {
        // Finished frames are skipped because they may still be children of the page for a while.
        // A null result is used by tests as proof that no question was asked.
        for (DialogFrame* frame : host.widget.findChildren<DialogFrame*>())
            if (!frame->isFinished() && frame->titleLabel()->text() == QStringLiteral("Compartilhar"))
                return frame;
        return nullptr;
    }

    QPushButton* action(DialogFrame* frame, const QString& text)
    {
        for (QPushButton* button : frame->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    QTemporaryDir dir;
    Host host;
    SaveDialogProbe probe;
    // Declared last because it is built from the host and is destroyed before it, members going in
    // reverse order.
    HomePageExportPart part{host.context(), host, host};
};

TEST_F(ExportDialog, MenuOffersThreeEntriesEachClosingTheSheetFirst)
{
    BottomSheet* sheet = part.openExportMenu();
    ASSERT_TRUE(sheet->isVisible());
    // Asking again while the sheet is open returns the same sheet and does not stack a second one.
    EXPECT_EQ(part.openExportMenu(), sheet);
    QStringList titles;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        titles << label->text();
    for (const char* expected :
         {"Exportar cenário", "Exportar como PNG / JPEG", "Visualizar e escolher PNG ou JPEG", "Exportar como PDF",
          "A4 para impressão (escolha orientação)", "Exportar como .qbr", "Arquivo próprio do app (JSON)"})
        EXPECT_TRUE(titles.contains(QString::fromUtf8(expected))) << expected;

    // Entries are found by accessible name, since their visible words are in labels inside the
    // button and not in the button's own text.
    auto entry = [&](BottomSheet* s, const char* name) {
        for (QPushButton* button : s->findChildren<QPushButton*>())
            if (button->accessibleName() == QString::fromUtf8(name))
                return button;
        return static_cast<QPushButton*>(nullptr);
    };
    // The click may destroy the sheet, so a null guard is as good as a finished one.
    QPointer<BottomSheet> guard = sheet;
    QTest::mouseClick(entry(sheet, "Exportar como PDF"), Qt::LeftButton);
    EXPECT_TRUE(!guard || guard->isFinished());
    auto* dialog = host.widget.findChild<ExportPreviewDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->data().allowedFormats, std::vector<ExportFormat>{ExportFormat::pdf});
    // The page's flag is up for as long as the dialog is open. Cancelling must lower it on the
    // page and in the part alike.
    EXPECT_TRUE(host.exportPreviewOpen);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(host.exportPreviewOpen);
    EXPECT_FALSE(part.isExportPreviewOpen());
}

TEST_F(ExportDialog, ChoicesUpdateTheSizeTextsQualityRowAndPreview)
{
    ExportPreviewDialog* dialog = open();
    ASSERT_EQ(dialog->previewPanel()->currentIndex(), 2);
    EXPECT_EQ(dialog->formatMenu()->currentText(), QStringLiteral("PNG"));
    // The original size is the canvas, 640 x 360 at 100%.
    EXPECT_EQ(dialog->sizeMenu()->currentText(), QStringLiteral("Original - 640 x 360 px"));
    EXPECT_EQ(dialog->scaleText()->text(), QStringLiteral("100%"));
    EXPECT_TRUE(dialog->landscapeTile()->isSelected());
    EXPECT_FALSE(dialog->portraitTile()->isSelected());
    EXPECT_FALSE(dialog->qualityRow()->isVisibleTo(dialog));
    // Thirteen digits are a time in milliseconds since 1970, so the suggested name is tested by
    // its shape and not by its value.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^chroma_\\d{13}$")).match(dialog->fileNameField()->text()).hasMatch());
    EXPECT_EQ(dialog->shownPreview().size(), QSize(640, 360));

    choose(dialog->formatMenu(), 1);
    EXPECT_EQ(dialog->data().selectedFormat, ExportFormat::jpeg);
    EXPECT_TRUE(dialog->qualityRow()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->data().jpegQuality, 90);
    // One slider step is worth five points of quality, so 15 gives 75.
    dialog->qualitySlider()->setValue(15);
    EXPECT_EQ(dialog->data().jpegQuality, 75);
    choose(dialog->formatMenu(), 0);
    EXPECT_FALSE(dialog->qualityRow()->isVisibleTo(dialog));
    // Going back to PNG hides the row but keeps the chosen quality for a return to JPEG.
    EXPECT_EQ(dialog->data().jpegQuality, 75);

    // Portrait: every size text turns, and so does the preview.
    QTest::mouseClick(dialog->portraitTile(), Qt::LeftButton);
    EXPECT_FALSE(dialog->data().landscape);
    EXPECT_EQ(dialog->sizeMenu()->itemText(5), QStringLiteral("Desktop / 1080p (1920w) - 1080 x 1920 px"));
    // Turned, then fitted into the 920 x 360 preview box.
    EXPECT_EQ(dialog->shownPreview().height(), 360);
    // Turned, the picture is 360 x 640. Fitting it into a height of 360 gives a width of about
    // 202, well below 360.
    EXPECT_LT(dialog->shownPreview().width(), 360);
    dialog->scaleSlider()->setValue(7);
    EXPECT_EQ(dialog->scaleText()->text(), QStringLiteral("70%"));
    // At 70% the turned canvas is 360 x 0.7 = 252 by 640 x 0.7 = 448. The scale is applied to
    // every entry of the menu, so the TV 4K text below becomes 3840 x 0.7 = 2688 by 2160 x 0.7 =
    // 1512.
    EXPECT_EQ(dialog->sizeMenu()->itemText(0), QStringLiteral("Original - 252 x 448 px"));
    QTest::mouseClick(dialog->landscapeTile(), Qt::LeftButton);
    EXPECT_EQ(dialog->shownPreview().size(), QSize(640, 360));
    EXPECT_EQ(dialog->sizeMenu()->itemText(6), QStringLiteral("TV 4K (3840w) - 2688 x 1512 px"));
}

// One save to try: which choices to make in the dialog and the exact pixels (points for PDF) the
// file must have.
struct SaveCase {
    const char* name;
    int formatIndex; // in the PNG / JPEG dialog; -1 opens the PDF dialog
    int sizeIndex;
    // Position of the scale slider in tenths: 10 is 100% and 5 is 50%.
    int scaleStep;
    bool portrait;
    QSize expected;
    const char* extension;
};

class ExportDialogSaves : public ExportDialog, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ExportDialogSaves, WritesTheFileItsSizeTextPromisesAndOffersToShare)
{
    const SaveCase& c = GetParam();
    ExportPreviewDialog* dialog = open(c.formatIndex < 0 ? QStringLiteral("pdf") : QStringLiteral("png"));
    if (c.formatIndex >= 0)
        choose(dialog->formatMenu(), c.formatIndex);
    choose(dialog->sizeMenu(), c.sizeIndex);
    dialog->scaleSlider()->setValue(c.scaleStep);
    if (c.portrait)
        QTest::mouseClick(dialog->portraitTile(), Qt::LeftButton);
    // Read before saving, because the dialog and its menu are gone once the file is written.
    const QString sizeText = dialog->sizeMenu()->currentText();
    dialog->fileNameField()->clear();
    // The answer ends in .tmp on purpose: the file has to appear under the same name with the
    // extension of the chosen format.
    probe.answer = dir.filePath(QStringLiteral("saida.tmp")); // forced to the format's extension

    saveAndWait(dialog);
    ASSERT_EQ(probe.titles, QStringList{QStringLiteral("Salvar arquivo")});
    // A blank name is saved as chroma_<milliseconds>.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^chroma_\\d{13}\\.%1$").arg(QLatin1String(c.extension)))
                    .match(probe.suggestions.value(0))
                    .hasMatch())
        << probe.suggestions.value(0).toStdString();
    const QString path = dir.filePath(QStringLiteral("saida.%1").arg(QLatin1String(c.extension)));
    ASSERT_TRUE(QFile::exists(path)) << host.notices.join(" | ").toStdString();
    // Success removes the dialog altogether, unlike a failed save, which leaves it open.
    EXPECT_EQ(host.widget.findChild<ExportPreviewDialog*>(), nullptr);
    EXPECT_TRUE(sizeText.endsWith(QStringLiteral("%1 x %2 px").arg(c.expected.width()).arg(c.expected.height())))
        << sizeText.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (c.formatIndex < 0) {
        EXPECT_TRUE(bytes.startsWith("%PDF-"));
        // With the page as large as the image, one pixel is one PDF point, so the page box holds
        // the same numbers as the size text.
        EXPECT_TRUE(bytes.contains(
            QStringLiteral("/MediaBox [0 0 %1 %2]").arg(c.expected.width()).arg(c.expected.height()).toLatin1()));
    } else {
        EXPECT_EQ(QImage::fromData(bytes).size(), c.expected);
    }

    EXPECT_EQ(host.notices,
              QStringList{QStringLiteral("Arquivo salvo: saida.%1").arg(QLatin1String(c.extension))});
    DialogFrame* question = shareQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(
        question->messageLabel()->text().contains(QStringLiteral("saida.%1").arg(QLatin1String(c.extension))));
    QTest::mouseClick(action(question, QStringLiteral("Sim")), Qt::LeftButton);
    // The path that is shared is the corrected one with the real extension, not the one the file
    // dialog returned.
    EXPECT_EQ(host.sharedFiles, QStringList{path});
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportDialogSaves,
                         ::testing::Values(SaveCase{"PngOriginal", 0, 0, 10, false, {640, 360}, "png"},
                                           SaveCase{"JpegDesktopPortrait", 1, 5, 10, true, {1080, 1920}, "jpg"},
                                           SaveCase{"PngMobileHalf", 0, 1, 5, false, {180, 101}, "png"},
                                           SaveCase{
                                               "PdfTabletPortraitScaled", -1, 3, 12, true, {864, 1536}, "pdf"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportDialog, SavingBlocksEveryControlEscapeAndClose)
{
    ExportPreviewDialog* dialog = open();
    probe.answer = dir.filePath(QStringLiteral("blocked.png"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // This passes the focus pause only. The work itself waits for a further zero-delay task, which
    // gives the test a steady saving state to inspect.
    host.clock.advance(HomePageExportPart::kFocusSettle);
    // Saving, but the work has not started yet: the state holds still.
    ASSERT_TRUE(dialog->data().saving);
    EXPECT_TRUE(dialog->savingLayer()->isVisible());
    for (QWidget* control : std::initializer_list<QWidget*>{
             dialog->closeButton(), dialog->cancelButton(), dialog->saveButton(), dialog->formatMenu(),
             dialog->sizeMenu(), dialog->scaleSlider(), dialog->portraitTile(), dialog->fileNameField()})
        EXPECT_FALSE(control->isEnabled());
    QTest::mouseClick(dialog->portraitTile(), Qt::LeftButton);
    EXPECT_TRUE(dialog->data().landscape);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Emitting the signals directly goes round the disabled buttons, so this checks that the
    // handlers themselves refuse while a save is running. One recorded title below shows that no
    // second file dialog was opened.
    Q_EMIT dialog->closeButton()->clicked();
    Q_EMIT dialog->saveButton()->clicked();
    EXPECT_FALSE(dialog->isFinished());
    EXPECT_EQ(probe.titles.size(), 1);

    // Releases the waiting work. The blocked attempts above must not have harmed the save, which
    // still writes its file and destroys the dialog.
    host.clock.advance(0ms);
    QPointer<ExportPreviewDialog> guard = dialog;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !guard; }, 60000));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("blocked.png"))));
}

TEST_F(ExportDialog, RefusalsAndFailuresKeepTheDialogOpen)
{
    ExportPreviewDialog* dialog = open();

    // The save dialog cancelled: nothing happens.
    probe.answer = std::nullopt;
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // The file dialog is asked within the click itself, so there is no need to advance the clock
    // before checking its outcome.
    EXPECT_EQ(probe.titles.size(), 1);
    EXPECT_FALSE(dialog->data().saving);
    EXPECT_TRUE(host.notices.isEmpty());

    // The save dialog failed: the reason is shown, not taken for a cancel.
    probe.failure = QStringLiteral("portal de arquivos indisponível");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("Erro ao exportar: portal de arquivos indisponível")});
    EXPECT_FALSE(dialog->data().saving);
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    // The probe puts a failure before any answer, so it has to be cleared or the saves below would
    // never get a path.
    probe.failure.clear();
    host.notices.clear();

    // A folder that does not exist: the error is shown and the dialog stays.
    dialog->fileNameField()->setText(QStringLiteral("cena"));
    // setText() does not emit textEdited(), which stands for typing by the user, so it is sent by
    // hand for the dialog to take the name.
    Q_EMIT dialog->fileNameField()->textEdited(QStringLiteral("cena"));
    // The folder "missing" was never made. The path is accepted by the file dialog and the error
    // comes later, from the writing itself.
    probe.answer = dir.filePath(QStringLiteral("missing/cena.png"));
    saveAndWait(dialog);
    ASSERT_FALSE(dialog->isFinished());
    EXPECT_FALSE(dialog->data().saving);
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_TRUE(host.notices[0].startsWith(QStringLiteral("Erro ao exportar: "))) << host.notices[0].toStdString();
    EXPECT_EQ(shareQuestion(), nullptr);

    // Trying again into a folder that exists works.
    probe.answer = dir.filePath(QStringLiteral("cena.png"));
    // A second save from the same dialog shows that the failure left its state ready for another
    // attempt.
    saveAndWait(dialog);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("cena.png"))));
}

TEST_F(ExportDialog, AForbiddenNameIsRefusedWithItsReasonAndTheDialogStays)
{
    struct Case {
        const char* format;
        const char* name;
    };
    for (const Case& c : {Case{"png", "cena:1"}, Case{"png", "a\"b"}, Case{"pdf", "capa|final"}}) {
        SCOPED_TRACE(c.name);
        host.notices.clear();
        ExportPreviewDialog* dialog = open(QString::fromLatin1(c.format));
        dialog->fileNameField()->setFocus();
        // The suggested name is selected so that the typed keys replace it. Typing also sends the
        // edit signals that setText() would not.
        dialog->fileNameField()->selectAll();
        QTest::keyClicks(dialog->fileNameField(), QString::fromLatin1(c.name));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        EXPECT_EQ(host.notices, QStringList{kNameRefused});
        // The name is checked before any file dialog is shown. The titles are never cleared
        // between the rounds, so this covers the earlier names as well.
        EXPECT_TRUE(probe.titles.isEmpty()) << "no save dialog for a name it would refuse";
        EXPECT_FALSE(dialog->isFinished());
        EXPECT_FALSE(dialog->data().saving);
        EXPECT_TRUE(dialog->fileNameField()->hasFocus()) << "left to be corrected";
        // Closes this round's dialog so that the next one opens with a clean name field.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    }
}

TEST_F(ExportDialog, ButtonsThatFinishTheDialogStayInViewAtEveryWindowSize)
{
    for (const QSize size : {QSize(1920, 1080), QSize(800, 600), QSize(500, 400)}) {
        SCOPED_TRACE(size.width());
        host.window = QSizeF(size);
        host.widget.resize(size);
        ExportPreviewDialog* dialog = open();
        ASSERT_EQ(dialog->previewPanel()->currentIndex(), 2);
        // Lets the pending layout work finish, since the geometry read below would otherwise be
        // that of an unfinished layout.
        QApplication::processEvents();
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(dialog->panel()->geometry()));
        for (QWidget* button :
             std::initializer_list<QWidget*>{dialog->closeButton(), dialog->cancelButton(), dialog->saveButton()})
            EXPECT_TRUE(testsupport::isFullyShown(button))
                << button->accessibleName().toStdString() << button->property("text").toString().toStdString();
        // The choices between them scroll to show the focused one, and none is
        // cut off at the side.
        auto* scroll = dialog->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // Starting from the top means that, in a small window, it is the focus that has to bring
        // the name field into view.
        scroll->verticalScrollBar()->setValue(0);
        dialog->fileNameField()->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::isFullyShown(dialog->fileNameField()); }));
        // Content wider than the viewport would be cut off at the side, which vertical scrolling
        // cannot make good.
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog->isFinished());
    }
}

TEST_F(ExportDialog, SlidersJumpToTheClickedPlace)
{
    ExportPreviewDialog* dialog = open();
    choose(dialog->formatMenu(), 1); // JPEG: the quality row shows
    QApplication::processEvents();
    // Turns a fraction of the slider's width into a pixel: 0.0 is the first column and 1.0 the
    // last, hence width - 1.
    auto clickAt = [](QSlider* slider, double fraction) {
        QTest::mouseClick(slider, Qt::LeftButton, {},
                          QPoint(int(std::lround((slider->width() - 1) * fraction)), slider->height() / 2));
    };
    clickAt(dialog->scaleSlider(), 1.0);
    EXPECT_DOUBLE_EQ(dialog->data().exportScale, 2.0);
    EXPECT_EQ(dialog->scaleText()->text(), QStringLiteral("200%"));
    clickAt(dialog->scaleSlider(), 0.0);
    EXPECT_DOUBLE_EQ(dialog->data().exportScale, 0.5);
    clickAt(dialog->scaleSlider(), 0.5);
    // The middle of 0.5 to 2.0 is 1.25, which falls between two steps. The tolerance accepts
    // either neighbour, 1.2 or 1.3.
    EXPECT_NEAR(dialog->data().exportScale, 1.25, 0.11);
    clickAt(dialog->qualitySlider(), 0.0);
    EXPECT_EQ(dialog->data().jpegQuality, 10);
    clickAt(dialog->qualitySlider(), 1.0);
    EXPECT_EQ(dialog->data().jpegQuality, 100);
}

TEST_F(ExportDialog, TheWheelScrollsTheChoicesWithoutChangingThem)
{
    host.window = QSizeF(800, 600);
    host.widget.resize(800, 600);
    ExportPreviewDialog* dialog = open();
    QApplication::processEvents();
    auto* scroll = dialog->findChild<QScrollArea*>();
    // Without something to scroll the test would prove nothing, so the window is made small enough
    // for the choices to overflow.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Neither control under test may have the focus in the first part, because a focused one takes
    // the wheel for itself.
    dialog->saveButton()->setFocus();
    // One notch of the wheel over `widget`, up or down, as the mouse gives it
    // (a wheel the widget ignores goes on to what holds it).
    auto wheelOver = [](QWidget* widget, int notch) {
        const QPointF centre = QRectF(widget->rect()).center();
        // A vertical angle of 120 is one notch of an ordinary wheel, and a positive value scrolls
        // up.
        QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notch), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Marks the event as coming from the window system, as a real wheel turn would. Sending it
        // through notify() lets an event ignored by the control travel on to its parents, up to
        // the scroll area.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(widget, &wheel);
    };
    for (QWidget* control : std::initializer_list<QWidget*>{dialog->sizeMenu(), dialog->scaleSlider()}) {
        SCOPED_TRACE(control->metaObject()->className());
        scroll->ensureWidgetVisible(control);
        const int before = scroll->verticalScrollBar()->value();
        // Scrolling up needs room above. At position 0 the bar could not move and the check below
        // would fail for the wrong reason.
        ASSERT_GT(before, 0) << "both lie below the preview";
        wheelOver(control, 1);
        EXPECT_LT(scroll->verticalScrollBar()->value(), before);
    }
    EXPECT_EQ(dialog->data().selectedSize, ExportSize::original);
    EXPECT_DOUBLE_EQ(dialog->data().exportScale, 1.0);

    // A focused control takes the wheel.
    dialog->scaleSlider()->setFocus();
    wheelOver(dialog->scaleSlider(), 1);
    EXPECT_NE(dialog->data().exportScale, 1.0);
}

TEST_F(ExportDialog, FailedPreviewOffersARetryAndRefusesToSave)
{
    // No usable size anywhere: the three attempts fail.
    host.canvas = QSizeF(0, 0);
    host.window = QSizeF(1, 1);
    // open() is not used here, because it expects a result after the first attempt, while this
    // preview fails only after all of them.
    ExportPreviewDialog* dialog = part.prepareAndPreviewExport(QStringLiteral("png"));
    // The clock moves by one delay at a time, and before each the panel must still be waiting: an
    // early failed attempt is not reported while others remain.
    for (const auto delay : HomePageExportPart::kCaptureDelays) {
        EXPECT_EQ(dialog->previewPanel()->currentIndex(), 0);
        host.clock.advance(delay);
    }
    ASSERT_EQ(dialog->previewPanel()->currentIndex(), 1); // "Não foi possível gerar a prévia."
    // Without a captured canvas the original size has no numbers, so a dash takes their place.
    EXPECT_EQ(dialog->sizeMenu()->currentText(), QStringLiteral("Original - —"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("Erro ao processar imagem")});
    EXPECT_TRUE(probe.titles.isEmpty());

    host.canvas = QSizeF(300, 200);
    QTest::mouseClick(dialog->retryButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->previewPanel()->currentIndex(), 0);
    // A retry starts the attempts over with the first delay. The canvas has a size by now, so the
    // first one succeeds and the size text follows the new canvas.
    host.clock.advance(HomePageExportPart::kCaptureDelays[0]);
    EXPECT_TRUE(testsupport::waitUntil([&] { return dialog->previewPanel()->currentIndex() == 2; }));
    EXPECT_EQ(dialog->sizeMenu()->currentText(), QStringLiteral("Original - 300 x 200 px"));
}

TEST_F(ExportDialog, PreviewAttemptsStopWithThePageOrThePart)
{
    // The page closing before an attempt: the preview fails at that attempt
    // and no later one is waited for.
    {
        // A part of its own, so that its life can be ended separately from the fixture's.
        auto early = std::make_unique<HomePageExportPart>(host.context(), host, host);
        ExportPreviewDialog* dialog = early->prepareAndPreviewExport(QStringLiteral("png"));
        const int waiting = host.clock.pendingTasks();
        ASSERT_GE(waiting, 1);
        // Stops one millisecond short of the first attempt, so the page closes while that attempt
        // is still waiting.
        host.clock.advance(HomePageExportPart::kCaptureDelays[0] - 1ms);
        host.life.close();
        // Closing the page does not touch the preview at once. The attempt finds the page closed
        // when its time comes.
        EXPECT_EQ(dialog->previewPanel()->currentIndex(), 0);
        host.clock.advance(1ms);
        EXPECT_EQ(dialog->previewPanel()->currentIndex(), 1);
        // One task fewer: the attempt has run and did not schedule another.
        EXPECT_EQ(host.clock.pendingTasks(), waiting - 1);
        dialog->dismiss();
    }
    // The part going first: its waits end with it and the dialog is left as
    // it was, with nothing run after.
    Host other;
    // A second host is needed because the life of the first is already closed, and that would hide
    // the effect of destroying the part.
    auto early = std::make_unique<HomePageExportPart>(other.context(), other, other);
    QPointer<ExportPreviewDialog> dialog = early->prepareAndPreviewExport(QStringLiteral("png"));
    const int waiting = other.clock.pendingTasks();
    early.reset();
    // Destroying the part takes its waiting task out of the clock, so nothing is left that could
    // call into it.
    EXPECT_EQ(other.clock.pendingTasks(), waiting - 1);
    // Passing every delay shows that no attempt runs later. The dialog still exists and still
    // shows the waiting page.
    for (const auto delay : HomePageExportPart::kCaptureDelays)
        other.clock.advance(delay);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->previewPanel()->currentIndex(), 0);
}

TEST_F(ExportDialog, PdfPageChoiceShowsThePrintedScaleAndIsWritten)
{
    ExportPreviewDialog* dialog = open(QStringLiteral("png"));
    EXPECT_FALSE(dialog->pageRow()->isVisibleTo(dialog)); // PDF only
    dialog->dismiss();

    dialog = open(QStringLiteral("pdf"));
    ASSERT_TRUE(dialog->pageRow()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->pageMenu()->currentText(), QStringLiteral("Tamanho da imagem"));
    // With the page as large as the image a pixel is one point, and 25.4 mm / 72 is about 0.35 mm.
    EXPECT_EQ(dialog->pageScaleText()->text(), QStringLiteral("1 px = 0,35 mm"));
    choose(dialog->pageMenu(), 1);
    EXPECT_EQ(dialog->data().page, PdfPageSize::a4);
    // 640 px across the 277 mm a landscape A4 sheet leaves inside its margins.
    EXPECT_EQ(dialog->pageScaleText()->text(), QStringLiteral("1 px = 0,43 mm"));
    choose(dialog->sizeMenu(), 6); // TV 4K: 3840 px
    // The same 277 mm are now shared by 3840 pixels: 277 / 3840 is about 0.072 mm.
    EXPECT_EQ(dialog->pageScaleText()->text(), QStringLiteral("1 px = 0,072 mm"));
    QTest::mouseClick(dialog->portraitTile(), Qt::LeftButton);
    choose(dialog->pageMenu(), 2);
    EXPECT_EQ(dialog->pageMenu()->currentText(), QStringLiteral("Carta"));

    probe.answer = dir.filePath(QStringLiteral("carta.pdf"));
    saveAndWait(dialog);
    QFile file(dir.filePath(QStringLiteral("carta.pdf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A portrait Letter page is 8.5 x 11 inches, which at 72 points to the inch is 612 x 792. The
    // page keeps that size however many pixels the image has.
    EXPECT_TRUE(file.readAll().contains("/MediaBox [0 0 612 792]"));
}

TEST_F(ExportDialog, ALongSaveShowsItsProgressAndCanBeCancelled)
{
    // The save waits for the "Cancelar" of the card before it runs, so the
    // cancel always meets a running export.
    std::atomic<bool> started{false};
    part.setExportRunner([&](Scene scene, ExportCanvas canvas, ExportOptions options, QString path,
                             std::shared_ptr<ExportControl> control) {
        // The worker outlives this call, so the arguments are captured by value and the shared
        // control is kept alive with them. Only `started` is a reference, and it belongs to the
        // test.
        return QtConcurrent::run([&started, scene, canvas, options, path, control] {
            started = true;
            while (!control->cancelled.load())
                QThread::msleep(5);
            // The real export begins with the cancel flag already set, so it is the service's own
            // response to a cancel that is tested.
            return export_service::exportSceneToFile(scene, canvas, options, path, control.get());
        });
    });
    ExportPreviewDialog* dialog = open();
    choose(dialog->sizeMenu(), 6);
    dialog->scaleSlider()->setValue(20); // TV 4K x2: 7680 x 4320
    probe.answer = dir.filePath(QStringLiteral("grande.png"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    host.clock.advance(HomePageExportPart::kFocusSettle);
    host.clock.advance(0ms);
    ASSERT_TRUE(testsupport::waitUntil([&] { return started.load(); }));
    // The worker is running in real time, but the progress card waits for the fake clock, so it
    // stays hidden until kProgressAfter has passed.
    EXPECT_FALSE(dialog->cancelSaveButton()->isVisibleTo(dialog)); // not for a short while
    host.clock.advance(HomePageExportPart::kProgressAfter);
    ASSERT_TRUE(dialog->cancelSaveButton()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->saveProgressBar()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->cancelSaveButton()->isEnabled());
    // The other controls are disabled during a save, so the focus goes to the one button that can
    // still be used.
    EXPECT_TRUE(dialog->cancelSaveButton()->hasFocus());

    QTest::mouseClick(dialog->cancelSaveButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !dialog->data().saving; }, 60000));
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("Exportação cancelada")});
    EXPECT_FALSE(dialog->isFinished());
    // Hidden files are listed too, so a partial file left under a dotted name would also be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(shareQuestion(), nullptr);
}

TEST_F(ExportDialog, ProgressFollowsTheBandsOfARealSave)
{
    ExportPreviewDialog* dialog = open();
    choose(dialog->sizeMenu(), 6);
    dialog->scaleSlider()->setValue(20);
    probe.answer = dir.filePath(QStringLiteral("grande.png"));
    QPointer<ExportPreviewDialog> guard = dialog;
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    host.clock.advance(HomePageExportPart::kFocusSettle);
    host.clock.advance(0ms);
    // However far it got when the bar appears, the bar never runs backwards
    // and the file arrives whole.
    int last = -1;
    // Each round moves the fake clock by one progress interval and then waits in real time, which
    // gives the worker time to write and the event loop a chance to deliver its result.
    while (guard && guard->data().saving) {
        host.clock.advance(HomePageExportPart::kProgressInterval);
        // Advancing the clock may end the save and destroy the dialog, so the guard is tested
        // again before the bar is read.
        if (guard && guard->cancelSaveButton()->isVisibleTo(guard)) {
            EXPECT_GE(guard->saveProgressBar()->value(), last);
            last = guard->saveProgressBar()->value();
        }
        QTest::qWait(20);
    }
    // Reading the size back shows that the file was completed: 3840 x 2160 doubled is 7680 x 4320.
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("grande.png"))).size(), QSize(7680, 4320));
}

TEST_F(ExportDialog, EscapeAndTheCloseButtonCloseWhenIdle)
{
    ExportPreviewDialog* dialog = open();
    QPointer<ExportPreviewDialog> guard = dialog;
    QTest::mouseClick(&host.widget, Qt::LeftButton, {}, QPoint(5, 5)); // a tap outside does nothing
    EXPECT_FALSE(dialog->isFinished());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(!guard || guard->isFinished());

    dialog = open();
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_FALSE(host.exportPreviewOpen);
}

// Tab goes round the dialog's own controls in the order they are laid out,
// and only through stops that can show the focus.
TEST_F(ExportDialog, TabGoesRoundTheVisibleControlsInLayoutOrder)
{
    host.widget.resize(1000, 700);
    // This button can take the focus and sits under the dialog, so it would turn up in the list if
    // Tab ever left the dialog.
    auto* underneath = new QPushButton(QStringLiteral("Página"), &host.widget); // a control of the page below
    underneath->show();
    ExportPreviewDialog* dialog = open();
    dialog->closeButton()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> visited;
    // Ends when the focus is back at the first control. The limit of 20 keeps a broken ring that
    // never returns from looping forever.
    for (int i = 0; i < 20 && (visited.isEmpty() || QApplication::focusWidget() != visited.first()); ++i) {
        visited << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // These names serve only the failure message, where bare pointers would say nothing.
    QStringList names;
    for (QWidget* w : visited)
        names << QString::fromLatin1(w ? w->metaObject()->className() : "null") + QLatin1Char(':') +
                     (w ? w->objectName() + w->accessibleName() : QString());
    // A PNG dialog has neither the quality row nor the page row showing, so their controls are
    // absent from the ring.
    const QList<QWidget*> expected{dialog->closeButton(),   dialog->formatMenu(),   dialog->sizeMenu(),
                                   dialog->scaleSlider(),   dialog->portraitTile(), dialog->landscapeTile(),
                                   dialog->fileNameField(), dialog->cancelButton(), dialog->saveButton()};
    EXPECT_EQ(visited, expected) << names.join(QStringLiteral(", ")).toStdString();
    // Shift+Tab goes the other way round, from the first control to the last.
    QTest::keyClick(dialog->closeButton(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), dialog->saveButton());
    // A click on the scrim around the dialog leaves the focus where it shows.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(dialog->isFinished());
    EXPECT_EQ(QApplication::focusWidget(), dialog->saveButton());
}

TEST(SaveThenOptionalShare, ReportsAsksAndSharesOnlyOnYes)
{
    testsupport::FakeEditorPage host;
    host.widget.resize(800, 600);
    host.widget.show();
    QStringList shared;
    SaveShareContext context;
    context.anchor = &host.widget;
    context.isPageOpen = [&] { return host.life.isOpen(); };
    context.showNotice = [&](const QString& text, NoticeDuration) { host.notices << text; };
    // Answers as the file's name asks: "fails" fails, "folder" only opens
    // the folder, "later" answers when told.
    ShareService::Done later;
    context.share = [&](const QString& path, const QString& text, ShareService::Done reported) {
        if (path.contains(QStringLiteral("fails")))
            return reported(ShareResult::failure(QStringLiteral("sem destino")));
        if (path.contains(QStringLiteral("folder")))
            return reported(ShareResult::success(ShareOutcome::folderOpened(QStringLiteral("sem e-mail"))));
        if (path.contains(QStringLiteral("later"))) {
            // The callback is kept and not called, so the test can answer the share later and see
            // what has waited for it.
            later = std::move(reported);
            return;
        }
        shared << path + QStringLiteral(" | ") + text;
        reported(ShareResult::success(ShareOutcome::handedOver()));
    };

    int done = 0;
    DialogFrame* no =
        saveThenOptionalShare(context, QStringLiteral("/tmp/a/cena.png"), QStringLiteral("t"), [&] { ++done; });
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("Arquivo salvo: cena.png")});
    EXPECT_EQ(no->titleLabel()->text(), QStringLiteral("Compartilhar"));
    EXPECT_TRUE(no->messageLabel()->text().contains(QStringLiteral("cena.png")));
    EXPECT_TRUE(no->messageLabel()->text().contains(QStringLiteral("foi salvo. Deseja compartilhar agora?")));
    QTest::mouseClick(&host.widget, Qt::LeftButton, {}, QPoint(3, 3)); // a tap outside does not answer
    EXPECT_FALSE(no->isFinished());
    // Answering no ends the flow at once: the completion callback runs and nothing is handed to
    // the share function.
    no->finish(QVariant(false));
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(shared.isEmpty());

    // No completion callback is given here, so the count stays at 1 until the delayed share
    // further down.
    saveThenOptionalShare(context, QStringLiteral("/tmp/b.pdf"), QStringLiteral("Quellbrix - PDF export"))
        ->finish(QVariant(true));
    EXPECT_EQ(shared, QStringList{QStringLiteral("/tmp/b.pdf | Quellbrix - PDF export")});
    EXPECT_EQ(host.notices.last(), QStringLiteral("Arquivo salvo: b.pdf")) << "a share handed over needs no word";
    saveThenOptionalShare(context, QStringLiteral("/tmp/fails.png"), QString())->finish(QVariant(true));
    EXPECT_EQ(host.notices.last(), QStringLiteral("Erro ao compartilhar: sem destino"));
    // Only the folder opened: not reported as a share.
    saveThenOptionalShare(context, QStringLiteral("/tmp/folder.png"), QString())->finish(QVariant(true));
    EXPECT_EQ(host.notices.last(),
              QStringLiteral("Arquivo não compartilhado (sem e-mail). A pasta dele foi aberta."));
    // Done once the share has answered, not before.
    saveThenOptionalShare(context, QStringLiteral("/tmp/later.png"), QString(), [&] {
        ++done;
    })->finish(QVariant(true));
    // The question has been answered with yes, but the share has not reported back, so the count
    // has not moved.
    EXPECT_EQ(done, 1);
    ASSERT_TRUE(later);
    later(ShareResult::failure(QStringLiteral("tarde")));
    EXPECT_EQ(done, 2);
    EXPECT_EQ(host.notices.last(), QStringLiteral("Erro ao compartilhar: tarde"));

    host.notices.clear();
    // An empty path asks nothing and shows no notice, yet the completion callback still runs, so a
    // caller waiting for it is not left hanging. A closed page is treated the same way below.
    EXPECT_EQ(saveThenOptionalShare(context, QString(), QString(), [&] { ++done; }), nullptr);
    host.life.close();
    EXPECT_EQ(saveThenOptionalShare(context, QStringLiteral("/tmp/c.png"), QString(), [&] { ++done; }), nullptr);
    EXPECT_TRUE(host.notices.isEmpty());
    // One for the no, one for the delayed share and one for each of the two calls that returned no
    // question.
    EXPECT_EQ(done, 4);
}

TEST(PickUserSavePath, SuggestsNormalisesAndTellsACancelFromAFailure)
{
    SaveDialogProbe probe;
    auto pick = [&](const QString& name, const QString& extension) {
        return pickUserSavePath(nullptr, name, extension, probe.function());
    };
    struct Chosen {
        const char* name;
        const char* extension;
        const char* answer;
        const char* suggested;
        const char* path;
    };
    // The rows cover the rules for names. "jpeg" becomes "jpg" and "Cena.QBR" gets a lower-case
    // ending. The dot in the folder "x.y" is not taken for an extension. Only the part after the
    // last slash or backslash is suggested. A chosen "FOTO.PNG" already matches "png" apart from
    // its case and is left alone.
    for (const Chosen& c : std::vector<Chosen>{
             {"chroma_1717171717171", "jpg", "/pasta/foto.jpeg", "chroma_1717171717171.jpg", "/pasta/foto.jpg"},
             {"Cena.QBR", "qbr", "/pasta/x.y/foto", "Cena.qbr", "/pasta/x.y/foto.qbr"},
             {"a/b\\c.txt", "png", "/pasta/FOTO.PNG", "c.png", "/pasta/FOTO.PNG"},
         }) {
        probe.answer = QString::fromUtf8(c.answer);
        const SavePathChoice chosen = pick(QString::fromUtf8(c.name), QString::fromUtf8(c.extension));
        ASSERT_TRUE(chosen.ok()) << c.name;
        EXPECT_EQ(chosen.value(), QString::fromUtf8(c.path));
        EXPECT_EQ(probe.suggestions.last(), QString::fromUtf8(c.suggested));
    }
    EXPECT_EQ(probe.titles.value(0), QStringLiteral("Salvar arquivo"));

    // Cancelled (or an empty answer): a success without a path.
    for (const std::optional<QString>& answer : {std::optional<QString>(QString()), std::optional<QString>()}) {
        probe.answer = answer;
        const SavePathChoice cancelled = pick(QStringLiteral("cena"), QStringLiteral("png"));
        ASSERT_TRUE(cancelled.ok());
        // Both forms of cancel must end as a success with no value, so that callers can stay
        // silent and keep error messages for real failures.
        EXPECT_FALSE(cancelled.value().has_value());
    }

    // The dialog failed: a failure with its reason.
    probe.failure = QStringLiteral("portal de arquivos indisponível");
    const SavePathChoice failed = pick(QStringLiteral("cena"), QStringLiteral("png"));
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), probe.failure);
    probe.failure.clear();

    // A refused name: a failure that says why, with no dialog shown.
    const int asked = int(probe.titles.size());
    // One name for each of the seven characters listed in the message. The number of dialogs shown
    // is compared afterwards and must not have grown.
    for (const char* name : {"cena:1", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b"}) {
        const SavePathChoice refused = pick(QString::fromUtf8(name), QStringLiteral("png"));
        EXPECT_FALSE(refused.ok()) << name;
        EXPECT_TRUE(refused.error().startsWith(QStringLiteral("Nome de arquivo não permitido."))) << name;
    }
    EXPECT_EQ(probe.titles.size(), asked);
    // Without a dialog function there is nobody to ask. The result is a failure and not a cancel,
    // so the caller has something to report.
    EXPECT_FALSE(pickUserSavePath(nullptr, QStringLiteral("cena"), QStringLiteral("png"), {}).ok());
}

} // namespace
