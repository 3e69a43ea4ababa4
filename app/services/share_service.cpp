/*
 * Chooses the share implementation at build time, keeps one instance for the whole application and
 * words the texts that go with a share. On Windows a request passes to the native share UI with
 * the window's handle, and its answer returns through the application's event loop; other
 * platforms use XdgShareService.
 */
#include "services/share_service.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include "services/share_service_windows.h"

#include <QMetaObject>
#include <QWindow>
#else
#include "services/share_service_xdg.h"
#endif

namespace {

#ifdef Q_OS_WIN
// The Windows share UI of the window that asks (DataTransferManager).
class WindowsShareService : public ShareService {
public:
    using ShareService::ShareService;

    void share(const ShareRequest& request, QWindow* window, Done done) override
    {
        // Without a window there is no handle to pass on, so `done` is called at once, before
        // share() returns; answers from the share UI arrive later, through the queue.
        if (!window) {
            done(ShareResult::failure(QStringLiteral("nenhuma janela para o compartilhamento")));
            return;
        }
        winshare::showShareUi(reinterpret_cast<void*>(window->winId()), request.subject.toStdWString(),
                              request.text.toStdWString(), request.filePath.toStdWString(),
                              [done](const std::wstring& error) {
                                  // May come from a WinRT callback: answer on the UI thread.
                                  QMetaObject::invokeMethod(
                                      QCoreApplication::instance(),
                                      [done, error] {
                                          // An empty error string is how the share UI reports
                                          // success.
                                          if (error.empty())
                                              done(ShareResult::success(ShareOutcome::handedOver()));
                                          else
                                              done(ShareResult::failure(QString::fromStdWString(error)));
                                      },
                                      Qt::QueuedConnection);
                              });
    }
};
#endif

} // namespace

ShareService& ShareService::system()
{
    // The application object is the parent and deletes the service; QPointer then turns null, so a
    // later call creates a new one instead of using a dangling pointer.
    static QPointer<ShareService> instance;
    // release() leaves the parent as sole owner, so the application object should exist before the
    // first call.
    if (!instance)
        instance = createSystemShareService(QCoreApplication::instance()).release();
    return *instance;
}

std::unique_ptr<ShareService> createSystemShareService(QObject* parent)
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsShareService>(parent);
#else
    return std::make_unique<XdgShareService>(parent);
#endif
}

QString folderOpenedText(const QString& why)
{
    return QStringLiteral("Arquivo não compartilhado (%1). A pasta dele foi aberta.").arg(why);
}

QString shareTextForExportedFile(const QString& path)
{
    // Only the part after the last dot counts, in any case: "foto.final.JPG" gives "jpg" and ends
    // up as "JPEG", while "plano.pdf" becomes "PDF".
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QStringLiteral("qbr"))
        return QStringLiteral("Quellbrix - .qbr export");
    QString kind = extension.toUpper();
    if (extension == QStringLiteral("jpg") || extension == QStringLiteral("jpeg"))
        kind = QStringLiteral("JPEG");
    return QStringLiteral("Quellbrix - ") + kind + QStringLiteral(" export");
}
