#pragma once

#include "core/canvas_geometry.h"
#include "screens/editor/menu_router.h"
#include "services/share_service.h"
#include "ui/notices.h"

#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class EditingDocument;
class PresetLibrary;
class QWidget;
class Scheduler;
class SecondScreenPart;

// Where the notices of the editor go: the page shows them at the bottom of
// its window while it is open; tests record them.
class NoticeSink {
public:
    using Show = std::function<void(const QString& text, NoticeDuration duration)>;
    explicit NoticeSink(Show show) : m_show(std::move(show)) {}

    void show(const QString& text, NoticeDuration duration = kDefaultNoticeDuration) const
    {
        if (m_show)
            m_show(text, duration);
    }

private:
    Show m_show;
};

// Whether the page is still open. The page closes it once as it starts
// closing; delayed steps check it before acting.
class PageLife {
public:
    bool isOpen() const { return m_open; }
    void close() { m_open = false; }

private:
    bool m_open = true;
};

// What every group of the editor page (menus, presentation, undo, presets,
// import and export) works with: the page as the anchor for sheets, dialogs
// and notices, the document, the scheduler, the menu router and whether the
// page is still open. A cheap value over things the page owns; they must
// outlive every copy.
class EditorContext {
public:
    EditorContext(QWidget& page, EditingDocument& document, const NoticeSink& notices, Scheduler& scheduler,
                  MenuRouter& menus, const PageLife& life)
        : m_page(&page), m_document(&document), m_notices(&notices), m_scheduler(&scheduler), m_menus(&menus),
          m_life(&life)
    {
    }

    QWidget* pageWidget() const { return m_page; }
    EditingDocument& document() const { return *m_document; }
    Scheduler& scheduler() const { return *m_scheduler; }
    MenuRouter& menus() const { return *m_menus; }
    // False once the page is closing.
    bool isPageOpen() const { return m_life->isOpen(); }

    void showNotice(const QString& text, NoticeDuration duration = kDefaultNoticeDuration) const
    {
        m_notices->show(text, duration);
    }
    // Opens a menu through the router.
    void openMenu(Menu menu) const { m_menus->open(menu); }

private:
    QWidget* m_page;
    EditingDocument* m_document;
    const NoticeSink* m_notices;
    Scheduler* m_scheduler;
    MenuRouter* m_menus;
    const PageLife* m_life;
};

// The sizes the page is laid out at, for the groups that place markers,
// size sheets or build presets and exports.
class CanvasSizes {
public:
    virtual ~CanvasSizes() = default;

    // The window's logical size (placement of new markers, the marker limit,
    // the width of sheets).
    virtual QSizeF windowSize() const = 0;
    // The canvas region's current size, and the size stored coordinates refer to.
    virtual QSizeF canvasSize() const = 0;
    virtual std::optional<QSizeF> referenceCanvasSize() const = 0;
    // Whether the controls are hidden (the canvas then takes the window).
    virtual bool isUiHidden() const = 0;

    // The editing canvas's size (canvas_geometry::editingCanvasSize): what
    // presets are applied for and new presets and exports are made from.
    QSizeF editingCanvasSize() const
    {
        return canvas_geometry::editingCanvasSize(canvasSize(), referenceCanvasSize(), windowSize(), isUiHidden());
    }
};

// The preset list beside the document and its writing.
class PresetStore {
public:
    virtual ~PresetStore() = default;

    virtual PresetLibrary& presetLibrary() = 0;
    // Hands the preset list to be written to the preference store (the write
    // happens off the UI thread; a failure shows a notice). False when
    // nothing will be written: the stored list was never read.
    virtual bool savePresets() = 0;
};

// The presentation controls other groups switch.
class PresentationControls {
public:
    virtual ~PresentationControls() = default;

    virtual bool isUiHidden() const = 0;
    virtual void toggleUiHidden(bool hide) = 0;
    virtual void toggleKeepScreenOn() = 0;
    // The presentation on another display beside the editor; none by default.
    virtual SecondScreenPart* secondScreen() { return nullptr; }
};

// Saves the scene and settings; shows the outcome as a notice.
class ConfigSaver {
public:
    virtual ~ConfigSaver() = default;

    virtual void saveConfig() = 0;
};

// What the export flow hands back to the page.
class ExportHandoffs {
public:
    virtual ~ExportHandoffs() = default;

    // Tells the canvas whether the export preview is open (taps on the empty
    // canvas then keep the selection).
    virtual void setExportPreviewOpen(bool open) = 0;
    // Offers a written file to the system's share sheet and answers `done`
    // with what became of it.
    virtual void shareFile(const QString& path, ShareService::Done done) = 0;
};
