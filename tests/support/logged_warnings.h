#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Collects the warnings logged (qWarning, qCWarning) while it lives; other
// messages go on as before. One at a time.
class LoggedWarnings {
public:
    LoggedWarnings()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&LoggedWarnings::handle);
    }
    ~LoggedWarnings()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LoggedWarnings(const LoggedWarnings&) = delete;
    LoggedWarnings& operator=(const LoggedWarnings&) = delete;

    const QStringList& texts() const { return m_texts; }
    // Whether one warning holds every one of `parts`.
    bool any(const QStringList& parts) const
    {
        for (const QString& text : m_texts) {
            bool all = true;
            for (const QString& part : parts)
                all = all && text.contains(part);
            if (all)
                return true;
        }
        return false;
    }

private:
    static LoggedWarnings*& current()
    {
        static LoggedWarnings* instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LoggedWarnings* self = current();
        if (self && type == QtWarningMsg) {
            self->m_texts << message;
            return;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_texts;
};

} // namespace testsupport
