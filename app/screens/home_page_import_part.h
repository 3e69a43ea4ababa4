#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class HomePageHost;
class QbrPathChannel;
class WindowManager;

// Project files that reach the editor without the import menu: the path
// given on the command line and the paths handed over by later starts of the
// program. Each is checked, confirmed by the user and then imported.
class HomePageImportPart : public QObject {
    Q_OBJECT
public:
    // Largest project file read: ample for an 8 MiB background in Base64
    // plus the most markers a scene can hold.
    static constexpr qint64 kMaxProjectBytes = 64ll * 1024 * 1024;
    static constexpr int kReceivedSettleMs = 180;

    HomePageImportPart(HomePageHost& host, WindowManager& windowManager, QObject* parent = nullptr);

    // Starts listening for handed-over paths.
    void initializeDesktopExternalQbrImport(QbrPathChannel* stream);
    void stopListening();
    // Takes up the command-line path once (after the settings have loaded).
    void handleInitialDesktopQbrOpenIfNeeded(const std::optional<QString>& initialQbrPath);
    // Reads and checks a project file, asks, and imports it on yes.
    void handleExternalSharedQbrPath(const QString& path);

    bool isHandlingExternalQbr() const { return m_isHandlingExternalQbr; }

Q_SIGNALS:
    // A received file has been dealt with (imported, refused or declined).
    void externalPathHandled(const QString& path);

private:
    void receivePath(const QString& text);

    HomePageHost& m_host;
    WindowManager& m_windowManager;
    QPointer<QbrPathChannel> m_stream;
    bool m_isHandlingExternalQbr = false;
    bool m_initialQbrOpenHandled = false;
};
