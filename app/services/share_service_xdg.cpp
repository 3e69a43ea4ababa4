#include "services/share_service_xdg.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

const QString kNothingOpened =
    QStringLiteral("nenhum programa de e-mail ou gerenciador de arquivos pôde ser aberto");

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
        fallBack(request, done);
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
    auto answer = [answered, request, done](bool worked) {
        if (*answered)
            return;
        *answered = true;
        if (worked)
            done(std::nullopt);
        else
            fallBack(request, done);
    };
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, process, [answer] { answer(true); });
    connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            answer(false);
            runningMailPrograms().remove(process);
            process->deleteLater();
        }
    });
    connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
        runningMailPrograms().remove(process);
        process->deleteLater();
    });
    timer->start(m_handOffTimeout);
    process->start();
}

void XdgShareService::fallBack(const ShareRequest& request, const Done& done)
{
    bool opened = false;
    if (!request.filePath.isEmpty())
        opened = QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(request.filePath).absolutePath()));
    else
        opened = QDesktopServices::openUrl(mailtoUrl(request));
    if (opened)
        done(std::nullopt);
    else
        done(kNothingOpened);
}
