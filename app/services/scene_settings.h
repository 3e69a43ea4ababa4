#pragma once

#include "core/background_picture.h"
#include "core/image_import_check.h" // kAcceptedImageExtensions
#include "core/result.h"
#include "editor/editing_document.h"
#include "models/json_helpers.h"
#include "models/preset_item.h"
#include "services/preference_store.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

class KeepScreenOn;
class PreferenceStore;
class PresetLibrary;
class PresetListStorage;
struct SceneValues;

// Stored values that the load could not read (of another type, "shapes" that
// is not a JSON list, an inline image that is not Base64, a "selectedShape"
// of a kind this version does not know) or could read only in part
// ("shapes" holding markers this version cannot read, such as a kind a newer
// version writes). They stay in the store as they are: a save writes such a
// key only once the user has changed that part of the scene on purpose.
struct HeldStoredValues {
    // The keys kept; "backgroundImage" stands for both background keys.
    QSet<QString> keys;
    // The document's values right after the load (or the latest save), to
    // tell whether the user changed them.
    uint32_t backgroundColor = 0;
    bool keepScreenOn = false;
    NewShapeDefaults defaults;
    bool showGrid = false;
    bool snapToGrid = false;
    double gridSize = 0;
    std::vector<ShapeItem> shapes;
    QByteArray backgroundImageBytes;
    QString backgroundImagePath;
    // The elements of the stored "shapes" that are not markers this version
    // reads, each with its place in the stored list. Saving the markers puts
    // them back at their places, until the user replaces or empties the whole
    // list (EditingDocument::markerListReplacements() moves).
    std::vector<std::pair<size_t, Json>> unreadMarkers;
    quint64 markerListReplacements = 0;

    bool holds(const char* key) const { return keys.contains(QLatin1String(key)); }
    // Takes the document's current values as the ones to compare with.
    void remember(const EditingDocument& document, const KeepScreenOn& keepScreenOn);
    void remember(const SceneValues& values);
};

// The scene and the settings for new markers as plain values: what a save
// writes, taken from the document when the save is asked for.
struct SceneValues {
    Scene scene;
    NewShapeDefaults defaults;
    bool keepScreenOn = false;
    // EditingDocument::markerListReplacements() at that moment.
    quint64 markerListReplacements = 0;

    static SceneValues of(const EditingDocument& document, const KeepScreenOn& keepScreenOn);
};

// What the store holds, read as plain values (on the thread that uses the
// store), to be applied to a document by applyStoredSettings().
struct StoredSettings {
    // How the store opened; when it did not, nothing else is set.
    Result<PreferenceStoreOpening> opening = Result<PreferenceStoreOpening>::success({});
    // The scene's keys: set when held and readable ("keepScreenOn" without a
    // value reads as off; "gridSize" is clamped; a "selectedShape" of an
    // unknown kind is left out).
    std::optional<uint32_t> backgroundColor;
    std::optional<bool> keepScreenOn;
    std::optional<double> shapeSize;
    std::optional<ShapeType> selectedShape;
    std::optional<uint32_t> selectedShapeColor;
    std::optional<bool> showGrid;
    std::optional<bool> snapToGrid;
    std::optional<double> gridSize;
    std::optional<std::vector<ShapeItem>> shapes;
    std::optional<QByteArray> backgroundImageBytes;
    // Only when its file exists.
    std::optional<QString> backgroundImagePath;
    // The background those two name, decoded where they were read (null
    // when it cannot be decoded); used only when one of them is set.
    BackgroundPicture backgroundPicture;

    // The preset list: no list stored, a list read, or a list that cannot
    // be read (it is left in the store as it is).
    enum class PresetList { absent, read, unreadable };
    PresetList presetList = PresetList::absent;
    std::vector<PresetItem> presets;
    // Presets whose stored photo could not be read (they keep its key and
    // show their colour), with the first reason.
    QStringList presetsWithoutPhoto;
    QString photoError;
    // The list was stored in the older form (photos inline) and could not be
    // changed to the current one: why. The older form is left as it was.
    std::optional<QString> presetListUpgradeError;

    // "presentationScreen": the display picked last for the presentation
    // beside the editor; unset when absent, empty or unreadable (held).
    std::optional<QString> presentationScreen;

    // "officialTrackingTemplatesAdded_v2": its value (absent reads as not
    // set), or why it could not be read.
    Result<bool> templatesAdded;

    // What must not be written over (see HeldStoredValues); its remembered
    // values are taken from the document when the settings are applied.
    HeldStoredValues held;
    // What to tell about values that could not be read and where their copy
    // went; nothing when every value was read.
    std::optional<QString> unreadText;
};

// How loading the stored settings went.
struct SceneSettingsLoad {
    // What to show after "Falha ao carregar configurações: "; nothing when
    // there is nothing to tell.
    std::optional<QString> error;
    // The store was read: the document is marked unchanged and has no undo
    // history. False when the store could not be opened.
    bool completed = false;
    // The preset list was replaced by the stored one (so missing previews may
    // need filling in).
    bool presetsRead = false;
    // What must not be written over; pass it to every saveSceneSettings().
    HeldStoredValues held;
};

// Reads every stored setting, key by key in the order of prefkeys, and the
// preset list with its photos, as plain values; it does not touch a document
// and may run on any thread (the one that uses the store). "selectedShape"
// outside 0..5 is left out, "gridSize" is clamped, the markers of "shapes"
// that can be read are taken. The background comes from "backgroundImage"
// (Base64) when that key is held, else from "backgroundImagePath" when its
// file exists; it is read and decoded here. A preset list still in the older
// form (photos inline) is rewritten in the current form (each photo once, in
// the photo table); when that fails, the old rows stay untouched and the
// list read from them is used. A value that cannot be read is held and set
// aside with PreferenceStore::copyRowsAside(); reading goes on. When the
// store cannot be opened nothing is read and every scene key is held.
// `presets`, when given, is the storage that later writes the list: it then
// knows the photos read.
StoredSettings readStoredSettings(PreferenceStore& store, PresetListStorage* presets = nullptr);

// Applies what readStoredSettings() found: the scene and the settings for new
// markers go into the document in one load (no undo step; an absent key
// leaves the document's value, the background picture decoded by the read is
// handed over), the keep-screen-on choice is restored (the wake lock
// acquired or released; a wake-lock failure is reported but does not end the
// load), and the preset list goes into the library. Presets: a stored list
// that cannot be read leaves the library's list alone; the library counts as
// loaded only when no list is stored or the list was read. When the store
// could not be opened nothing is applied. `error` tells what could not be
// read (values held, the copy set aside, preset photos missing, a store that
// had to start afresh over a damaged file).
SceneSettingsLoad applyStoredSettings(const StoredSettings& stored, EditingDocument& document,
                                      PresetLibrary& library, KeepScreenOn& keepScreenOn);

// readStoredSettings() and applyStoredSettings() in one go.
SceneSettingsLoad loadSceneSettings(PreferenceStore& store, EditingDocument& document, PresetLibrary& library,
                                    KeepScreenOn& keepScreenOn);

// What a successful save did beyond writing the values.
struct SceneSave {
    // The fresh copy of a large background written to the Documents folder;
    // empty when none was needed. It becomes the document's background path.
    QString backgroundCopyPath;
};

// Writes the scene and the settings for new markers, key by key, then the
// background: bytes up to prefkeys::kInlineImageLimit inline as Base64, larger
// ones as a path (the current one when its file exists, else a fresh copy in
// documentsDir + "/backgrounds"); a scene without bytes keeps its path, or
// both keys are removed. Whichever background key is written, the other is
// removed. A key in `held` whose value the user has not changed is not
// written; the unread markers of `held` are written back at their places
// with the markers. On success `held` remembers `values`.
// Fails with the error text of the first failing step (later keys are then
// not written); when the background copy cannot be written, the stored
// background keys are left as they were.
Result<SceneSave> writeSceneSettings(PreferenceStore& store, const SceneValues& values,
                                     const QString& documentsDir, HeldStoredValues* held = nullptr);

// writeSceneSettings() for the document's values; on success the document
// takes the background copy's path (when one was written) and is marked
// unchanged; the undo history stays. On failure the document stays changed.
Status saveSceneSettings(PreferenceStore& store, EditingDocument& document, const KeepScreenOn& keepScreenOn,
                         const QString& documentsDir, HeldStoredValues* held = nullptr);

// Stores the display picked for the presentation beside the editor (a choice
// the user made on purpose, so a stored value that could not be read, which
// the load has set aside, is replaced).
Status writePresentationScreen(PreferenceStore& store, const QString& name);

// Writes `bytes` whole to documentsDir + "/backgrounds/current_background." +
// extension, creating the folder when missing and replacing an earlier copy.
// The extension is the one of `currentPath` (lower-cased) when it is an
// accepted image extension, else "png". Gives the path written.
Result<QString> persistBackgroundImageToAppFile(const QByteArray& bytes, const QString& currentPath,
                                                const QString& documentsDir);

// Writes the library's preset list (see PresetListStorage::write()).
// Refuses, writing nothing, while the library is not loaded, so a list that
// was never read is never written over the stored one.
Status savePresets(PreferenceStore& store, const PresetLibrary& library);
