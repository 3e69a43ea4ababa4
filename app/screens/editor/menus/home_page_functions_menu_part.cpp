/*
 * Builds the editor's main sheet of tiles, the about dialog and the question before clearing the
 * screen. A tile's click finishes the sheet and then runs its action, either directly or through a
 * scheduled delay that checks the page again when it ends. The actions themselves are carried out
 * elsewhere, through the context, the presentation controls and the config saver. Tiles that show
 * a state follow their source's signals for as long as the sheet exists. Clearing is separate from
 * the sheet: the question leads to clearScreen() on a positive answer, and clearScreen() itself
 * asks nothing.
 */
#include "screens/editor/menus/home_page_functions_menu_part.h"

#include "services/shell_log.h"

#include "editor/editing_document.h"
#include "screens/editor/editor_context.h"
#include "screens/editor/second_screen_part.h"
#include "services/keep_screen_on.h"
#include "ui/bottom_sheet.h"
#include "ui/controls.h"
#include "ui/dialog_frame.h"
#include "ui/flow_layout.h"
#include "ui/menu_tile.h"
#include "ui/scheduler.h"
#include "ui/style.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <vector>

namespace {

// Texts of the functions menu, its about dialog and the clear-screen question.
namespace text {
const QString shapes = QStringLiteral("Formas");
const QString fullScreen = QStringLiteral("Tela inteira");
const QString fullScreenTip = QStringLiteral("Tela inteira (F11)");
// The tile's face has room for two short lines; the whole name is its
// accessible name and tooltip.
const QString otherScreen = QStringLiteral("Outra tela");
const QString otherScreenName = QStringLiteral("Apresentar em outra tela");
const QString otherScreenTip = QStringLiteral("Apresentar em outra tela (Shift+F11)");
const QString keepScreenOn = QStringLiteral("Tela ligada");
const QString share = QStringLiteral("Compart.");
const QString save = QStringLiteral("Salvar");
const QString saveTip = QStringLiteral("Salvar (Ctrl+S)");
const QString importMenu = QStringLiteral("Importar");
const QString exportMenu = QStringLiteral("Exportar");
const QString presets = QStringLiteral("Presets");
const QString layers = QStringLiteral("Camadas");
const QString grid = QStringLiteral("Grid");
const QString versionBadge = QStringLiteral("WINDOWS 1.0.8");
const QString aboutTitle = QStringLiteral("Quellbrix");
const QString aboutBody = QStringLiteral("Versão Windows 1.0.8\nTessarind");
const QString close = QStringLiteral("Fechar");
const QString clearTitle = QStringLiteral("Limpar tela");
const QString clearQuestion = QStringLiteral("Remover todas as formas da tela?");
const QString cancel = QStringLiteral("Cancelar");
const QString clear = QStringLiteral("Limpar");
const QString cleared = QStringLiteral("Formas removidas");
} // namespace text

constexpr int kContentMargin = 20;
constexpr int kCompactContentMargin = 14;

// Only creates and styles the badge; the caller puts it in a row and connects its click.
QPushButton* versionBadge(QWidget* parent)
{
    auto* badge = new QPushButton(text::versionBadge, parent);
    badge->setCursor(Qt::PointingHandCursor);
    badge->setAutoDefault(true);
    badge->setFont(theme::font(10.5, QFont::Bold));
    badge->setStyleSheet(style::chipButton());
    return badge;
}

} // namespace

HomePageFunctionsMenuPart::HomePageFunctionsMenuPart(const EditorContext& context, const CanvasSizes& sizes,
                                                     PresentationControls& controls, ConfigSaver& config,
                                                     KeepScreenOn& keepScreenOn, QObject* parent)
    : QObject(parent), m_context(context), m_sizes(sizes), m_controls(controls), m_config(config),
      m_keepScreenOn(keepScreenOn)
{
}

bool HomePageFunctionsMenuPart::isCompact(QSizeF window)
{
    // Either side being short is enough: 1200 x 480 is compact because of its height, while
    // exactly 760 x 500 is not.
    return window.height() < 500 || window.width() < 760;
}

qreal HomePageFunctionsMenuPart::maxHeightFraction(QSizeF window)
{
    // A small window gives the sheet a larger share: 88 % of a height of 480 is about 422, and 82
    // % of 800 is 656.
    return isCompact(window) ? 0.88 : 0.82;
}

int HomePageFunctionsMenuPart::firstRowSpacing(QSizeF window)
{
    // The first row is packed tighter than the second: 10 against 14 when compact, otherwise 12
    // against 20.
    return isCompact(window) ? 10 : 12;
}

int HomePageFunctionsMenuPart::secondRowSpacing(QSizeF window)
{
    return isCompact(window) ? 14 : 20;
}

BottomSheet* HomePageFunctionsMenuPart::openFunctionsMenu()
{
    // The QPointer turns null when the sheet deletes itself. A sheet that has finished but not yet
    // gone is not reused, so asking again during its closing builds a new one.
    if (m_sheet && !m_sheet->isFinished())
        return m_sheet;

    // The window is measured once per opening. Margins, spacings and the height fraction keep
    // these values if the window is resized while the sheet is open.
    const QSizeF window = m_sizes.windowSize();
    const bool compact = isCompact(window);

    // Designated initializers must follow the order in which the fields are declared, so a new
    // option has to be inserted at its own place.
    const BottomSheetOptions options{.background = QColor::fromRgba(theme::kSheetBackgroundDeep),
                                     .topRadius = theme::kSheetRadiusLarge,
                                     .maxHeightFraction = maxHeightFraction(window)};
    auto* sheet = new BottomSheet(m_context.pageWidget(), compact ? kCompactContentMargin : kContentMargin,
                                  compact ? 10 : 14, options);
    m_sheet = sheet;
    QWidget* content = sheet->content();
    QVBoxLayout* layout = sheet->column();
    // Tab goes straight to the controls, not to the scrolling frame around them.
    sheet->scrollArea()->setFocusPolicy(Qt::NoFocus);

    auto* badgeRow = new QHBoxLayout;
    badgeRow->addStretch(1);
    QPushButton* badge = versionBadge(content);
    badgeRow->addWidget(badge);
    layout->addLayout(badgeRow);
    // Unlike a tile, the badge does not finish the sheet before it acts.
    connect(badge, &QPushButton::clicked, this, [this] { showWindowsAboutDialog(); });

    auto* firstRow = new QWidget(content);
    auto* firstLayout = new FlowLayout(firstRow, firstRowSpacing(window), FlowLayout::Lines::centred);
    layout->addWidget(firstRow);
    layout->addWidget(controls::divider(content));
    auto* secondRow = new QWidget(content);
    auto* secondLayout = new FlowLayout(secondRow, secondRowSpacing(window), FlowLayout::Lines::centred);
    layout->addWidget(secondRow);

    // Every tile closes the sheet, then acts.
    auto addTile = [&](QLayout* row, icons::Icon icon, const QString& label, const QString& tip,
                       std::function<void()> action) {
        // The tile becomes a child of the widget that carries the row's layout, so it is destroyed
        // along with the sheet's content. This helper captures by reference and is usable only
        // while openFunctionsMenu() runs; the click handler below keeps copies instead.
        auto* tile = new MenuTile(icon, label, row->parentWidget());
        tile->setToolTip(tip);
        row->addWidget(tile);
        connect(tile, &MenuTile::clicked, this, [sheet, label, action = std::move(action)] {
            // The tile can still receive a click while the sheet is closing. Without this test a
            // quick second click would run the action twice, and for full screen the second toggle
            // would undo the first.
            if (sheet->isFinished())
                return;
            // The sheet counts as finished before the action runs, so an action that opens another
            // menu does not compete with a sheet still open. The label becomes the sheet's result.
            sheet->finish(label);
            action();
        });
        return tile;
    };
    // Runs `action` after `delay` unless the page has closed meanwhile.
    auto later = [this](std::chrono::milliseconds delay, std::function<void()> action) {
        // Nothing is scheduled yet: this returns the function a tile runs when clicked, so the
        // delay counts from the click. The action is copied into it because it must outlive this
        // method.
        return [this, delay, action = std::move(action)] {
            m_context.scheduler().schedule(delay, this, [this, action] {
                // Checked when the delay ends, not at the click, since the page may close in
                // between.
                if (m_context.isPageOpen())
                    action();
            });
        };
    };

    addTile(firstLayout, icons::Icon::shapes, text::shapes, text::shapes,
            [this] { m_context.openMenu(Menu::shapes); });
    // The hidden state is read after the delay, so a change made during the wait is what gets
    // reversed.
    addTile(firstLayout, icons::Icon::fullscreen, text::fullScreen, text::fullScreenTip,
            later(kFullScreenDelay, [this] { m_controls.toggleUiHidden(!m_controls.isUiHidden()); }));
    // Shown while more than one display is connected; active while the
    // presentation there is open.
    if (SecondScreenPart* second = m_controls.secondScreen()) {
        MenuTile* other = addTile(firstLayout, icons::Icon::cast, text::otherScreen, text::otherScreenTip, [this] {
            // Asked for again at the click instead of keeping the pointer from when the menu was
            // built, because the controls may return null by then.
            if (SecondScreenPart* second = m_controls.secondScreen())
                second->toggle(true);
        });
        other->setObjectName(QStringLiteral("otherScreenTile"));
        other->setAccessibleName(text::otherScreenName);
        // The tile is created even while no other display is available and merely hidden, so that
        // availabilityChanged can reveal it while the sheet is open.
        other->setVisible(second->isAvailable());
        other->setActive(second->isOpen());
        // The tile is the receiver, so both connections end when it is destroyed and the
        // longer-lived second screen does not call a deleted tile.
        connect(second, &SecondScreenPart::availabilityChanged, other, &QWidget::setVisible);
        connect(second, &SecondScreenPart::openChanged, other, &MenuTile::setActive);
    }
    MenuTile* keepOn = addTile(firstLayout, icons::Icon::screenOn, text::keepScreenOn, text::keepScreenOn,
                               [this] { m_controls.toggleKeepScreenOn(); });
    KeepScreenOn* screenOn = &m_keepScreenOn;
    keepOn->setActive(screenOn->isOn());
    // The state is read again from the service on every change, so the tile also follows a switch
    // made elsewhere. Using the tile as context ends the connection with it.
    connect(screenOn, &KeepScreenOn::changed, keepOn, [keepOn, screenOn] { keepOn->setActive(screenOn->isOn()); });
    addTile(firstLayout, icons::Icon::share, text::share, text::share,
            later(kShareDelay, [this] { m_context.openMenu(Menu::share); }));
    addTile(firstLayout, icons::Icon::save, text::save, text::saveTip, [this] { m_config.saveConfig(); });

    // "Importar" shows the upload arrow and "Exportar" the download arrow.
    addTile(secondLayout, icons::Icon::exportFile, text::importMenu, text::importMenu,
            [this] { m_context.openMenu(Menu::import); });
    addTile(secondLayout, icons::Icon::importFile, text::exportMenu, text::exportMenu,
            [this] { m_context.openMenu(Menu::exportFile); });
    addTile(secondLayout, icons::Icon::save, text::presets, text::presets,
            [this] { m_context.openMenu(Menu::presets); });
    addTile(secondLayout, icons::Icon::layers, text::layers, text::layers,
            [this] { m_context.openMenu(Menu::layers); });
    addTile(secondLayout, icons::Icon::grid, text::grid, text::grid, [this] { m_context.openMenu(Menu::grid); });

    sheet->open();
    qCInfo(lcShell) << "functions menu opened";
    return sheet;
}

DialogFrame* HomePageFunctionsMenuPart::showWindowsAboutDialog()
{
    auto* dialog = new DialogFrame(m_context.pageWidget());
    dialog->setTitle(text::aboutTitle);
    // Changes one role in a copy of the label's palette, so its other colours stay as the dialog
    // set them.
    QPalette title = dialog->titleLabel()->palette();
    title.setColor(QPalette::WindowText, QColor::fromRgba(theme::kAmber));
    dialog->titleLabel()->setPalette(title);
    dialog->setMessage(text::aboutBody);
    QPushButton* close = dialog->addAction(text::close, QVariant(true));
    close->setAutoDefault(true);
    dialog->open();
    // Focus is given after opening, so that the keyboard can press the button straight away.
    close->setFocus(Qt::PopupFocusReason);
    return dialog;
}

DialogFrame* HomePageFunctionsMenuPart::confirmClearScreen()
{
    auto* dialog = new DialogFrame(m_context.pageWidget());
    dialog->setTitle(text::clearTitle);
    dialog->setMessage(text::clearQuestion);
    // The order matters: the harmless choice comes first and the destructive one second. Swapped
    // texts would put "Cancelar" on the button that clears.
    dialog->addDestructiveChoice(text::cancel, text::clear);
    // The part is the receiver, so an answer given after it has been destroyed clears nothing.
    connect(dialog, &DialogFrame::finished, this, [this](const QVariant& answer) {
        // The type is tested first because toBool() also converts other values: a non-empty string
        // such as "Limpar" would count as true. An empty answer does not pass either.
        if (answer.typeId() == QMetaType::Bool && answer.toBool())
            clearScreen();
    });
    dialog->open();
    return dialog;
}

void HomePageFunctionsMenuPart::clearScreen()
{
    // Acts at once, so callers that want the question go through confirmClearScreen(). The notice
    // appears whether or not there were shapes to remove.
    EditingDocument& document = m_context.document();
    document.clearShapes();
    m_context.showNotice(text::cleared, NoticeDuration::oneSecond);
}
