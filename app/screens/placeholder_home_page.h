#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QListWidget;
class QbrPathChannel;

// Stands in for the editor page: shows the project path of the command line
// and lists the paths handed over by later starts while it is open.
class PlaceholderHomePage : public QWidget {
    Q_OBJECT
public:
    PlaceholderHomePage(std::optional<QString> initialQbrPath, QbrPathChannel* externalQbrPathStream,
                        QWidget* parent = nullptr);

    const std::optional<QString>& initialQbrPath() const { return m_initialQbrPath; }
    QStringList receivedPaths() const { return m_received; }
    // True once the page has been shown and listens for handed-over paths.
    bool isListening() const { return m_listening; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void receive(const QString& path);

    std::optional<QString> m_initialQbrPath;
    QPointer<QbrPathChannel> m_stream;
    QStringList m_received;
    bool m_listening = false;
    QLabel* m_initialLabel;
    QListWidget* m_list;
};
