/*
 * Builds the layers sheet and the rename dialog, and carries out the actions chosen in them on the
 * host's document. The list reports a row and an action; the sheet's handler passes both to
 * runAction, which treats the row as the marker's index and either calls the matching layer
 * operation or opens the rename dialog. The document's changed signal then switches between the
 * list and the empty text. Handlers work on the document directly and keep no copy of its markers,
 * so the document must outlive both the sheet and the dialog.
 */
#include "screens/home_page_layers_menu_part.h"

#include "core/editing_document.h"
#include "core/layer_operations.h"
#include "screens/home_page_host.h"
#include "screens/layers_list_model.h"
#include "screens/layers_list_view.h"
#include "ui/bottom_sheet.h"
#include "ui/dialog_frame.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Texts of the layers menu.
namespace text {
const QString title = QStringLiteral("Camadas");
const QString empty = QStringLiteral("Nenhuma forma adicionada.");
// The sheet offers no save button, and this text tells the user that none is needed.
const QString note = QStringLiteral("As alterações em camadas já ficam salvas automaticamente.");
const QString close = QStringLiteral("Fechar");
const QString renameTitle = QStringLiteral("Renomear camada");
const QString renamePrompt = QStringLiteral("Digite um novo nome para esta camada.");
const QString nameLabel = QStringLiteral("Nome da camada");
const QString nameHint = QStringLiteral("Ex.: Ponto superior esquerdo");
const QString save = QStringLiteral("Salvar");
} // namespace text

// The same colour as `#7fd8ff` in the style sheets below, with full alpha; change them together.
constexpr QRgb kAccent = 0xFF7FD8FF;

QLabel* label(const QString& text, qreal size, int weight, QColor color, QWidget* parent)
{
    // The colour goes into the WindowText role because that is the one a QLabel draws its text
    // with.
    auto* l = new QLabel(text, parent);
    l->setFont(theme::font(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QPushButton* closeIconButton(QWidget* parent)
{
    auto* close = new QPushButton(parent);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(icons::icon(icons::Icon::close, Qt::white, 22));
    close->setIconSize(QSize(22, 22));
    close->setToolTip(text::close);
    // The button shows only an icon, so without this name a screen reader would have no text to
    // announce.
    close->setAccessibleName(text::close);
    close->setAutoDefault(true);
    close->setCursor(Qt::PointingHandCursor);
    // The 22 pixel icon plus 7 pixels of padding above and below makes 36, so a radius of 18
    // rounds the ends completely.
    close->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 18px;"
                                        " padding: 7px; }"
                                        "QPushButton:hover { background: rgba(255, 255, 255, 0.10); }"
                                        "QPushButton:pressed { background: rgba(255, 255, 255, 0.18); }"
                                        "QPushButton:focus { border: 2px solid #7fd8ff; }"));
    return close;
}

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
    // Covers select, the two toggles and rename, after which the list is not scrolled. A new
    // action that reorders or adds markers belongs in the cases above.
    default:
        return false;
    }
}

} // namespace

HomePageLayersMenuPart::HomePageLayersMenuPart(HomePageHost& host, QObject* parent) : QObject(parent), m_host(host)
{
}

// The result tells whether the action took effect, except for rename, where true means only that
// the dialog was opened: the name is stored later, when the user saves. Only select checks the
// index here; the other cases hand it on as it came.
bool HomePageLayersMenuPart::runAction(int index, LayerAction action)
{
    EditingDocument& document = m_host.document();
    switch (action) {
    case LayerAction::select:
        if (!document.isValidIndex(index))
            return false;
        document.setSelectedIndex(index);
        return true;
    case LayerAction::toggleHidden:
        return layers::toggleHidden(document, index);
    case LayerAction::toggleLocked:
        return layers::toggleLocked(document, index);
    case LayerAction::rename:
        return openRenameDialog(index) != nullptr;
    case LayerAction::duplicate:
        return layers::duplicate(document, index, m_host.windowSize());
    case LayerAction::moveToTop:
        return layers::moveToTop(document, index);
    case LayerAction::moveToBottom:
        return layers::moveToBottom(document, index);
    case LayerAction::exchangeWithPrevious:
        return layers::exchangeWithPrevious(document, index);
    case LayerAction::exchangeWithNext:
        return layers::exchangeWithNext(document, index);
    }
    // Reached only by a value that matches no case. The switch has no default, so a compiler that
    // checks enum switches can point out an action that was added but not handled.
    return false;
}

// Returns while the dialog is still open, or returns null for an index the document does not have.
// The name reaches the document through the handlers connected near the end.
DialogFrame* HomePageLayersMenuPart::openRenameDialog(int index)
{
    EditingDocument* document = &m_host.document();
    if (!document->isValidIndex(index))
        return nullptr;

    DialogOptions options;
    options.background = QColor::fromRgba(theme::kDialogBackground);
    options.radius = theme::kSheetRadiusLarge;
    // A stray click beside the dialog must not throw away a half-typed name.
    options.dismissOnTapOutside = false;
    options.widthFraction = kRenameWidthFraction;
    options.maxWidth = kRenameMaxWidth;
    options.heightFraction = kRenameHeightFraction;
    options.maxHeight = kRenameMaxHeight;
    auto* dialog = new DialogFrame(m_host.pageWidget(), options);
    dialog->setObjectName(QStringLiteral("renameDialog"));

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    QLabel* title = label(text::renameTitle, theme::kDialogTitleSize, theme::kDialogTitleWeight,
                          QColor::fromRgba(theme::kDialogTitle), content);
    // The stretch factor gives the title all spare width, which pushes the close button to the
    // right edge.
    header->addWidget(title, 1);
    QPushButton* close = closeIconButton(content);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    QLabel* prompt = label(text::renamePrompt, theme::kDialogBodySize, QFont::Normal,
                           QColor::fromRgba(theme::kDialogBody), content);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);

    QLabel* fieldLabel = label(text::nameLabel, 12, QFont::DemiBold, QColor::fromRgba(kAccent), content);
    // A marker without a custom name starts with an empty field, which lets the placeholder
    // example show; otherwise the current name is ready for editing.
    auto* field = new QLineEdit(document->shapeAt(index).customName.value_or(QString()), content);
    field->setObjectName(QStringLiteral("nameField"));
    field->setPlaceholderText(text::nameHint);
    field->setAccessibleName(text::nameLabel);
    field->setFont(theme::font(15));
    field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: rgba(255, 255, 255, 0.06);"
                                        " border: 1px solid rgba(255, 255, 255, 0.35); border-radius: 8px;"
                                        " padding: 8px 10px; }"
                                        "QLineEdit:hover { border-color: rgba(255, 255, 255, 0.6); }"
                                        "QLineEdit:focus { border: 2px solid #7fd8ff; }"));
    fieldLabel->setBuddy(field);
    layout->addWidget(fieldLabel);
    layout->addWidget(field);
    // Takes up the spare height, so that the save button sits at the bottom of the dialog.
    layout->addStretch(1);

    auto* save = new QPushButton(text::save, content);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setFont(theme::font(15, QFont::Bold));
    save->setAutoDefault(true);
    save->setDefault(true);
    save->setCursor(Qt::PointingHandCursor);
    save->setMinimumHeight(44);
    save->setStyleSheet(QStringLiteral("QPushButton { color: #0b1a22; background: #7fd8ff; border: none;"
                                       " border-radius: 12px; padding: 8px 18px; }"
                                       "QPushButton:hover { background: #a6e5ff; }"
                                       "QPushButton:pressed { background: #5fc4f0; }"
                                       "QPushButton:focus { border: 2px solid white; }"));
    layout->addWidget(save);
    dialog->setContent(content);

    // Closes without calling rename, so the typed text is dropped and the marker keeps its name.
    connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->dismiss(); });
    // Captures copies, because the locals are gone by the time the user saves. The text is passed
    // on as typed: it is neither trimmed nor checked for being empty here.
    const auto saveNow = [document, dialog, field, index] {
        const QString name = field->text();
        layers::rename(*document, index, name);
        // Comes after the rename, so the document has been updated before the dialog reports its
        // result.
        dialog->finish(name);
    };
    connect(save, &QPushButton::clicked, dialog, saveNow);
    // Enter in the field takes the same route as the button. With the dialog as context, the
    // connection ends when the dialog is destroyed.
    connect(field, &QLineEdit::returnPressed, dialog, saveNow);

    dialog->open();
    // Moves the focus to the field once the dialog is open, so the user can type at once.
    field->setFocus(Qt::OtherFocusReason);
    return dialog;
}

BottomSheet* HomePageLayersMenuPart::openLayersMenu()
{
    // A second request while the sheet is open gets that same sheet. One that has finished is not
    // reused; a new sheet is built from the current document.
    if (m_sheet && !m_sheet->isFinished())
        return m_sheet;

    // The handlers below capture these pointers and never `this`, so they do not depend on the
    // part's lifetime.
    HomePageHost* host = &m_host;
    EditingDocument* document = &host->document();

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 0, 20, 20);
    layout->setSpacing(12);

    BottomSheetOptions options;
    options.background = QColor::fromRgba(theme::kSheetBackground);
    options.topRadius = kSheetRadius;
    options.maxHeightFraction = kMaxHeightFraction;
    options.dismissOnTapOutside = true;
    options.dismissOnDragDown = false;
    auto* sheet = new BottomSheet(host->pageWidget(), content, options);
    sheet->setObjectName(QStringLiteral("layersMenu"));
    m_sheet = sheet;

    layout->addWidget(label(text::title, 18, QFont::Bold, Qt::white, content));

    QLabel* empty = label(text::empty, 14, QFont::Normal, QColor(255, 255, 255, 200), content);
    empty->setObjectName(QStringLiteral("emptyLabel"));
    layout->addWidget(empty);

    auto* list = new LayersListView(content);
    list->setObjectName(QStringLiteral("layersList"));
    auto* model = new LayersListModel(*document, list);
    list->setModel(model);
    list->followWindowHeight(host->pageWidget()->window(), kListHeightFraction);
    layout->addWidget(list);

    QLabel* note = label(text::note, 12, QFont::Normal, QColor(0x9E, 0x9E, 0x9E), content);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* close = new QPushButton(icons::icon(icons::Icon::close, Qt::white, 20), text::close, content);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFont(theme::font(15, QFont::DemiBold));
    close->setAutoDefault(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setMinimumHeight(44);
    close->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent;"
                                        " border: 1px solid rgba(255, 255, 255, 0.45); border-radius: 12px;"
                                        " padding: 8px 18px; }"
                                        "QPushButton:hover { background: rgba(255, 255, 255, 0.08); }"
                                        "QPushButton:pressed { background: rgba(255, 255, 255, 0.16); }"
                                        "QPushButton:focus { border: 2px solid #7fd8ff; }"));
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, sheet, [sheet] { sheet->dismiss(); });

    // The list or the empty text, whichever the document's markers call for.
    const auto refresh = [document, empty, list] {
        // Exactly one of the two is shown: with 0 markers the text, from 1 marker on the list.
        const bool none = document->shapeCount() == 0;
        empty->setVisible(none);
        list->setVisible(!none);
    };
    // Sets the first state by hand, since the signal connected next reports only later changes.
    refresh();
    // The sheet as context ends the connection together with the sheet, so the handler cannot
    // reach destroyed labels or lists.
    connect(document, &EditingDocument::changed, sheet, refresh);

    // Each action goes through the host: the part may be gone while the sheet is open.
    connect(list, &LayersListView::actionTriggered, sheet,
            [host, document, list, model](int row, LayerAction action) {
                // A temporary part is enough, because runAction needs nothing but the host. A
                // rename dialog opened here outlives it: the dialog's handlers hold their own
                // pointers and do not refer to the part.
                HomePageLayersMenuPart(*host).runAction(row, action);
                // The document's selection is followed, not `row`, because the operation may have
                // moved the marker. If row 2 was acted on and the document now has 1 selected, row
                // 1 becomes current and is scrolled into view. With nothing selected the list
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
