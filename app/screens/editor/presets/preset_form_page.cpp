/*
 * Builds a dialog whose header and buttons stay in place around a scrolling form, and looks after
 * its size, Tab order and description limit. A derived page passes its texts and size limits to
 * the constructor, can insert fields through formLayout() and addStopBeforeName(), and implements
 * save(), which the save button calls. Each change to the description runs limitDescription(),
 * which compares the new text with the last accepted one in m_lastDescription, and then renews the
 * counter.
 */
#include "screens/editor/presets/preset_form_page.h"

#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/panel_outline.h"
#include "ui/style.h"
#include "ui/tab_stops.h"
#include "ui/text_box.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

namespace text {
const QString close = QStringLiteral("Fechar");
const QString descriptionLabel = QStringLiteral("Descrição curta");
const QString descriptionHint = QStringLiteral("Ex.: Cena limpa");
const QString cancel = QStringLiteral("Cancelar");
const QString save = QStringLiteral("Salvar");
} // namespace text

DialogOptions formOptions()
{
    DialogOptions options;
    options.background = QColor::fromRgba(PresetFormPage::kSurface);
    options.radius = PresetFormPage::kRadius;
    options.dismissOnTapOutside = false;
    return options;
}

} // namespace

PresetFormPage::PresetFormPage(QWidget* anchor, const QString& title, const QString& nameLabel,
                               const QString& name, const QString& description, int maxWidth, int minHeight,
                               int maxHeight)
    : DialogFrame(anchor, formOptions()), m_maxWidth(maxWidth), m_minHeight(minHeight), m_maxHeight(maxHeight)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* titleLabel = new QLabel(title, content);
    titleLabel->setObjectName(QStringLiteral("formTitle"));
    titleLabel->setFont(theme::font(18, QFont::Bold));
    QPalette titlePalette = titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    titleLabel->setPalette(titlePalette);
    header->addWidget(titleLabel, 1);
    m_close = new QPushButton(content);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setIcon(icons::icon(icons::Icon::close, Qt::white, 22));
    m_close->setIconSize(QSize(22, 22));
    m_close->setToolTip(text::close);
    m_close->setAccessibleName(text::close);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(style::flatIconButton(QStringLiteral("QPushButton"), 18, 7));
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* divider = new QFrame(content);
    divider->setFixedHeight(1);
    divider->setStyleSheet(style::dividerLine(0.12));
    column->addWidget(divider);

    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("formScroll"));
    // The form follows the viewport's width; with the horizontal bar off, anything wider could not
    // be scrolled into view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(style::transparentScrollArea());
    auto* formWidget = new QWidget;
    m_form = new QVBoxLayout(formWidget);
    m_form->setContentsMargins(0, 6, 4, 6);
    m_form->setSpacing(6);

    m_name = new QLineEdit(name, formWidget);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setAccessibleName(nameLabel);
    m_name->setFont(theme::font(15));
    m_name->setStyleSheet(inputStyle());
    QLabel* nameCaption = fieldLabel(nameLabel, formWidget);
    nameCaption->setBuddy(m_name);
    m_form->addWidget(nameCaption);
    m_form->addWidget(m_name);
    m_form->addSpacing(8);

    m_description = new TextBox(formWidget);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setAccessibleName(text::descriptionLabel);
    m_description->setPlaceholderText(text::descriptionHint);
    m_description->setFont(theme::font(15));
    m_description->setPlainText(description);
    // Set before the first limitDescription() call, so an overlong starting text does not count as
    // growth and is kept whole.
    m_lastDescription = description;
    // Measured after setFont(), since the height depends on the font: a line spacing of 20 gives 3
    // * 20 + 24 = 84.
    const int lineHeight = QFontMetrics(m_description->font()).lineSpacing();
    m_description->setFixedHeight(lineHeight * kDescriptionLines + 24);
    QLabel* descriptionCaption = fieldLabel(text::descriptionLabel, formWidget);
    descriptionCaption->setBuddy(m_description);
    m_form->addWidget(descriptionCaption);
    m_form->addWidget(m_description);
    m_counter = controls::label(QString(), 12, QFont::Normal, QColor(255, 255, 255, 153), formWidget);
    m_counter->setObjectName(QStringLiteral("descriptionCounter"));
    m_counter->setAlignment(Qt::AlignRight);
    m_form->addWidget(m_counter);
    // Takes up spare height, so the fields stay together at the top.
    m_form->addStretch(1);
    scroll->setWidget(formWidget);
    // The stretch gives the scroll area the height left over by the header and buttons, which
    // therefore stay visible in a low window.
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(text::cancel, content);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setFont(theme::font(14, QFont::DemiBold));
    m_cancel->setStyleSheet(dialogTextButtonStyle());
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(text::save, content);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setFont(theme::font(14, QFont::Bold));
    m_save->setMinimumHeight(40);
    m_save->setStyleSheet(style::filledButton(12, QStringLiteral("8px 20px")));
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    setContent(content);
    new PanelOutline(panel(), kRadius);

    // Enter presses the button that has the focus.
    for (QPushButton* button : {m_close, m_cancel, m_save})
        button->setAutoDefault(true);
    // focusNextPrevChild() walks this list, so its order must match the layout from top to bottom.
    // The entries are QPointers and turn null if a control is destroyed.
    m_stops = {m_close, m_name, m_description, m_cancel, m_save};
    for (size_t i = 1; i < m_stops.size(); ++i)
        setTabOrder(m_stops[i - 1], m_stops[i]);

    // Called once by hand to fill the counter, as the starting text was set before the signal was
    // connected.
    limitDescription();
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] { limitDescription(); });
    // Enter in the name moves on to the description; in the description it
    // starts a new line.
    connect(m_name, &QLineEdit::returnPressed, this, [this] { m_description->setFocus(Qt::TabFocusReason); });
    connect(m_close, &QPushButton::clicked, this, [this] { dismiss(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { dismiss(); });
    // save() is virtual and is looked up at the click, when the derived page is fully built.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Dragging the form takes the focus away from the fields.
    connect(scroll->verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { setFocus(); });
}

// Updates both m_stops and Qt's own Tab chain. The name field is in the list from the constructor
// on, so the search finds it; with the folder field added, the order becomes close, folder, name,
// description, cancel, save.
void PresetFormPage::addStopBeforeName(QWidget* field)
{
    const auto name = std::find(m_stops.begin(), m_stops.end(), m_name);
    m_stops.insert(name, field);
    setTabOrder(m_close, field);
    setTabOrder(field, m_name);
}

bool PresetFormPage::focusNextPrevChild(bool next)
{
    // The dialog's usual focus handling takes over only when moveAlong() returns false.
    return tab_stops::moveAlong(m_stops, next) || DialogFrame::focusNextPrevChild(next);
}

QString PresetFormPage::nameText() const
{
    return m_name->text();
}

QString PresetFormPage::descriptionText() const
{
    return m_description->toPlainText();
}

QRect PresetFormPage::panelRect(const QRect& area) const
{
    // With limits of 560 wide and 320 to 470 high, an area of 1000 x 600 gives a panel of 560 x
    // 470 placed 220 from its left and 65 from its top. The minimums win over the margins: an area
    // 300 wide still gets a panel 280 wide, and in a narrower one than that the panel sticks out
    // equally on both sides.
    const int width = std::clamp(area.width() - kHorizontalWindowMargin, kMinWidth, m_maxWidth);
    const int height = std::clamp(area.height() - kVerticalWindowMargin, m_minHeight, m_maxHeight);
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width,
                 height);
}

QLabel* PresetFormPage::fieldLabel(const QString& text, QWidget* parent) const
{
    return controls::label(text, 12.5, QFont::DemiBold, QColor(255, 255, 255, 168), parent);
}

QString PresetFormPage::inputStyle()
{
    return style::textInput();
}

// Runs after the edit has already happened, so refusing input means putting an earlier text back.
// Lengths count UTF-16 units, in which many emoji take two.
void PresetFormPage::limitDescription()
{
    const QString text = m_description->toPlainText();
    // Both conditions are needed: an overlong starting text of 100 may be cut to 99 although that
    // is still above 80, but may not grow to 101.
    if (text.size() > kDescriptionMaxLength && text.size() > m_lastDescription.size()) {
        // Input past the limit is refused when the text was already full,
        // else cut at the limit. A longer text it started with may only shrink.
        const bool wasFull = m_lastDescription.size() >= kDescriptionMaxLength;
        const int added = int(text.size() - m_lastDescription.size());
        // From 75 characters, pasting 10 gives 85 and the first 80 are kept. From 80, typing one
        // gives 81 and the previous text returns whole.
        const QString kept = wasFull ? m_lastDescription : text.left(kDescriptionMaxLength);
        // Read before setPlainText(), which sends the cursor to the start. When the old text is
        // restored, the added length is taken off: typing at 40 in a full text moves the cursor to
        // 41, and this brings it back to 40.
        const int position = m_description->textCursor().position() - (wasFull ? added : 0);
        // Without the block, setPlainText() would emit textChanged() and enter this method again.
        const QSignalBlocker block(m_description);
        m_description->setPlainText(kept);
        QTextCursor cursor = m_description->textCursor();
        // After a cut the cursor may lie beyond the end, say at 85 in a text of 80, and
        // setPosition() needs a position inside the text.
        cursor.setPosition(std::clamp(position, 0, int(kept.size())));
        m_description->setTextCursor(cursor);
    }
    // Read back from the field, as the text may have been replaced above. An overlong starting
    // text shows in the counter as, for example, 95/80.
    m_lastDescription = m_description->toPlainText();
    m_counter->setText(QStringLiteral("%1/%2").arg(m_lastDescription.size()).arg(kDescriptionMaxLength));
}
