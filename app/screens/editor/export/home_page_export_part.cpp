/*
 * Runs the editor's exports: a menu leads either to a preview dialog that saves an image or a PDF,
 * or to a name dialog that writes the scene as a .qbr document. On the preview route the scene is
 * copied on the UI thread and drawn on a worker, and the scene and canvas behind the shown picture
 * are kept in a shared session that the later save reads. Waiting steps are coroutines on one set
 * of waits, and since the dialog can close during any of them, they check it again after each
 * wait. Both routes end by emitting fileSaved and then offering the file for sharing.
 */
#include "screens/editor/export/home_page_export_part.h"

#include "core/qbr_file.h"
#include "core/scene.h"
#include "dialogs/export_preview_dialog.h"
#include "dialogs/qbr_file_name_dialog.h"
#include "editor/editing_document.h"
#include "screens/editor/editor_context.h"
#include "services/export_service.h"
#include "services/whole_file_writer.h"
#include "ui/bottom_sheet.h"
#include "ui/icons.h"
#include "ui/menu_sheet.h"
#include "ui/scheduler.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// Texts of the export menu and of the export's notices.
namespace text {
const QString menuTitle = QStringLiteral("Exportar cenário");
const QString imageEntry = QStringLiteral("Exportar como PNG / JPEG");
const QString imageEntrySubtitle = QStringLiteral("Visualizar e escolher PNG ou JPEG");
const QString pdfEntry = QStringLiteral("Exportar como PDF");
const QString pdfEntrySubtitle = QStringLiteral("A4 para impressão (escolha orientação)");
const QString qbrEntry = QStringLiteral("Exportar como .qbr");
const QString qbrEntrySubtitle = QStringLiteral("Arquivo próprio do app (JSON)");
const QString noPreview = QStringLiteral("Erro ao processar imagem");
// Ends in a colon and a space because the error's own text is appended to it, as with qbrFailed.
const QString exportFailed = QStringLiteral("Erro ao exportar: ");
const QString qbrFailed = QStringLiteral("Erro ao exportar .qbr: ");
const QString cancelled = QStringLiteral("Salvamento cancelado");
const QString exportCancelled = QStringLiteral("Exportação cancelada");
const QString qbrShareText = QStringLiteral("Quellbrix - .qbr export");
} // namespace text

} // namespace

// One opening of the preview dialog: the dialog, the scene and canvas its
// preview shows (the export saves exactly that), and the state of its work.
struct HomePageExportPart::PreviewSession {
    // Becomes null by itself when the dialog is deleted, so callbacks that still hold the session
    // can test it before touching the dialog.
    QPointer<ExportPreviewDialog> dialog;
    Scene scene;
    ExportCanvas canvas;
    quint64 generation = 0; // a newer generation makes older captures stale
    // True from just before the path is asked for until the save ends or is given up. It covers
    // the stretch in which the dialog's own saving flag is not set yet.
    bool savePending = false;
    quint64 saves = 0;                      // numbers each save, for its progress timer
    std::shared_ptr<ExportControl> control; // of the running save
};

HomePageExportPart::HomePageExportPart(const EditorContext& context, const CanvasSizes& sizes,
                                       ExportHandoffs& handoffs, QObject* parent)
    : QObject(parent), m_context(context), m_sizes(sizes), m_handoffs(handoffs), m_waits(context.scheduler())
{
}

HomePageExportPart::~HomePageExportPart()
{
    // The sequences still waiting end here, before the part goes.
    m_waits.cancelAll();
}

// Reads the sizes afresh at each call, so a capture describes the layout of that moment. Without a
// page widget the pixel ratio falls back to 1.0.
ExportCanvas HomePageExportPart::currentExportCanvas() const
{
    ExportCanvas canvas;
    canvas.canvasSize = m_sizes.canvasSize();
    canvas.referenceSize = m_sizes.referenceCanvasSize();
    canvas.windowSize = m_sizes.windowSize();
    QWidget* page = m_context.pageWidget();
    canvas.devicePixelRatio = page ? page->devicePixelRatioF() : 1.0;
    return canvas;
}

// The callbacks capture this part and ask the page at the time they run, so a page that closes
// after the context was built is still noticed.
SaveShareContext HomePageExportPart::shareContext()
{
    SaveShareContext context;
    context.anchor = m_context.pageWidget();
    context.isPageOpen = [this] { return m_context.isPageOpen(); };
    context.showNotice = [this](const QString& notice, NoticeDuration duration) {
        m_context.showNotice(notice, duration);
    };
    context.share = [this](const QString& path, const QString&, ShareService::Done reported) {
        m_handoffs.shareFile(path, std::move(reported));
    };
    return context;
}

// ---- the menu

BottomSheet* HomePageExportPart::openExportMenu()
{
    // A sheet that is still up is returned as it is, so repeated requests do not stack a second
    // menu on the first.
    if (m_sheet && !m_sheet->isFinished())
        return m_sheet;
    auto* sheet = new MenuSheet(m_context.pageWidget(), m_sizes.windowSize().width(), text::menuTitle);
    m_sheet = sheet;

    struct Entry {
        icons::Icon icon;
        QString title;
        QString subtitle;
        std::function<void()> action;
    };
    const Entry entries[] = {
        {icons::Icon::image, text::imageEntry, text::imageEntrySubtitle,
         [this] { prepareAndPreviewExport(QStringLiteral("png")); }},
        {icons::Icon::pdf, text::pdfEntry, text::pdfEntrySubtitle,
         [this] { prepareAndPreviewExport(QStringLiteral("pdf")); }},
        {icons::Icon::file, text::qbrEntry, text::qbrEntrySubtitle, [this] { exportAsQbr(); }},
    };
    for (const Entry& entry : entries) {
        QPushButton* button = sheet->addEntry(entry.icon, entry.title, entry.subtitle);
        // The action is copied into the handler because the entries array is local and is gone by
        // the time a button is clicked.
        connect(button, &QPushButton::clicked, this, [this, sheet, action = entry.action] {
            // A further click on a sheet that is already finished must not start a second export.
            if (sheet->isFinished())
                return;
            sheet->dismiss();
            if (m_context.isPageOpen())
                action();
        });
    }
    sheet->open();
    // constFirst needs a non-empty list; the loop above has just added the three entries.
    sheet->entries().constFirst()->setFocus(Qt::PopupFocusReason);
    return sheet;
}

// ---- the preview dialog

ExportPreviewDialog* HomePageExportPart::prepareAndPreviewExport(const QString& format)
{
    m_previewOpen = true;
    m_handoffs.setExportPreviewOpen(true);
    // The handlers and coroutines share ownership of the session, so it outlives the dialog for as
    // long as one of them needs it. The session refers back to the dialog only weakly and does not
    // keep it alive.
    auto session = std::make_shared<PreviewSession>();
    auto* dialog = new ExportPreviewDialog(m_context.pageWidget(),
                                           ExportDialogData::initial(format, QDateTime::currentMSecsSinceEpoch()));
    session->dialog = dialog;
    connect(dialog, &ExportPreviewDialog::finished, this, [this] {
        m_previewOpen = false;
        if (m_context.isPageOpen())
            m_handoffs.setExportPreviewOpen(false);
    });
    connect(dialog, &ExportPreviewDialog::retryRequested, this, [this, session] {
        if (session->dialog) {
            session->dialog->setPreviewLoading();
            loadPreviewIntoDialog(session);
        }
    });
    connect(dialog, &ExportPreviewDialog::saveRequested, this, [this, session] { save(session); });
    // Sets a flag for the running export to see. The dialog leaves its saving state later, when
    // the finish handler in startSaving runs. Without a running save the request does nothing.
    connect(dialog, &ExportPreviewDialog::cancelSaveRequested, this, [session] {
        if (session->control)
            session->control->cancelled = true;
    });
    loadPreviewIntoDialog(session);
    dialog->open();
    dialog->saveButton()->setFocus(Qt::PopupFocusReason);
    return dialog;
}

// The count must rise before capturePreview starts, because that copies it at once. If a retry
// raises it from 1 to 2 while the first capture is still drawing, the first one finds 1 against 2
// and drops its picture.
void HomePageExportPart::loadPreviewIntoDialog(const std::shared_ptr<PreviewSession>& session)
{
    ++session->generation;
    capturePreview(session);
}

// Each wait gives false once the part goes: the sequence then stops where it
// is. (A co_await is never written in a condition: GCC 12 miscompiles that.)
QCoro::Task<> HomePageExportPart::capturePreview(std::shared_ptr<PreviewSession> session)
{
    const quint64 generation = session->generation;
    for (const std::chrono::milliseconds delay : kCaptureDelays) {
        bool going = true; // false once the part goes
        going = co_await m_waits.sleep(delay);
        if (!going)
            co_return;
        // A closed dialog or a newer generation: nothing is shown anywhere.
        if (!session->dialog || session->generation != generation)
            co_return;
        // Leaves the loop for the final setPreview below, so that a dialog still there does not
        // stay in its loading state.
        if (!m_context.isPageOpen())
            break;
        // A copy taken on the UI thread: the worker draws from it and never reads the document,
        // which may change meanwhile.
        Scene scene = m_context.document().scene();
        const ExportCanvas canvas = currentExportCanvas();
        const std::optional<QSize> source = exportRenderPixelSize(canvas);
        // The canvas may not be laid out yet: the next attempt waits longer.
        if (!source)
            continue;
        // Drawn off the UI thread, once, at the size the preview shows.
        const QSize box(ExportPreviewDialog::kPreviewMaxWidth, ExportPreviewDialog::kPreviewMaxHeight);
        auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
        connect(watcher, &QFutureWatcher<std::optional<QImage>>::finished, this,
                [watcher, session, generation, scene, canvas, source] {
                    watcher->deleteLater();
                    // Checked again because the dialog may have closed, or a retry begun, while
                    // the worker was drawing.
                    if (!session->dialog || session->generation != generation)
                        return;
                    std::optional<QImage> picture = watcher->result();
                    // The session takes over the scene and canvas together with a picture that was
                    // really drawn, so a failed drawing leaves the stored pair untouched.
                    if (picture) {
                        session->scene = scene;
                        session->canvas = canvas;
                    }
                    // The picture is drawn to fit the preview box, while the size passed beside it
                    // is the export's pixel size computed from the canvas.
                    session->dialog->setPreview(std::move(picture), source);
                });
        // The future is set after the connection is made, so the finished signal cannot be missed.
        // The worker's lambda holds copies and no pointer to this part, so it may run on after the
        // part is gone.
        watcher->setFuture(
            QtConcurrent::run([scene, canvas, box] { return renderScenePreview(scene, canvas, box); }));
        // The further delays serve a canvas without a layout, not a failed drawing: once a drawing
        // has started there is no other attempt.
        co_return;
    }
    // The page closed, or no attempt found a laid-out canvas.
    session->dialog->setPreview(std::nullopt, std::nullopt);
}

// Checks the dialog, the preview and the name before asking for a path, so a refusal costs the
// user no file dialog. The work itself starts in saveOnceFocusSettled.
void HomePageExportPart::save(const std::shared_ptr<PreviewSession>& session)
{
    ExportPreviewDialog* dialog = session->dialog;
    if (!dialog || dialog->data().saving || session->savePending)
        return;
    const ExportDialogData& data = dialog->data();
    if (!dialog->hasPreview()) {
        m_context.showNotice(text::noPreview);
        return;
    }
    QString baseName = data.fileName.trimmed();
    // A name of blanks alone counts as empty after trimming and is replaced by chroma_ and the
    // current time in milliseconds.
    if (baseName.isEmpty())
        baseName = QStringLiteral("chroma_%1").arg(QDateTime::currentMSecsSinceEpoch());
    const QString extension = export_service::formatExtension(data.selectedFormat);
    // A name the save dialog would refuse: say why, and leave the field to fix.
    if (const std::optional<QString> refusal = fileNameRefusal(baseName, extension)) {
        m_context.showNotice(*refusal);
        dialog->fileNameField()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Set before the path dialog opens, so another save request arriving meanwhile is turned away
    // at the top. Each later return in this method has to clear it, or the dialog could not save
    // again.
    session->savePending = true;
    // The answer has two layers: an error when no path could be asked for, and otherwise an
    // optional path that is empty after a cancel.
    const SavePathChoice choice = pickUserSavePath(m_context.pageWidget(), baseName, extension, m_saveDialog);
    if (!choice) {
        session->savePending = false;
        m_context.showNotice(text::exportFailed + choice.error());
        return;
    }
    // A cancel leaves the dialog open, as it was.
    const std::optional<QString> path = choice.value();
    // The preview dialog is tested too, since it may have gone while the path was being chosen.
    if (!path || path->isEmpty() || !session->dialog) {
        session->savePending = false;
        return;
    }
    // The focus (and with it any on-screen keyboard) goes first.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    if (QInputMethod* input = QGuiApplication::inputMethod())
        input->hide();
    saveOnceFocusSettled(session, *path);
}

// Takes the session and the path by value because a coroutine's reference parameters could dangle
// once it is suspended.
QCoro::Task<> HomePageExportPart::saveOnceFocusSettled(std::shared_ptr<PreviewSession> session, QString path)
{
    bool going = true; // false once the part goes
    going = co_await m_waits.sleep(kFocusSettle);
    if (!going)
        co_return;
    if (!session->dialog) {
        session->savePending = false;
        co_return;
    }
    session->dialog->setSaving(true);
    // Draw the saving card now, before the work starts.
    session->dialog->repaint();
    going = co_await m_waits.sleep(0ms);
    if (!going)
        co_return;
    startSaving(session, path);
}

void HomePageExportPart::startSaving(const std::shared_ptr<PreviewSession>& session, const QString& path)
{
    if (!session->dialog) {
        session->savePending = false;
        return;
    }
    const ExportDialogData& data = session->dialog->data();
    ExportOptions options;
    options.format = data.selectedFormat;
    options.size = data.selectedSize;
    options.scale = data.exportScale;
    options.landscape = data.landscape;
    // The fraction is cut off, not rounded: 89.9 becomes 89.
    options.jpegQuality = static_cast<int>(std::trunc(data.jpegQuality));
    options.page = data.page;
    // Each save gets its own control, so a cancel meant for an earlier save cannot stop this one.
    auto control = std::make_shared<ExportControl>();
    session->control = control;
    // If a first save ends and a second starts between two progress ticks, the counter goes from 1
    // to 2 and the first follower stops instead of reporting on the second save.
    const quint64 save = ++session->saves;
    const QString shareText =
        QStringLiteral("Quellbrix - %1 export").arg(export_service::formatName(options.format));

    auto* watcher = new QFutureWatcher<Result<ExportedFile>>(this);
    connect(watcher, &QFutureWatcher<Result<ExportedFile>>::finished, this,
            [this, watcher, session, path, shareText, control] {
                watcher->deleteLater();
                session->savePending = false;
                // Ends the progress follower and makes later cancel requests harmless. The handler
                // keeps its own pointer to the control because it still reads the cancelled flag
                // below.
                session->control.reset();
                const Result<ExportedFile> result = watcher->result();
                ExportPreviewDialog* dialog = session->dialog;
                if (!result) {
                    if (dialog)
                        dialog->setSaving(false);
                    // A cancelled save wrote nothing and says so; the dialog
                    // stays open for another try.
                    m_context.showNotice(control->cancelled.load() ? text::exportCancelled
                                                                   : text::exportFailed + result.error());
                    return;
                }
                // The dialog may be gone by now; the file exists all the same, so it is still
                // announced and offered for sharing.
                if (dialog) {
                    dialog->setSaving(false);
                    dialog->finish(QVariant(path));
                }
                Q_EMIT fileSaved(path);
                saveThenOptionalShare(shareContext(), path, shareText);
            });
    // The session's scene and canvas are passed, not the document's current ones, so the file
    // matches the preview.
    watcher->setFuture(m_exportRunner(session->scene, session->canvas, options, path, control));
    followProgress(session, save);
}

QCoro::Task<> HomePageExportPart::followProgress(std::shared_ptr<PreviewSession> session, quint64 save)
{
    bool going = true; // false once the part goes
    // A save that finishes within this first wait never shows progress, because its control has
    // been reset by then.
    going = co_await m_waits.sleep(kProgressAfter);
    while (going) {
        // Only this save, while it runs.
        if (!session->dialog || !session->control || session->saves != save)
            co_return;
        session->dialog->setSaveProgress(session->control->bandsDone.load(), session->control->bandsTotal.load());
        going = co_await m_waits.sleep(kProgressInterval);
    }
}

// ---- the project file

QbrFileNameDialog* HomePageExportPart::exportAsQbr()
{
    // The size is fixed as the name dialog opens, whereas the scene is read once a name has been
    // accepted.
    const QSizeF canvasSize = m_sizes.editingCanvasSize();
    const QString suggested = qbr::suggestedFileName(QDateTime::currentDateTime());
    auto* dialog = new QbrFileNameDialog(m_context.pageWidget(), suggested);
    connect(dialog, &QbrFileNameDialog::nameRefused, this,
            [this](const QString& notice) { m_context.showNotice(notice); });
    connect(dialog, &QbrFileNameDialog::finished, this, [this, canvasSize](const QVariant& result) {
        const std::optional<QString> name = QbrFileNameDialog::chosenName(result);
        if (!name || name->trimmed().isEmpty()) {
            m_context.showNotice(text::cancelled, NoticeDuration::twoSeconds);
            return;
        }
        // When the page has closed in the meantime, an accepted name writes nothing and shows no
        // notice.
        if (m_context.isPageOpen())
            writeQbr(name->trimmed(), m_context.document().scene(), canvasSize);
    });
    dialog->open();
    dialog->nameField()->setFocus(Qt::PopupFocusReason);
    dialog->nameField()->selectAll();
    return dialog;
}

// Builds the complete document in memory before asking for a path, so a scene that cannot be
// serialized is reported without a file dialog and without touching the disk.
void HomePageExportPart::writeQbr(const QString& fileName, const Scene& scene, QSizeF canvasSize)
{
    QByteArray bytes;
    // Building the document reports failure by exception, while the later steps return results
    // that are checked one by one.
    try {
        const QString projectName = qbr::projectNameFromFileName(fileName);
        const Json document = qbr::buildDocument(scene, projectName, canvasSize, sceneBackgroundBytes(scene),
                                                 QDateTime::currentDateTime());
        bytes = qbr::serializeDocument(document);
    } catch (const std::exception& e) {
        m_context.showNotice(text::qbrFailed + QString::fromUtf8(e.what()));
        return;
    }
    const SavePathChoice choice =
        pickUserSavePath(m_context.pageWidget(), fileName, QStringLiteral("qbr"), m_saveDialog);
    if (!choice) {
        m_context.showNotice(text::qbrFailed + choice.error());
        return;
    }
    const std::optional<QString> path = choice.value();
    if (!path || path->trimmed().isEmpty()) {
        m_context.showNotice(text::cancelled, NoticeDuration::twoSeconds);
        return;
    }
    const Result<qint64> written = writeWholeFile(*path, bytes);
    if (!written) {
        m_context.showNotice(text::qbrFailed + written.error());
        return;
    }
    // A write reported as successful is still checked on disk: a missing or empty file gets its
    // own error and is neither announced nor shared.
    const QFileInfo info(*path);
    if (!info.exists()) {
        m_context.showNotice(text::qbrFailed + qbr::kFileNotCreated);
        return;
    }
    if (info.size() < 1) {
        m_context.showNotice(text::qbrFailed + qbr::kFileSavedEmpty);
        return;
    }
    Q_EMIT fileSaved(*path);
    saveThenOptionalShare(shareContext(), *path, text::qbrShareText);
}
