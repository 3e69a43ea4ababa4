#include "main/my_app.h"

#include "main/root_window.h"
#include "screens/home_page.h"
#include "screens/splash_screen.h"
#include "services/qbr_path_channel.h"
#include "services/shell_log.h"
#include "ui/theme.h"

#include <QApplication>

MyApp::MyApp(std::optional<QString> initialQbrPath, QbrPathChannel* externalQbrPathStream, Scheduler& scheduler,
             PageFactory pageFactory)
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        theme::apply(*app);
    if (!pageFactory) {
        pageFactory = [](const std::optional<QString>& path, QbrPathChannel* stream) -> QWidget* {
            return new MyHomePage(path, stream);
        };
    }
    m_window = std::make_unique<RootWindow>();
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
    m_window->setPage(m_splash);
}

MyApp::~MyApp() = default;

SplashScreen* MyApp::splash() const
{
    return m_splash;
}
