/*
 * Starts the desktop application and wires it to the single-instance listener. A start that finds
 * another instance answering hands over its file path and ends before any window exists; otherwise
 * the window is created, prepared and the event loop entered. Later starts reach this process
 * through the server's signals, which raise the window and publish the path on the channel. The
 * objects live on the stack of the run function, so their order of declaration decides their order
 * of destruction.
 */
#include "main/app_main.h"

#include "core/native_file_name.h"
#include "main/my_app.h"
#include "main/qbr_path.h"
#include "main/root_window.h"
#include "main/single_instance.h"
#include "main/termination_signals.h"
#include "screens/splash_screen.h"
#include "services/qbr_path_channel.h"
#include "services/shell_log.h"
#include "services/window_manager.h"

#include <QApplication>

// The channel is the context object, so Qt drops both connections when it is destroyed. The
// lambdas hold references, so the window manager and channel must stay alive while requests can
// arrive.
void connectSingleInstance(SingleInstanceServer& server, WindowManager& window, QbrPathChannel& channel)
{
    QObject::connect(&server, &SingleInstanceServer::focusRequested, &channel, [&window] {
        qCInfo(lcShell) << "focus requested";
        bringWindowToFront(window);
    });
    QObject::connect(&server, &SingleInstanceServer::openRequested, &channel,
                     [&window, &channel](const QString& path) {
                         qCInfo(lcShell).noquote() << "open requested:" << path;
                         bringWindowToFront(window);
                         channel.publish(path);
                     });
}

int runApp(int& argc, char** argv, const QStringList& args, const HostHooks& hooks)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellbrix"));
    QApplication::setOrganizationName(QStringLiteral("Tessarind"));
    QApplication::setApplicationVersion(QStringLiteral(QB_VERSION_TEXT));
    QGuiApplication::setDesktopFileName(QStringLiteral("quellbrix"));

    const std::optional<QString> initialQbrPath = resolveInitialQbrPath(args);

    SingleInstanceServer server;
    const QString socketName = singleinstance::defaultSocketName();
    if (!server.start(socketName)) {
        // The running instance may have another working folder: hand over an
        // absolute path.
        std::optional<QString> handedOver = initialQbrPath;
        if (handedOver)
            handedOver = nativefilename::absolute(*handedOver);
        // Reached only when listening failed. If the message gets no answer either, the start goes
        // on without a listener, so the user still gets a window.
        if (singleinstance::sendMessage(socketName, handedOver)) {
            qCInfo(lcShell) << "handed over to the running instance";
            return 0;
        }
        qCInfo(lcShell) << "no running instance answered; starting without a listener";
    }

    clearFocusAndHideTextInput();

    // Declared before the root object, which keeps a pointer to it, so that it is destroyed
    // afterwards.
    QbrPathChannel channel;
    MyApp root(initialQbrPath, &channel);
    RootWindow* window = root.window();
    QtWindowManager windowManager(window);
    if (server.isListening())
        connectSingleInstance(server, windowManager, channel);

    // Created hidden, maximized from its first frame.
    window->setWindowState(Qt::WindowMaximized);
    // Asking for winId() makes Qt create the native window without showing it, so the hook below
    // receives a valid handle before the window is first shown.
    if (!window->winId())
        return 1;
    if (hooks.windowCreated)
        hooks.windowCreated(quintptr(window->winId()));
    // A failure here is only logged; the application keeps running.
    if (const Status prepared = prepareWindow(windowManager); !prepared)
        qCWarning(lcShell).noquote() << "the window could not be shown and maximized:" << prepared.error();
    quitOnTerminationSignals(&application);
    return QApplication::exec();
}

// C linkage gives the entry point an unmangled name to look up. argc is passed on by reference
// because QApplication keeps that reference, so the caller's variable must outlive the run.
extern "C" int quellbrixRunApp(int* argc, char** argv, const QStringList* args)
{
    return runApp(*argc, argv, *args);
}
