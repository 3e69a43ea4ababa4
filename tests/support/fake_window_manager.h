#pragma once

#include "services/window_manager.h"

#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

namespace testsupport {

// A window manager that records every request, keeps a simple window state
// and can be told to make any request fail (with "NAME failed" as the reason).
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
    // it fails, as on a platform that cannot tell); reshow() sets it.
    bool answersShown = false;
    bool shownOnScreen = true;

    // Names of the requests that fail, e.g. {"setFrameless", "bounds"}.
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

    Result<bool> isMinimized() override
    {
        if (!request("isMinimized"))
            return Result<bool>::failure(reason("isMinimized"));
        return Result<bool>::success(minimized);
    }
    Status restore() override
    {
        return change("restore", {}, [&] { minimized = false; });
    }
    Status show() override
    {
        return change("show", {}, [&] { visible = true; });
    }
    Status focus() override
    {
        return change("focus", {}, [&] { focused = true; });
    }
    Status maximize() override
    {
        return change("maximize", {}, [&] {
            maximized = true;
            minimized = false;
        });
    }
    Result<bool> isMaximized() override
    {
        if (!request("isMaximized"))
            return Result<bool>::failure(reason("isMaximized"));
        return Result<bool>::success(maximized);
    }
    Result<QRect> bounds() override
    {
        if (!request("bounds"))
            return Result<QRect>::failure(reason("bounds"));
        return Result<QRect>::success(windowBounds);
    }
    Status setBounds(const QRect& bounds) override
    {
        return change(
            "setBounds",
            QStringLiteral("%1,%2 %3x%4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height()),
            [&] {
                windowBounds = bounds;
                maximized = false;
            });
    }
    Status unmaximize() override
    {
        return change("unmaximize", {}, [&] { maximized = false; });
    }
    Status setAlwaysOnTop(bool onTop) override
    {
        return change("setAlwaysOnTop", flag(onTop), [&] { alwaysOnTop = onTop; });
    }
    Status setFrameless(bool on) override
    {
        return change("setFrameless", flag(on), [&] { frameless = on; });
    }
    Status setTitleBarHidden(bool hidden) override
    {
        return change("setTitleBarHidden", flag(hidden), [&] {
            titleBarHidden = hidden;
            if (!hidden)
                frameless = false;
        });
    }
    Result<QRect> screenGeometry() override
    {
        if (!request("screenGeometry"))
            return Result<QRect>::failure(reason("screenGeometry"));
        return Result<QRect>::success(screen);
    }
    bool canCoverScreen() const override { return canCover; }
    Status coverScreen() override
    {
        if (!request("coverScreen"))
            return Status::failure(reason("coverScreen"));
        if (!canCover)
            return Status::failure(QStringLiteral("coverScreen unsupported"));
        covered = true;
        return Status::success();
    }
    Status uncoverScreen() override
    {
        if (!request("uncoverScreen"))
            return Status::failure(reason("uncoverScreen"));
        if (!canCover)
            return Status::failure(QStringLiteral("uncoverScreen unsupported"));
        covered = false;
        return Status::success();
    }
    Result<bool> isShownOnScreen() override
    {
        if (!request("isShownOnScreen"))
            return Result<bool>::failure(reason("isShownOnScreen"));
        if (!answersShown)
            return Result<bool>::failure(QStringLiteral("isShownOnScreen unsupported"));
        return Result<bool>::success(shownOnScreen);
    }
    Status reshow() override
    {
        return change("reshow", {}, [&] {
            shownOnScreen = true;
            visible = true;
        });
    }

private:
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

    static QString reason(const char* name) { return QString::fromLatin1(name) + QStringLiteral(" failed"); }

    // Records the request; false when it is to fail.
    bool request(const char* name, const QString& arguments = QString())
    {
        const QString text = QString::fromLatin1(name);
        calls << (arguments.isNull() ? text : text + QLatin1Char('(') + arguments + QLatin1Char(')'));
        return !failing.contains(text);
    }

    template <typename Effect> Status change(const char* name, const QString& arguments, Effect&& effect)
    {
        if (!request(name, arguments))
            return Status::failure(reason(name));
        effect();
        return Status::success();
    }
};

} // namespace testsupport
