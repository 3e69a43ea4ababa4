#pragma once

#include "services/share_service.h"

#include <chrono>

// Sharing on the free desktops: `xdg-email` opens the user's mail program
// with the subject, the text as body and the file attached. When it is
// missing or fails, a file's folder is opened in the file manager (and the
// answer says that nothing was sent), and a text goes to a mailto: link. Arguments go to the program as a list,
// never through a shell.
class XdgShareService : public ShareService {
    Q_OBJECT
public:
    // A mail program that is still running after this long has taken the
    // share (some stay in the foreground until their window closes).
    static constexpr std::chrono::milliseconds kHandOffTimeout{8000};

    explicit XdgShareService(QObject* parent = nullptr,
                             std::chrono::milliseconds handOffTimeout = kHandOffTimeout);

    void share(const ShareRequest& request, QWindow* window, Done done) override;

    // The arguments given to xdg-email for `request`.
    static QStringList xdgEmailArguments(const ShareRequest& request);

private:
    // Opens the file's folder, or a mailto: link for a text; `why` says why
    // the mail program did not take it.
    static void fallBack(const ShareRequest& request, const QString& why, const Done& done);

    std::chrono::milliseconds m_handOffTimeout;
};
