#pragma once

#include "core/result.h"

#include <QObject>
#include <QString>

class WakeLock;

// The keep-screen-on choice and the one place that takes and lets go of the
// system's wake lock: for the choice, and while a presentation beside the
// editor holds it.
class KeepScreenOn : public QObject {
    Q_OBJECT
public:
    explicit KeepScreenOn(WakeLock& wakeLock, QObject* parent = nullptr);

    bool isOn() const { return m_on; }
    // Takes the wake lock (on) or lets it go (off, unless a presentation
    // holds it). The choice changes only when that worked; otherwise it stays
    // and the failure is returned.
    Status set(bool on);
    // The stored choice, at start-up: it is kept even when the lock cannot be
    // taken now (the next start tries again); returns how taking or letting
    // go of the lock went.
    Status restore(bool on);
    // The editor closes: the lock is let go, the choice stays as it is (it
    // is stored and applies again at the next start), a hold ends.
    void releaseForClose();

    // While a presentation on another display is open the screen stays on
    // whatever the choice; the choice itself does not change. Ending the hold
    // lets the lock go only when the choice is off. Returns how the lock went.
    Status holdForPresentation(bool held);
    bool isHeldForPresentation() const { return m_presentationHold; }

Q_SIGNALS:
    void changed();

private:
    // Releases the lock unless a presentation holds it.
    Status letGo();

    WakeLock& m_wakeLock;
    bool m_on = false;
    bool m_presentationHold = false;
};
