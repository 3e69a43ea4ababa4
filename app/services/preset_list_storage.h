#pragma once

#include "core/result.h"
#include "models/preset_item.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class PreferenceStore;

// The preset list in the preference store: one JSON array under "presets"
// (the element form of PresetItem) in which each background photo is a key
// ("backgroundImageKey") into the store's photo table, where the photo's
// Base64 text is held once however many presets carry it. A list written
// before photos had their own table (photos inline in "backgroundImageB64")
// is read too.
//
// Remembers which photos the store holds and the key of each photo text it
// has met, so that writing a list whose photos are stored already writes the
// list's row and no photo. Use it from the store's thread.
class PresetListStorage {
public:
    struct Read {
        enum class State { absent, read, unreadable };
        State state = State::absent;
        std::vector<PresetItem> presets;
        // The list is in the older form: some photo is inline.
        bool olderForm = false;
        // Presets whose photo could not be read: they have no background
        // image and keep the photo's key. The first reason.
        QStringList withoutPhoto;
        QString photoError;
        // Why the list could not be read.
        QString error;
    };
    // Reads the stored list and the photos it refers to.
    Read read(PreferenceStore& store);

    // Writes `presets` as one transaction: the photos the store lacks, the
    // list, and the templates flag when `markTemplatesAdded`; photos no
    // preset refers to any more are removed. On failure nothing is changed.
    Status write(PreferenceStore& store, const std::vector<PresetItem>& presets, bool markTemplatesAdded = false);

private:
    // The photo key of a Base64 text, computed once per text buffer.
    QString keyOf(const QByteArray& base64);
    // Learns which photos the store holds, once.
    Status learnStoredPhotos(PreferenceStore& store);

    struct KnownText {
        // Held, so the buffer lives (and its address names it) while known.
        QByteArray text;
        QString key;
    };
    QHash<const char*, KnownText> m_keys;
    QSet<QString> m_stored;
    bool m_storedKnown = false;
};
