#pragma once

#include "core/image_import_check.h" // kAcceptedImageExtensions
#include "editor/editing_document.h"
#include "models/json_helpers.h"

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

// Reads the stored settings key by key in the order of prefkeys and loads
// them into the document at once (no undo step): an absent key leaves the
// document's value. "selectedShape" outside 0..5 is ignored, "gridSize" is
// clamped, the markers of "shapes" that can be read are loaded. The background
// comes from "backgroundImage" (Base64) when that key is held, else from
// "backgroundImagePath" when its file exists; it is read and decoded here.
// The keep-screen-on choice is restored (the wake lock acquired or released);
// a wake-lock failure is reported but does not end the load.
// Presets: a stored list that cannot be read is skipped and the library's
// list left alone; the library counts as loaded only when the key is absent
// or its list was read.
// A value that cannot be read leaves the document's value, is held (see
// HeldStoredValues) and set aside with PreferenceStore::copyRowsAside(); the
// load goes on, and `error` names the values and where the copy is. The
// document is then marked unchanged and its history cleared. When the store
// cannot be opened nothing is read and every key is held. A store that had to
// start afresh over a damaged file is reported in `error`.
SceneSettingsLoad loadSceneSettings(PreferenceStore& store, EditingDocument& document, PresetLibrary& library,
                                    KeepScreenOn& keepScreenOn);

// Writes the scene and the settings for new markers, key by key, then the
// background: bytes up to prefkeys::kInlineImageLimit inline as Base64, larger
// ones as a path (the current one when its file exists, else a fresh copy in
// documentsDir + "/backgrounds", which becomes the document's path); a
// document without bytes keeps its path, or both keys are removed. Whichever
// background key is written, the other is removed. A key in `held` whose
// value the user has not changed is not written; the unread markers of `held`
// are written back at their places with the markers. Marks the document
// unchanged; the undo history stays.
// Returns the error text of the first failing step (later keys are then not
// written and the document stays changed); when the background copy cannot be
// written, the stored background keys are left as they were.
std::optional<QString> saveSceneSettings(PreferenceStore& store, EditingDocument& document,
                                         const KeepScreenOn& keepScreenOn, const QString& documentsDir,
                                         HeldStoredValues* held = nullptr);

// Where persistBackgroundImageToAppFile() wrote, or why it could not.
struct BackgroundCopy {
    QString path;
    std::optional<QString> error;
};

// Writes `bytes` whole to documentsDir + "/backgrounds/current_background." +
// extension, creating the folder when missing and replacing an earlier copy.
// The extension is the one of `currentPath` (lower-cased) when it is an
// accepted image extension, else "png".
BackgroundCopy persistBackgroundImageToAppFile(const QByteArray& bytes, const QString& currentPath,
                                               const QString& documentsDir);

// Writes the library's preset list under "presets" as a compact JSON array.
// Refuses, writing nothing, while the library is not loaded, so a list that
// was never read is never written over the stored one. Returns the error text
// on failure.
std::optional<QString> savePresets(PreferenceStore& store, const PresetLibrary& library);
