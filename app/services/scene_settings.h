#pragma once

#include "core/image_import_check.h" // kAcceptedImageExtensions

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

class EditingDocument;
class PreferenceStore;
class WakeLock;

// How loading the stored settings went.
struct SceneSettingsLoad {
    // What to show after "Falha ao carregar configurações: "; nothing when
    // there is nothing to tell.
    std::optional<QString> error;
    // Every key went through: the document is marked unchanged and has no
    // undo history. False when a step failed and ended the load.
    bool completed = false;
    // The preset list was replaced by the stored one (so missing previews may
    // need filling in).
    bool presetsRead = false;
};

// Applies the stored settings to the document with its plain setters (no undo
// step), key by key in the order of prefkeys: an absent key leaves the
// document's value. "selectedShape" outside 0..5 is ignored, "gridSize" is
// clamped, "shapes" must be a JSON array of valid markers. The background comes
// from "backgroundImage" (Base64) when that key is held, else from
// "backgroundImagePath" when its file exists; a bad inline image is skipped.
// The keep-screen-on flag is set and the wake lock acquired or released; a
// wake-lock failure is reported but does not end the load.
// Presets: a stored list that cannot be read is skipped and the document's
// list left alone; the document's presetsLoaded() is set only when the key is
// absent or its list was read.
// Any other failure (no store, a value of the wrong type, bad "shapes") ends
// the load there: keys before it keep their new values. Otherwise the
// document is marked unchanged and its history cleared at the end. A store
// that had to start afresh over a damaged file is reported in `error`.
SceneSettingsLoad loadSceneSettings(PreferenceStore& store, EditingDocument& document, WakeLock& wakeLock);

// Writes the scene and the settings for new markers, key by key, then the
// background: bytes up to prefkeys::kInlineImageLimit inline as Base64, larger
// ones as a path (the current one when its file exists, else a fresh copy in
// documentsDir + "/backgrounds", which becomes the document's path); a
// document without bytes keeps its path, or both keys are removed. Whichever
// background key is written, the other is removed. Marks the document
// unchanged; the undo history stays.
// Returns the error text of the first failing step (later keys are then not
// written and the document stays changed); when the background copy cannot be
// written, the stored background keys are left as they were.
std::optional<QString> saveSceneSettings(PreferenceStore& store, EditingDocument& document,
                                         const QString& documentsDir);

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

// Writes the document's preset list under "presets" as a compact JSON array.
// Refuses, writing nothing, while the document's presetsLoaded() is false, so a
// list that was never read is never written over the stored one. Returns the
// error text on failure.
std::optional<QString> savePresets(PreferenceStore& store, const EditingDocument& document);
