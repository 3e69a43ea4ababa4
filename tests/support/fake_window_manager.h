#pragma once

#include "services/window_manager.h"

#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace testsupport {

// A window manager that records every request, keeps a simple window state
// and can be told to make any request fail by throwing std::runtime_error.
//
// Effects of the requests that succeed: maximize() sets `maximized` (and
// clears `minimized`), unmaximize() clears it, restore() clears `minimized`,
// setBounds() sets `windowBounds` and clears `maximized`, show() sets
// `visible`, focus() sets `focused`, and the three style requests set their
// flag (setTitleBarHidden(false) also clears `frameless`, as the real one
// does). A failing request changes nothing.
class FakeWindowManager : public WindowManager {
public:
    // ---- state read and changed by the requests
    bool minimized = false;
    bool maximized = false;
    QRect windowBounds{200, 100, 1000, 700};
    QRect screen{0, 0, 1920, 1080};
    bool alwaysOnTop = false;
    bool frameless = false;
    bool titleBarHidden = false;
    bool visible = false;
    bool focused = false;
    // coverScreen()/uncoverScreen() work only when `canCover` is set; they
    // set and clear `covered`.
    bool canCover = false;
    bool covered = false;
    // What isShownOnScreen() answers when `answersShown` is set (otherwise
    // it throws, as on a platform that cannot tell); reshow() sets it.
    bool answersShown = false;
    bool shownOnScreen = true;

    // Names of the requests that throw, e.g. {"setFrameless", "bounds"}.
    QSet<QString> failing;
    // Every request in the order made, failed ones included: the name, with
    // the arguments in parentheses where there are any, e.g. "maximize",
    // "setAlwaysOnTop(true)", "setBounds(0,0 1920x1080)".
    QStringList calls;

    // `calls` without the arguments.
    QStringList requestNames() const
    {
        QStringList names;
        for (const QString& call : calls)
            names << call.section(QLatin1Char('('), 0, 0);
        return names;
    }

    bool isMinimized() override
    {
        request("isMinimized");
        return minimized;
    }
    void restore() override
    {
        request("restore");
        minimized = false;
    }
    void show() override
    {
        request("show");
        visible = true;
    }
    void focus() override
    {
        request("focus");
        focused = true;
    }
    void maximize() override
    {
        request("maximize");
        maximized = true;
        minimized = false;
    }
    bool isMaximized() override
    {
        request("isMaximized");
        return maximized;
    }
    QRect bounds() override
    {
        request("bounds");
        return windowBounds;
    }
    void setBounds(const QRect& bounds) override
    {
        request("setBounds", QStringLiteral("%1,%2 %3x%4")
                                 .arg(bounds.x())
                                 .arg(bounds.y())
                                 .arg(bounds.width())
                                 .arg(bounds.height()));
        windowBounds = bounds;
        maximized = false;
    }
    void unmaximize() override
    {
        request("unmaximize");
        maximized = false;
    }
    void setAlwaysOnTop(bool onTop) override
    {
        request("setAlwaysOnTop", flag(onTop));
        alwaysOnTop = onTop;
    }
    void setFrameless(bool on) override
    {
        request("setFrameless", flag(on));
        frameless = on;
    }
    void setTitleBarHidden(bool hidden) override
    {
        request("setTitleBarHidden", flag(hidden));
        titleBarHidden = hidden;
        if (!hidden)
            frameless = false;
    }
    QRect screenGeometry() override
    {
        request("screenGeometry");
        return screen;
    }
    bool canCoverScreen() const override { return canCover; }
    void coverScreen() override
    {
        request("coverScreen");
        if (!canCover)
            throw std::runtime_error("coverScreen unsupported");
        covered = true;
    }
    void uncoverScreen() override
    {
        request("uncoverScreen");
        if (!canCover)
            throw std::runtime_error("uncoverScreen unsupported");
        covered = false;
    }
    bool isShownOnScreen() override
    {
        request("isShownOnScreen");
        if (!answersShown)
            throw std::runtime_error("isShownOnScreen unsupported");
        return shownOnScreen;
    }
    void reshow() override
    {
        request("reshow");
        shownOnScreen = true;
        visible = true;
    }

private:
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

    void request(const char* name, const QString& arguments = QString())
    {
        const QString text = QString::fromLatin1(name);
        calls << (arguments.isNull() ? text : text + QLatin1Char('(') + arguments + QLatin1Char(')'));
        if (failing.contains(text))
            throw std::runtime_error(std::string(name) + " failed");
    }
};

} // namespace testsupport
