/*
 * Shows a simple centred page with an icon, a heading, the project path given at start and a list
 * of paths that arrive later. The constructor builds the widgets, but the page connects to the
 * path channel when it is first shown. From then on each path received is stored, added to the
 * visible list and announced in a notice.
 */
#include "screens/placeholder_home_page.h"

#include "services/qbr_path_channel.h"
#include "ui/icons.h"
#include "ui/notices.h"
#include "ui/theme.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// The page's texts.
const char* const kHeading = "Quellbrix";
const char* const kSubtitle = "O editor de cenas será aberto aqui.";
const char* const kInitialPrefix = "Projeto da linha de comando: ";
const char* const kNoInitial = "Nenhum projeto na linha de comando.";
const char* const kReceivedTitle = "Projetos recebidos de outras aberturas:";
const char* const kReceivedNotice = "Projeto recebido: ";

} // namespace

PlaceholderHomePage::PlaceholderHomePage(std::optional<QString> initialQbrPath,
                                         QbrPathChannel* externalQbrPathStream, QWidget* parent)
    : QWidget(parent), m_initialQbrPath(std::move(initialQbrPath)), m_stream(externalQbrPathStream)
{
    // A child widget shows its parent's background unless it fills its own, so the palette colour
    // below depends on this.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgba(theme::kPageBackground));
    setPalette(p);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 48, 48, 48);
    layout->setSpacing(14);
    // Together with the stretch of 2 at the end, this places the content above the middle: of 300
    // spare pixels, 100 go above and 200 below.
    layout->addStretch(1);

    auto* icon = new QLabel(this);
    // The pixel ratio is read once, here, so the icon is not redrawn if the page moves to a screen
    // with another density.
    icon->setPixmap(icons::pixmap(icons::Icon::layers, QColor::fromRgba(theme::kGold), 56, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignHCenter);
    layout->addWidget(icon);

    auto* heading = new QLabel(QString::fromUtf8(kHeading), this);
    heading->setFont(theme::font(28, QFont::ExtraBold));
    heading->setAlignment(Qt::AlignHCenter);
    QPalette headingPalette = heading->palette();
    headingPalette.setColor(QPalette::WindowText, QColor::fromRgba(theme::kGold));
    heading->setPalette(headingPalette);
    layout->addWidget(heading);

    auto* subtitle = new QLabel(QString::fromUtf8(kSubtitle), this);
    subtitle->setFont(theme::dialogBodyFont());
    subtitle->setAlignment(Qt::AlignHCenter);
    QPalette bodyPalette = subtitle->palette();
    bodyPalette.setColor(QPalette::WindowText, QColor::fromRgba(theme::kDialogBody));
    subtitle->setPalette(bodyPalette);
    layout->addWidget(subtitle);

    m_initialLabel = new QLabel(this);
    m_initialLabel->setFont(theme::font(14));
    m_initialLabel->setAlignment(Qt::AlignHCenter);
    m_initialLabel->setWordWrap(true);
    // Lets the user select the path and copy it.
    m_initialLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Tests whether a path was given, not whether it has text: an empty string still gets the
    // prefix.
    m_initialLabel->setText(m_initialQbrPath ? QString::fromUtf8(kInitialPrefix) + *m_initialQbrPath
                                             : QString::fromUtf8(kNoInitial));
    layout->addSpacing(18);
    layout->addWidget(m_initialLabel);

    auto* receivedTitle = new QLabel(QString::fromUtf8(kReceivedTitle), this);
    receivedTitle->setFont(theme::font(14, QFont::DemiBold));
    receivedTitle->setAlignment(Qt::AlignHCenter);
    QPalette accent = receivedTitle->palette();
    accent.setColor(QPalette::WindowText, QColor::fromRgba(theme::kDialogTitle));
    receivedTitle->setPalette(accent);
    layout->addWidget(receivedTitle);

    m_list = new QListWidget(this);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMaximumWidth(760);
    m_list->setMinimumHeight(120);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: #1B1F25; color: white; border: none;"
                                         " border-radius: 12px; padding: 8px; }"));
    // With an alignment set, the layout gives the list its preferred width instead of the full
    // row. That is why receive() widens it through the minimum width.
    layout->addWidget(m_list, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

void PlaceholderHomePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page can be shown many times, and a second connection would deliver each path twice.
    // Without a channel the page does not count as listening.
    if (m_listening || !m_stream)
        return;
    m_listening = true;
    connect(m_stream, &QbrPathChannel::pathReceived, this, &PlaceholderHomePage::receive);
}

void PlaceholderHomePage::receive(const QString& path)
{
    // Paths are not compared with earlier ones, so the same path sent twice is listed twice.
    m_received << path;
    m_list->addItem(path);
    // Runs after the item is added, so the new path counts in the width. A column hint of 300
    // gives 340, while 900 stops at 760, the list's maximum width.
    m_list->setMinimumWidth(std::min(760, m_list->sizeHintForColumn(0) + 40));
    // The notice names just the file; the full path stands in the list.
    showNotice(this, QString::fromUtf8(kReceivedNotice) + QFileInfo(path).fileName(), NoticeDuration::twoSeconds);
}
