#pragma once

#include "core/canvas_geometry.h"
#include "screens/editor/menu_router.h"
#include "services/share_service.h"
#include "ui/notices.h"

#include <QSizeF>
#include <QString>
#include <optional>

class EditingDocument;
class KeepScreenOn;
class PresetLibrary;
class QWidget;
class Scheduler;
class SecondScreenPart;

// What the editor page offers the groups that make it up (menus, full
// screen, undo, presets, import and export): the document they edit and the
// page-wide actions. The page implements it; tests can fake it.
class HomePageHost {
public:
    virtual ~HomePageHost() = default;

    // The page widget: the anchor for sheets, dialogs and notices.
    virtual QWidget* pageWidget() = 0;
    virtual EditingDocument& document() = 0;
    // The presets beside the document, and the keep-screen-on choice.
    virtual PresetLibrary& presetLibrary() = 0;
    virtual KeepScreenOn& keepScreenOn() = 0;
    virtual Scheduler& scheduler() = 0;
    // False once the page is closing; delayed steps check it before acting.
    virtual bool isPageOpen() const = 0;

    virtual void showNotice(const QString& text, NoticeDuration duration = kDefaultNoticeDuration) = 0;

    // The window's logical size (placement of new markers, the marker limit).
    virtual QSizeF windowSize() const = 0;
    // The canvas region's current size, and the size stored coordinates refer to.
    virtual QSizeF canvasSize() const = 0;
    virtual std::optional<QSizeF> referenceCanvasSize() const = 0;
    // The editing canvas's size (canvas_geometry::editingCanvasSize): what
    // presets are applied for and new presets and exports are made from.
    QSizeF editingCanvasSize() const
    {
        return canvas_geometry::editingCanvasSize(canvasSize(), referenceCanvasSize(), windowSize(), isUiHidden());
    }

    virtual bool isUiHidden() const = 0;
    virtual void toggleUiHidden(bool hide) = 0;
    virtual void toggleKeepScreenOn() = 0;
    // Saves the scene and settings; shows the outcome as a notice.
    virtual void saveConfig() = 0;

    // Opens a menu by name (through the page's MenuRouter).
    virtual void openMenu(Menu menu) = 0;

    // The presentation on another display beside the editor; none by default.
    virtual SecondScreenPart* secondScreen() { return nullptr; }

    // Hands the preset list to be written to the preference store (the write
    // happens off the UI thread; a failure shows a notice). False when
    // nothing will be written: the stored list was never read.
    virtual bool savePresets() = 0;

    // Tells the canvas whether the export preview is open (taps on the empty
    // canvas then keep the selection).
    virtual void setExportPreviewOpen(bool open) = 0;
    // Offers a written file to the system's share sheet and answers `done`
    // with what became of it.
    virtual void shareFile(const QString& path, ShareService::Done done) = 0;
};
