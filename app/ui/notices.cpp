/*
 * Keeps one line of text at a time in a bar that is a direct child of a top-level window.
 * showNotice() passes a text to present(), or holds or drops it while suppressed; present() sets
 * the label, places the bar and schedules its removal. m_current is the notice on screen, m_held
 * the one that setSuppressed(false) will present, and m_timer is 0 when no removal is pending.
 */
#include "ui/notices.h"

#include "ui/modal_overlay.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <utility>

std::chrono::milliseconds toDuration(NoticeDuration duration)
{
    // The enumerator's value is its length in seconds: fourSeconds is 4, so 4000 ms.
    return std::chrono::seconds(int(duration));
}

NoticeHost* NoticeHost::of(QWidget* anyWidget)
{
    QWidget* window = anyWidget->window();
    if (auto* host = window->findChild<NoticeHost*>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new NoticeHost(window);
}

NoticeHost::NoticeHost(QWidget* window, Scheduler& scheduler) : QWidget(window), m_scheduler(&scheduler)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setFont(theme::font(theme::kNoticeTextSize));
    m_label->setTextFormat(Qt::PlainText);
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(theme::kNoticeText));
    m_label->setPalette(p);
    layout->addWidget(m_label);
    window->installEventFilter(this);
    hide();
}

void NoticeHost::showNotice(const QString& text, NoticeDuration duration)
{
    if (m_suppressed) {
        if (duration != NoticeDuration::oneSecond)
            m_held = Notice{text, duration};
        return;
    }
    present({text, duration});
}

void NoticeHost::present(const Notice& notice)
{
    // Without this, a text shown 3 s into a four-second notice would vanish after 1 s, taken away
    // by the earlier notice's task.
    if (m_timer)
        m_scheduler->cancel(m_timer);
    m_current = notice;
    m_label->setText(notice.text);
    // The height follows from the wrapped text, so the label needs its new text first.
    reposition();
    show();
    raise();
    m_timer = m_scheduler->schedule(toDuration(notice.duration), this, [this] {
        // The task is already running; with the id cleared, removeCurrent() does not try to cancel
        // it.
        m_timer = 0;
        removeCurrent();
    });
    Q_EMIT noticeShown(notice.text);
}

void NoticeHost::removeCurrent()
{
    if (m_timer)
        m_scheduler->cancel(m_timer);
    m_timer = 0;
    m_current.reset();
    hide();
}

void NoticeHost::clear()
{
    m_held.reset();
    removeCurrent();
}

void NoticeHost::setSuppressed(bool suppressed)
{
    if (m_suppressed == suppressed)
        return;
    m_suppressed = suppressed;
    if (suppressed) {
        removeCurrent();
        return;
    }
    // m_held is emptied before present() emits noticeShown, so receivers already see no held text.
    // The notice gets its full duration from now.
    if (std::optional<Notice> held = std::exchange(m_held, std::nullopt))
        present(*held);
}

QString NoticeHost::currentText() const
{
    return m_current ? m_current->text : QString();
}

QString NoticeHost::heldText() const
{
    return m_held ? m_held->text : QString();
}

void NoticeHost::reposition()
{
    QWidget* window = parentWidget();
    const int width = window->width();
    const int height = std::max(kMinHeight, layout()->totalHeightForWidth(width));
    QRect bar(0, window->height() - height, width, height);
    // The topmost open sheet or dialog keeps its buttons visible: the bar
    // moves above its panel, or to the top edge when there is no room there.
    const QObjectList& siblings = window->children();
    // raise() moves a widget to the end of its parent's child list, so walking backwards meets the
    // topmost overlay first.
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        auto* overlay = qobject_cast<ModalOverlay*>(*it);
        if (!overlay || !overlay->isVisible() || overlay->isFinished())
            continue;
        const QRect panel = overlay->panel()->geometry().translated(overlay->pos());
        // In a window 800 high, a bar of 48 starts at 752. A panel from 500 down to the edge moves
        // it to 452; a panel top at 30 leaves too little room, so it goes to 0.
        if (panel.intersects(bar))
            bar.moveTop(panel.top() >= height ? panel.top() - height : 0);
        break;
    }
    setGeometry(bar);
}

void NoticeHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(theme::kNoticeBackground));
}

bool NoticeHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_current)
        reposition();
    return QWidget::eventFilter(watched, event);
}

void showNotice(QWidget* context, const QString& text, NoticeDuration duration)
{
    NoticeHost::of(context)->showNotice(text, duration);
}
