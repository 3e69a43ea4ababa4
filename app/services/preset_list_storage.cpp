/*
 * Loads and saves the preset list as one JSON text in the preference store, while the photos lie
 * in the store's photo table and are found by key. Reading parses the list and then attaches each
 * photo; writing stores new photos, the list and the removal of unreferenced photos in one
 * transaction. Two caches outlive the calls: m_keys maps a photo text's buffer address to its key,
 * which saves hashing it again, and m_stored holds the keys known to be in the table, which saves
 * writing them again.
 */
#include "services/preset_list_storage.h"

#include "models/json_helpers.h"
#include "services/preference_keys.h"
#include "services/preference_store.h"

#include <exception>

namespace {

const char* const kPhotoKeyField = "backgroundImageKey";

// The JSON array of the stored text. Bytes that are not UTF-8 (a store edited
// by hand) are read with replacement characters, as text read as a string is.
std::optional<Json> parseArray(const QByteArray& utf8)
{
    std::optional<Json> json = parseJsonBounded(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!json) {
        // The round trip through QString puts replacement characters where bytes are invalid. If
        // it changes nothing, the JSON itself is at fault and a second parse would fail the same
        // way.
        const QByteArray repaired = QString::fromUtf8(utf8).toUtf8();
        if (repaired != utf8)
            json = parseJsonBounded(std::string_view(repaired.constData(), size_t(repaired.size())));
    }
    if (!json || !json->is_array())
        return std::nullopt;
    return json;
}

} // namespace

// A list that cannot be parsed makes the whole read unreadable, but a photo that cannot be read
// costs only that preset its picture. An absent key returns the default state, distinct from
// unreadable.
PresetListStorage::Read PresetListStorage::read(PreferenceStore& store)
{
    Read result;
    const PreferenceRead<QByteArray> text = store.readUtf8(prefkeys::presets.key());
    if (!text.status.ok()) {
        result.state = Read::State::unreadable;
        result.error = text.status.error();
        return result;
    }
    if (!text.present)
        return result;
    const std::optional<Json> array = parseArray(text.value.value_or(QByteArray(prefkeys::presets.initial)));
    if (!array) {
        result.state = Read::State::unreadable;
        result.error = QStringLiteral("\"presets\" não é uma lista JSON");
        return result;
    }
    std::vector<PresetItem> presets;
    presets.reserve(array->size());
    // One bad element rejects the whole list, so a caller never gets a shortened list that it
    // might save over the full one.
    try {
        for (const Json& element : *array)
            presets.push_back(PresetItem::fromJson(element));
    } catch (const std::exception& e) {
        result.state = Read::State::unreadable;
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    // A photo several presets carry is read once and shared.
    QHash<QString, QByteArray> photos;
    for (size_t i = 0; i < presets.size(); ++i) {
        PresetItem& preset = presets[i];
        // A preset with its photo text inline needs no lookup. Only non-empty text marks the list
        // as the older form.
        if (preset.backgroundImageB64) {
            result.olderForm = result.olderForm || !preset.backgroundImageB64->isEmpty();
            continue;
        }
        const Json& element = (*array)[i];
        const auto field = element.find(kPhotoKeyField);
        if (field == element.end() || !field->is_string())
            continue;
        const QString key = fromStdUtf8(field->get<std::string>());
        if (const auto shared = photos.constFind(key); shared != photos.cend()) {
            preset.backgroundImageB64 = *shared;
            continue;
        }
        const Result<QByteArray> photo = store.readPhoto(key);
        if (photo) {
            photos.insert(key, photo.value());
            preset.backgroundImageB64 = photo.value();
            // The preset shares this buffer, so keyOf() later finds the key by address without
            // hashing megabytes.
            m_keys.insert(photo->constData(), KnownText{photo.value(), key});
            m_stored.insert(key);
        } else {
            // The key stays with the preset so that write() still references it and does not drop
            // the row. Only the first error is kept, but every affected preset is named.
            preset.backgroundImageKey = key;
            if (result.withoutPhoto.isEmpty())
                result.photoError = photo.error();
            result.withoutPhoto << preset.name;
        }
    }
    result.state = Read::State::read;
    result.presets = std::move(presets);
    return result;
}

QString PresetListStorage::keyOf(const QByteArray& base64)
{
    const auto known = m_keys.constFind(base64.constData());
    // The cached entry holds the text too, so its buffer stays alive and the address cannot pass
    // to another photo; the size must match as well.
    if (known != m_keys.cend() && known->text.size() == base64.size())
        return known->key;
    const QString key = PreferenceStore::photoKey(base64);
    m_keys.insert(base64.constData(), KnownText{base64, key});
    return key;
}

Status PresetListStorage::learnStoredPhotos(PreferenceStore& store)
{
    if (m_storedKnown)
        return Status::success();
    const Result<QSet<QString>> keys = store.photoKeys();
    if (!keys)
        return Status::failure(keys.error());
    // Merged and not assigned, since read() may have added keys already. The table is queried once
    // per object.
    m_stored.unite(keys.value());
    m_storedKnown = true;
    return Status::success();
}

Status PresetListStorage::write(PreferenceStore& store, const std::vector<PresetItem>& presets,
                                bool markTemplatesAdded)
{
    if (const Result<PreferenceStoreOpening> opened = store.open(); !opened.ok())
        return Status::failure(opened.error());
    if (Status learned = learnStoredPhotos(store); !learned.ok())
        return learned;

    std::vector<std::optional<QString>> keys(presets.size());
    QSet<QString> referenced;
    QSet<const char*> inList;
    std::vector<size_t> toWrite;
    QSet<QString> writing;
    for (size_t i = 0; i < presets.size(); ++i) {
        const PresetItem& preset = presets[i];
        if (preset.backgroundImageB64 && !preset.backgroundImageB64->isEmpty()) {
            const QString key = keyOf(*preset.backgroundImageB64);
            inList.insert(preset.backgroundImageB64->constData());
            keys[i] = key;
            // Each new photo is queued once, by the first preset that carries it. If presets 0 and
            // 2 share a new photo and 1 has a stored one, toWrite is {0} and `referenced` holds
            // two keys.
            if (!m_stored.contains(key) && !writing.contains(key)) {
                writing.insert(key);
                toWrite.push_back(i);
            }
        } else if (!preset.backgroundImageB64 && preset.backgroundImageKey) {
            // A photo that could not be read keeps its place.
            keys[i] = preset.backgroundImageKey;
        }
        if (keys[i])
            referenced.insert(*keys[i]);
    }
    const QByteArray list = presetListToJsonUtf8(presets, &keys);

    // Any failure rolls back every step, so the stored list never refers to a photo whose insert
    // was undone, nor loses one that the old list still needs.
    Status written = store.inTransaction([&]() -> Status {
        for (const size_t i : toWrite) {
            const Result<QString> photo = store.writePhoto(*presets[i].backgroundImageB64);
            if (!photo)
                return Status::failure(photo.error());
        }
        if (Status stored = store.writeUtf8(prefkeys::presets.key(), list); !stored.ok())
            return stored;
        if (markTemplatesAdded)
            if (Status flag = store.writeBool(prefkeys::officialTrackingTemplatesAdded.key(), true); !flag.ok())
                return flag;
        return store.removePhotosExcept(referenced);
    });
    if (!written.ok())
        return written;
    // Updated only after the commit; after a rollback the new photos still count as unstored and
    // are written next time. With {A, B} stored, C written and {B, C} referenced, {B, C} remains.
    m_stored.unite(writing);
    m_stored.intersect(referenced);
    // Texts no preset holds any more are let go.
    for (auto it = m_keys.begin(); it != m_keys.end();)
        it = inList.contains(it.key()) ? std::next(it) : m_keys.erase(it);
    return Status::success();
}
