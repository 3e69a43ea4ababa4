#pragma once

#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "screens/editor/editor_context.h"
#include "services/keep_screen_on.h"
#include "services/wake_lock.h"
#include "ui/modal_overlay.h"
#include "ui/scheduler.h"

#include <QStringList>
#include <QWidget>
#include <QtWidgets/qtestsupport_widgets.h>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

// A page over a real document and a plain widget, with time driven by hand:
// gives the editor context and the pieces the parts take beside it, and
// records notices and the page-wide requests made of it. Needs no test
// framework, so benchmarks can use it too.
class FakeEditorPage : public CanvasSizes,
                       public PresetStore,
                       public PresentationControls,
                       public ConfigSaver,
                       public ExportHandoffs {
public:
    // A wake lock that works until told to fail.
    class FakeWakeLock : public WakeLock {
    public:
        Status acquire() override
        {
            if (failing)
                return Status::failure(QStringLiteral("sem serviço"));
            held = true;
            return Status::success();
        }
        Status release() override
        {
            if (failing)
                return Status::failure(QStringLiteral("sem serviço"));
            held = false;
            return Status::success();
        }
        bool isHeld() const override { return held; }
        bool held = false;
        bool failing = false;
    };

    QWidget widget;
    EditingDocument doc;
    PresetLibrary library;
    FakeWakeLock wakeLock;
    KeepScreenOn keepOn{wakeLock};
    ManualScheduler clock;
    // Every menu opened through `menus` is recorded as a request
    // ("openGridMenu").
    MenuRouter menus;
    PageLife life;
    bool uiHidden = false;
    QSizeF window{1280, 720};
    QSizeF canvas{1280, 632};
    std::optional<QSizeF> reference;
    QStringList notices;
    // The same notices, each with how long it shows.
    std::vector<std::pair<QString, NoticeDuration>> timedNotices;
    // The page-wide requests in order ("openGridMenu", "toggleUiHidden(true)",
    // ...), and for each whether a sheet or dialog was still open over the
    // page when it came.
    QStringList requests;
    std::vector<bool> modalOpenAtRequests;
    bool exportPreviewOpen = false;
    QStringList sharedFiles;
    // What shareFile() answers.
    ShareResult shareAnswer = ShareResult::success(ShareOutcome::handedOver());
    // What savePresets() does (nothing written when unset) and how often it ran.
    std::function<bool()> savePresetsHook;
    int presetSaves = 0;
    NoticeSink sink{[this](const QString& text, NoticeDuration duration) {
        notices << text;
        timedNotices.emplace_back(text, duration);
    }};

    FakeEditorPage()
    {
        for (size_t i = 0; i <= size_t(Menu::share); ++i) {
            const Menu menu = Menu(i);
            menus.add(menu, [this, menu] { request(QStringLiteral("open") + MenuRouter::name(menu)); });
        }
    }
    FakeEditorPage(const FakeEditorPage&) = delete;
    FakeEditorPage& operator=(const FakeEditorPage&) = delete;

    EditorContext context() { return EditorContext(widget, doc, sink, clock, menus, life); }

    // Shows the page at `size`, which becomes the window size, as the active
    // window; false when it did not become active in time.
    [[nodiscard]] bool showPage(QSize size)
    {
        window = size;
        widget.resize(size);
        widget.show();
        widget.activateWindow();
        return QTest::qWaitForWindowActive(&widget);
    }

    QWidget* pageWidget() { return &widget; }
    EditingDocument& document() { return doc; }
    KeepScreenOn& keepScreenOn() { return keepOn; }
    PresetLibrary& presetLibrary() override { return library; }
    QSizeF windowSize() const override { return window; }
    QSizeF canvasSize() const override { return canvas; }
    std::optional<QSizeF> referenceCanvasSize() const override { return reference; }
    bool isUiHidden() const override { return uiHidden; }
    void toggleUiHidden(bool hide) override
    {
        request(QStringLiteral("toggleUiHidden(%1)").arg(hide ? "true" : "false"));
    }
    // Flips the choice, as the page does.
    void toggleKeepScreenOn() override
    {
        request(QStringLiteral("toggleKeepScreenOn"));
        keepOn.set(!keepOn.isOn());
    }
    void saveConfig() override { request(QStringLiteral("saveConfig")); }
    void setExportPreviewOpen(bool open) override { exportPreviewOpen = open; }
    void shareFile(const QString& path, ShareService::Done done) override
    {
        sharedFiles << path;
        if (done)
            done(shareAnswer);
    }
    bool savePresets() override
    {
        ++presetSaves;
        return savePresetsHook ? savePresetsHook() : false;
    }

private:
    void request(const QString& name)
    {
        bool modalOpen = false;
        for (ModalOverlay* overlay : widget.findChildren<ModalOverlay*>(Qt::FindDirectChildrenOnly))
            modalOpen = modalOpen || (overlay->isVisible() && !overlay->isFinished());
        requests << name;
        modalOpenAtRequests.push_back(modalOpen);
    }
};

} // namespace testsupport
