#pragma once

#include "ui/scheduler.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QbrPathChannel;
class RootWindow;
class SettingsService;
class SplashScreen;

// The root of the application's screens: sets the look, shows the splash and
// then, for good, the editor page built with the start-up values. With the
// program's own page, the stored settings are loaded while the splash shows:
// on a worker, started once the splash's first frame is on screen.
class MyApp : public QObject {
    Q_OBJECT
public:
    // Builds the page that follows the splash.
    using PageFactory = std::function<QWidget*(const std::optional<QString>& initialQbrPath,
                                               QbrPathChannel* externalQbrPathStream)>;

    MyApp(std::optional<QString> initialQbrPath, QbrPathChannel* externalQbrPathStream,
          Scheduler& scheduler = Scheduler::system(), PageFactory pageFactory = {});
    ~MyApp() override;

    RootWindow* window() const { return m_window.get(); }
    // The splash while it is shown, nothing afterwards.
    SplashScreen* splash() const;

    // The stored settings the page will use; nothing before the splash's
    // first frame, and nothing with a page factory of the caller's.
    SettingsService* settings() const { return m_settings.get(); }

private:
    // Declared before the window: the page closes (and saves) before the
    // service finishes its writes and closes the store.
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<RootWindow> m_window;
    QPointer<SplashScreen> m_splash;
};
