#pragma once

#include "core/scene.h"
#include "screens/editor/home_page.h"
#include "services/wake_lock.h"
#include "services/window_manager.h"

#include <QTemporaryDir>
#include <memory>

// What the editor benchmarks share: platform services that do nothing, and
// the crowded scene they measure.
namespace benchsetup {

inline constexpr int kMarkers = 2000;

// A wake lock that is never taken.
class QuietWakeLock : public WakeLock {
public:
    Status acquire() override { return Status::success(); }
    Status release() override { return Status::success(); }
    bool isHeld() const override { return false; }
};

// A window that stays as it is and answers every request with success.
class StillWindow : public WindowManager {
public:
    Result<bool> isMinimized() override { return Result<bool>::success(false); }
    Status restore() override { return Status::success(); }
    Status show() override { return Status::success(); }
    Status focus() override { return Status::success(); }
    Status maximize() override { return Status::success(); }
};

// kMarkers markers of every kind in a grid of 50 columns, moved right by `shift`.
Scene crowdedScene(double shift = 0);

// The editor page at 1920 x 1080 with the crowded scene loaded, its stored
// settings in a folder of its own and quiet platform services.
struct CrowdedEditor {
    QTemporaryDir folders;
    QuietWakeLock wakeLock;
    StillWindow window;
    std::unique_ptr<MyHomePage> page;

    CrowdedEditor();
    EditingDocument& doc() { return page->document(); }
};

} // namespace benchsetup
