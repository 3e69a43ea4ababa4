#pragma once

#include "core/result.h"
#include "services/share_service.h"
#include "ui/notices.h"

#include <QString>
#include <functional>
#include <optional>

class DialogFrame;
class QWidget;

// Where a file is to be saved: the chosen path, or nothing when the user
// cancelled; a failure (with its reason) when no place could be asked for.
using SavePathChoice = Result<std::optional<QString>>;

// Shows a save dialog titled `title` with `suggestedName` in its name box,
// which asks before an existing file is replaced and adds `extension` to a
// name typed without one. Injected so that tests never open the system's
// dialog.
using SaveDialogFunction = std::function<SavePathChoice(QWidget* parent, const QString& title,
                                                        const QString& suggestedName, const QString& extension)>;

// The system's save dialog (QFileDialog), listing all files. It opens in the
// folder of the last file saved through it in this run, else in Documents.
SavePathChoice systemSaveDialog(QWidget* parent, const QString& title, const QString& suggestedName,
                                const QString& extension);

// True when the name holds a character that save dialogs refuse in a file
// name: < > : " | ? *
bool hasForbiddenFileNameCharacter(const QString& name);

// Why a file named `name` cannot be saved with `extension`, as the notice
// every save path shows before it asks for a place ("Nome de arquivo não
// permitido. ..."), or nothing when the name can be offered: the name that
// would be suggested holds one of < > : " | ? *.
std::optional<QString> fileNameRefusal(const QString& name, const QString& extension);

// Asks where to save a file named `name` with `extension`: suggests
// ensureFilenameWithExt(name, extension) in a dialog titled "Salvar arquivo"
// and returns the chosen path passed through normalizePathWithExt, or
// nothing when the user cancels or the dialog returns an empty path. Fails,
// with the reason for the user, when the suggested name holds a refused
// character (then no dialog is shown) or the dialog fails; only a real
// cancel is "nothing".
SavePathChoice pickUserSavePath(QWidget* parent, const QString& name, const QString& extension,
                                const SaveDialogFunction& dialog = systemSaveDialog);

// What saveThenOptionalShare needs of the page it reports to.
struct SaveShareContext {
    QWidget* anchor = nullptr;        // the question is shown over its window
    std::function<bool()> isPageOpen; // false once the page is closing
    std::function<void(const QString&, NoticeDuration)> showNotice;
    // Hands the file (and the text to go with it) to the system's share
    // sheet and answers `reported` once with what became of it.
    std::function<void(const QString& path, const QString& shareText, ShareService::Done reported)> share;
};

// Reports a written file and offers to share it: the notice "Arquivo salvo: "
// with the file's name for two seconds, then the question "Compartilhar"
// ("Não" / "Sim", not closed by a tap outside). Only "Sim" shares; a share
// failure shows "Erro ao compartilhar: " with its reason for four seconds,
// and a share that only opened the file's folder says so (folderOpenedText).
// Does nothing for an empty path or a closed page. Returns the question
// (nullptr when none is shown); `done` runs once the question has been
// answered and any sharing has been answered, or at once when nothing is
// asked.
DialogFrame* saveThenOptionalShare(const SaveShareContext& context, const QString& path, const QString& shareText,
                                   std::function<void()> done = {});
