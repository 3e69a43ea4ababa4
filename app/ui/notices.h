#pragma once

#include "ui/scheduler.h"

#include <QWidget>
#include <optional>

class QLabel;

// How long a notice stays: one second for confirmations, two or three where a
// screen asks for it, four otherwise.
enum class NoticeDuration { oneSecond = 1, twoSeconds = 2, threeSeconds = 3, fourSeconds = 4 };
inline constexpr NoticeDuration kDefaultNoticeDuration = NoticeDuration::fourSeconds;
std::chrono::milliseconds toDuration(NoticeDuration duration);

// The notices of one window: a bar along the bottom edge showing one text at
// a time. A new notice takes the place of the one showing at once; the same
// text again starts its time anew. While the window presents (suppressed),
// nothing is drawn: confirmations are dropped, and the latest other notice
// is held until the presentation ends.
class NoticeHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 48;

    // The host of the window that holds `anyWidget`, created on first use.
    static NoticeHost* of(QWidget* anyWidget);

    explicit NoticeHost(QWidget* window, Scheduler& scheduler = Scheduler::system());

    void showNotice(const QString& text, NoticeDuration duration = kDefaultNoticeDuration);
    // Takes the current notice away at once.
    void removeCurrent();
    // Takes every notice away, shown and held.
    void clear();
    // While suppressed nothing is shown; the current notice goes at once.
    void setSuppressed(bool suppressed);
    bool isSuppressed() const { return m_suppressed; }

    bool isShowing() const { return m_current.has_value(); }
    QString currentText() const;
    // The notice kept for after the presentation, if any.
    QString heldText() const;
    void setScheduler(Scheduler& scheduler) { m_scheduler = &scheduler; }
    // Places the bar again: along the bottom edge, or above the panel of an
    // open sheet or dialog that the bar would cover there.
    void reposition();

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
    void present(const Notice& notice);

    Scheduler* m_scheduler;
    QLabel* m_label;
    std::optional<Notice> m_current;
    std::optional<Notice> m_held;
    bool m_suppressed = false;
    Scheduler::TaskId m_timer = 0;
};

// Shows a notice at the bottom of the window that holds `context`.
void showNotice(QWidget* context, const QString& text, NoticeDuration duration = kDefaultNoticeDuration);
