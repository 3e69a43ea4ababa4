#include "services/share_service_xdg.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

const QString kFolderNotOpened = QStringLiteral("o gerenciador de arquivos não pôde ser aberto");
const QString kMailLinkNotOpened = QStringLiteral("nenhum programa abriu o link de e-mail");

// "mailto:?subject=...&body=..." with every reserved character escaped.
QUrl mailtoUrl(const ShareRequest& request)
{
    const QByteArray query =
        "subject=" + QUrl::toPercentEncoding(request.subject) + "&body=" + QUrl::toPercentEncoding(request.text);
    return QUrl(QStringLiteral("mailto:?") + QString::fromLatin1(query), QUrl::StrictMode);
}

// The mail programs started by share() that have not ended. Their process
// objects are kept, not destroyed with the service or at exit (destroying one
// would kill its program, which has the share), until the program ends.
QSet<QProcess*>& runningMailPrograms()
{
    static auto* running = new QSet<QProcess*>; // never destroyed, not even at exit
    return *running;
}

} // namespace

XdgShareService::XdgShareService(QObject* parent, std::chrono::milliseconds handOffTimeout)
    : ShareService(parent), m_handOffTimeout(handOffTimeout)
{
}

QStringList XdgShareService::xdgEmailArguments(const ShareRequest& request)
{
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), request.subject,
                          QStringLiteral("--body"), request.text};
    if (!request.filePath.isEmpty())
        arguments << QStringLiteral("--attach") << QFileInfo(request.filePath).absoluteFilePath();
    return arguments;
}

void XdgShareService::share(const ShareRequest& request, QWindow* window, Done done)
{
    Q_UNUSED(window)
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        fallBack(request, QStringLiteral("nenhum programa de e-mail encontrado"), done);
        return;
    }

    auto* process = new QProcess;
    runningMailPrograms().insert(process);
    process->setProgram(program);
    process->setArguments(xdgEmailArguments(request));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    // `done` runs once: when xdg-email ends, fails to start, or is still
    // running at the time-out (then it has the share and is left to run; the
    // process object goes once it ends).
    auto answered = std::make_shared<bool>(false);
    // `why` is empty when the mail program has the share.
    auto answer = [answered, request, done](const QString& why) {
        if (*answered)
            return;
        *answered = true;
        if (why.isEmpty())
            done(ShareResult::success(ShareOutcome::handedOver()));
        else
            fallBack(request, why, done);
    };
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, process, [answer] { answer(QString()); });
    connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            answer(QStringLiteral("o programa de e-mail não pôde ser iniciado"));
            runningMailPrograms().remove(process);
            process->deleteLater();
        }
    });
    connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            answer(QStringLiteral("o programa de e-mail parou"));
        else if (code != 0)
            answer(QStringLiteral("o programa de e-mail terminou com o código %1").arg(code));
        else
            answer(QString());
        runningMailPrograms().remove(process);
        process->deleteLater();
    });
    timer->start(m_handOffTimeout);
    process->start();
}

void XdgShareService::fallBack(const ShareRequest& request, const QString& why, const Done& done)
{
    if (!request.filePath.isEmpty()) {
        // Opening the folder sends nothing: the answer says so.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(request.filePath).absolutePath())))
            done(ShareResult::success(ShareOutcome::folderOpened(why)));
        else
            done(ShareResult::failure(why + QStringLiteral("; ") + kFolderNotOpened));
        return;
    }
    // A mailto: link hands the text to the desktop's mail program.
    if (QDesktopServices::openUrl(mailtoUrl(request)))
        done(ShareResult::success(ShareOutcome::handedOver()));
    else
        done(ShareResult::failure(why + QStringLiteral("; ") + kMailLinkNotOpened));
}
