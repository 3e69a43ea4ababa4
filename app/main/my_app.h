#pragma once

#include "ui/scheduler.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QbrPathChannel;
class RootWindow;
class SplashScreen;

// The root of the application's screens: sets the look, shows the splash and
// then, for good, the editor page built with the start-up values.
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

private:
    std::unique_ptr<RootWindow> m_window;
    QPointer<SplashScreen> m_splash;
};
