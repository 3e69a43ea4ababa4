/*
 * Assembles a modal dialog on a rounded panel and works out where that panel sits. The constructor
 * stacks title, message and action row in one column; the title and message stay hidden until they
 * get text, and content is slotted in after the message. Action buttons end the dialog through
 * finish() with their own result. Size comes either from fractions of the window or from the
 * layout's natural size, and a layout request on the visible panel triggers a new placement.
 */
#include "ui/dialog_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

QString dialogTextButtonStyle()
{
    // The ring's room is kept by a transparent border, so focus moves nothing.
    return QStringLiteral(
               "QPushButton { color: %1; background: transparent; border: 2px solid transparent;"
               " border-radius: 18px; padding: 6px 12px; font-weight: 600; }"
               "QPushButton:hover { background: rgba(127, 216, 255, 0.10); }"
               "QPushButton:pressed { background: rgba(127, 216, 255, 0.20); }"
               "QPushButton:focus { outline: none; background: rgba(127, 216, 255, 0.14); border-color: %1; }")
        .arg(QColor::fromRgba(theme::kDialogTitle).name());
}

// The panel goes to the base class first, because the body below builds its children and layout
// through panel().
DialogFrame::DialogFrame(QWidget* anchor, const DialogOptions& options)
    : ModalOverlay(anchor, new RoundedPanel(options.background, options.radius, RoundedPanel::Corners::all)),
      m_options(options)
{
    setDismissOnTapOutside(options.dismissOnTapOutside);
    m_layout = new QVBoxLayout(panel());
    m_layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding - 6);
    m_layout->setSpacing(14);

    m_title = new QLabel(panel());
    m_title->setFont(theme::dialogTitleFont());
    m_title->setWordWrap(true);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, QColor::fromRgba(theme::kDialogTitle));
    m_title->setPalette(titlePalette);
    // A hidden widget takes no room or spacing in the layout, so a dialog without a title starts
    // at its next visible part.
    m_title->hide();

    m_message = new QLabel(panel());
    m_message->setFont(theme::dialogBodyFont());
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::RichText);
    QPalette bodyPalette = m_message->palette();
    bodyPalette.setColor(QPalette::WindowText, QColor::fromRgba(theme::kDialogBody));
    m_message->setPalette(bodyPalette);
    m_message->hide();

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    // The stretch comes before the buttons and takes the spare width, which pushes them to the far
    // end of the row.
    m_actions->addStretch(1);

    m_layout->addWidget(m_title);
    m_layout->addWidget(m_message);
    m_layout->addLayout(m_actions);
    // Lets eventFilter see the panel's layout requests.
    panel()->installEventFilter(this);
}

void DialogFrame::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

void DialogFrame::setMessage(const QString& message)
{
    m_message->setText(theme::dialogBodyHtml(message));
    m_message->setVisible(!message.isEmpty());
}

// Null removes the present content. The old widget is deleted later, from the event loop, so this
// may be called from one of its own signals; do not pass the widget that is already set.
void DialogFrame::setContent(QWidget* content)
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (m_content)
        m_layout->insertWidget(m_layout->indexOf(m_message) + 1, m_content, 1);
}

// The result is captured by value and so outlives the caller's variable. Buttons appear in the
// order they are added.
QPushButton* DialogFrame::addAction(const QString& text, const QVariant& result)
{
    auto* button = new QPushButton(text, panel());
    button->setStyleSheet(dialogTextButtonStyle());
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::font(14, QFont::DemiBold));
    connect(button, &QPushButton::clicked, this, [this, result] { finish(result); });
    m_actions->addWidget(button);
    return button;
}

DialogFrame::DestructiveChoice DialogFrame::addDestructiveChoice(const QString& safeText,
                                                                 const QString& destructiveText)
{
    DestructiveChoice choice;
    choice.safe = addAction(safeText, QVariant(false));
    choice.destructive = addAction(destructiveText, QVariant(true));
    // Enter presses the focused button only; the focus starts on the safe one.
    choice.safe->setAutoDefault(true);
    choice.destructive->setAutoDefault(true);
    setInitialFocus(choice.safe);
    return choice;
}

// Width is settled before height, since wrapped text needs more height on a narrower panel. The
// fraction branches apply only their own caps, not the insets: 0.5 of a 1000 wide area is 500, or
// 400 with a maxWidth of 400.
QRect DialogFrame::panelRect(const QRect& area) const
{
    const int availableWidth = std::max(0, area.width() - 2 * kHorizontalInset);
    const int availableHeight = std::max(0, area.height() - 2 * kVerticalInset);
    int width = 0;
    int height = 0;
    if (m_options.widthFraction) {
        width = int(area.width() * *m_options.widthFraction);
        if (m_options.maxWidth)
            width = std::min(width, *m_options.maxWidth);
    } else {
        const int natural = panel()->sizeHint().width();
        // In an area 300 wide, 220 remain between the insets, so both bounds become 220 and the
        // usual minimum of 280 gives way. std::clamp needs its lower bound no greater than the
        // upper, so a maxWidth used without widthFraction must be at least the smaller of
        // kMinWidth and the available width.
        width = std::clamp(natural, std::min(kMinWidth, availableWidth),
                           std::min(m_options.maxWidth.value_or(kMaxNaturalWidth), availableWidth));
    }
    if (m_options.heightFraction) {
        height = int(area.height() * *m_options.heightFraction);
        if (m_options.maxHeight)
            height = std::min(height, *m_options.maxHeight);
    } else {
        int natural = panel()->layout()->hasHeightForWidth() ? panel()->layout()->totalHeightForWidth(width)
                                                             : panel()->sizeHint().height();
        // An unset maxHeight falls back to the natural height and so has no effect on the minimum.
        height = std::min({natural, availableHeight, m_options.maxHeight.value_or(natural)});
    }
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width,
                 height);
}

bool DialogFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Changed text or content alters the panel's natural size while the dialog is open. The event
    // is only observed here; the base class decides whether it goes on.
    if (watched == panel() && event->type() == QEvent::LayoutRequest && isVisible())
        relayout();
    return ModalOverlay::eventFilter(watched, event);
}
