/*
 * Shows an editable message that the user can copy to the clipboard or pass to the share service.
 * The constructor builds a header, a scrolling body and a wrapping button row, and panelRect()
 * fits the panel to the window and to its content. copyMessage() confirms a copy after reading the
 * clipboard back. shareMessage() locks the controls through setSharing(), waits for the service's
 * answer and unlocks them, leaving the dialog open for another try.
 */
#include "dialogs/share_dialog.h"

#include "services/share_service.h"
#include "ui/controls.h"
#include "ui/fitted_scroll_area.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/notices.h"
#include "ui/spinner.h"
#include "ui/style.h"
#include "ui/text_box.h"
#include "ui/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Texts of the share dialog.
namespace text {
const QString title = QStringLiteral("Compartilhar");
const QString close = QStringLiteral("Fechar");
const QString hint = QStringLiteral("Edite a mensagem abaixo e escolha Compartilhar ou Copiar.");
const QString copied = QStringLiteral("Mensagem copiada.");
const QString copy = QStringLiteral("Copiar");
const QString cancel = QStringLiteral("Cancelar");
const QString share = QStringLiteral("Compartilhar");
const QString opening = QStringLiteral("Abrindo...");
const QString subject = QStringLiteral("Quellbrix");
const QString shareFailed = QStringLiteral("Não foi possível abrir o compartilhamento: ");
const QString line1 = QStringLiteral(
    "Estou usando Quellbrix, app oficial da Tessarind para chroma key, tracking, presets e pós-produção.");
const QString line3 = QStringLiteral("Site oficial:");
const QString line6 = QStringLiteral("Windows:");
const QString line7 = QStringLiteral("Quellbrix para Windows.");
} // namespace text

constexpr int kLargeWindowWidth = 760;
constexpr int kLargeWindowHeight = 720;
constexpr int kShareWidth = 680;
constexpr int kShareHeight = 560;
constexpr int kShareMinWidth = 320;
constexpr int kShareMinHeight = 420;
constexpr int kWindowInset = 36;
// The range of text lines handed to the message box through setVisibleLines().
constexpr int kMinFieldLines = 8;
constexpr int kMaxFieldLines = 12;
const QColor kAccent = QColor::fromRgba(theme::kDialogTitle);

// Space between the buttons of the button row, across and down.
constexpr int kButtonGap = 8;

DialogOptions shareDialogOptions()
{
    DialogOptions options;
    options.radius = ShareDialog::kRadius;
    options.dismissOnTapOutside = true;
    return options;
}

} // namespace

QString ShareDialog::defaultMessage()
{
    return QStringList{text::line1, QString(),   text::line3, QString::fromLatin1(kProductPage),
                       QString(),   text::line6, text::line7}
        .join(QLatin1Char('\n'));
}

// Creates and opens the dialog, then puts the focus in the message so that typing can start at
// once. A null `clipboard` makes copyMessage() use the application's own.
ShareDialog* ShareDialog::showShareDialog(QWidget* anchor, ShareService& service, QClipboard* clipboard)
{
    auto* dialog = new ShareDialog(anchor, service, clipboard);
    dialog->open();
    dialog->messageField()->setFocus(Qt::PopupFocusReason);
    return dialog;
}

ShareDialog::ShareDialog(QWidget* anchor, ShareService& service, QClipboard* clipboard)
    : DialogFrame(anchor, shareDialogOptions()), m_service(service), m_clipboard(clipboard)
{
    auto* content = new QWidget(panel());
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // Header: icon, title, close button; a divider below.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel(content);
    // Drawn for the screen's pixel ratio, so that the icon stays sharp on scaled displays.
    icon->setPixmap(icons::pixmap(icons::Icon::share, kAccent, 22, devicePixelRatioF()));
    header->addWidget(icon);
    auto* title =
        controls::label(text::title, theme::kDialogTitleSize, theme::kDialogTitleWeight, kAccent, content);
    title->setFont(theme::dialogTitleFont());
    header->addWidget(title, 1);
    m_close =
        controls::iconToolButton(icons::Icon::close, QColor(255, 255, 255, 200), 20, 6, text::close, content);
    connect(m_close, &QToolButton::clicked, this, [this] { dismiss(); });
    header->addWidget(m_close);
    layout->addLayout(header);
    auto* divider = new QFrame(content);
    divider->setFixedHeight(1);
    divider->setStyleSheet(style::dividerLine(0.12));
    layout->addWidget(divider);

    // The body scrolls when the window is short; the buttons below it stay
    // in view.
    auto* scroll = new FittedScrollArea(content);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 4, 0);
    bodyLayout->setSpacing(12);

    auto* hint = controls::label(text::hint, theme::kDialogBodySize, QFont::Normal,
                                 QColor::fromRgba(theme::kDialogBody), body);
    hint->setWordWrap(true);
    hint->setFont(theme::dialogBodyFont());
    bodyLayout->addWidget(hint);

    auto* field = new TextBox(body, 12, 6, 6);
    m_field = field;
    m_field->setPlainText(defaultMessage());
    m_field->setFont(theme::font(14));
    field->setVisibleLines(kMinFieldLines, kMaxFieldLines);
    bodyLayout->addWidget(m_field);

    m_copied = controls::label(text::copied, 13, QFont::DemiBold, QColor::fromRgba(theme::kSuccess), body);
    // Stays hidden until setMessageCopied() reports a copy that the clipboard took.
    m_copied->hide();
    bodyLayout->addWidget(m_copied);

    // The buttons sit at the right and wrap onto further rows when narrow.
    auto* row = new QWidget(content);
    row->setObjectName(QStringLiteral("shareButtons"));
    auto* rowLayout = new FlowLayout(row, kButtonGap, FlowLayout::Lines::right);
    m_copy = new QPushButton(icons::icon(icons::Icon::copy, kAccent, 18), text::copy, row);
    m_copy->setStyleSheet(style::accentOutlinedButton(12));
    m_cancel = new QPushButton(text::cancel, row);
    m_cancel->setStyleSheet(style::accentOutlinedButton(12));
    m_share = new QPushButton(icons::icon(icons::Icon::share, QColor(0xFF0D1116), 18), text::share, row);
    m_share->setStyleSheet(style::filledButton(12));
    for (QPushButton* button : {m_copy, m_cancel, m_share}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(theme::font(14, QFont::DemiBold));
        rowLayout->addWidget(button);
    }
    m_share->setFont(theme::font(14, QFont::Bold));
    // One height for the three, whichever has an icon.
    int buttonHeight = 0;
    // Measured after the fonts, icons and style sheets are set, because each of them affects the
    // size hint. Hints of 38, 34 and 38 give all three buttons a minimum height of 38.
    for (QPushButton* button : {m_copy, m_cancel, m_share})
        buttonHeight = std::max(buttonHeight, button->sizeHint().height());
    for (QPushButton* button : {m_copy, m_cancel, m_share})
        button->setMinimumHeight(buttonHeight);
    // A child of the share button but in no layout: setSharing() places it by hand each time it is
    // shown.
    m_spinner = new Spinner(m_share);
    m_spinner->hide();
    connect(m_copy, &QPushButton::clicked, this, [this] { copyMessage(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { dismiss(); });
    connect(m_share, &QPushButton::clicked, this, [this] { shareMessage(); });
    // Spare body height collects here, below the message and the copy confirmation.
    bodyLayout->addStretch(1);

    scroll->setWidget(body);
    // The stretch factor gives the scroll area the height that the header and the button row leave
    // over.
    layout->addWidget(scroll, 1);
    layout->addWidget(row);
    setContent(content);
    // Tab follows the layout: the close button, the message, the buttons.
    setTabOrder(m_close, m_field);
    // Each call starts from the widget that ended the one before. Keep them in this sequence,
    // since Qt builds the chain one pair at a time.
    setTabOrder(m_field, m_copy);
    setTabOrder(m_copy, m_cancel);
    setTabOrder(m_cancel, m_share);
}

// Works out the width first, since the natural height depends on it, and then centres the panel in
// the area. An area 1000 wide gives 680, and one 500 wide gives 500 - 36 = 464. At 300 the clamp
// raises 264 to 320, but the outer minimum brings it back to 264, so the panel stays inside the
// window.
QRect ShareDialog::panelRect(const QRect& area) const
{
    // Never larger than the window less the inset, and no taller than the
    // content needs: no empty band below the buttons.
    const int width = std::min(area.width() > kLargeWindowWidth
                                   ? kShareWidth
                                   : std::clamp(area.width() - kWindowInset, kShareMinWidth, kShareWidth),
                               std::max(0, area.width() - kWindowInset));
    // The same rule for the height: an area 800 high allows 560, one 500 high allows 464, and one
    // 400 high allows 364. This is an upper limit; a shorter content makes the panel shorter.
    const int largest = std::min(area.height() > kLargeWindowHeight
                                     ? kShareHeight
                                     : std::clamp(area.height() - kWindowInset, kShareMinHeight, kShareHeight),
                                 std::max(0, area.height() - kWindowInset));
    QLayout* layout = panel()->layout();
    // The explanation and the button row wrap, so a narrow panel needs more height than the plain
    // size hint tells. The total includes the layout's margins.
    const int natural =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    const int height = std::min(largest, natural);
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width,
                 height);
}

void ShareDialog::paintEvent(QPaintEvent* event)
{
    DialogFrame::paintEvent(event);
    // A thin light border around the panel.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 46), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(panel()->geometry()).adjusted(-0.75, -0.75, 0.75, 0.75), kRadius + 0.75,
                            kRadius + 0.75);
}

void ShareDialog::copyMessage()
{
    // A clipboard passed in but destroyed since reads as null here and falls back to the
    // application's.
    QClipboard* clipboard = m_clipboard ? m_clipboard.data() : QApplication::clipboard();
    if (!clipboard)
        return;
    // Copied exactly as it stands in the field, blank or not, whereas shareMessage() trims it and
    // ignores a blank one.
    const QString message = m_field->toPlainText();
    clipboard->setText(message, QClipboard::Clipboard);
    // A write the clipboard did not take leaves the confirmation hidden.
    setMessageCopied(clipboard->text(QClipboard::Clipboard) == message);
}

void ShareDialog::shareMessage()
{
    const QString message = m_field->toPlainText().trimmed();
    // The flag keeps a second request from starting while the service has yet to answer the first.
    if (message.isEmpty() || m_isSharing)
        return;
    // Qt hands the focus of a widget being disabled to the next one, so it is dropped before
    // setSharing() disables the controls. The focus of a widget outside this dialog is left alone.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    setMessageCopied(false);
    // Set before the service is called: should it answer before share() returns, the callback's
    // setSharing(false) still comes last and the controls do not stay locked.
    setSharing(true);
    // The answer can arrive after the dialog has been deleted. The QPointer then reads as null,
    // where a captured `this` would dangle.
    const QPointer<ShareDialog> self(this);
    m_service.share({text::subject, message, QString()}, window() ? window()->windowHandle() : nullptr,
                    [self](const ShareResult& result) {
                        // A dialog that has finished but still exists is left alone too: no notice
                        // and no change to its controls.
                        if (!self || self->isFinished())
                            return;
                        // A failure and a share that merely opened the folder get the same opening
                        // words, each with its own reason. Any other success passes without a
                        // notice.
                        if (!result)
                            showNotice(self, text::shareFailed + result.error(), NoticeDuration::twoSeconds);
                        else if (result->kind == ShareOutcome::Kind::folderOpened) // nothing was sent
                            showNotice(self, text::shareFailed + result->why, NoticeDuration::twoSeconds);
                        // Runs for each outcome, so the user can edit the message and share again.
                        self->setSharing(false);
                    });
}

// Switches between the idle and the waiting look. Both branches have to undo each other
// completely, because the same dialog can go through several shares.
void ShareDialog::setSharing(bool sharing)
{
    m_isSharing = sharing;
    // The casts give the list one element type, without which the loop would not compile for these
    // different widget classes.
    for (QWidget* control :
         {static_cast<QWidget*>(m_field), static_cast<QWidget*>(m_copy), static_cast<QWidget*>(m_cancel),
          static_cast<QWidget*>(m_share), static_cast<QWidget*>(m_close)})
        control->setEnabled(!sharing);
    if (sharing) {
        m_share->setIcon(QIcon());
        m_share->setText(text::opening);
        // Room for the spinner where the icon was.
        m_share->setStyleSheet(style::filledButton(12, QStringLiteral("8px 18px 8px 36px")));
        // The spinner sits inside the 36 px left padding set above and is centred vertically: a
        // button 40 high with a spinner 18 high puts it at y = 11.
        m_spinner->move(14, (m_share->height() - m_spinner->height()) / 2);
        m_spinner->show();
    } else {
        m_spinner->hide();
        // Style, icon and text return to what the constructor gave them; a change there has to be
        // repeated here.
        m_share->setStyleSheet(style::filledButton(12));
        m_share->setIcon(icons::icon(icons::Icon::share, QColor(0xFF0D1116), 18));
        m_share->setText(text::share);
    }
}

// Keeps the flag and the label in step. copyMessage() passes the result of its check, and
// shareMessage() clears the confirmation before it starts.
void ShareDialog::setMessageCopied(bool copied)
{
    m_messageCopied = copied;
    m_copied->setVisible(copied);
}
