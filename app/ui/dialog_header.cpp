/*
 * Fills a horizontal row with a dialog's title and its close button. A layout cannot be the parent
 * of widgets, so both are created as children of `owner` and only arranged here.
 */
#include "ui/dialog_header.h"

#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/modal_overlay.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPushButton>

namespace {
const QString kClose = QStringLiteral("Fechar");
constexpr int kCloseIconSize = 22;
constexpr int kClosePadding = 7;
} // namespace

DialogHeader::DialogHeader(const QString& title, ModalOverlay* dialog, QWidget* owner)
{
    setContentsMargins(0, 0, 0, 0);
    m_title = controls::label(title, theme::kDialogTitleSize, theme::kDialogTitleWeight,
                              QColor::fromRgba(theme::kDialogTitle), owner);
    // Stretch 1 against the button's 0 gives the title all the spare width.
    addWidget(m_title, 1);

    m_close = new QPushButton(owner);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setIcon(icons::icon(icons::Icon::close, Qt::white, kCloseIconSize));
    m_close->setIconSize(QSize(kCloseIconSize, kCloseIconSize));
    m_close->setToolTip(kClose);
    m_close->setAccessibleName(kClose);
    m_close->setAutoDefault(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(
        controls::flatIconButtonStyle(QStringLiteral("QPushButton"), kCloseIconSize, kClosePadding));
    // Keeps the button at the top edge when the title makes the row taller.
    addWidget(m_close, 0, Qt::AlignTop);
    // With the dialog as context object the connection ends when the dialog is destroyed, so the
    // captured pointer is not used after that.
    connect(m_close, &QPushButton::clicked, dialog, [dialog] { dialog->dismiss(); });
}
