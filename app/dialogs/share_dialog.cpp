#include "dialogs/share_dialog.h"

#include "services/share_service.h"
#include "ui/fitted_scroll_area.h"
#include "ui/icons.h"
#include "ui/notices.h"
#include "ui/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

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
constexpr int kMinFieldLines = 8;
constexpr int kMaxFieldLines = 12;
const QColor kAccent = QColor::fromRgba(theme::kDialogTitle);

// Buttons in a right-aligned row that wraps onto further rows when narrow.
class WrappingButtonRow : public QWidget {
public:
    static constexpr int kGap = 8;

    explicit WrappingButtonRow(QWidget* parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void add(QWidget* button)
    {
        button->setParent(this);
        m_buttons.push_back(button);
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override
    {
        int width = 0;
        int height = 0;
        for (QWidget* b : m_buttons) {
            width += b->sizeHint().width() + (width > 0 ? kGap : 0);
            height = std::max(height, b->sizeHint().height());
        }
        return {width, height};
    }
    QSize minimumSizeHint() const override
    {
        QSize size;
        for (QWidget* b : m_buttons)
            size = size.expandedTo(b->sizeHint());
        return size;
    }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

private:
    // Fills rows from the right; returns the height used.
    int arrange(int width, bool apply) const
    {
        int y = 0;
        size_t start = 0;
        while (start < m_buttons.size()) {
            size_t end = start;
            int rowWidth = 0;
            int rowHeight = 0;
            while (end < m_buttons.size()) {
                const QSize hint = m_buttons[end]->sizeHint();
                const int grown = rowWidth + (end > start ? kGap : 0) + hint.width();
                if (end > start && grown > width)
                    break;
                rowWidth = grown;
                rowHeight = std::max(rowHeight, hint.height());
                ++end;
            }
            if (apply) {
                int x = std::max(0, width - rowWidth);
                for (size_t i = start; i < end; ++i) {
                    const QSize hint = m_buttons[i]->sizeHint();
                    m_buttons[i]->setGeometry(x, y, std::min(hint.width(), width), rowHeight);
                    x += hint.width() + kGap;
                }
            }
            y += rowHeight;
            start = end;
            if (start < m_buttons.size())
                y += kGap;
        }
        return y;
    }

    std::vector<QWidget*> m_buttons;
};

// The message field, as tall as its most lines unless the window is short.
class MessageField : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), maximumHeight()}; }
};

// A small turning arc: the progress shown while the share sheet opens.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_timer.setInterval(40);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

QString buttonStyle(bool filled)
{
    if (filled)
        return QStringLiteral("QPushButton { color: #0d1116; background: %1; border: none; border-radius: 12px;"
                              " padding: 8px 18px; font-weight: 700; }"
                              "QPushButton:hover { background: #9be2ff; }"
                              "QPushButton:pressed { background: #5fc4f0; }"
                              "QPushButton:focus { border: 2px solid white; }"
                              "QPushButton:disabled { background: rgba(127, 216, 255, 0.45); color: #1b1f25; }")
            .arg(kAccent.name());
    return dialogTextButtonStyle() +
           QStringLiteral("QPushButton:disabled { color: rgba(255, 255, 255, 0.35); }"
                          "QPushButton { border: 1px solid rgba(127, 216, 255, 0.35); border-radius: 12px; }");
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 0.12);"));
    return line;
}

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
    icon->setPixmap(icons::pixmap(icons::Icon::share, kAccent, 22, devicePixelRatioF()));
    header->addWidget(icon);
    auto* title = new QLabel(text::title, content);
    title->setFont(theme::dialogTitleFont());
    title->setStyleSheet(QStringLiteral("color: %1;").arg(kAccent.name()));
    header->addWidget(title, 1);
    m_close = new QToolButton(content);
    m_close->setIcon(icons::icon(icons::Icon::close, QColor(255, 255, 255, 200), 20));
    m_close->setToolTip(text::close);
    m_close->setAccessibleName(text::close);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setAutoRaise(true);
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 16px; padding: 6px; }"
                                          "QToolButton:hover { background: rgba(255, 255, 255, 0.10); }"
                                          "QToolButton:focus { background: rgba(127, 216, 255, 0.18); }"));
    connect(m_close, &QToolButton::clicked, this, [this] { dismiss(); });
    header->addWidget(m_close);
    layout->addLayout(header);
    layout->addWidget(divider(content));

    // The body scrolls when the window is short; the buttons below it stay
    // in view.
    auto* scroll = new FittedScrollArea(content);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 4, 0);
    bodyLayout->setSpacing(12);

    auto* hint = new QLabel(text::hint, body);
    hint->setWordWrap(true);
    hint->setFont(theme::dialogBodyFont());
    hint->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.70);"));
    bodyLayout->addWidget(hint);

    m_field = new MessageField(body);
    m_field->setPlainText(defaultMessage());
    m_field->setTabChangesFocus(true);
    m_field->setFont(theme::font(14));
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { color: white; background: rgba(255, 255, 255, 0.06);"
                                          " border: 1px solid rgba(255, 255, 255, 0.16); border-radius: 12px;"
                                          " padding: 6px; }"
                                          "QPlainTextEdit:focus { border: 1px solid %1; }"
                                          "QPlainTextEdit:disabled { color: rgba(255, 255, 255, 0.5); }")
                               .arg(kAccent.name()));
    const int line = QFontMetrics(m_field->font()).lineSpacing();
    const int chrome = 2 * (6 + 1) + 2 * int(m_field->document()->documentMargin()) + 4;
    m_field->setMinimumHeight(kMinFieldLines * line + chrome);
    m_field->setMaximumHeight(kMaxFieldLines * line + chrome);
    bodyLayout->addWidget(m_field);

    m_copied = new QLabel(text::copied, body);
    m_copied->setFont(theme::font(13, QFont::DemiBold));
    m_copied->setStyleSheet(QStringLiteral("color: #8be28b;"));
    m_copied->hide();
    bodyLayout->addWidget(m_copied);

    auto* row = new WrappingButtonRow(content);
    m_copy = new QPushButton(icons::icon(icons::Icon::copy, kAccent, 18), text::copy);
    m_copy->setStyleSheet(buttonStyle(false));
    m_cancel = new QPushButton(text::cancel);
    m_cancel->setStyleSheet(buttonStyle(false));
    m_share = new QPushButton(icons::icon(icons::Icon::share, QColor(0xFF0D1116), 18), text::share);
    m_share->setStyleSheet(buttonStyle(true));
    for (QPushButton* button : {m_copy, m_cancel, m_share}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(theme::font(14, QFont::DemiBold));
        row->add(button);
    }
    m_spinner = new Spinner(m_share);
    m_spinner->hide();
    connect(m_copy, &QPushButton::clicked, this, [this] { copyMessage(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { dismiss(); });
    connect(m_share, &QPushButton::clicked, this, [this] { shareMessage(); });
    bodyLayout->addStretch(1);

    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    layout->addWidget(row);
    setContent(content);
}

QRect ShareDialog::panelRect(const QRect& area) const
{
    // Never larger than the window less the inset, and no taller than the
    // content needs: no empty band below the buttons.
    const int width = std::min(area.width() > kLargeWindowWidth
                                   ? kShareWidth
                                   : std::clamp(area.width() - kWindowInset, kShareMinWidth, kShareWidth),
                               std::max(0, area.width() - kWindowInset));
    const int largest = std::min(area.height() > kLargeWindowHeight
                                     ? kShareHeight
                                     : std::clamp(area.height() - kWindowInset, kShareMinHeight, kShareHeight),
                                 std::max(0, area.height() - kWindowInset));
    QLayout* layout = panel()->layout();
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
    QClipboard* clipboard = m_clipboard ? m_clipboard.data() : QApplication::clipboard();
    if (!clipboard)
        return;
    const QString message = m_field->toPlainText();
    clipboard->setText(message, QClipboard::Clipboard);
    // A write the clipboard did not take leaves the confirmation hidden.
    setMessageCopied(clipboard->text(QClipboard::Clipboard) == message);
}

void ShareDialog::shareMessage()
{
    const QString message = m_field->toPlainText().trimmed();
    if (message.isEmpty() || m_isSharing)
        return;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    setMessageCopied(false);
    setSharing(true);
    const QPointer<ShareDialog> self(this);
    m_service.share({text::subject, message, QString()}, window() ? window()->windowHandle() : nullptr,
                    [self](const ShareResult& result) {
                        if (!self || self->isFinished())
                            return;
                        if (!result)
                            showNotice(self, text::shareFailed + result.error(), NoticeDuration::twoSeconds);
                        else if (result->kind == ShareOutcome::Kind::folderOpened) // nothing was sent
                            showNotice(self, text::shareFailed + result->why, NoticeDuration::twoSeconds);
                        self->setSharing(false);
                    });
}

void ShareDialog::setSharing(bool sharing)
{
    m_isSharing = sharing;
    for (QWidget* control :
         {static_cast<QWidget*>(m_field), static_cast<QWidget*>(m_copy), static_cast<QWidget*>(m_cancel),
          static_cast<QWidget*>(m_share), static_cast<QWidget*>(m_close)})
        control->setEnabled(!sharing);
    if (sharing) {
        m_share->setIcon(QIcon());
        m_share->setText(text::opening);
        // Room for the spinner where the icon was.
        m_share->setStyleSheet(buttonStyle(true) + QStringLiteral("QPushButton { padding-left: 36px; }"));
        m_spinner->move(14, (m_share->height() - m_spinner->height()) / 2);
        m_spinner->show();
    } else {
        m_spinner->hide();
        m_share->setStyleSheet(buttonStyle(true));
        m_share->setIcon(icons::icon(icons::Icon::share, QColor(0xFF0D1116), 18));
        m_share->setText(text::share);
    }
}

void ShareDialog::setMessageCopied(bool copied)
{
    m_messageCopied = copied;
    m_copied->setVisible(copied);
}
