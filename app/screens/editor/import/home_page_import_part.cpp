/*
 * Reads and checks a picture or project file on a worker thread, then applies the result to the
 * editing document back on the part's own thread. Menu entries and drops lead to importImageFile
 * or importQbrFile, which end with importFinished; command-line and handed-over paths lead to
 * handleExternalSharedQbrPath, which asks first and ends with externalPathHandled. Both project
 * routes meet in applyImportedQbrData, which changes the scene and then saves the settings. The
 * page may close during a wait, so isPageOpen is tested again before the document is changed.
 */
#include "screens/editor/import/home_page_import_part.h"

#include "core/bounded_file_read.h"
#include "core/image_import_check.h"
#include "core/qbr_file.h"
#include "editor/editing_document.h"
#include "screens/editor/editor_context.h"
#include "services/qbr_path_channel.h"
#include "services/scene_settings.h"
#include "services/shell_log.h"
#include "services/window_manager.h"
#include "ui/bottom_sheet.h"
#include "ui/dialog_frame.h"
#include "ui/icons.h"
#include "ui/menu_sheet.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Texts of the import menu and its notices.
namespace text {
const QString menuTitle = QStringLiteral("Importar");
const QString imageEntry = QStringLiteral("Importar imagem");
const QString imageEntrySubtitle = QStringLiteral("PNG / JPG / JPEG / WEBP");
const QString imageFilter = QStringLiteral("Imagens");
const QString qbrEntry = QStringLiteral("Importar projeto .qbr");
const QString qbrEntrySubtitle = QStringLiteral("Projeto nativo do Quellbrix");

const QString typeNotAllowed = QStringLiteral("Tipo de arquivo não permitido. Use PNG/JPG/JPEG/WEBP");
// Shown when the file has too few bytes; imageTooFewPixels below is for a picture that decodes but
// measures too little.
const QString imageTooSmall = QStringLiteral("Imagem muito pequena");
// The byte limit is spelled out here, unlike the pixel limit, which is filled in from its
// constant; a change to kMaxImportImageBytes has to change this text too.
const QString imageTooLarge = QStringLiteral("Imagem muito grande (máx 8 MB)");
const QString imageUndecodable = QStringLiteral("Arquivo inválido ou formato de imagem não suportado");
const QString imageTooFewPixels = QStringLiteral("Imagem inválida ou muito pequena");
// The picture's width and height, then the limit in millions of pixels.
const QString imageTooManyPixels = QStringLiteral("Imagem muito grande em pixels: %1 x %2 (máx %3 megapixels)");
const QString imageImported = QStringLiteral("Imagem importada com sucesso");
const QString imageFailed = QStringLiteral("Falha ao importar: ");

const QString chooseQbr = QStringLiteral("Selecione um arquivo .qbr válido");
const QString qbrUnreadable = QStringLiteral("Não foi possível ler o arquivo .qbr");
const QString qbrFailed = QStringLiteral("Falha ao importar .qbr: ");

const QString receivedGone = QStringLiteral("Arquivo recebido não está mais acessível");
const QString receivedEmpty = QStringLiteral("Arquivo recebido está vazio");
const QString receivedInvalid = QStringLiteral("Arquivo recebido não é um projeto .qbr válido");
const QString receivedFailed = QStringLiteral("Falha ao abrir arquivo recebido: ");
const QString askTitle = QStringLiteral("Importar projeto recebido?");
const QString askText =
    QStringLiteral("O arquivo recebido parece ser um projeto do Quellbrix. Deseja importar agora?");
const QString cancel = QStringLiteral("Cancelar");
const QString importAnswer = QStringLiteral("Importar");
} // namespace text

const QString kQbrSuffix = QStringLiteral(".qbr");

using FileRead = ClassifiedFileRead;

// Project bytes decoded.
struct ProjectDecode {
    // Shared and const because the result is copied from the worker's future and later into the
    // question's answer handler; the copies all point to one decoded document.
    std::shared_ptr<const Json> document; // null when the bytes are not a project
    // Refused for holding more markers than a scene may: how many.
    std::optional<size_t> tooManyShapes;
};

ProjectDecode decodeProject(const QByteArray& bytes)
{
    qbr::DecodedProject decoded = qbr::decodeProject(bytes);
    ProjectDecode result;
    result.tooManyShapes = decoded.tooManyShapes;
    if (decoded.document)
        result.document = std::make_shared<const Json>(std::move(*decoded.document));
    return result;
}

// A project file read and decoded.
struct ProjectRead {
    FileRead file;
    // Meaningful only when the file's status is ok; a failed read leaves it false.
    bool empty = false; // the file holds no bytes
    ProjectDecode decoded;
};

// Runs on a worker thread, so it touches no member of the part. Decoding is skipped for a failed
// or empty read, which leaves `decoded.document` null; callers therefore look at the status and
// `empty` before they take null to mean a file that is not a project.
ProjectRead readProject(const QString& path)
{
    ProjectRead result;
    result.file = readFileClassified(path, HomePageImportPart::kMaxProjectBytes);
    if (result.file.status == FileRead::Status::ok) {
        result.empty = result.file.bytes.isEmpty();
        if (!result.empty)
            result.decoded = decodeProject(result.file.bytes);
        result.file.bytes = QByteArray(); // the decoded document is all that is needed
    }
    return result;
}

// Runs `work` on the worker pool and hands its result to `done` on the
// thread of `context`, unless `context` is gone by then.
template <typename T> void runInBackground(QObject* context, std::function<T()> work, std::function<void(T)> done)
{
    // As a child of `context` the watcher dies with it, and `done` is then not called. The work
    // itself still runs to its end, so it must capture what it needs by value and not reach into
    // `context`.
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        T result = watcher->result();
        // Deleted later because this lambda runs inside the watcher's own signal; deleting it here
        // would destroy the lambda, and `done` with it, before the call below.
        watcher->deleteLater();
        done(std::move(result));
    });
    // Set after the connection, so that work which ends at once cannot finish unnoticed.
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

QStringList acceptedImageExtensions()
{
    QStringList extensions;
    for (const char* extension : kAcceptedImageExtensions)
        extensions << QString::fromLatin1(extension);
    return extensions;
}

bool isProjectFileName(const QString& name)
{
    // Only the end of the name counts, in any letter case: "Plan.QBR" passes, "plan.qbr.zip" does
    // not.
    return name.toLower().endsWith(kQbrSuffix);
}

// The path as handed over: trimmed, without double quotes; nothing when it
// does not name a project file.
std::optional<QString> cleanProjectPath(const QString& text)
{
    // Quotes are removed wherever they stand, so a path quoted for a shell still works: ` "/tmp/My
    // plan.qbr" ` becomes `/tmp/My plan.qbr`. The suffix is tested after that, since a closing
    // quote would hide it.
    QString path = text.trimmed();
    path.remove(QLatin1Char('"'));
    if (path.isEmpty() || !isProjectFileName(path))
        return std::nullopt;
    return path;
}

} // namespace

HomePageImportPart::HomePageImportPart(const EditorContext& context, const CanvasSizes& sizes, ConfigSaver& config,
                                       WindowManager& windowManager, QObject* parent)
    : QObject(parent), m_context(context), m_sizes(sizes), m_config(config), m_windowManager(windowManager),
      m_openFileDialog(&systemOpenFileDialog)
{
}

void HomePageImportPart::setOpenFileDialog(OpenFileDialog dialog)
{
    // An empty function brings back the system dialog; stored as it is, it would throw
    // std::bad_function_call when a menu entry calls it.
    m_openFileDialog = dialog ? std::move(dialog) : OpenFileDialog(&systemOpenFileDialog);
}

QString HomePageImportPart::systemOpenFileDialog(QWidget* parent, const OpenFileRequest& request)
{
    QString filter;
    QStandardPaths::StandardLocation start = QStandardPaths::DocumentsLocation;
    // An empty extension list leaves the filter empty, which shows every file, and starts in the
    // documents folder. With "png" and "webp" the filter becomes "Imagens (*.png *.PNG *.webp
    // *.WEBP)" and the start is the pictures folder.
    if (!request.extensions.isEmpty()) {
        // Both letter cases: the file system may tell them apart.
        QStringList patterns;
        for (const QString& extension : request.extensions)
            patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
        filter = text::imageFilter + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        start = QStandardPaths::PicturesLocation;
    }
    // The user's pictures or documents when that folder exists, else home.
    QString folder = QStandardPaths::writableLocation(start);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QFileDialog::getOpenFileName(parent, request.title, folder, filter);
}

// Null before the first question and again once the dialog has been deleted, as m_question is a
// QPointer.
DialogFrame* HomePageImportPart::receivedQuestion() const
{
    return m_question;
}

void HomePageImportPart::notify(const QString& textToShow, NoticeDuration duration)
{
    // Background work can end after the page has closed; its notices are dropped here, so callers
    // need their own page test only for changes to the document or for new dialogs.
    if (m_context.isPageOpen())
        m_context.showNotice(textToShow, duration);
}

// ---- the import menu

BottomSheet* HomePageImportPart::openImportMenu()
{
    // The pointer clears itself when the sheet is deleted; the second test covers a sheet that has
    // finished but still exists, so that a new one opens in its place.
    if (m_sheet && !m_sheet->isFinished())
        return m_sheet;
    auto* sheet = new MenuSheet(m_context.pageWidget(), m_sizes.windowSize().width(), text::menuTitle);
    m_sheet = sheet;

    // Each entry closes the sheet, then starts its action from the event loop
    // without waiting for it.
    auto addEntry = [&](icons::Icon icon, const QString& entryTitle, const QString& subtitle,
                        void (HomePageImportPart::*action)()) {
        QPushButton* entry = sheet->addEntry(icon, entryTitle, subtitle);
        connect(entry, &QPushButton::clicked, this, [this, sheet, entryTitle, action] {
            // A second click that arrives while the sheet is closing must not start the action
            // twice.
            if (sheet->isFinished())
                return;
            sheet->finish(entryTitle);
            QMetaObject::invokeMethod(
                this,
                [this, action] {
                    // The page may have closed between the click and this queued call.
                    if (m_context.isPageOpen())
                        (this->*action)();
                },
                Qt::QueuedConnection);
        });
        return entry;
    };
    QPushButton* first =
        addEntry(icons::Icon::image, text::imageEntry, text::imageEntrySubtitle, &HomePageImportPart::importImage);
    addEntry(icons::Icon::file, text::qbrEntry, text::qbrEntrySubtitle, &HomePageImportPart::importQbr);

    sheet->open();
    first->setFocus(Qt::PopupFocusReason);
    return sheet;
}

// ---- images

void HomePageImportPart::importImage()
{
    // The file dialog runs its own event loop, in which this part can be deleted. `self` is tested
    // first below because m_context is a member and may not be read after that.
    const QPointer<HomePageImportPart> self(this);
    const QString path = m_openFileDialog(m_context.pageWidget(), {text::imageEntry, acceptedImageExtensions()});
    if (!self || path.isEmpty() || !m_context.isPageOpen())
        return;
    importImageFile(path);
}

void HomePageImportPart::importImageFile(const QString& path)
{
    // Every check runs on the worker, in the order checkImportImageFile
    // applies them; a file larger than the limit is not read whole.
    runInBackground<ImageImportCheck>(
        this, [path] { return checkImportImageFile(path); },
        [this](ImageImportCheck check) { finishImageImport(check); });
}

void HomePageImportPart::handleImportedBytes(const QByteArray& bytes, const QString& path)
{
    // The name plays no part here: the extension is not checked, and the bytes alone decide
    // whether the picture is accepted.
    Q_UNUSED(path)
    runInBackground<ImageImportCheck>(
        this, [bytes] { return checkImportImageBytes(bytes); },
        [this](ImageImportCheck check) { finishImageImport(check); });
}

// Back on the part's thread after the checks. Each outcome leads to the signal at the end, even an
// accepted picture that is not applied because the page has closed, so a listener waiting for
// importFinished gets it.
void HomePageImportPart::finishImageImport(const ImageImportCheck& check)
{
    using Outcome = ImageImportCheck::Outcome;
    switch (check.outcome) {
    case Outcome::accepted:
        if (m_context.isPageOpen()) {
            // The background is kept as bytes: saving the settings writes
            // the application's own copy, so it does not depend on the
            // imported file staying where it is.
            m_context.document().setBackgroundImage(check.bytes, BackgroundPicture::decode(check.bytes));
            notify(text::imageImported);
        }
        break;
    case Outcome::typeNotAllowed:
        notify(text::typeNotAllowed);
        break;
    // Both outcomes bring their reason in check.error, which follows the prefix.
    case Outcome::missing:
    case Outcome::readFailed:
        notify(text::imageFailed + check.error);
        break;
    case Outcome::tooSmall:
        notify(text::imageTooSmall);
        break;
    case Outcome::tooLarge:
        notify(text::imageTooLarge);
        break;
    case Outcome::tooManyPixels:
        // The limit is shown in whole millions: the integer division drops any remainder.
        notify(text::imageTooManyPixels.arg(check.pixelSize.width())
                   .arg(check.pixelSize.height())
                   .arg(kMaxImportImagePixels / 1000000));
        break;
    case Outcome::notRegular:
    case Outcome::undecodable:
        notify(text::imageUndecodable);
        break;
    case Outcome::tooFewPixels:
        notify(text::imageTooFewPixels);
        break;
    }
    Q_EMIT importFinished();
}

// ---- project files from the menu

void HomePageImportPart::importQbr()
{
    const QPointer<HomePageImportPart> self(this);
    const QString path = m_openFileDialog(m_context.pageWidget(), {text::qbrEntry, {}});
    if (!self || path.isEmpty() || !m_context.isPageOpen())
        return;
    importQbrFile(path);
}

void HomePageImportPart::importQbrFile(const QString& path)
{
    // The trimmed name serves only the suffix test; the file is read from `path` as given. A path
    // ending in a slash, such as "/tmp/plan.qbr/", has no file name, so the whole path is tested
    // instead and refused for its last character.
    QString name = QFileInfo(path).fileName().trimmed();
    if (name.isEmpty())
        name = path;
    if (!isProjectFileName(name)) {
        notify(text::chooseQbr);
        Q_EMIT importFinished();
        return;
    }
    runInBackground<ProjectRead>(
        this, [path] { return readProject(path); },
        [this](ProjectRead read) {
            // importFinished must be emitted once for each result. The branch for too many markers
            // emits it itself and applyDecodedFromMenu does so at its end; the test after the
            // switch covers the rest, namely an empty file and each status other than ok.
            switch (read.file.status) {
            case FileRead::Status::ok:
                if (read.empty) {
                    notify(text::qbrUnreadable);
                } else if (read.decoded.tooManyShapes) {
                    notify(qbr::tooManyShapesNotice(*read.decoded.tooManyShapes));
                    Q_EMIT importFinished();
                } else {
                    applyDecodedFromMenu(read.decoded.document);
                }
                break;
            case FileRead::Status::missing:
                notify(text::qbrUnreadable);
                break;
            case FileRead::Status::failed:
                notify(text::qbrFailed + read.file.error);
                break;
            case FileRead::Status::tooLarge:
            case FileRead::Status::notRegular:
                // Too large to be a project, or no file at all.
                notify(qbr::kInvalidFileNotice);
                break;
            }
            if (read.file.status != FileRead::Status::ok || read.empty)
                Q_EMIT importFinished();
        });
}

void HomePageImportPart::parseAndApplyImportedQbrBytes(const QByteArray& bytes)
{
    runInBackground<ProjectDecode>(
        this, [bytes] { return decodeProject(bytes); },
        [this](ProjectDecode decoded) {
            // Tested before the document, so that an overfull project is refused with its marker
            // count and not with the general notice for invalid files.
            if (decoded.tooManyShapes) {
                notify(qbr::tooManyShapesNotice(*decoded.tooManyShapes));
                Q_EMIT importFinished();
                return;
            }
            applyDecodedFromMenu(decoded.document);
        });
}

// The common end of the menu, drop and byte imports: null gives the invalid-file notice, a closed
// page gives nothing, and importFinished follows in each case.
void HomePageImportPart::applyDecodedFromMenu(const std::shared_ptr<const Json>& document)
{
    if (!document) {
        notify(qbr::kInvalidFileNotice);
    } else if (m_context.isPageOpen()) {
        try {
            // A marker that cannot be read throws. It is caught here because an exception must not
            // pass through Qt's event loop, and because importFinished would otherwise be skipped.
            applyImportedQbrData(*document);
        } catch (const std::exception& e) {
            notify(text::qbrFailed + QString::fromUtf8(e.what()));
        }
    }
    Q_EMIT importFinished();
}

void HomePageImportPart::applyImportedQbrData(const Json& document)
{
    EditingDocument& editing = m_context.document();
    const qbr::ApplyOutcome outcome = qbr::applyImportedQbrData(document, editing.scene());
    // Any other kind only shows its notice; applyScene and the save below are not reached.
    if (outcome.kind != qbr::ApplyOutcome::Kind::applied) {
        notify(outcome.notice);
        return;
    }
    // One undo step; marks the scene changed.
    editing.applyScene(outcome.scene, BackgroundPicture::read(outcome.scene));
    qCInfo(lcShell) << "project imported:" << outcome.scene.shapes.size() << "markers";
    // Saved after applyScene, so that the imported scene is what gets stored. Pictures imported
    // alone do not come this way and are not saved at once.
    m_config.saveConfig();
    notify(outcome.notice, NoticeDuration::twoSeconds);
}

// ---- drag and drop

std::optional<QString> HomePageImportPart::importableDroppedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = mime->urls();
    // Only the first URL counts: of three dropped files the other two are ignored, and a web
    // address in first place refuses the whole drop.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return std::nullopt;
    const QString path = urls.first().toLocalFile();
    const QString name = QFileInfo(path).fileName();
    if (isProjectFileName(name) || isAcceptedImageFileName(name))
        return path;
    return std::nullopt;
}

void HomePageImportPart::importDroppedFile(const QString& path)
{
    // Whatever is not named as a project goes to the image import, whose own extension check
    // refuses other types.
    if (isProjectFileName(QFileInfo(path).fileName()))
        importQbrFile(path);
    else
        importImageFile(path);
}

// ---- files from outside

void HomePageImportPart::initializeDesktopExternalQbrImport(QbrPathChannel* stream)
{
    // Dropping the earlier connection first keeps a repeated call with the same channel from
    // delivering each path twice. A null `stream` simply ends the listening.
    stopListening();
    m_stream = stream;
    if (m_stream)
        connect(m_stream, &QbrPathChannel::pathReceived, this, &HomePageImportPart::receivePath);
}

void HomePageImportPart::stopListening()
{
    if (m_stream)
        m_stream->disconnect(this);
    m_stream = nullptr;
}

void HomePageImportPart::receivePath(const QString& received)
{
    const std::optional<QString> path = cleanProjectPath(received);
    // Paths that arrive while one is being handled are dropped, not queued.
    if (!path || !m_context.isPageOpen() || m_isHandlingExternalQbr)
        return;
    // Stays set through the delay, the read and the question. Every way out has to clear it, or
    // later paths would be dropped for as long as the part lives; the closed page below and the
    // `finished` callback do so.
    m_isHandlingExternalQbr = true;
    // The results go only to logWindowFailure; the import carries on even if the window does not
    // come forward. The wait that follows is 16 + 180 = 196 ms.
    logWindowFailure(m_windowManager.show(), "show");
    logWindowFailure(m_windowManager.focus(), "focus");
    // The window's frame, then a moment for it to settle in front.
    m_context.scheduler().schedule(kFrameWait + kReceivedSettle, this, [this, p = *path] {
        if (!m_context.isPageOpen()) {
            m_isHandlingExternalQbr = false;
            return;
        }
        handleExternalSharedQbrPath(p, [this] { m_isHandlingExternalQbr = false; });
    });
}

void HomePageImportPart::handleInitialDesktopQbrOpenIfNeeded(const std::optional<QString>& initialQbrPath)
{
    // A missing or blank path returns before the flag is set, so a later call with a real path
    // still works. A path that is not a project file does use up the single chance.
    if (m_initialQbrOpenHandled || !initialQbrPath || initialQbrPath->trimmed().isEmpty())
        return;
    m_initialQbrOpenHandled = true;
    const std::optional<QString> path = cleanProjectPath(*initialQbrPath);
    if (!path || !m_context.isPageOpen())
        return;
    // After the current frame has been drawn.
    m_context.scheduler().schedule(kFrameWait, this, [this, p = *path] {
        if (m_context.isPageOpen())
            handleExternalSharedQbrPath(p);
    });
}

void HomePageImportPart::handleExternalSharedQbrPath(const QString& path, std::function<void()> finished)
{
    // Runs once when the file has been dealt with in any way.
    auto done = [this, path, finished = std::move(finished)] {
        // The signal goes out before `finished`, so for a handed-over path a directly connected
        // slot still sees isHandlingExternalQbr() as true.
        Q_EMIT externalPathHandled(path);
        if (finished)
            finished();
    };
    runInBackground<ProjectRead>(
        this, [path] { return readProject(path); },
        [this, path, done](ProjectRead read) {
            switch (read.file.status) {
            case FileRead::Status::missing:
                notify(text::receivedGone);
                done();
                return;
            case FileRead::Status::failed:
                notify(text::receivedFailed + read.file.error);
                done();
                return;
            case FileRead::Status::tooLarge:
            case FileRead::Status::notRegular:
                notify(text::receivedInvalid);
                done();
                return;
            case FileRead::Status::ok:
                break;
            }
            if (read.empty) {
                notify(text::receivedEmpty);
                done();
                return;
            }
            // Comes before the test for a null document, so that the user reads the marker count
            // and not the general invalid notice.
            if (read.decoded.tooManyShapes) {
                notify(qbr::tooManyShapesNotice(*read.decoded.tooManyShapes));
                done();
                return;
            }
            if (!read.decoded.document) {
                notify(text::receivedInvalid);
                done();
                return;
            }
            // The question needs the page's widget as its parent; without an open page the file
            // counts as dealt with and is not imported.
            if (!m_context.isPageOpen()) {
                done();
                return;
            }

            auto* question = new DialogFrame(m_context.pageWidget());
            m_question = question;
            question->setTitle(text::askTitle);
            question->setMessage(text::askText);
            question->addAction(text::cancel, QVariant(false))->setAutoDefault(true);
            QPushButton* importButton = question->addAction(text::importAnswer, QVariant(true));
            importButton->setAutoDefault(true);
            // A tap outside closes it without an answer, which counts as no.
            connect(question, &ModalOverlay::finished, this,
                    [this, document = read.decoded.document, done](const QVariant& answer) {
                        // The type is tested because a dialog closed without a button gives no
                        // bool. The page is tested again since it may have closed while the
                        // question stood open.
                        if (answer.typeId() == QMetaType::Bool && answer.toBool() && m_context.isPageOpen()) {
                            try {
                                applyImportedQbrData(*document);
                            } catch (const std::exception& e) {
                                notify(text::receivedFailed + QString::fromUtf8(e.what()));
                            }
                        }
                        // Reached after yes, no, a dismissed dialog and a caught exception alike,
                        // which is what lets the next handed-over path in.
                        done();
                    });
            question->open();
            importButton->setDefault(true);
            importButton->setFocus(Qt::PopupFocusReason);
            qCInfo(lcShell).noquote() << "import question shown:" << path;
        });
}
