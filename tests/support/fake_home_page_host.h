/*
 * Stands in for the page host in tests: it hands out its own widget, document and clock, and
 * answers the size and visibility queries from public fields that a test sets beforehand. Calls
 * that would act on the page are only recorded, either as text in `requests` in call order or in a
 * field of their own. No request feeds back into the answers, so a test that needs the follow-up
 * state has to set it itself.
 */
#pragma once

#include "core/editing_document.h"
#include "screens/home_page_host.h"
#include "ui/scheduler.h"

#include <QStringList>
#include <QWidget>
#include <functional>

namespace testsupport {

// A page host over a real document and a plain widget, with time driven by
// hand; records notices and the page-wide requests made of it.
class FakeHomePageHost : public HomePageHost {
public:
    QWidget widget;
    EditingDocument doc;
    ManualScheduler clock;
    bool open = true;
    bool uiHidden = false;
    QSizeF window{1280, 720};
    QSizeF canvas{1280, 632};
    // Empty until a test sets it, so referenceCanvasSize() answers that there is none.
    std::optional<QSizeF> reference;
    QStringList notices;
    QStringList requests;
    bool exportPreviewOpen = false;
    QStringList sharedFiles;
    // What savePresets() does (nothing written when unset) and how often it ran.
    std::function<bool()> savePresetsHook;
    int presetSaves = 0;

    QWidget* pageWidget() override { return &widget; }
    EditingDocument& document() override { return doc; }
    Scheduler& scheduler() override { return clock; }
    bool isPageOpen() const override { return open; }
    // Keeps the text alone; the duration is dropped and cannot be checked afterwards.
    void showNotice(const QString& text, NoticeDuration) override { notices << text; }
    QSizeF windowSize() const override { return window; }
    QSizeF canvasSize() const override { return canvas; }
    std::optional<QSizeF> referenceCanvasSize() const override { return reference; }
    bool isUiHidden() const override { return uiHidden; }
    // The bool is formatted as a number, so a call with true is recorded as "toggleUiHidden(1)".
    // `uiHidden` keeps its value.
    void toggleUiHidden(bool hide) override { requests << QStringLiteral("toggleUiHidden(%1)").arg(hide); }
    void toggleKeepScreenOn() override { requests << QStringLiteral("toggleKeepScreenOn"); }
    void saveConfig() override { requests << QStringLiteral("saveConfig"); }
    void openShapesMenu() override { requests << QStringLiteral("openShapesMenu"); }
    void openGridMenu() override { requests << QStringLiteral("openGridMenu"); }
    void openLayersMenu() override { requests << QStringLiteral("openLayersMenu"); }
    void openColorMenu() override { requests << QStringLiteral("openColorMenu"); }
    void openPresetsMenu() override { requests << QStringLiteral("openPresetsMenu"); }
    void openImportMenu() override { requests << QStringLiteral("openImportMenu"); }
    void openExportMenu() override { requests << QStringLiteral("openExportMenu"); }
    void openShareDialog() override { requests << QStringLiteral("openShareDialog"); }
    void setExportPreviewOpen(bool open) override { exportPreviewOpen = open; }
    void shareFile(const QString& path) override { sharedFiles << path; }
    bool savePresets() override
    {
        // Counted before the hook runs, so failed saves count too and a hook that reads the
        // counter finds its own call included.
        ++presetSaves;
        return savePresetsHook ? savePresetsHook() : false;
    }
};

} // namespace testsupport
