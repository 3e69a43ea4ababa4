#include "dialogs/qbr_file_name_dialog.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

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
    // Everything scrolls when the window leaves too little room.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    scroll->setWidget(body);
    body->setAutoFillBackground(false); // the dialog's panel shows through
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_close = new QToolButton(body);
    m_close->setIcon(icons::icon(icons::Icon::close, Qt::white, 22));
    m_close->setToolTip(text::close);
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_close);
    auto* title = new QLabel(text::title, body);
    title->setFont(theme::dialogTitleFont());
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, QColor::fromRgba(theme::kDialogTitle));
    title->setPalette(titlePalette);
    header->addWidget(title, 1);
    layout->addLayout(header);

    auto* explanation = new QLabel(text::explanation, body);
    explanation->setWordWrap(true);
    explanation->setFont(theme::dialogBodyFont());
    QPalette bodyPalette = explanation->palette();
    bodyPalette.setColor(QPalette::WindowText, QColor::fromRgba(theme::kDialogBody));
    explanation->setPalette(bodyPalette);
    layout->addWidget(explanation);

    auto* label = new QLabel(text::fieldLabel, body);
    label->setPalette(bodyPalette);
    layout->addWidget(label);
    m_field = new QLineEdit(suggestedName, body);
    m_field->setPlaceholderText(text::fieldHint);
    m_field->setMinimumHeight(36);
    label->setBuddy(m_field);
    layout->addWidget(m_field);

    m_next = new QPushButton(text::next, body);
    m_next->setMinimumHeight(40);
    m_next->setCursor(Qt::PointingHandCursor);
    m_next->setAutoDefault(true);
    m_next->setFont(theme::font(14, QFont::DemiBold));
    m_next->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                       " border-radius: 12px; padding: 8px 14px; }"
                       "QPushButton:hover, QPushButton:focus { background: %2; }")
            .arg(QColor::fromRgba(theme::kPrimary).name(), QColor::fromRgba(theme::kPrimary).lighter(120).name()));
    layout->addWidget(m_next);
    layout->addStretch(1);
    setContent(scroll);

    connect(m_close, &QToolButton::clicked, this, [this] { dismiss(); });
    connect(m_next, &QPushButton::clicked, this, &QbrFileNameDialog::accept);
    connect(m_field, &QLineEdit::returnPressed, this, &QbrFileNameDialog::accept);
}

std::optional<QString> QbrFileNameDialog::nameFromField(const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name.endsWith(kQbrEnding, Qt::CaseInsensitive) ? name : name + kQbrEnding;
}

std::optional<QString> QbrFileNameDialog::chosenName(const QVariant& result)
{
    if (result.typeId() != QMetaType::QString)
        return std::nullopt;
    return result.toString();
}

void QbrFileNameDialog::accept()
{
    const std::optional<QString> name = nameFromField(m_field->text());
    if (name)
        finish(*name);
    else
        dismiss();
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
