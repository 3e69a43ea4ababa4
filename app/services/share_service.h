#pragma once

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

// The system's share sheet behind one small interface: the Windows share UI
// on Windows, e-mail (xdg-email, then the file manager or a mailto: link)
// elsewhere. Tests give their own.
class ShareService : public QObject {
    Q_OBJECT
public:
    // Called once, on the UI thread, when the share sheet has returned or the
    // share has been handed over: nothing on success, else the reason.
    using Done = std::function<void(const std::optional<QString>& error)>;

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
