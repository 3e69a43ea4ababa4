/*
 * Applies the theme, shows the splash in the root window and replaces it with the page the splash
 * hands over when it finishes. With the built-in page, loading the settings is queued after the
 * splash's first frame, and the page receives that same service. A caller's own page factory skips
 * the settings entirely.
 */
#include "main/my_app.h"

#include "main/root_window.h"
#include "screens/editor/home_page.h"
#include "screens/splash_screen.h"
#include "services/qbr_path_channel.h"
#include "services/settings_service.h"
#include "services/shell_log.h"
#include "ui/theme.h"

#include <QApplication>
#include <QTimer>

MyApp::MyApp(std::optional<QString> initialQbrPath, QbrPathChannel* externalQbrPathStream, Scheduler& scheduler,
             PageFactory pageFactory)
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        theme::apply(*app);
    const bool ownPage = !pageFactory;
    if (ownPage) {
        pageFactory = [this](const std::optional<QString>& path, QbrPathChannel* stream) -> QWidget* {
            HomePageEnvironment environment = HomePageEnvironment::system();
            // Read when the page is built, not when this lambda is made, because the service
            // doesn't exist yet at that time.
            environment.settings = m_settings.get();
            return new MyHomePage(path, stream, environment);
        };
    }
    m_window = std::make_unique<RootWindow>();
    // Guarded, so a channel destroyed before the page is built reaches the factory as null instead
    // of dangling.
    QPointer<QbrPathChannel> stream = externalQbrPathStream;
    m_splash = new SplashScreen(
        [pageFactory, initialQbrPath, stream] { return pageFactory(initialQbrPath, stream.data()); }, scheduler);
    connect(m_splash, &SplashScreen::finished, this, [this] {
        if (!m_splash)
            return;
        QWidget* next = m_splash->takeFollower();
        m_window->setPage(next);
        qCInfo(lcShell) << "editor page shown";
    });
    if (ownPage) {
        // Nothing of the settings runs before the splash's first frame; the
        // page waits for the load only if it is still running when the
        // splash ends.
        connect(m_splash, &SplashScreen::firstFramePainted, this, [this] {
            // Once that frame has gone out, not within its painting.
            QTimer::singleShot(0, this, [this] {
                // A repeated signal must not replace a service the page may already be using.
                if (m_settings)
                    return;
                const HomePageEnvironment folders = HomePageEnvironment::system();
                m_settings = std::make_unique<SettingsService>(folders.preferencesFolder, folders.documentsFolder);
                m_settings->startLoad();
            });
        });
    }
    // Shown last, once the handlers above are connected.
    m_window->setPage(m_splash);
}

MyApp::~MyApp() = default;

SplashScreen* MyApp::splash() const
{
    return m_splash;
}
