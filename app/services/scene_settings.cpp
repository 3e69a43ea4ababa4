/*
 * Moves the scene's settings between the preference store and the open document, in two halves
 * each way. readStoredSettings() gathers values without a document and applyStoredSettings() puts
 * them into the document and the preset library; on the way back SceneValues::of() takes a
 * snapshot and writeSceneSettings() stores it. HeldStoredValues links the two directions: reading
 * lists the keys it could not understand, applying records the document's values beside them, and
 * saving passes over a listed key until its value differs from the recorded one. So a save that is
 * to spare unread values needs the held values from an earlier load.
 */
#include "services/scene_settings.h"

#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "models/json_helpers.h"
#include "services/keep_screen_on.h"
#include "services/preference_keys.h"
#include "services/preference_store.h"
#include "services/preset_list_storage.h"
#include "services/shell_log.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <exception>
#include <functional>

namespace {

// Compact JSON text; invalid UTF-8 in strings is replaced rather than thrown on.
QString compactJson(const Json& value)
{
    // An indent of -1 puts everything on one line, and the `false` leaves accented letters as
    // UTF-8 instead of escaping them.
    return fromStdUtf8(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The JSON array stored under a key, or why it is not one.
std::optional<Json> parseArray(const QString& text)
{
    std::optional<Json> json = parseJsonBounded(toStdUtf8(text));
    // Text that does not parse and valid JSON of another kind, such as an object, give the same
    // empty result.
    if (!json || !json->is_array())
        return std::nullopt;
    return json;
}

// The keys of the scene, each held when the store cannot be opened.
const char* const kSceneKeys[] = {
    prefkeys::backgroundColor.name, prefkeys::keepScreenOn.name,       prefkeys::shapeSize.name,
    prefkeys::selectedShape.name,   prefkeys::selectedShapeColor.name, prefkeys::showGrid.name,
    prefkeys::snapToGrid.name,      prefkeys::gridSize.name,           prefkeys::shapes.name,
    prefkeys::backgroundImage.name};

// The markers to store: the document's, with the stored elements this
// version could not read put back at their places.
Json markerArray(const SceneValues& values, const HeldStoredValues* held)
{
    Json array = Json::array();
    for (const ShapeItem& shape : values.scene.shapes)
        array.push_back(shape.toJson());
    // Places are indexes in the list as it was stored and come in rising order, so inserting from
    // the front restores them: with A, X, B, Y stored and X (1) and Y (3) unread, the shapes A, B
    // become A, X, B and then A, X, B, Y. If B was deleted meanwhile, 3 is cut to the size 2 and Y
    // goes last. Once the counters differ, the unread elements are left out.
    if (held && held->markerListReplacements == values.markerListReplacements)
        for (const auto& [place, element] : held->unreadMarkers)
            array.insert(array.begin() + std::ptrdiff_t(std::min(place, array.size())), element);
    return array;
}

QString backgroundCopyExtension(const QString& currentPath)
{
    // The last dot of the whole path is taken, so it may belong to a folder: "a.b/photo" gives
    // "b/photo", which is no accepted extension and ends as png, like a path without a dot.
    const qsizetype dot = currentPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("png");
    const QString extension = currentPath.mid(dot + 1).toLower();
    for (const char* accepted : kAcceptedImageExtensions)
        if (extension == QLatin1String(accepted))
            return extension;
    return QStringLiteral("png");
}

} // namespace

// Gathers in one value what writeSceneSettings() needs, so that the write itself uses neither the
// document nor the keep-screen-on object.
SceneValues SceneValues::of(const EditingDocument& document, const KeepScreenOn& keepScreenOn)
{
    SceneValues values;
    values.scene = document.scene();
    values.defaults = document.defaults();
    values.keepScreenOn = keepScreenOn.isOn();
    values.markerListReplacements = document.markerListReplacements();
    return values;
}

void HeldStoredValues::remember(const EditingDocument& document, const KeepScreenOn& keepScreenOn)
{
    remember(SceneValues::of(document, keepScreenOn));
}

// Sets the baseline a later save compares with. The held keys, the unread markers and their
// replacement counter are left alone, since they describe the store and not the document; the
// callers update those themselves.
void HeldStoredValues::remember(const SceneValues& values)
{
    backgroundColor = values.scene.backgroundColor;
    keepScreenOn = values.keepScreenOn;
    defaults = values.defaults;
    showGrid = values.scene.showGrid;
    snapToGrid = values.scene.snapToGrid;
    gridSize = values.scene.gridSize;
    shapes = values.scene.shapes;
    backgroundImageBytes = values.scene.backgroundImageBytes;
    backgroundImagePath = values.scene.backgroundImagePath;
}

// Each key is read on its own, so one bad value does not stop the others. An absent key leaves its
// optional empty and the document's value then stands. A failed one is held as well, and its
// reason goes into unreadText.
StoredSettings readStoredSettings(PreferenceStore& store, PresetListStorage* presetStorageGiven)
{
    using namespace prefkeys;
    StoredSettings stored;
    HeldStoredValues& held = stored.held;
    stored.opening = store.open();
    if (!stored.opening.ok()) {
        // Nothing was read, so nothing may be written over.
        for (const char* key : kSceneKeys)
            held.keys.insert(QLatin1String(key));
        stored.templatesAdded = Result<bool>::failure(stored.opening.error());
        return stored;
    }

    // What could not be read: the reasons, and the keys to set aside.
    QStringList problems;
    QStringList setAside;
    // Holding guards the row against the next save, the reason is for the user, and the stored key
    // is queued for the copy made near the end.
    const auto unread = [&](const char* heldKey, const QString& storedKey, const QString& why) {
        held.keys.insert(QLatin1String(heldKey));
        problems << why;
        setAside << storedKey;
    };
    // Takes a key's value when it was read; a failed read is held.
    const auto take = [&](const auto& key, const auto& read, auto&& apply) {
        // An absent key is neither applied nor held, so the next save writes it. A present row can
        // still lack a value, which is why the lambdas take an optional.
        if (!read.status.ok())
            unread(key.name, key.key(), read.status.error());
        else if (read.present)
            apply(read.value);
    };

    take(backgroundColor, store.readInt(backgroundColor.key()), [&](std::optional<qint64> v) {
        if (v)
            stored.backgroundColor = argbFromStored(*v);
    });
    // A present row without a value counts as off; with an absent row the optional stays empty and
    // applyStoredSettings() does not call restore().
    take(keepScreenOn, store.readBool(keepScreenOn.key()),
         [&](std::optional<bool> v) { stored.keepScreenOn = v.value_or(false); });
    take(shapeSize, store.readDouble(shapeSize.key()), [&](std::optional<double> v) { stored.shapeSize = v; });
    take(selectedShape, store.readInt(selectedShape.key()), [&](std::optional<qint64> v) {
        if (!v)
            return;
        // An unknown number leaves selectedShape empty, so the document's own kind stays. The key
        // is held but not queued for the copy, and the row is overwritten once the document's kind
        // changes.
        if (const std::optional<ShapeType> type = selectedShapeType(*v))
            stored.selectedShape = type;
        else
            held.keys.insert(selectedShape.key()); // a kind of a newer version: kept, without a word
    });
    take(selectedShapeColor, store.readInt(selectedShapeColor.key()), [&](std::optional<qint64> v) {
        if (v)
            stored.selectedShapeColor = argbFromStored(*v);
    });
    take(showGrid, store.readBool(showGrid.key()), [&](std::optional<bool> v) { stored.showGrid = v; });
    take(snapToGrid, store.readBool(snapToGrid.key()), [&](std::optional<bool> v) { stored.snapToGrid = v; });
    take(gridSize, store.readDouble(gridSize.key()), [&](std::optional<double> v) {
        // The document gets the clamped size, and as the key is not held, the next save writes
        // that size back.
        if (v)
            stored.gridSize = clampedGridSize(*v);
    });

    take(shapes, store.readString(shapes.key()), [&](const std::optional<QString>& text) {
        // A row without a value is read as the key's initial text.
        const std::optional<Json> array = parseArray(text.value_or(QLatin1String(shapes.initial)));
        if (!array) {
            unread(shapes.name, shapes.key(), QStringLiteral("\"shapes\" não é uma lista JSON"));
            return;
        }
        std::vector<ShapeItem> items;
        QString firstError;
        // Elements are converted one by one, so a bad one costs only itself: of four with the
        // second failing, three become shapes and the pair (1, element) is kept for markerArray().
        for (size_t place = 0; place < array->size(); ++place) {
            try {
                items.push_back(ShapeItem::fromJson((*array)[place]));
            } catch (const std::exception& e) {
                // Still empty only at the first failure, whose reason stands for all of them in
                // the message.
                if (held.unreadMarkers.empty())
                    firstError = QString::fromUtf8(e.what());
                held.unreadMarkers.emplace_back(place, (*array)[place]);
            }
        }
        if (!held.unreadMarkers.empty())
            unread(shapes.name, shapes.key(),
                   QStringLiteral("\"shapes\": %1 de %2 formas não puderam ser lidas (%3)")
                       .arg(held.unreadMarkers.size())
                       .arg(array->size())
                       .arg(firstError));
        // Reached with unread elements too: the document then shows the readable shapes while the
        // key stays held.
        stored.shapes = std::move(items);
    });

    // The inline image first; a failed read of it is held, never taken for
    // an absent key.
    const PreferenceRead<QString> inlineImage = store.readString(backgroundImage.key());
    if (!inlineImage.status.ok()) {
        unread(backgroundImage.name, backgroundImage.key(), inlineImage.status.error());
    } else if (inlineImage.present) {
        const QString text = inlineImage.value.value_or(QString());
        // A present but empty inline row means no image, and the path row is then not looked at.
        if (!text.isEmpty()) {
            const std::optional<QByteArray> bytes = decodeBase64Strict(text.toLatin1());
            // Text that decodes to zero bytes counts as unreadable as well, since the text itself
            // was not empty.
            if (bytes && !bytes->isEmpty())
                stored.backgroundImageBytes = *bytes;
            else
                unread(backgroundImage.name, backgroundImage.key(),
                       QStringLiteral("\"backgroundImage\" não é uma imagem em Base64"));
        }
    } else {
        // The path is read only when the inline row is absent, which fits the save: it drops one
        // row when it writes the other.
        take(backgroundImagePath, store.readString(backgroundImagePath.key()),
             [&](const std::optional<QString>& value) {
                 const QString path = value.value_or(QString());
                 if (!path.isEmpty() && QFileInfo(path).isFile())
                     stored.backgroundImagePath = path;
             });
        // Both background keys are held as one.
        if (held.keys.remove(backgroundImagePath.key()))
            held.keys.insert(backgroundImage.key());
    }
    // The background is read and decoded here, off the thread that shows it.
    if (stored.backgroundImageBytes)
        stored.backgroundPicture = BackgroundPicture::decode(*stored.backgroundImageBytes);
    else if (stored.backgroundImagePath) {
        // BackgroundPicture::read() takes a scene, so a bare one carries the path to it.
        Scene background;
        background.backgroundImagePath = *stored.backgroundImagePath;
        stored.backgroundPicture = BackgroundPicture::read(background);
    }

    take(presentationScreen, store.readString(presentationScreen.key()), [&](const std::optional<QString>& v) {
        if (v && !v->isEmpty())
            stored.presentationScreen = *v;
    });

    // A flag that cannot be read stays a failure, so that it is not mistaken for templates that
    // were not added yet.
    const PreferenceRead<bool> flag = store.readBool(officialTrackingTemplatesAdded.key());
    stored.templatesAdded = flag.status.ok() ? Result<bool>::success(flag.value.value_or(false))
                                             : Result<bool>::failure(flag.status.error());

    PresetListStorage ownPresetStorage;
    // A caller that passes its own storage keeps what this read learned about the stored photos
    // for its later writes.
    PresetListStorage& presetStorage = presetStorageGiven ? *presetStorageGiven : ownPresetStorage;
    PresetListStorage::Read presets = presetStorage.read(store);
    switch (presets.state) {
    case PresetListStorage::Read::State::absent:
        stored.presetList = StoredSettings::PresetList::absent;
        break;
    case PresetListStorage::Read::State::unreadable:
        // Left in the store as it is, and never written over.
        stored.presetList = StoredSettings::PresetList::unreadable;
        qCWarning(lcSettings).noquote()
            << "the stored preset list cannot be read and is kept as it is:" << presets.error;
        break;
    case PresetListStorage::Read::State::read:
        stored.presetList = StoredSettings::PresetList::read;
        stored.presets = std::move(presets.presets);
        stored.presetsWithoutPhoto = presets.withoutPhoto;
        stored.photoError = presets.photoError;
        // Writing back the list just read changes its form. Compacting follows only a successful
        // write and its failure is only logged, while a failed write also reaches the user through
        // presetListUpgradeError.
        if (presets.olderForm) {
            // Each photo once, in its own table; on failure the old row stays.
            if (const Status upgraded = presetStorage.write(store, stored.presets); !upgraded.ok()) {
                stored.presetListUpgradeError = upgraded.error();
                qCWarning(lcSettings).noquote()
                    << "the preset list could not be changed to the current stored form:" << upgraded.error();
            } else if (const Status compacted = store.compact(); !compacted.ok()) {
                // The old list's pages stay free in the file; nothing is lost.
                qCWarning(lcSettings).noquote() << "the store could not be compacted:" << compacted.error();
            }
        }
        break;
    }

    // Comes after the reads, so that one copy takes in all rows queued by unread(). Whether or not
    // the copy succeeds, its outcome joins the reasons and the rows stay held.
    if (!setAside.isEmpty()) {
        const Result<QString> copy = store.copyRowsAside(setAside);
        problems << (copy ? QStringLiteral("esses valores ficam guardados como estão e uma cópia foi posta em %1")
                                .arg(QDir::toNativeSeparators(copy.value()))
                          : QStringLiteral("esses valores ficam guardados como estão; não foi possível "
                                           "fazer uma cópia (%1)")
                                .arg(copy.error()));
        stored.unreadText = problems.join(QStringLiteral("; "));
    }
    return stored;
}

// Works on what readStoredSettings() gathered and takes no store. An error text does not mean that
// nothing was loaded: `completed` tells whether the values were applied, and `error` may be set
// beside it.
SceneSettingsLoad applyStoredSettings(const StoredSettings& stored, EditingDocument& document,
                                      PresetLibrary& library, KeepScreenOn& keepScreenOn)
{
    SceneSettingsLoad load;
    load.held = stored.held;
    HeldStoredValues& held = load.held;
    // Ties the unread markers to the document's present list; markerArray() puts them back as long
    // as the counters agree.
    held.markerListReplacements = document.markerListReplacements();
    if (!stored.opening.ok()) {
        // All scene keys are held in this case, so the document's present values become the
        // baseline, and a later save that does open the store writes only what has changed since.
        held.remember(document, keepScreenOn);
        load.error = stored.opening.error();
        return load;
    }

    std::optional<QString> wakeLockError;
    // Done before remember() below, which records the resulting state. A failed restore does not
    // stop the load; its reason is told at the end.
    if (stored.keepScreenOn)
        if (const Status restored = keepScreenOn.restore(*stored.keepScreenOn); !restored.ok())
            wakeLockError = restored.error();

    // What was read goes into the document in one load.
    Scene scene = document.scene();
    // Both copies start from the document's own values, so whatever the store did not give is
    // loaded back unchanged.
    NewShapeDefaults newShapes = document.defaults();
    if (stored.backgroundColor)
        scene.backgroundColor = *stored.backgroundColor;
    if (stored.shapeSize)
        newShapes.size = *stored.shapeSize;
    if (stored.selectedShape)
        newShapes.type = *stored.selectedShape;
    if (stored.selectedShapeColor)
        newShapes.color = *stored.selectedShapeColor;
    if (stored.showGrid)
        scene.showGrid = *stored.showGrid;
    if (stored.snapToGrid)
        scene.snapToGrid = *stored.snapToGrid;
    if (stored.gridSize)
        scene.gridSize = *stored.gridSize;
    if (stored.shapes)
        scene.shapes = *stored.shapes;
    BackgroundPicture picture = document.backgroundPicture();
    // Bytes and path replace each other: the one that was not stored is cleared, so that nothing
    // of an earlier image is left beside the new one. With neither stored, the document's
    // background and picture stay.
    if (stored.backgroundImageBytes) {
        scene.backgroundImageBytes = *stored.backgroundImageBytes;
        scene.backgroundImagePath.clear();
        picture = stored.backgroundPicture;
    } else if (stored.backgroundImagePath) {
        scene.backgroundImageBytes.clear();
        scene.backgroundImagePath = *stored.backgroundImagePath;
        picture = stored.backgroundPicture;
    }
    document.load(scene, newShapes, std::move(picture));

    switch (stored.presetList) {
    case StoredSettings::PresetList::absent:
        // No stored list is a valid empty start; there is nothing a later savePresets() could wipe
        // out.
        library.markLoaded();
        break;
    case StoredSettings::PresetList::read:
        library.load(stored.presets);
        load.presetsRead = true;
        break;
    case StoredSettings::PresetList::unreadable:
        // Neither load() nor markLoaded() is called here, so savePresets() refuses for as long as
        // the library does not count as loaded.
        break;
    }

    // Taken after the load, so the baseline is what the document really holds. If the grid size
    // was unreadable and the document keeps 20, a save leaves the row alone while it is 20 and
    // overwrites it once it is 25.
    held.remember(document, keepScreenOn);
    load.completed = true;

    std::optional<QString> photosText;
    // One affected preset is named in the text; two or more are given as a number, as in "2
    // presets", and the verb follows.
    if (!stored.presetsWithoutPhoto.isEmpty())
        photosText = QStringLiteral("a foto de fundo de %1 não pôde ser lida (%2); %3 a cor de fundo")
                         .arg(stored.presetsWithoutPhoto.size() == 1
                                  ? QStringLiteral("\"%1\"").arg(stored.presetsWithoutPhoto.first())
                                  : QStringLiteral("%1 presets").arg(stored.presetsWithoutPhoto.size()),
                              stored.photoError,
                              stored.presetsWithoutPhoto.size() == 1 ? QStringLiteral("ele usa")
                                                                     : QStringLiteral("eles usam"));
    std::optional<QString> upgradeText;
    if (stored.presetListUpgradeError)
        upgradeText = QStringLiteral("a lista de presets não pôde ser gravada na forma nova (%1); "
                                     "ela fica guardada como estava")
                          .arg(*stored.presetListUpgradeError);
    // Parts that did not occur are empty and skipped, so `error` is set here only if there is
    // something to tell.
    QStringList told;
    for (const std::optional<QString>& part :
         {stored.opening->recovered, stored.unreadText, photosText, upgradeText, wakeLockError})
        if (part)
            told << *part;
    if (!told.isEmpty())
        load.error = told.join(QStringLiteral("; "));
    return load;
}

SceneSettingsLoad loadSceneSettings(PreferenceStore& store, EditingDocument& document, PresetLibrary& library,
                                    KeepScreenOn& keepScreenOn)
{
    // Runs both halves in a row on the calling thread, with a preset storage that lives only for
    // this read.
    return applyStoredSettings(readStoredSettings(store), document, library, keepScreenOn);
}

Status saveSceneSettings(PreferenceStore& store, EditingDocument& document, const KeepScreenOn& keepScreenOn,
                         const QString& documentsDir, HeldStoredValues* held)
{
    const Result<SceneSave> saved =
        writeSceneSettings(store, SceneValues::of(document, keepScreenOn), documentsDir, held);
    // A failed write returns before the document is touched, so it is not marked as saved.
    if (!saved)
        return Status::failure(saved.error());
    // Not empty only when this save had to write a file of its own for the image.
    if (!saved->backgroundCopyPath.isEmpty())
        document.keepBackgroundFileCopy(saved->backgroundCopyPath);
    document.markSaved();
    return Status::success();
}

// Nothing here takes back earlier writes: a failure partway leaves them in place and skips the
// final remember(), so the baseline stays as it was before this save.
Result<SceneSave> writeSceneSettings(PreferenceStore& store, const SceneValues& values,
                                     const QString& documentsDir, HeldStoredValues* held)
{
    using namespace prefkeys;
    using R = Result<SceneSave>;
    if (const Result<PreferenceStoreOpening> opened = store.open(); !opened.ok())
        return R::failure(opened.error());

    const Scene& scene = values.scene;
    const NewShapeDefaults& defaults = values.defaults;
    // A held key is written only once its part of the scene has changed.
    const auto keeps = [&](const char* key, bool changed) { return held && held->holds(key) && !changed; };
    // One row of the save, whose write runs only if keeps() does not spare it. `changed` is worked
    // out for all rows while the table is built, before the first write.
    struct Write {
        const char* key;
        bool changed; // compared with the held value
        std::function<Status()> write;
    };
    // Without `held` these are default values whose comparisons have no effect: keeps() is then
    // false and every row is written.
    const HeldStoredValues before = held ? *held : HeldStoredValues{};
    // One write at a time; the first failure ends the save.
    const Write writes[] = {
        {backgroundColor.name, scene.backgroundColor != before.backgroundColor,
         [&] { return store.writeInt(backgroundColor.key(), qint64(scene.backgroundColor)); }},
        {keepScreenOn.name, values.keepScreenOn != before.keepScreenOn,
         [&] { return store.writeBool(keepScreenOn.key(), values.keepScreenOn); }},
        {shapeSize.name, defaults.size != before.defaults.size,
         [&] { return store.writeDouble(shapeSize.key(), defaults.size); }},
        {selectedShape.name, defaults.type != before.defaults.type,
         [&] { return store.writeInt(selectedShape.key(), qint64(defaults.type)); }},
        {selectedShapeColor.name, defaults.color != before.defaults.color,
         [&] { return store.writeInt(selectedShapeColor.key(), qint64(defaults.color)); }},
        {showGrid.name, scene.showGrid != before.showGrid,
         [&] { return store.writeBool(showGrid.key(), scene.showGrid); }},
        {snapToGrid.name, scene.snapToGrid != before.snapToGrid,
         [&] { return store.writeBool(snapToGrid.key(), scene.snapToGrid); }},
        {gridSize.name, scene.gridSize != before.gridSize,
         [&] { return store.writeDouble(gridSize.key(), scene.gridSize); }},
        {shapes.name, scene.shapes != before.shapes,
         [&] { return store.writeString(shapes.key(), compactJson(markerArray(values, held))); }},
    };
    for (const Write& write : writes) {
        if (keeps(write.key, write.changed))
            continue;
        if (const Status written = write.write(); !written.ok())
            return R::failure(written.error());
        // Released right after its own write, so a failure further down does not hold it again;
        // from now on a save writes this row whether it changed or not.
        if (held)
            held->keys.remove(QLatin1String(write.key));
    }
    // Markers that belonged to a list the user has replaced since are gone
    // from the store now; the copy set aside still has them.
    if (held && held->markerListReplacements != values.markerListReplacements && !held->holds(shapes.name)) {
        // Not reached while the key is still held, as when the list was replaced by an equal one:
        // the row was then not rewritten and still contains these elements.
        held->unreadMarkers.clear();
        held->markerListReplacements = values.markerListReplacements;
    }

    SceneSave saved;
    const QByteArray& bytes = scene.backgroundImageBytes;
    QString path = scene.backgroundImagePath;
    // Both parts count, because the two background rows are held under one name.
    const bool backgroundChanged = bytes != before.backgroundImageBytes || path != before.backgroundImagePath;
    if (!keeps(backgroundImage.name, backgroundChanged)) {
        // The new row is written before the other is dropped, so a failed write leaves the other
        // in place.
        const auto keepOnly = [&](const char* keep, const QString& value, const char* drop) -> Status {
            if (Status written = store.writeString(QLatin1String(keep), value); !written.ok())
                return written;
            return store.remove(QLatin1String(drop));
        };
        Status background;
        // No image at all: both rows go, the second only if the first could be removed.
        if (bytes.isEmpty() && path.isEmpty()) {
            background = store.remove(backgroundImage.key());
            if (background.ok())
                background = store.remove(backgroundImagePath.key());
        } else if (bytes.isEmpty()) {
            background = keepOnly(backgroundImagePath.name, path, backgroundImage.name);
        } else if (bytes.size() <= kInlineImageLimit) {
            // The limit counts the image's own bytes, not the longer Base64 text (3 bytes become 4
            // characters), and an image of exactly that size is still stored inline.
            background =
                keepOnly(backgroundImage.name, QString::fromLatin1(bytes.toBase64()), backgroundImagePath.name);
        } else {
            // A larger image is stored by path. If its file exists, the path is used as it is and
            // nothing is copied; otherwise the bytes go into a new file that takes its extension
            // from the old path.
            if (path.isEmpty() || !QFileInfo(path).isFile()) {
                // Without a copy the stored background keys stay as they are.
                const Result<QString> copy = persistBackgroundImageToAppFile(bytes, path, documentsDir);
                if (!copy.ok())
                    return R::failure(QStringLiteral("não foi possível guardar a imagem de fundo: ") +
                                      copy.error());
                path = copy.value();
                saved.backgroundCopyPath = path;
            }
            background = keepOnly(backgroundImagePath.name, path, backgroundImage.name);
        }
        if (!background.ok())
            return R::failure(background.error());
        if (held)
            held->keys.remove(backgroundImage.key());
    }

    if (held) {
        // The baseline takes the path of the new copy, which saveSceneSettings() also hands to the
        // document; with the old path an untouched background would count as changed at the next
        // save.
        SceneValues remembered = values;
        if (!saved.backgroundCopyPath.isEmpty())
            remembered.scene.backgroundImagePath = saved.backgroundCopyPath;
        held->remember(remembered);
    }
    return R::success(saved);
}

Status writePresentationScreen(PreferenceStore& store, const QString& name)
{
    // Opened here because this can be called apart from a scene save. An empty name is stored as
    // given and read back as no screen chosen.
    if (const Result<PreferenceStoreOpening> opened = store.open(); !opened.ok())
        return Status::failure(opened.error());
    return store.writeString(prefkeys::presentationScreen.key(), name);
}

Result<QString> persistBackgroundImageToAppFile(const QByteArray& bytes, const QString& currentPath,
                                                const QString& documentsDir)
{
    using R = Result<QString>;
    // Checked first, because an empty folder would turn the path below into "/backgrounds" at the
    // root.
    if (documentsDir.isEmpty())
        return R::failure(QStringLiteral("pasta Documentos não encontrada"));
    const QString folder = QDir::cleanPath(documentsDir) + QStringLiteral("/backgrounds");
    if (!QDir().mkpath(folder))
        return R::failure(
            QStringLiteral("não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(folder)));
    // The name is fixed for each extension, so a later copy with the same extension replaces this
    // file, and one with another extension is put beside it.
    const QString path = folder + QStringLiteral("/current_background.") + backgroundCopyExtension(currentPath);
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure before
    // that leaves the previous copy whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return R::failure(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting(), which sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return R::failure(reason);
    }
    if (!file.commit())
        return R::failure(file.errorString());
    return R::success(path);
}

Status savePresets(PreferenceStore& store, const PresetLibrary& library)
{
    if (!library.isLoaded())
        return Status::failure(
            QStringLiteral("a lista de presets guardada não foi lida; nada foi gravado para não apagá-la"));
    // A new storage has met no photos yet, so each call learns anew which ones the store holds.
    // The templates flag is left as it is.
    return PresetListStorage().write(store, library.presets());
}
