#pragma once

#include "ui/scheduler.h"

#include <QWidget>
#include <deque>

class QLabel;

// How long a notice stays: one second for confirmations, two or three where a
// screen asks for it, four otherwise.
enum class NoticeDuration { oneSecond = 1, twoSeconds = 2, threeSeconds = 3, fourSeconds = 4 };
inline constexpr NoticeDuration kDefaultNoticeDuration = NoticeDuration::fourSeconds;
std::chrono::milliseconds toDuration(NoticeDuration duration);

// The notices of one window: a bar along the bottom edge showing one text at
// a time; notices shown meanwhile wait their turn.
class NoticeHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 48;

    // The host of the window that holds `anyWidget`, created on first use.
    static NoticeHost* of(QWidget* anyWidget);

    explicit NoticeHost(QWidget* window, Scheduler& scheduler = Scheduler::system());

    void showNotice(const QString& text, NoticeDuration duration = kDefaultNoticeDuration);
    // Takes the current notice away at once; the next waiting one follows.
    void removeCurrent();
    // Takes every notice away, shown and waiting.
    void clear();

    bool isShowing() const { return m_current.has_value(); }
    QString currentText() const;
    int waitingCount() const { return int(m_waiting.size()); }
    void setScheduler(Scheduler& scheduler) { m_scheduler = &scheduler; }

Q_SIGNALS:
    void noticeShown(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Notice {
        QString text;
        NoticeDuration duration;
    };
    void showNext();
    void place();

    Scheduler* m_scheduler;
    QLabel* m_label;
    std::optional<Notice> m_current;
    std::deque<Notice> m_waiting;
    Scheduler::TaskId m_timer = 0;
};

// Shows a notice at the bottom of the window that holds `context`.
void showNotice(QWidget* context, const QString& text, NoticeDuration duration = kDefaultNoticeDuration);
