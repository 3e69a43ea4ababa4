/*
 * Asks for the name of a project file and hands back one that can be offered for saving. The
 * constructor builds the form between a fixed header and a fixed button; a click on the button and
 * Enter in the field both lead to accept(). There the text goes through nameFromField() and then
 * fileNameRefusal(), with three outcomes: finish with the name, dismiss on blank text, or stay
 * open and emit nameRefused(). The caller reads the finished result through chosenName().
 */
#include "dialogs/qbr_file_name_dialog.h"

#include "dialogs/save_then_optional_share.h"
#include "ui/controls.h"
#include "ui/fitted_scroll_area.h"
#include "ui/focus_in_view.h"
#include "ui/icons.h"
#include "ui/style.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

namespace text {
const QString title = QStringLiteral("Salvar projeto .qbr");
const QString explanation = QStringLiteral("Defina o nome do arquivo antes de escolher a pasta.");
const QString fieldLabel = QStringLiteral("Nome do arquivo");
const QString fieldHint = QStringLiteral("Ex.: meu_layout");
const QString next = QStringLiteral("Avançar");
const QString close = QStringLiteral("Fechar");
} // namespace text

const QString kQbrEnding = QStringLiteral(".qbr");

DialogOptions nameDialogOptions()
{
    DialogOptions options;
    options.dismissOnTapOutside = false;
    options.widthFraction = QbrFileNameDialog::kWidthFraction;
    options.maxWidth = QbrFileNameDialog::kMaxWidth;
    options.heightFraction = QbrFileNameDialog::kHeightFraction;
    options.maxHeight = QbrFileNameDialog::kMaxHeight;
    return options;
}

} // namespace

QbrFileNameDialog::QbrFileNameDialog(QWidget* anchor, const QString& suggestedName)
    : DialogFrame(anchor, nameDialogOptions())
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The header and "Avançar" stay in view; what lies between them scrolls
    // when the window leaves too little room.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_close = controls::iconToolButton(icons::Icon::close, Qt::white, 22, 6, text::close, content);
    header->addWidget(m_close);
    header->addWidget(controls::label(text::title, theme::kDialogTitleSize, theme::kDialogTitleWeight,
                                      QColor::fromRgba(theme::kDialogTitle), content),
                      1);
    column->addLayout(header);

    auto* scroll = new FittedScrollArea(content);
    keepFocusInView(scroll);
    auto* body = new QWidget;
    scroll->setWidget(body);
    body->setAutoFillBackground(false); // the dialog's panel shows through
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    QLabel* explanation = controls::label(text::explanation, theme::kDialogBodySize, QFont::Normal,
                                          QColor::fromRgba(theme::kDialogBody), body);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    m_field = controls::textField(suggestedName, text::fieldLabel, 15, body);
    m_field->setPlaceholderText(text::fieldHint);
    layout->addWidget(controls::fieldCaption(text::fieldLabel, m_field, body));
    layout->addWidget(m_field);
    // Takes up spare height, so the caption and the field stay together at the top of the body.
    layout->addStretch(1);
    column->addWidget(scroll, 1);

    m_next = new QPushButton(text::next, content);
    m_next->setMinimumHeight(40);
    m_next->setCursor(Qt::PointingHandCursor);
    // With auto-default on, Enter presses this button while it has the focus, not just Space.
    m_next->setAutoDefault(true);
    m_next->setFont(theme::font(14, QFont::DemiBold));
    m_next->setStyleSheet(style::primaryButton(12, QStringLiteral("8px 14px")));
    column->addWidget(m_next);
    setContent(content);

    connect(m_close, &QToolButton::clicked, this, [this] { dismiss(); });
    connect(m_next, &QPushButton::clicked, this, &QbrFileNameDialog::accept);
    connect(m_field, &QLineEdit::returnPressed, this, &QbrFileNameDialog::accept);
}

// Enlarges the base class's rectangle when the content needs more height, keeping its left edge
// and width. With an area 400 high starting at 0, a base height of 192 and content needing 260
// that fits the room, the top becomes (400 - 260) / 2 = 70 and the height 260.
QRect QbrFileNameDialog::panelRect(const QRect& area) const
{
    QRect rect = DialogFrame::panelRect(area);
    const int needed = panel()->layout()->totalSizeHint().height();
    // An area shorter than the two insets gives a room of 0, and the base rectangle is then kept.
    const int room = std::max(0, area.height() - 2 * kVerticalInset);
    if (rect.height() < needed && rect.height() < room) {
        const int height = std::min(needed, room);
        // setTop() leaves the bottom edge where it is and so changes the height; setHeight() has
        // to come after it.
        rect.setTop(area.top() + (area.height() - height) / 2);
        rect.setHeight(height);
    }
    return rect;
}

std::optional<QString> QbrFileNameDialog::nameFromField(const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // "  meu_layout " becomes "meu_layout.qbr", while "Foto.QBR" is returned as typed.
    return name.endsWith(kQbrEnding, Qt::CaseInsensitive) ? name : name + kQbrEnding;
}

std::optional<QString> QbrFileNameDialog::chosenName(const QVariant& result)
{
    // The type is tested first because toString() alone would turn an invalid result into an empty
    // string and a number into text.
    if (result.typeId() != QMetaType::QString)
        return std::nullopt;
    return result.toString();
}

void QbrFileNameDialog::accept()
{
    const std::optional<QString> name = nameFromField(m_field->text());
    if (!name) {
        dismiss();
        return;
    }
    // A name the save dialog would refuse: the dialog stays for a correction.
    if (const std::optional<QString> refusal = fileNameRefusal(*name, kQbrEnding)) {
        // A click on the button may have taken the focus; this puts it back where the name is
        // corrected.
        m_field->setFocus(Qt::OtherFocusReason);
        Q_EMIT nameRefused(*refusal);
        return;
    }
    finish(*name);
}

void QbrFileNameDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    DialogFrame::keyPressEvent(event);
}
