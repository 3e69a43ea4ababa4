#pragma once

#include "editor/editing_document.h"
#include "editor/marker_gestures.h"
#include "editor/preset_library.h"
#include "screens/editor/editor_context.h"
#include "services/keep_screen_on.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class EditorCanvas;
class HomePageColorMenuPart;
class HomePageExportPart;
class HomePageFullscreenPart;
class HomePageFunctionsMenuPart;
class HomePageGridMenuPart;
class HomePageLayersMenuPart;
class HomePagePresetActionsPart;
class HomePagePresetPreviewPart;
class HomePagePresetsMenuPart;
class HomePageShapesMenuPart;
class HomePageImportPart;
class HomePageKeyboardPart;
class HomePageSettingsPart;
class HomePageUndoMixin;
class QbrPathChannel;
class SecondScreenPart;
class SettingsService;
class ShareService;
class RoundIconButton;
class TitleBar;
class WakeLock;
class WindowManager;

// Where the editor page keeps its things and which platform services it
// uses; tests give temporary folders and fakes.
struct HomePageEnvironment {
    QString preferencesFolder;              // the preference store's folder
    QString documentsFolder;                // the user's Documents folder (background copies)
    WindowManager* windowManager = nullptr; // default: the page's own window
    WakeLock* wakeLock = nullptr;           // default: the system's
    Scheduler* scheduler = nullptr;         // default: the event loop's timers
    ShareService* shareService = nullptr;   // default: the system's share sheet
    // The stored settings; default: the page's own over preferencesFolder and
    // documentsFolder, loaded as the page is built.
    SettingsService* settings = nullptr;

    // The application-data and Documents folders of this user.
    static HomePageEnvironment system();
};

// The editor page: title bar, canvas and control column over one editing
// document. It turns input into document operations and redraws when the
// document changes; each concern (undo, presentation, settings, keys, each
// menu) is its own part.
class WindowCover;

class MyHomePage : public QWidget,
                   public CanvasSizes,
                   public PresetStore,
                   public PresentationControls,
                   public ConfigSaver,
                   public ExportHandoffs {
    Q_OBJECT
public:
    static constexpr int kTallTitleBarHeight = 88;
    static constexpr int kShortTitleBarHeight = 58;
    static constexpr int kControlColumnLeft = 20;
    static constexpr int kControlColumnSpacing = 10;

    MyHomePage(std::optional<QString> initialQbrPath, QbrPathChannel* externalQbrPathStream,
               HomePageEnvironment environment = HomePageEnvironment::system(), QWidget* parent = nullptr);
    ~MyHomePage() override;

    // What every part works with (see EditorContext); the page implements
    // the other pieces the parts take beside it.
    EditorContext context();
    EditingDocument& document() { return m_document; }
    KeepScreenOn& keepScreenOn() { return *m_keepScreenOn; }
    Scheduler& scheduler();
    bool isPageOpen() const { return m_life.isOpen(); }
    // Shows a notice at the bottom of the window while the page is open.
    void showNotice(const QString& text, NoticeDuration duration = kDefaultNoticeDuration);
    void openMenu(Menu menu);

    // ---- CanvasSizes
    QSizeF windowSize() const override;
    QSizeF canvasSize() const override;
    std::optional<QSizeF> referenceCanvasSize() const override;
    bool isUiHidden() const override;

    // ---- PresentationControls
    void toggleUiHidden(bool hide) override;
    void toggleKeepScreenOn() override;
    SecondScreenPart* secondScreen() override { return m_secondScreen; }

    // ---- ConfigSaver
    void saveConfig() override;

    // ---- ExportHandoffs
    // Offers a written file to the share sheet; a failure shows
    // "Erro ao compartilhar: " and the reason.
    void shareFile(const QString& path, ShareService::Done done) override;
    void setExportPreviewOpen(bool open) override;

    // ---- PresetStore
    PresetLibrary& presetLibrary() override { return m_presetLibrary; }
    bool savePresets() override;

    // The parts, for the menus and for tests.
    EditorCanvas* canvas() const { return m_canvas; }
    HomePageFullscreenPart& presentation() const { return *m_presentation; }
    HomePageSettingsPart& settings() const { return *m_settings; }
    HomePageUndoMixin& undo() const { return *m_undo; }
    HomePageImportPart& importPart() const { return *m_import; }
    HomePageExportPart& exportPart() const { return *m_export; }
    HomePageFunctionsMenuPart& functionsMenu() const { return *m_functionsMenu; }
    HomePageShapesMenuPart& shapesMenu() const { return *m_shapesMenu; }
    HomePagePresetActionsPart& presetActions() const { return *m_presetActions; }
    HomePagePresetPreviewPart& presetPreview() const { return *m_presetPreview; }
    HomePagePresetsMenuPart& presetsMenu() const { return *m_presetsMenu; }
    MarkerGestures& gestures() { return m_gestures; }
    TitleBar* titleBar() const { return m_titleBar; }
    QWidget* controlColumn() const { return m_controls; }
    RoundIconButton* undoButton() const { return m_undoButton; }
    const std::optional<QString>& initialQbrPath() const { return m_initialQbrPath; }
    // The title bar's height for the current window.
    int titleBarHeight() const;
    // Saves the scene as the page closes; runs once.
    void saveOnClose();
    // How often the page has laid out its title bar and control column (a
    // measure of work per input, for tests and benchmarks).
    quint64 relayoutCount() const { return m_relayouts; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A project file or an accepted image dropped on the window is imported.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls();
    void relayout();
    void refresh();
    void documentChanged(const DocumentChange& change);
    void prepareDesktopWindowOnStartup();
    void maximizeAttempt();
    void confirmClearScreen();
    void comingSoon();
    WindowManager& windowManager();
    ShareService& shareService();

    MenuRouter m_menus;
    PageLife m_life;
    NoticeSink m_notices{[this](const QString& text, NoticeDuration duration) { showNotice(text, duration); }};
    std::optional<QString> m_initialQbrPath;
    QPointer<QbrPathChannel> m_externalQbrPathStream;
    HomePageEnvironment m_environment;
    std::unique_ptr<WindowManager> m_ownWindowManager;
    std::unique_ptr<WakeLock> m_ownWakeLock;
    std::unique_ptr<SettingsService> m_ownSettings;

    EditingDocument m_document;
    PresetLibrary m_presetLibrary;
    std::unique_ptr<KeepScreenOn> m_keepScreenOn;
    MarkerGestures m_gestures{m_document};
    std::unique_ptr<HomePageSettingsPart> m_settings;
    std::unique_ptr<HomePageUndoMixin> m_undo;
    HomePageFullscreenPart* m_presentation = nullptr;
    SecondScreenPart* m_secondScreen = nullptr;
    std::unique_ptr<HomePageKeyboardPart> m_keyboard;
    HomePageImportPart* m_import = nullptr;
    HomePageFunctionsMenuPart* m_functionsMenu = nullptr;
    HomePageShapesMenuPart* m_shapesMenu = nullptr;
    HomePageColorMenuPart* m_colorMenu = nullptr;
    HomePageGridMenuPart* m_gridMenu = nullptr;
    HomePageExportPart* m_export = nullptr;
    HomePageLayersMenuPart* m_layersMenu = nullptr;
    HomePagePresetPreviewPart* m_presetPreview = nullptr;
    HomePagePresetActionsPart* m_presetActions = nullptr;
    HomePagePresetsMenuPart* m_presetsMenu = nullptr;

    TitleBar* m_titleBar = nullptr;
    EditorCanvas* m_canvas = nullptr;
    QWidget* m_controls = nullptr;
    // The canvas colour over the whole window while the presentation begins.
    QPointer<WindowCover> m_cover;
    RoundIconButton* m_undoButton = nullptr;

    QPointer<QWidget> m_filteredWindow;
    bool m_desktopWindowPrepared = false;
    bool m_savedOnClose = false;
    quint64 m_relayouts = 0;
};
