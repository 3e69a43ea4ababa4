/*
 * Covers the two ends of saving a file: asking where it goes, and reporting it once written.
 * pickUserSavePath() builds the suggested name, refuses forbidden characters, runs the given
 * dialog and normalizes the path it returns. After the caller has written the file,
 * saveThenOptionalShare() shows a notice and opens a question whose answer arrives later through
 * callbacks, ending in the caller's `done`. The folder last used by systemSaveDialog() is the one
 * piece of state kept between calls.
 */
#include "dialogs/save_then_optional_share.h"

#include "core/file_name_helpers.h"
#include "ui/dialog_frame.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <algorithm>

namespace {

namespace text {
const QString saveTitle = QStringLiteral("Salvar arquivo");
const QString saved = QStringLiteral("Arquivo salvo: ");
const QString shareTitle = QStringLiteral("Compartilhar");
const QString shareQuestion = QStringLiteral("O arquivo \"%1\" foi salvo. Deseja compartilhar agora?");
const QString no = QStringLiteral("Não");
const QString yes = QStringLiteral("Sim");
const QString shareFailed = QStringLiteral("Erro ao compartilhar: ");
const QString noShare = QStringLiteral("compartilhamento indisponível");
const QString noSaveDialog = QStringLiteral("nenhuma janela de salvamento disponível");
const QString nameRefused = QStringLiteral("Nome de arquivo não permitido. Não use os caracteres < > : \" | ? *");
} // namespace text

// The folder of the last file saved through the system dialog in this run.
QString& lastSaveFolder()
{
    // Empty until a save dialog has been accepted; returned by reference so that
    // systemSaveDialog() can both read and replace it.
    static QString folder;
    return folder;
}

} // namespace

SavePathChoice systemSaveDialog(QWidget* parent, const QString& title, const QString& suggestedName,
                                const QString& extension)
{
    QString folder = lastSaveFolder();
    // The remembered folder may have been removed or unmounted since the last save, so it is
    // checked on each use.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(extension);
    dialog.setDirectory(folder);
    dialog.selectFile(suggestedName);
    // exec() blocks in its own event loop until the user decides. Cancelling is a success holding
    // nothing, which callers can tell apart from a failure.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return SavePathChoice::success(std::nullopt);
    const QString chosen = dialog.selectedFiles().constFirst();
    // Stored after acceptance, so a cancelled dialog leaves the earlier folder in place.
    lastSaveFolder() = QFileInfo(chosen).absolutePath();
    return SavePathChoice::success(chosen);
}

bool hasForbiddenFileNameCharacter(const QString& name)
{
    // The text nameRefused lists these same characters for the user; change both together. Being
    // static, the string can be used by the lambda without a capture.
    static const QString forbidden = QStringLiteral("<>:\"|?*");
    return std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); });
}

// Tests the same completed name that pickUserSavePath() builds, so a name accepted here is not
// refused there for its characters when the extension is the same.
std::optional<QString> fileNameRefusal(const QString& name, const QString& extension)
{
    if (hasForbiddenFileNameCharacter(ensureFilenameWithExt(name, extension)))
        return text::nameRefused;
    return std::nullopt;
}

SavePathChoice pickUserSavePath(QWidget* parent, const QString& name, const QString& extension,
                                const SaveDialogFunction& dialog)
{
    const QString suggested = ensureFilenameWithExt(name, extension);
    if (hasForbiddenFileNameCharacter(suggested))
        return SavePathChoice::failure(text::nameRefused);
    // Calling an empty std::function would throw, so a missing dialog is reported as a failure
    // instead.
    if (!dialog)
        return SavePathChoice::failure(text::noSaveDialog);
    const SavePathChoice chosen = dialog(parent, text::saveTitle, suggested, normalizeExtension(extension));
    // Two layers are unpacked here: the Result tells whether the dialog worked, and the optional
    // inside it whether a path was chosen. A failure is passed on with its own reason.
    if (!chosen)
        return chosen;
    if (!chosen.value() || chosen.value()->isEmpty())
        return SavePathChoice::success(std::nullopt);
    return SavePathChoice::success(normalizePathWithExt(*chosen.value(), extension));
}

DialogFrame* saveThenOptionalShare(const SaveShareContext& context, const QString& path, const QString& shareText,
                                   std::function<void()> done)
{
    // Each route below ends in this call, which lets callers leave `done` empty.
    auto finish = [done] {
        if (done)
            done();
    };
    // Asked again before each later notice, because the page can close while the question or the
    // share is pending. A context without isPageOpen counts as open as long as it has an anchor.
    auto pageOpen = [context] { return context.anchor && (!context.isPageOpen || context.isPageOpen()); };
    if (path.isEmpty() || !pageOpen()) {
        finish();
        return nullptr;
    }
    QString displayName = QFileInfo(path).fileName();
    // A path ending in a slash, such as "out/", has an empty file name; the whole path is shown
    // then.
    if (displayName.isEmpty())
        displayName = path;
    if (context.showNotice)
        context.showNotice(text::saved + displayName, NoticeDuration::twoSeconds);

    DialogOptions options;
    options.dismissOnTapOutside = false;
    auto* question = new DialogFrame(context.anchor, options);
    question->setTitle(text::shareTitle);
    question->setMessage(text::shareQuestion.arg(displayName));
    question->addAction(text::no, QVariant(false))->setAutoDefault(true);
    QPushButton* yes = question->addAction(text::yes, QVariant(true));
    yes->setAutoDefault(true);
    // The answer comes after this function has returned, so the lambda holds copies of all it
    // needs. With the question as context object, the connection ends when the question is
    // destroyed.
    QObject::connect(question, &DialogFrame::finished, question,
                     [context, path, shareText, finish, pageOpen](const QVariant& answer) {
                         // Any result other than a bool that is true counts as "Não", including
                         // one that carries no answer at all.
                         if (!(answer.typeId() == QMetaType::Bool && answer.toBool())) {
                             finish();
                             return;
                         }
                         if (!context.share) {
                             if (pageOpen() && context.showNotice)
                                 context.showNotice(text::shareFailed + text::noShare, kDefaultNoticeDuration);
                             finish();
                             return;
                         }
                         // The share may answer after the question is gone, so this callback does
                         // not touch it. A closed page suppresses the notice but not finish(), and
                         // a plain success shows no notice.
                         context.share(path, shareText, [context, finish, pageOpen](const ShareResult& result) {
                             if (pageOpen() && context.showNotice) {
                                 if (!result)
                                     context.showNotice(text::shareFailed + result.error(),
                                                        kDefaultNoticeDuration);
                                 else if (result->kind == ShareOutcome::Kind::folderOpened)
                                     context.showNotice(folderOpenedText(result->why), kDefaultNoticeDuration);
                             }
                             finish();
                         });
                     });
    question->open();
    // Together with auto-default, this makes Enter choose "Sim" as soon as the question appears.
    yes->setFocus(Qt::PopupFocusReason);
    return question;
}
