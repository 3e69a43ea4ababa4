/*
 * Builds the main window and swaps the single page that its margin-free layout holds. setPage
 * retires the old page, installs the new one, queues the focus clearing on the event loop and then
 * emits pageChanged without waiting for it.
 */
#include "main/root_window.h"

#include "ui/raw_image.h"
#include "ui/theme.h"

#include <QApplication>
#include <QInputMethod>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

void clearFocusAndHideTextInput()
{
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    if (QInputMethod* input = QGuiApplication::inputMethod())
        input->hide();
}

RootWindow::RootWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QLatin1String(kTitle));
    setWindowIcon(QIcon(QPixmap::fromImage(loadRawImage(QStringLiteral(":/assets/quellbrix_icon.qbraw")))));
    setGeometry(kInitialGeometry);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgba(theme::kPageBackground));
    setPalette(p);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void RootWindow::setPage(QWidget* page)
{
    // m_page turns null by itself when the page is destroyed elsewhere.
    if (m_page == page)
        return;
    if (m_page) {
        m_layout->removeWidget(m_page);
        m_page->hide();
        // Deletion waits for the event loop, so a page can be replaced from within one of its own
        // signal handlers.
        m_page->deleteLater();
    }
    m_page = page;
    if (page) {
        page->setParent(this);
        m_layout->addWidget(page);
        // Pages lie beneath sheets, dialogs and notices.
        page->lower();
        page->show();
    }
    // Runs after the new content's first frame has been queued.
    QTimer::singleShot(0, this, [] { clearFocusAndHideTextInput(); });
    Q_EMIT pageChanged(page);
}
