#include "ui/notices.h"

#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

std::chrono::milliseconds toDuration(NoticeDuration duration)
{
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
    m_waiting.push_back({text, duration});
    if (!m_current)
        showNext();
}

void NoticeHost::removeCurrent()
{
    if (m_timer)
        m_scheduler->cancel(m_timer);
    m_timer = 0;
    m_current.reset();
    hide();
    showNext();
}

void NoticeHost::clear()
{
    m_waiting.clear();
    removeCurrent();
}

QString NoticeHost::currentText() const
{
    return m_current ? m_current->text : QString();
}

void NoticeHost::showNext()
{
    if (m_current || m_waiting.empty())
        return;
    m_current = m_waiting.front();
    m_waiting.pop_front();
    m_label->setText(m_current->text);
    place();
    show();
    raise();
    m_timer = m_scheduler->schedule(toDuration(m_current->duration), this, [this] {
        m_timer = 0;
        removeCurrent();
    });
    Q_EMIT noticeShown(m_current->text);
}

void NoticeHost::place()
{
    QWidget* window = parentWidget();
    const int width = window->width();
    const int height = std::max(kMinHeight, layout()->totalHeightForWidth(width));
    setGeometry(0, window->height() - height, width, height);
}

void NoticeHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(theme::kNoticeBackground));
}

bool NoticeHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_current)
        place();
    return QWidget::eventFilter(watched, event);
}

void showNotice(QWidget* context, const QString& text, NoticeDuration duration)
{
    NoticeHost::of(context)->showNotice(text, duration);
}
