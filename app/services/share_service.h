#pragma once

#include "core/result.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWindow;

// What is handed to the system's share sheet: a text with a subject, and
// optionally one file.
struct ShareRequest {
    QString subject;
    QString text;
    QString filePath; // empty for a text alone
};

// What became of a share that did not fail.
struct ShareOutcome {
    enum class Kind {
        // The share sheet or a mail program has it (for a text, also a
        // mailto: link the desktop opened).
        handedOver,
        // Nothing was sent: no mail program took the file, and its folder was
        // opened in the file manager so that the user can pass it on.
        folderOpened,
    };
    Kind kind = Kind::handedOver;
    QString why; // folderOpened: why no mail program took the file

    static ShareOutcome handedOver() { return {}; }
    static ShareOutcome folderOpened(QString why) { return {Kind::folderOpened, std::move(why)}; }
};
using ShareResult = Result<ShareOutcome>;

// What the user is told when a share only opened the file's folder.
QString folderOpenedText(const QString& why);

// The system's share sheet behind one small interface: the Windows share UI
// on Windows, e-mail (xdg-email, then the file manager or a mailto: link)
// elsewhere. Tests give their own.
class ShareService : public QObject {
    Q_OBJECT
public:
    // Called once, on the UI thread, when the share sheet has returned or the
    // share has been handed over or left to the user: what became of it, or
    // why it failed.
    using Done = std::function<void(const ShareResult& result)>;

    using QObject::QObject;

    // Hands `request` to the system over `window` (may be null) and calls
    // `done` once the system has taken it or failed.
    virtual void share(const ShareRequest& request, QWindow* window, Done done) = 0;

    // The share service of this system, created on first use; it lives as
    // long as the application.
    static ShareService& system();
};

// The share text for a written export, by the file's extension:
// "Quellbrix - PNG export", "... JPEG ...", "... PDF ...", "Quellbrix - .qbr export".
QString shareTextForExportedFile(const QString& path);

// The system's share service for this platform.
std::unique_ptr<ShareService> createSystemShareService(QObject* parent = nullptr);
