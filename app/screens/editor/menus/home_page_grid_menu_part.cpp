/*
 * Builds the sheet that switches the grid and snapping on or off and sets the grid size. The
 * document holds the values: the controls write to it, its changed signal runs one refresh
 * function, and that function sets switches, texts and slider from it again. Because refresh
 * changes the same controls the user does, it blocks their signals, so that showing a value does
 * not write it back. The static functions need only a context, which lets the sheet's handlers
 * work without the part.
 */
#include "screens/editor/menus/home_page_grid_menu_part.h"

#include "editor/editing_document.h"
#include "screens/editor/editor_context.h"
#include "ui/bottom_sheet.h"
#include "ui/controls.h"
#include "ui/dialog_frame.h"
#include "ui/icons.h"
#include "ui/jump_slider.h"
#include "ui/key_button.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Texts of the grid menu.
namespace text {
const QString title = QStringLiteral("Grid");
const QString showGrid = QStringLiteral("Mostrar grid");
const QString snap = QStringLiteral("Snap no grid");
const QString whatIsIt = QStringLiteral("O que é?");
const QString snapStep = QStringLiteral("Snap: passo %1px");
const QString snapOff = QStringLiteral("Snap: desligado");
const QString gridSize = QStringLiteral("Tamanho do grid: %1px");
const QString gridOn = QStringLiteral("Grid ligado");
const QString gridOff = QStringLiteral("Grid desligado");
const QString snapOn = QStringLiteral("Snap ligado");
const QString snapOffNotice = QStringLiteral("Snap desligado");
const QString understood = QStringLiteral("Entendi");
const QString gridHelpTitle = QStringLiteral("Mostrar Grid");
const QString gridHelp = QStringLiteral("Exibe uma grade por cima do fundo para ajudar no alinhamento visual.\n\n"
                                        "A grade não aparece no arquivo exportado (PNG/JPEG/PDF).");
const QString snapHelpTitle = QStringLiteral("Snap no Grid");
const QString snapHelp = QStringLiteral("Com o Snap ligado, mover e redimensionar encaixa nos pontos da grade.\n\n"
                                        "Isso deixa tudo alinhado, mas o movimento fica em “saltos”.\n\n"
                                        "Para ajuste fino, desligue o Snap temporariamente.");
} // namespace text

constexpr QRgb kAccent = theme::kAccent;

// Sizes are shown as whole numbers, rounded.
QString whole(double size)
{
    // llround has no defined result for NaN or infinity, so those show as 0. Halves round away
    // from zero: 12.4 gives 12 and 12.5 gives 13.
    return QString::number(std::llround(std::isfinite(size) ? size : 0.0));
}

// Shared by both help texts. The dialog is returned already open, with its button focused so that
// the keyboard can close it.
DialogFrame* showHelp(QWidget* anchor, const QString& title, const QString& message)
{
    auto* dialog = new DialogFrame(anchor);
    dialog->setTitle(title);
    dialog->setMessage(message);
    QPushButton* ok = dialog->addAction(text::understood, true);
    ok->setObjectName(QStringLiteral("understoodButton"));
    ok->setAutoDefault(true);
    dialog->open();
    ok->setFocus(Qt::OtherFocusReason);
    return dialog;
}

} // namespace

HomePageGridMenuPart::HomePageGridMenuPart(const EditorContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{
}

QString HomePageGridMenuPart::snapLineText(bool snap, double gridSize)
{
    // With snapping on, a size of 12.5 gives "Snap: passo 13px"; with it off the size is ignored.
    return snap ? text::snapStep.arg(whole(gridSize)) : text::snapOff;
}

QString HomePageGridMenuPart::sizeLineText(double gridSize)
{
    return text::gridSize.arg(whole(gridSize));
}

void HomePageGridMenuPart::setShowGrid(const EditorContext& context, bool show)
{
    // The document changes first and the notice follows. The switch is not touched here; an open
    // sheet corrects it through the document's changed signal.
    context.document().setShowGrid(show);
    context.showNotice(show ? text::gridOn : text::gridOff, NoticeDuration::oneSecond);
}

void HomePageGridMenuPart::setSnapToGrid(const EditorContext& context, bool snap)
{
    context.document().setSnapToGrid(snap);
    context.showNotice(snap ? text::snapOn : text::snapOffNotice, NoticeDuration::oneSecond);
}

DialogFrame* HomePageGridMenuPart::showGridHelp(const EditorContext& context)
{
    return showHelp(context.pageWidget(), text::gridHelpTitle, text::gridHelp);
}

DialogFrame* HomePageGridMenuPart::showSnapHelp(const EditorContext& context)
{
    return showHelp(context.pageWidget(), text::snapHelpTitle, text::snapHelp);
}

BottomSheet* HomePageGridMenuPart::openGridMenu()
{
    // The same sheet is handed back until it has finished. While a finished one is still closing,
    // a new one is built, and m_sheet then points to that.
    if (m_sheet && !m_sheet->isFinished())
        return m_sheet;

    // Handlers capture this copy rather than the part, so the sheet stays usable if the part is
    // destroyed first.
    const EditorContext context = m_context;
    // The refresh function and the slider's handlers use this pointer unchecked, so the document
    // has to live as long as the sheet's handlers can run.
    EditingDocument* document = &context.document();

    auto* sheet = new BottomSheet(context.pageWidget(), 20, 12,
                                  {.topRadius = kSheetRadius, .maxHeightFraction = kMaxHeightFraction});
    sheet->setObjectName(QStringLiteral("gridMenu"));
    m_sheet = sheet;
    QWidget* content = sheet->content();
    QVBoxLayout* layout = sheet->column();

    layout->addWidget(controls::label(text::title, 18, QFont::Bold, Qt::white, content));

    // A row: its text, a help button and, at the right end, a switch.
    const auto switchRow = [content, layout](const QString& caption, const QString& name,
                                             const QString& helpName) -> std::pair<ToggleSwitch*, QToolButton*> {
        // The widgets are children of the sheet's content, which owns them. The returned pointers
        // are for connecting the handlers and are valid while the sheet exists.
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        QLabel* text = controls::label(caption, 15, QFont::DemiBold, Qt::white, content);
        QToolButton* help = controls::iconToolButton(icons::Icon::help, QColor(255, 255, 255, 200), 20, 6,
                                                     text::whatIsIt, content);
        help->setObjectName(helpName);
        auto* toggle = new ToggleSwitch(content);
        toggle->setObjectName(name);
        // The switch carries no text of its own, so the caption is also given to screen readers as
        // its name.
        toggle->setAccessibleName(caption);
        text->setBuddy(toggle);
        row->addWidget(text);
        row->addWidget(help);
        row->addStretch(1);
        row->addWidget(toggle);
        layout->addLayout(row);
        return {toggle, help};
    };
    // Plain variables rather than structured bindings: the lambdas below
    // capture them, which clang before 16 does not allow for bindings.
    const auto gridRow =
        switchRow(text::showGrid, QStringLiteral("showGridSwitch"), QStringLiteral("gridHelpButton"));
    const auto snapRow = switchRow(text::snap, QStringLiteral("snapSwitch"), QStringLiteral("snapHelpButton"));
    ToggleSwitch* const gridSwitch = gridRow.first;
    QToolButton* const gridHelp = gridRow.second;
    ToggleSwitch* const snapSwitch = snapRow.first;
    QToolButton* const snapHelp = snapRow.second;

    // This line and the size line start empty; the first refresh fills them before the sheet
    // opens.
    QLabel* snapLine = controls::label(QString(), 14, QFont::Medium, QColor(255, 255, 255, 200), content);
    snapLine->setObjectName(QStringLiteral("snapLine"));
    layout->addWidget(snapLine);
    QLabel* sizeLine = controls::label(QString(), 14, QFont::Medium, QColor(255, 255, 255, 200), content);
    sizeLine->setObjectName(QStringLiteral("sizeLine"));
    layout->addWidget(sizeLine);

    auto* slider = new JumpSlider(content);
    slider->setObjectName(QStringLiteral("gridSizeSlider"));
    slider->setAccessibleName(QStringLiteral("Tamanho do grid"));
    // The range must be set before the first refresh, because a slider forces a value into the
    // range it has at that time. It is also set before valueChanged is connected, so the
    // adjustment does not reach the document.
    slider->setRange(kSliderMinimum, kSliderMaximum);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    layout->addWidget(slider);

    // The sheet shows the document's values after every change, whoever made it.
    const auto refresh = [document, gridSwitch, snapSwitch, snapLine, sizeLine, slider] {
        {
            // setChecked() emits toggled, which the blockers hold back. The handlers below listen
            // to clicked, which setChecked() does not emit, so a refresh cannot start another
            // change or notice.
            const QSignalBlocker blockGrid(gridSwitch);
            const QSignalBlocker blockSnap(snapSwitch);
            gridSwitch->setChecked(document->showGrid());
            snapSwitch->setChecked(document->snapToGrid());
        }
        // Both texts use the document's own size, so they stay right even for a size the slider
        // cannot reach.
        snapLine->setText(snapLineText(document->snapToGrid(), document->gridSize()));
        sizeLine->setText(sizeLineText(document->gridSize()));
        // The slider holds whole numbers within its range: 12.5 is shown at 13, and a size beyond
        // either end at that end. The document keeps its exact value.
        const int value =
            int(std::clamp<long long>(std::llround(document->gridSize()), kSliderMinimum, kSliderMaximum));
        if (slider->value() != value) {
            // Without the blocker, valueChanged would write the rounded or limited value back, so
            // a size of 12.5 set elsewhere would turn into 13 just by being displayed.
            const QSignalBlocker block(slider);
            slider->setValue(value);
        }
    };
    refresh();
    // The sheet is the receiver, so the connection ends with it and refresh does not reach deleted
    // widgets.
    connect(document, &EditingDocument::changed, sheet, refresh);

    // clicked brings the switch's new state, which is passed on as it is. Listening to it instead
    // of toggled keeps changes made by code out.
    connect(gridSwitch, &QAbstractButton::clicked, sheet, [context](bool on) { setShowGrid(context, on); });
    connect(snapSwitch, &QAbstractButton::clicked, sheet, [context](bool on) { setSnapToGrid(context, on); });
    // Help opens above the sheet, which stays open beneath it.
    connect(gridHelp, &QToolButton::clicked, sheet, [context] { showGridHelp(context); });
    connect(snapHelp, &QToolButton::clicked, sheet, [context] { showSnapHelp(context); });
    // One drag is one undo step, recorded when it starts.
    connect(slider, &JumpSlider::pressStarted, sheet, [document] { document->beginGridSizeDrag(); });
    // During a drag the flag is false, because the press has already recorded the step. A change
    // without a drag, such as an arrow key moving by 1 or a page key by 10, passes true and gets a
    // step of its own.
    connect(slider, &QSlider::valueChanged, sheet,
            [document, slider](int value) { document->setGridSize(value, !slider->isDragging()); });

    sheet->open();
    return sheet;
}
