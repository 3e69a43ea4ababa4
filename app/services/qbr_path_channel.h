#pragma once

#include <QObject>
#include <QString>

// Broadcast channel of project-file paths handed over by later instances.
// Delivery is asynchronous (queued on the event loop) and in publication
// order, to whoever is connected to pathReceived when the path is published;
// a path published while nobody listens is dropped.
class QbrPathChannel : public QObject {
    Q_OBJECT
public:
    explicit QbrPathChannel(QObject* parent = nullptr);

    void publish(const QString& path);
    bool hasListeners() const;

Q_SIGNALS:
    void pathReceived(const QString& path);
};
