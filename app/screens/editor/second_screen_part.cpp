/*
 * Runs the presentation on a second display. toggle() closes whatever is open or asks
 * presentation_screen::choose() for a display; a direct answer and a click in the chooser both end
 * in openOn(). That creates the window and asks for the wake lock, and close() gives both up
 * again, whether the user, the window, a display that went, an editor window moved onto the same
 * display or the closing page caused it. Displays can vanish while they are in use, so they are
 * held by guarded pointer or looked up again by name.
 */
#include "screens/editor/second_screen_part.h"

#include "screens/editor/editor_context.h"
#include "screens/editor/home_page_fullscreen_part.h"
#include "screens/editor/second_screen_window.h"
#include "services/keep_screen_on.h"
#include "services/shell_log.h"
#include "ui/menu_sheet.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>

using presentation_screen::Choice;

namespace {

namespace text {
const QString onlyOneScreen = QStringLiteral("Conecte outra tela para apresentar nela");
const QString chooserTitle = QStringLiteral("Apresentar em qual tela?");
const QString primary = QStringLiteral(" · principal");
const QString presentingOn = QStringLiteral("Apresentando em %1");
const QString unplugged = QStringLiteral("A outra tela foi desconectada; a apresentação nela foi fechada");
const QString editorMoved =
    QStringLiteral("O editor foi para a tela da apresentação; a apresentação nela foi fechada");
const QString gone = QStringLiteral("A tela %1 não está mais conectada");
const QString mayDim = QStringLiteral("A tela pode apagar durante a apresentação: ");
} // namespace text

} // namespace

SecondScreenPart::SecondScreenPart(const EditorContext& context, const CanvasSizes& sizes,
                                   KeepScreenOn& keepScreenOn, HomePageFullscreenPart& presentation,
                                   QObject* parent, std::function<QList<QScreen*>()> screens)
    : QObject(parent), m_context(context), m_sizes(sizes), m_keepScreenOn(keepScreenOn),
      m_presentation(presentation), m_screens(std::move(screens))
{
    // The function is kept instead of a list, so each query sees the displays connected at that
    // moment.
    if (!m_screens)
        m_screens = [] { return QGuiApplication::screens(); };
    // The starting value is recorded without a signal; updateAvailability() announces only later
    // differences from it.
    m_available = isAvailable();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &SecondScreenPart::displayAdded);
        connect(app, &QGuiApplication::screenRemoved, this, &SecondScreenPart::displayRemoved);
    }
}

SecondScreenPart::~SecondScreenPart()
{
    // Has no further effect when shutdown() has already run; otherwise the window and its wake
    // lock go here.
    shutdown();
}

bool SecondScreenPart::isAvailable() const
{
    return m_screens().size() > 1;
}

bool SecondScreenPart::isOpen() const
{
    return m_window != nullptr;
}

SecondScreenWindow* SecondScreenPart::window() const
{
    return m_window;
}

MenuSheet* SecondScreenPart::chooser() const
{
    // A dismissed sheet can still exist for a while, so a live pointer is not enough: a finished
    // sheet counts as no chooser.
    return m_chooser && !m_chooser->isFinished() ? m_chooser.data() : nullptr;
}

std::vector<presentation_screen::Display> SecondScreenPart::displays(const QList<QScreen*>& screens)
{
    std::vector<presentation_screen::Display> list;
    for (QScreen* screen : screens) {
        const QRect geometry = screen->geometry();
        const qreal dpr = screen->devicePixelRatio();
        // The last value is the size in device pixels: 1280 x 720 at a ratio of 1.5 gives 1920 x
        // 1080. The order of `screens` is kept, so an index into one list is valid for the other.
        list.push_back(
            {screen->name(), geometry, QSize(qRound(geometry.width() * dpr), qRound(geometry.height() * dpr))});
    }
    return list;
}

QScreen* SecondScreenPart::editorScreen() const
{
    QWidget* page = m_context.pageWidget();
    return page ? page->screen() : nullptr;
}

void SecondScreenPart::toggle(bool fromMenu)
{
    if (m_shutDown || !m_context.isPageOpen())
        return;
    // An open window or chooser uses up the call, so toggling again takes back the first toggle
    // and no second window or sheet appears.
    if (m_window) {
        close();
        return;
    }
    if (MenuSheet* open = chooser()) {
        open->dismiss();
        return;
    }
    const QList<QScreen*> screens = m_screens();
    // This is -1 when the page has no screen or its screen is not in the list.
    const int editor = int(screens.indexOf(editorScreen()));
    const Choice choice = presentation_screen::choose(displays(screens), editor, m_remembered, fromMenu);
    switch (choice.kind) {
    case Choice::Kind::none:
        m_context.showNotice(text::onlyOneScreen, NoticeDuration::twoSeconds);
        return;
    case Choice::Kind::use:
        openOn(screens[choice.display]);
        return;
    case Choice::Kind::ask:
        openChooser(screens, choice);
        return;
    }
}

void SecondScreenPart::openChooser(const QList<QScreen*>& screens, const Choice& choice)
{
    auto* sheet = new MenuSheet(m_context.pageWidget(), m_sizes.windowSize().width(), text::chooserTitle);
    m_chooser = sheet;
    QPushButton* first = nullptr;
    const std::vector<presentation_screen::Display> list = displays(screens);
    for (int index : choice.candidates) {
        const presentation_screen::Display& display = list[size_t(index)];
        const bool isPrimary = screens[index] == QGuiApplication::primaryScreen();
        QPushButton* entry = sheet->addEntry(icons::Icon::cast, display.name,
                                             presentation_screen::resolutionText(display) +
                                                 (isPrimary ? text::primary : QString()));
        if (index == choice.preselected)
            first = entry;
        // The click handler keeps the name and not the QScreen pointer, because the display may be
        // unplugged while the chooser waits.
        const QString name = display.name;
        connect(entry, &QPushButton::clicked, this, [this, sheet, name] {
            if (sheet->isFinished())
                return;
            sheet->dismiss();
            if (m_shutDown || !m_context.isPageOpen())
                return;
            QScreen* picked = nullptr;
            // The name is looked up among the displays connected now. The editor may have moved to
            // the chosen one since the sheet opened, and that display is then no longer accepted.
            for (QScreen* screen : m_screens())
                if (screen->name() == name && screen != editorScreen())
                    picked = screen;
            if (!picked) {
                m_context.showNotice(text::gone.arg(name), NoticeDuration::twoSeconds);
                return;
            }
            // Reached only for a display that was found, so a pick that failed leaves the
            // remembered name as it was.
            m_remembered = name;
            Q_EMIT screenChosen(name);
            openOn(picked);
        });
    }
    sheet->open();
    if (first)
        first->setFocus(Qt::PopupFocusReason);
}

void SecondScreenPart::openOn(QScreen* screen)
{
    if (m_shutDown || !screen || m_window)
        return;
    // Created without a parent widget, so close() has to free it. The reference size is asked for
    // through the function each time: the presentation's own if it has one, else the current
    // editing canvas.
    auto* window = new SecondScreenWindow(
        m_context.document(),
        [this]() { return m_presentation.referenceCanvasSize().value_or(m_sizes.editingCanvasSize()); },
        m_context.scheduler());
    m_window = window;
    m_target = screen;
    connect(&m_presentation, &HomePageFullscreenPart::changed, window, &SecondScreenWindow::referenceChanged);
    connect(window, &SecondScreenWindow::closeRequested, this, &SecondScreenPart::close);
    window->present(screen);
    followEditorWindow();
    qCInfo(lcShell).noquote() << "second screen opened on" << screen->name();

    // A refused wake lock does not stop the presentation; the warning, with the reason added,
    // takes the place of the usual notice.
    if (const Status held = m_keepScreenOn.holdForPresentation(true); !held.ok())
        m_context.showNotice(text::mayDim + held.error(), NoticeDuration::twoSeconds);
    else
        m_context.showNotice(text::presentingOn.arg(screen->name()), NoticeDuration::oneSecond);
    Q_EMIT openChanged(true);
}

void SecondScreenPart::close()
{
    if (!m_window)
        return;
    // Both members are cleared before the window hides, so a nested call to close() returns at
    // once and isOpen() is already false when openChanged goes out.
    SecondScreenWindow* window = m_window;
    m_window = nullptr;
    m_target = nullptr;
    window->hide();
    // The call may come from the window's own closeRequested, inside its key or close handler, so
    // deleting it on the spot would destroy an object still running its code.
    window->deleteLater();
    // The screen may dim again now; a lock that could not be let go is only
    // worth a log line (the system drops it when the program ends).
    if (const Status released = m_keepScreenOn.holdForPresentation(false); !released.ok())
        qCWarning(lcShell).noquote() << "the wake lock held for the other screen was not released:"
                                     << released.error();
    qCInfo(lcShell) << "second screen closed";
    Q_EMIT openChanged(false);
}

void SecondScreenPart::closeWithNotice(const QString& text)
{
    close();
    m_context.showNotice(text);
}

void SecondScreenPart::followEditorWindow()
{
    QWidget* page = m_context.pageWidget();
    QWindow* handle = page && page->window() ? page->window()->windowHandle() : nullptr;
    // Runs on every opening, and the unique connection keeps one screen change from being
    // delivered several times. The connection outlasts close(), which is why the handler checks
    // m_window first.
    if (handle)
        connect(handle, &QWindow::screenChanged, this, &SecondScreenPart::editorScreenChanged,
                Qt::UniqueConnection);
}

void SecondScreenPart::editorScreenChanged(QScreen* screen)
{
    // The presentation would lie over the editor.
    if (m_window && screen && screen == m_target)
        closeWithNotice(text::editorMoved);
}

void SecondScreenPart::updateAvailability()
{
    // Compares with the last announced state: going from two displays to three sends nothing, from
    // two to one sends false.
    if (const bool available = isAvailable(); available != m_available) {
        m_available = available;
        Q_EMIT availabilityChanged(available);
    }
}

void SecondScreenPart::displayAdded()
{
    if (!m_shutDown)
        updateAvailability();
}

void SecondScreenPart::displayRemoved(QScreen* screen)
{
    if (m_shutDown)
        return;
    // Qt moves the windows of a display that goes to the primary one right
    // after this: the presentation closes first.
    if (m_window && (screen == m_target || !m_target))
        closeWithNotice(text::unplugged);
    // The chooser lists the displays as they were.
    if (MenuSheet* open = chooser())
        open->dismiss();
    // Comes last, so the window and the chooser are already dealt with when listeners hear that
    // the choice of displays is gone.
    updateAvailability();
}

void SecondScreenPart::shutdown()
{
    if (m_shutDown)
        return;
    close();
    if (MenuSheet* open = chooser())
        open->dismiss();
    // From here on toggle(), openOn() and the display handlers return at once, and a second
    // shutdown() does nothing.
    m_shutDown = true;
}
