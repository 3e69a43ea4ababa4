/*
 * Builds the editor page over one document and ties its parts together. Clicks, keys, drops and
 * canvas gestures are passed to the part concerned. Changes to the document come back through its
 * changed signal to refresh(), which sets what is visible and ends in relayout(). The constructor
 * creates the parts in dependency order, since later ones take references to earlier ones. The
 * first show schedules the start-up steps, and saveOnClose() ends the page's work once, by closing
 * m_life, shutting the parts down and saving the settings.
 */
#include "screens/editor/home_page.h"

#include "core/color_helpers.h"
#include "dialogs/share_dialog.h"
#include "screens/editor/editor_canvas.h"
#include "screens/editor/export/home_page_export_part.h"
#include "screens/editor/home_page_fullscreen_part.h"
#include "screens/editor/home_page_keyboard_part.h"
#include "screens/editor/home_page_settings_part.h"
#include "screens/editor/home_page_undo_mixin.h"
#include "screens/editor/import/home_page_import_part.h"
#include "screens/editor/menus/home_page_color_menu_part.h"
#include "screens/editor/menus/home_page_functions_menu_part.h"
#include "screens/editor/menus/home_page_grid_menu_part.h"
#include "screens/editor/menus/home_page_layers_menu_part.h"
#include "screens/editor/menus/home_page_shapes_menu_part.h"
#include "screens/editor/presets/home_page_preset_actions_part.h"
#include "screens/editor/presets/home_page_preset_preview_part.h"
#include "screens/editor/presets/home_page_presets_menu_part.h"
#include "screens/editor/second_screen_part.h"
#include "screens/editor/title_bar.h"
#include "services/qbr_path_channel.h"
#include "services/settings_service.h"
#include "services/share_service.h"
#include "services/wake_lock.h"
#include "services/window_manager.h"
#include "ui/round_icon_button.h"
#include "ui/window_cover.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

const QString kUndoTooltip = QStringLiteral("Desfazer última ação");
const QString kComingSoon = QStringLiteral("Disponível em breve");

// A window at least this large (and text at normal scale) gets the tall title bar.
constexpr int kTallTitleMinWidth = 900;
constexpr int kTallTitleMinHeight = 700;

// The window manager of whatever window holds the page at the time of each
// request (the page is built before it is placed in its window).
class PageWindowManager : public WindowManager {
public:
    explicit PageWindowManager(QWidget* page) : m_page(page) {}
    Result<bool> isMinimized() override { return current().isMinimized(); }
    Status restore() override { return current().restore(); }
    Status show() override { return current().show(); }
    Status focus() override { return current().focus(); }
    Status maximize() override { return current().maximize(); }
    Result<bool> isMaximized() override { return current().isMaximized(); }
    Result<QRect> bounds() override { return current().bounds(); }
    Status setBounds(const QRect& bounds) override { return current().setBounds(bounds); }
    Status unmaximize() override { return current().unmaximize(); }
    Status setAlwaysOnTop(bool onTop) override { return current().setAlwaysOnTop(onTop); }
    Status setFrameless(bool frameless) override { return current().setFrameless(frameless); }
    Status setTitleBarHidden(bool hidden) override { return current().setTitleBarHidden(hidden); }
    Result<QRect> screenGeometry() override { return current().screenGeometry(); }
    bool canCoverScreen() const override { return current().canCoverScreen(); }
    Status coverScreen() override { return current().coverScreen(); }
    Status uncoverScreen() override { return current().uncoverScreen(); }
    Result<bool> isShownOnScreen() override { return current().isShownOnScreen(); }
    Status reshow() override { return current().reshow(); }

private:
    // Looks the window up again for each request, because window() gives another answer once the
    // page has been placed in a window. The QPointer turns a destroyed page into nullptr instead
    // of a dangling pointer.
    QtWindowManager current() const { return QtWindowManager(m_page ? m_page->window() : nullptr); }
    QPointer<QWidget> m_page;
};

} // namespace

// Fills in the two folders only. The service pointers stay null, which tells the page to use its
// own or the system's services.
HomePageEnvironment HomePageEnvironment::system()
{
    HomePageEnvironment environment;
    environment.preferencesFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    environment.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return environment;
}

// The order of the steps below matters: context() is usable from the start because it needs only
// members initialised before the body, while the parts dereference one another and must follow
// what they take.
MyHomePage::MyHomePage(std::optional<QString> initialQbrPath, QbrPathChannel* externalQbrPathStream,
                       HomePageEnvironment environment, QWidget* parent)
    : QWidget(parent), m_initialQbrPath(std::move(initialQbrPath)), m_externalQbrPathStream(externalQbrPathStream),
      m_environment(std::move(environment))
{
    setObjectName(QStringLiteral("homePage"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Without a given wake lock the page owns one and points the environment at it, so later code
    // reads m_environment.wakeLock without caring who owns it. The settings service below works
    // the same way.
    if (!m_environment.wakeLock) {
        m_ownWakeLock = createSystemWakeLock();
        m_environment.wakeLock = m_ownWakeLock.get();
    }
    m_keepScreenOn = std::make_unique<KeepScreenOn>(*m_environment.wakeLock);

    if (!m_environment.settings) {
        m_ownSettings =
            std::make_unique<SettingsService>(m_environment.preferencesFolder, m_environment.documentsFolder);
        m_environment.settings = m_ownSettings.get();
    }
    m_settings = std::make_unique<HomePageSettingsPart>(context(), *m_keepScreenOn, m_presetLibrary,
                                                        *m_environment.settings);
    m_undo = std::make_unique<HomePageUndoMixin>(context());
    // The presentation is made before the canvas, which takes a reference to it. The callback
    // therefore looks at m_canvas at call time and answers nullopt while it is null, hidden or
    // without area, so that an unusable size is not taken for a measurement.
    m_presentation = new HomePageFullscreenPart(
        context(), *m_keepScreenOn, windowManager(),
        [this]() -> std::optional<QSizeF> {
            if (!m_canvas || !m_canvas->isVisible() || m_canvas->width() <= 0 || m_canvas->height() <= 0)
                return std::nullopt;
            return QSizeF(m_canvas->size());
        },
        this);
    m_secondScreen = new SecondScreenPart(context(), *this, *m_keepScreenOn, *m_presentation, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = new TitleBar(this);
    m_titleBar->setFixedHeight(kTallTitleBarHeight);
    layout->addWidget(m_titleBar);
    m_canvas = new EditorCanvas(m_document, m_gestures, *m_presentation, this);
    // The stretch of 1 gives the canvas the height the title bar leaves.
    layout->addWidget(m_canvas, 1);
    m_canvas->extendOverlayOver(m_titleBar);
    // The control column is a child of the canvas, so the canvas has to exist by now.
    buildControls();
    m_keyboard = std::make_unique<HomePageKeyboardPart>(context(), *this, *this, m_gestures, *m_undo,
                                                        *m_presentation, *m_canvas);

    // From here on a document change runs refresh(), which touches the title bar, the controls and
    // the undo button; all three must be built before this connection.
    connect(&m_document, &EditingDocument::changed, this, &MyHomePage::documentChanged);
    connect(m_presentation, &HomePageFullscreenPart::changed, this, &MyHomePage::refresh);
    connect(m_canvas, &EditorCanvas::doubleTapped, this, [this] { toggleUiHidden(!isUiHidden()); });
    connect(m_canvas, &EditorCanvas::noticeRequested, this,
            [this](const QString& text) { showNotice(text, NoticeDuration::oneSecond); });
    connect(m_canvas, &EditorCanvas::laidOut, m_presentation, &HomePageFullscreenPart::canvasLaidOut);
    // Saves when the application quits while the page still exists. The destructor covers a page
    // destroyed earlier, and m_savedOnClose turns the second call into a no-op.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MyHomePage::saveOnClose);

    m_import = new HomePageImportPart(context(), *this, *this, windowManager(), this);
    m_functionsMenu = new HomePageFunctionsMenuPart(context(), *this, *this, *this, *m_keepScreenOn, this);
    m_shapesMenu = new HomePageShapesMenuPart(context(), *this, this);
    m_colorMenu = new HomePageColorMenuPart(context(), *this, this);
    m_gridMenu = new HomePageGridMenuPart(context(), this);
    m_export = new HomePageExportPart(context(), *this, *this, this);
    m_layersMenu = new HomePageLayersMenuPart(context(), *this, this);
    // The preview part comes first, then the actions part that refers to it, then the presets menu
    // that refers to both.
    m_presetPreview = new HomePagePresetPreviewPart(context(), *this, *this, this);
    m_presetActions = new HomePagePresetActionsPart(context(), *this, *this, *m_presetPreview, this);
    m_presetsMenu = new HomePagePresetsMenuPart(context(), *this, m_presetLibrary, *this, *m_presetActions,
                                                *m_presetPreview, this);
    // Each entry reads its part when the menu is opened, so openMenu() and the parts holding the
    // router need not know which part shows a menu.
    m_menus.add(Menu::functions, [this] { m_functionsMenu->openFunctionsMenu(); });
    m_menus.add(Menu::shapes, [this] { m_shapesMenu->openShapesMenu(); });
    m_menus.add(Menu::grid, [this] { m_gridMenu->openGridMenu(); });
    m_menus.add(Menu::layers, [this] { m_layersMenu->openLayersMenu(); });
    m_menus.add(Menu::color, [this] { m_colorMenu->openColorMenu(); });
    m_menus.add(Menu::presets, [this] { m_presetsMenu->openPresetsMenu(); });
    m_menus.add(Menu::import, [this] { m_import->openImportMenu(); });
    m_menus.add(Menu::exportFile, [this] { m_export->openExportMenu(); });
    m_menus.add(Menu::share, [this] { ShareDialog::showShareDialog(this, shareService()); });

    // The settings must be loaded before the remembered presentation screen is read from them on
    // the next line.
    m_settings->loadConfig();
    m_secondScreen->setRememberedScreen(m_settings->presentationScreen());
    connect(m_secondScreen, &SecondScreenPart::screenChosen, this,
            [this](const QString& name) { m_settings->rememberPresentationScreen(name); });
    m_import->initializeDesktopExternalQbrImport(m_externalQbrPathStream);
    // Brings visibility and positions in line with the state after loading, whether or not loading
    // signalled a change.
    refresh();
}

MyHomePage::~MyHomePage()
{
    // Runs in the destructor body, while the members and child parts it uses still exist.
    saveOnClose();
}

Scheduler& MyHomePage::scheduler()
{
    return m_environment.scheduler ? *m_environment.scheduler : Scheduler::system();
}

// The page's own manager is created at the first request and then kept, so the references handed
// to the presentation and import parts stay valid as long as the page's members do.
WindowManager& MyHomePage::windowManager()
{
    if (m_environment.windowManager)
        return *m_environment.windowManager;
    if (!m_ownWindowManager)
        m_ownWindowManager = std::make_unique<PageWindowManager>(this);
    return *m_ownWindowManager;
}

// The column floats over the canvas outside the page's layout, so nothing but relayout() places
// it. The buttons stand from top to bottom in the order they are added.
void MyHomePage::buildControls()
{
    m_controls = new QWidget(m_canvas);
    m_controls->setObjectName(QStringLiteral("controlColumn"));
    auto* column = new QVBoxLayout(m_controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kControlColumnSpacing);

    auto* palette = new RoundIconButton(icons::Icon::palette, QStringLiteral("Cor de fundo"), m_controls);
    connect(palette, &QAbstractButton::clicked, this, [this] { openMenu(Menu::color); });
    auto* menu = new RoundIconButton(icons::Icon::menu, QStringLiteral("Funções"), m_controls);
    connect(menu, &QAbstractButton::clicked, this, [this] { openMenu(Menu::functions); });
    auto* clear = new RoundIconButton(icons::Icon::refresh, QStringLiteral("Limpar tela"), m_controls);
    connect(clear, &QAbstractButton::clicked, this, [this] { confirmClearScreen(); });
    m_undoButton = new RoundIconButton(icons::Icon::undo, kUndoTooltip, m_controls);
    connect(m_undoButton, &QAbstractButton::clicked, this, [this] { m_undo->undoLast(); });
    for (QWidget* button : {static_cast<QWidget*>(palette), static_cast<QWidget*>(menu),
                            static_cast<QWidget*>(clear), static_cast<QWidget*>(m_undoButton)})
        column->addWidget(button);
}

// Both limits must be met: a window of 900 x 700 gets 88, while 1200 x 699 gets 58. The size is
// that of the whole window, not of the page.
int MyHomePage::titleBarHeight() const
{
    const QWidget* w = window();
    const QSize size = w ? w->size() : this->size();
    return (size.width() >= kTallTitleMinWidth && size.height() >= kTallTitleMinHeight) ? kTallTitleBarHeight
                                                                                        : kShortTitleBarHeight;
}

void MyHomePage::refresh()
{
    // The cover is created the first time the presentation covers the window. Testing m_cover as
    // well keeps this branch running afterwards, which is how an existing cover learns that
    // covering has ended.
    if (m_presentation->isCovering() || m_cover) {
        if (!m_cover)
            m_cover = new WindowCover(this);
        m_cover->setColor(QColor::fromRgba(backdropColor(m_document.backgroundColor())));
        m_cover->setCovering(m_presentation->isCovering());
    }
    const bool hidden = isUiHidden();
    m_titleBar->setVisible(!hidden);
    m_controls->setVisible(!hidden);
    m_undoButton->setVisible(m_document.canUndo());
    // Showing or hiding the undo button changes the column's size hint, so the column has to be
    // measured and centred again.
    relayout();
}

void MyHomePage::documentChanged(const DocumentChange& change)
{
    // A marker moving under the pointer changes nothing the page shows
    // around the canvas (the canvas repaints itself).
    if (change.onlyGeometry())
        return;
    refresh();
}

void MyHomePage::relayout()
{
    ++m_relayouts;
    const int barHeight = titleBarHeight();
    // Changing the height makes the layout post another LayoutRequest, which returns here through
    // event(). Acting only on a difference lets that cycle end.
    if (m_titleBar->height() != barHeight || m_titleBar->minimumHeight() != barHeight)
        m_titleBar->setFixedHeight(barHeight);
    m_controls->adjustSize();
    const QSize column = m_controls->sizeHint();
    // Centres the column vertically: a canvas 600 high and a column 210 high give a top of 195.
    // With a canvas only 180 high the result would be -15, and the limit of 0 keeps the first
    // button in view.
    m_controls->setGeometry(kControlColumnLeft, std::max(0, (m_canvas->height() - column.height()) / 2),
                            column.width(), column.height());
    // Keeps the buttons above the canvas's other child widgets, which could otherwise cover them
    // and take their clicks.
    m_controls->raise();
}

void MyHomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool MyHomePage::event(QEvent* event)
{
    // Layout requests also arrive when a child's size hint changes without the page being resized,
    // a case resizeEvent() does not see.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget::event() uses Tab and Backtab to move the focus before keyPressEvent() is
        // called, so the keyboard part must be asked here. If it declines, the usual focus change
        // follows.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_keyboard->handleKeyPress(key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void MyHomePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    relayout();
    // Keys that reach the window while nothing holds the focus (the
    // presentation takes it away) are the page's too.
    if (QWidget* w = window(); w && w != this && w != m_filteredWindow) {
        // The page now sits in another window, so the filter moves along; left on the old one, it
        // would go on receiving that window's events. If the old window was destroyed, the
        // QPointer is null.
        if (m_filteredWindow)
            m_filteredWindow->removeEventFilter(this);
        m_filteredWindow = w;
        w->installEventFilter(this);
    }
    // Later shows, such as after hiding the page, do not repeat the start-up steps.
    if (m_desktopWindowPrepared)
        return;
    // Set before scheduling, so a second show that comes before the timer fires queues nothing
    // more.
    m_desktopWindowPrepared = true;
    // After the first frame: the start-up window preparation.
    scheduler().schedule(0ms, this, [this] {
        // The page may have closed between the show and this call.
        if (!isPageOpen())
            return;
        m_canvas->setFocus(Qt::OtherFocusReason);
        // This only schedules the window requests, the first 120 ms later, so the import and
        // template steps below run before any of them.
        prepareDesktopWindowOnStartup();
        // The settings have loaded (synchronously, at construction): the
        // command-line project comes after them.
        m_import->handleInitialDesktopQbrOpenIfNeeded(m_initialQbrPath);
        // The official templates (never over a stored preset list that could
        // not be read), then the previews older presets lack.
        m_presetActions->ensureOfficialTrackingTemplates(*m_settings);
        m_presetPreview->backfillUserPresetPreviewDataIfNeeded();
    });
}

// The waits add up: the attempts come 120, 340 and 760 ms after this call. The later ones repeat
// the requests in case the window was not yet ready to follow the earlier ones.
void MyHomePage::prepareDesktopWindowOnStartup()
{
    scheduler().schedule(120ms, this, [this] {
        maximizeAttempt();
        scheduler().schedule(220ms, this, [this] {
            maximizeAttempt();
            scheduler().schedule(420ms, this, [this] { maximizeAttempt(); });
        });
    });
}

void MyHomePage::maximizeAttempt()
{
    // Checked at each attempt, since within those 760 ms the page may close or the presentation
    // may start, and maximizing would then disturb its window arrangement.
    if (!isPageOpen() || isUiHidden() || presentation().isTogglingUi())
        return;
    // Each request on its own; a failure is logged with its reason and the
    // window keeps the arrangement it has.
    WindowManager& wm = windowManager();
    logWindowFailure(wm.show(), "show");
    logWindowFailure(wm.focus(), "focus");
    const Result<bool> maximized = wm.isMaximized();
    // The value is read only if the query succeeded. A failed query counts as not maximized, so
    // the request is still made.
    if (!logWindowFailure(maximized, "isMaximized") || !maximized.value())
        logWindowFailure(wm.maximize(), "maximize");
}

void MyHomePage::keyPressEvent(QKeyEvent* event)
{
    if (m_keyboard->handleKeyPress(event)) {
        event->accept();
        return;
    }
    // The base class ignores keys it does not use, which lets them travel on to the parent widget.
    QWidget::keyPressEvent(event);
}

bool MyHomePage::eventFilter(QObject* watched, QEvent* event)
{
    // Watches the containing window only, and only while the page is visible. Besides keys sent
    // straight to the window, this sees those its child widgets left unaccepted.
    if (watched == m_filteredWindow && event->type() == QEvent::KeyPress && isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // F11 works wherever the focus is, also inside a sheet: the
        // presentation closes what may be closed or says what waits.
        const bool presentationKey =
            key->key() == Qt::Key_F11 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Other keys are taken only when no widget has the focus, so typing in a text field does
        // not trigger page shortcuts. F11 passes from anywhere, but Ctrl+F11 and Alt+F11 do not
        // count as the presentation key. Returning true keeps the window from handling the key
        // again.
        if ((presentationKey || !QApplication::focusWidget()) && m_keyboard->handleKeyPress(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MyHomePage::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only after the enter event was accepted, so files that cannot be imported
    // are refused here already.
    if (isPageOpen() && HomePageImportPart::importableDroppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void MyHomePage::dropEvent(QDropEvent* event)
{
    // Tested again, because the page can close while the drag is still over it.
    const std::optional<QString> path = HomePageImportPart::importableDroppedFile(event->mimeData());
    if (!isPageOpen() || !path)
        return;
    event->acceptProposedAction();
    m_import->importDroppedFile(*path);
}

void MyHomePage::saveOnClose()
{
    if (m_savedOnClose)
        return;
    // Set before the work, so a call that arrives during the shutdown returns at once.
    m_savedOnClose = true;
    // Closing the page's life comes first: scheduled steps and notices that test isPageOpen() then
    // do nothing while the parts shut down.
    m_life.close();
    m_import->stopListening();
    m_presentation->shutdown();
    m_secondScreen->shutdown();
    m_settings->saveConfig(false);
    // Released last, because the presentation, second screen and settings parts above all hold a
    // reference to it.
    m_keepScreenOn->releaseForClose();
}

EditorContext MyHomePage::context()
{
    return EditorContext(*this, m_document, m_notices, scheduler(), m_menus, m_life);
}

void MyHomePage::showNotice(const QString& text, NoticeDuration duration)
{
    // Notices that arrive after closing are dropped. The leading :: selects the free function;
    // without it the name would find this member.
    if (isPageOpen())
        ::showNotice(this, text, duration);
}

QSizeF MyHomePage::windowSize() const
{
    const QWidget* w = window();
    return QSizeF(w ? w->size() : size());
}

QSizeF MyHomePage::canvasSize() const
{
    // Needs the canvas, so it must not be called before the constructor has created it.
    return QSizeF(m_canvas->size());
}

std::optional<QSizeF> MyHomePage::referenceCanvasSize() const
{
    return m_presentation->referenceCanvasSize();
}

bool MyHomePage::isUiHidden() const
{
    // The presentation part holds this state and the page keeps no copy, so the two cannot
    // disagree.
    return m_presentation->isUiHidden();
}

void MyHomePage::toggleUiHidden(bool hide)
{
    m_presentation->toggleUiHidden(hide);
}

void MyHomePage::toggleKeepScreenOn()
{
    m_presentation->toggleKeepScreenOn();
}

void MyHomePage::saveConfig()
{
    m_settings->saveConfig(true);
}

void MyHomePage::comingSoon()
{
    showNotice(kComingSoon, NoticeDuration::twoSeconds);
}

void MyHomePage::confirmClearScreen()
{
    // The clear button is connected before the functions menu exists, which works because
    // m_functionsMenu is read only when the click arrives.
    m_functionsMenu->confirmClearScreen();
}

bool MyHomePage::savePresets()
{
    return m_settings->savePresets();
}

void MyHomePage::openMenu(Menu menu)
{
    m_menus.open(menu);
}

void MyHomePage::setExportPreviewOpen(bool open)
{
    m_canvas->setExportPreviewOpen(open);
}

void MyHomePage::shareFile(const QString& path, ShareService::Done done)
{
    const QString text = shareTextForExportedFile(path);
    // The same text fills both text fields. The window handle is null as long as the window has no
    // native counterpart, and `done` is moved away, so it must not be used after this line.
    shareService().share({text, text, path}, window() ? window()->windowHandle() : nullptr, std::move(done));
}

ShareService& MyHomePage::shareService()
{
    // An injected service is used without taking ownership, so it must outlive the page.
    return m_environment.shareService ? *m_environment.shareService : ShareService::system();
}
