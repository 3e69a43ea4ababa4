/*
 * Shows the document's markers in a bottom sheet and turns actions on its rows into changes of the
 * document. An action goes from the list view's actionTriggered signal to the static runAction,
 * which selects, opens the rename dialog or hands over to the layers functions. The way back is
 * the document's changed signal: it updates the list model and then the sheet's refresh, so
 * neither path needs to know about the other. The sheet's callbacks hold the context, the document
 * and the sizes rather than the part, and m_sheet remembers the open sheet for a second call.
 */
#include "screens/editor/menus/home_page_layers_menu_part.h"

#include "editor/editing_document.h"
#include "editor/layer_operations.h"
#include "screens/editor/editor_context.h"
#include "screens/editor/menus/layers_list_model.h"
#include "screens/editor/menus/layers_list_view.h"
#include "ui/bottom_sheet.h"
#include "ui/controls.h"
#include "ui/dialog_frame.h"
#include "ui/dialog_header.h"
#include "ui/icons.h"
#include "ui/menu_sheet.h"
#include "ui/style.h"
#include "ui/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Texts of the layers menu.
namespace text {
const QString title = QStringLiteral("Camadas");
const QString empty = QStringLiteral("Nenhuma forma adicionada.");
const QString note = QStringLiteral("As alterações em camadas já ficam salvas automaticamente.");
const QString close = QStringLiteral("Fechar");
const QString renameTitle = QStringLiteral("Renomear camada");
const QString renamePrompt = QStringLiteral("Digite um novo nome para esta camada.");
const QString nameLabel = QStringLiteral("Nome da camada");
const QString nameHint = QStringLiteral("Ex.: Ponto superior esquerdo");
const QString save = QStringLiteral("Salvar");
} // namespace text

// Operations that change the marker list keep the acted-on marker in view.
bool followsSelection(LayerAction action)
{
    switch (action) {
    case LayerAction::duplicate:
    case LayerAction::moveToTop:
    case LayerAction::moveToBottom:
    case LayerAction::exchangeWithPrevious:
    case LayerAction::exchangeWithNext:
        return true;
    // Select, hide, lock and rename leave the marker at its row, so the list has no need to move.
    default:
        return false;
    }
}

} // namespace

HomePageLayersMenuPart::HomePageLayersMenuPart(const EditorContext& context, const CanvasSizes& sizes,
                                               QObject* parent)
    : QObject(parent), m_context(context), m_sizes(sizes)
{
}

bool HomePageLayersMenuPart::runAction(const EditorContext& context, const CanvasSizes& sizes, int index,
                                       LayerAction action)
{
    EditingDocument& document = context.document();
    switch (action) {
    case LayerAction::select:
        // Checked here because select() is called directly. True means the index was valid, also
        // when that marker was selected already.
        if (!document.isValidIndex(index))
            return false;
        document.select(index);
        return true;
    case LayerAction::toggleHidden:
        return layers::toggleHidden(document, index);
    case LayerAction::toggleLocked:
        return layers::toggleLocked(document, index);
    case LayerAction::rename:
        // The dialog stays open after this returns; the name changes later, when "Salvar" or Enter
        // runs saveNow.
        return openRenameDialog(context, index) != nullptr;
    case LayerAction::duplicate:
        // The window size is needed for this action alone, and is read when the action runs, not
        // when the menu was opened.
        return layers::duplicate(document, index, sizes.windowSize());
    case LayerAction::moveToTop:
        return layers::moveToTop(document, index);
    case LayerAction::moveToBottom:
        return layers::moveToBottom(document, index);
    case LayerAction::exchangeWithPrevious:
        return layers::exchangeWithPrevious(document, index);
    case LayerAction::exchangeWithNext:
        return layers::exchangeWithNext(document, index);
    }
    return false;
}

DialogFrame* HomePageLayersMenuPart::openRenameDialog(const EditorContext& context, int index)
{
    // A pointer, so that saveNow can copy it and use it after this function has returned. The
    // document must outlive the dialog.
    EditingDocument* document = &context.document();
    if (!document->isValidIndex(index))
        return nullptr;

    DialogOptions options;
    options.background = QColor::fromRgba(theme::kDialogBackground);
    options.radius = theme::kSheetRadiusLarge;
    options.dismissOnTapOutside = false;
    // The caps take over on larger windows: 0.72 of a width of 1000 is 720, held to 520, and 0.52
    // of a height of 800 is 416, held to 340.
    options.widthFraction = kRenameWidthFraction;
    options.maxWidth = kRenameMaxWidth;
    options.heightFraction = kRenameHeightFraction;
    options.maxHeight = kRenameMaxHeight;
    auto* dialog = new DialogFrame(context.pageWidget(), options);
    dialog->setObjectName(QStringLiteral("renameDialog"));

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    layout->addLayout(new DialogHeader(text::renameTitle, dialog, content));

    QLabel* prompt = controls::label(text::renamePrompt, theme::kDialogBodySize, QFont::Normal,
                                     QColor::fromRgba(theme::kDialogBody), content);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);

    // A marker without a custom name starts with an empty field, which lets the hint show.
    QLineEdit* field =
        controls::textField(document->shapeAt(index).customName.value_or(QString()), text::nameLabel, 15, content);
    field->setObjectName(QStringLiteral("nameField"));
    field->setPlaceholderText(text::nameHint);
    layout->addWidget(controls::fieldCaption(text::nameLabel, field, content));
    layout->addWidget(field);
    // Takes up the spare height, so the field stays near the top and "Salvar" at the bottom.
    layout->addStretch(1);

    auto* save = new QPushButton(text::save, content);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setFont(theme::font(15, QFont::Bold));
    save->setAutoDefault(true);
    save->setDefault(true);
    save->setCursor(Qt::PointingHandCursor);
    save->setMinimumHeight(44);
    save->setStyleSheet(controls::filledButtonStyle(12));
    layout->addWidget(save);
    dialog->setContent(content);

    // The index is the one given at opening, so it names the right marker only while the order of
    // the list stays the same. The name is read and applied before finish() ends the dialog that
    // holds the field.
    const auto saveNow = [document, dialog, field, index] {
        const QString name = field->text();
        layers::rename(*document, index, name);
        dialog->finish(name);
    };
    connect(save, &QPushButton::clicked, dialog, saveNow);
    connect(field, &QLineEdit::returnPressed, dialog, saveNow);

    dialog->open();
    field->setFocus(Qt::OtherFocusReason);
    return dialog;
}

BottomSheet* HomePageLayersMenuPart::openLayersMenu()
{
    // The QPointer becomes null once the sheet is deleted; isFinished() covers a sheet that is
    // done but still exists.
    if (m_sheet && !m_sheet->isFinished())
        return m_sheet;

    const EditorContext context = m_context;
    // This is the address of the object m_sizes refers to, not of the member, so it stays valid
    // when the part is gone.
    const CanvasSizes* sizes = &m_sizes;
    EditingDocument* document = &context.document();

    auto* sheet = new BottomSheet(
        context.pageWidget(), 20, 12,
        {.topRadius = kSheetRadius, .maxHeightFraction = kMaxHeightFraction, .dismissOnDragDown = false});
    sheet->setObjectName(QStringLiteral("layersMenu"));
    m_sheet = sheet;
    QWidget* content = sheet->content();
    QVBoxLayout* layout = sheet->column();

    layout->addWidget(sheetTitle(text::title, content));

    QLabel* empty = controls::label(text::empty, 14, QFont::Normal, QColor(255, 255, 255, 200), content);
    empty->setObjectName(QStringLiteral("emptyLabel"));
    layout->addWidget(empty);

    auto* list = new LayersListView(content);
    list->setObjectName(QStringLiteral("layersList"));
    // setModel does not take ownership, so the list is made the model's parent and deletes it. The
    // constructor also connects the model to the document's changed signal, ahead of refresh
    // below.
    auto* model = new LayersListModel(*document, list);
    list->setModel(model);
    layout->addWidget(list);

    QLabel* note = controls::label(text::note, 12, QFont::Normal, QColor(0x9E, 0x9E, 0x9E), content);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* close = new QPushButton(icons::icon(icons::Icon::close, Qt::white, 20), text::close, content);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFont(theme::font(15, QFont::DemiBold));
    close->setAutoDefault(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setMinimumHeight(44);
    close->setStyleSheet(style::outlinedButton(12));
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, sheet, [sheet] { sheet->dismiss(); });

    // The list takes what the sheet's height leaves once the title, the note
    // and "Fechar" have their room, so the sheet needs no scroll bar of its
    // own beside the list's and "Fechar" stays in view on small windows.
    QWidget* window = context.pageWidget()->window();
    // Returns the height left for the list. With a window 1000 high the sheet has 850 - 22 = 828;
    // if the content wants 900 and 500 of that is the list, the rest needs 400 and the list may
    // have 428.
    list->followWindowHeight(window, kListHeightFraction, [window, content, list] {
        const int sheetHeight = int(window->height() * kMaxHeightFraction) - kSheetRadius;
        // The note wraps, so the content's height depends on its width. A negative answer means
        // the layout has no such dependence, and the size hint is used instead.
        int contentHeight = content->heightForWidth(window->width());
        if (contentHeight < 0)
            contentHeight = content->sizeHint().height();
        // The list's own share of the content height: its hint, kept within its present limits as
        // the layout would keep it. Taking it out leaves the title, the note, the button and the
        // spacing.
        const int listHeight = std::clamp(list->sizeHint().height(), list->minimumHeight(), list->maximumHeight());
        return sheetHeight - (contentHeight - listHeight);
    });

    // The list or the empty text, whichever the document's markers call for.
    const auto refresh = [document, empty, list] {
        const bool none = document->shapeCount() == 0;
        empty->setVisible(none);
        list->setVisible(!none);
        list->fitHeight();
    };
    refresh();
    // Slots run in the order they were connected, so the model has its new row count before
    // fitHeight() runs. With the sheet as context the connection ends before the captured widgets
    // can dangle.
    connect(document, &EditingDocument::changed, sheet, refresh);

    // The sheet may outlive the part: actions go through the context.
    connect(list, &LayersListView::actionTriggered, sheet,
            [context, sizes, document, list, model](int row, LayerAction action) {
                runAction(context, *sizes, row, action);
                // The row to follow is read back from the document after the action, as a move or
                // a duplicate can put the marker at another row. With nothing selected the list
                // stays where it is.
                if (followsSelection(action) && document->selectedIndex()) {
                    const QModelIndex selected = model->index(*document->selectedIndex(), 0);
                    list->setCurrentIndex(selected);
                    list->scrollTo(selected);
                }
            });

    sheet->open();
    return sheet;
}
