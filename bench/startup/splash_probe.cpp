// The program's start-up path (runApp, as the Quellbrix executable runs it),
// stopped at the splash's first painted frame.
#include "first_frame_clock.h"

#include "main/app_main.h"
#include "screens/splash_screen.h"

#include <QApplication>
#include <QTimer>

namespace {

// Watches for the splash as it is shown and reports its first frame.
class SplashWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_hooked) {
            if (auto* splash = qobject_cast<SplashScreen*>(watched)) {
                m_hooked = true;
                connect(splash, &SplashScreen::firstFramePainted, qApp, [] {
                    reportFirstFrame();
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                });
            }
        }
        return false;
    }

private:
    bool m_hooked = false;
};

void installWatcher()
{
    qApp->installEventFilter(new SplashWatcher);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installWatcher)

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return runApp(argc, argv, args);
}
