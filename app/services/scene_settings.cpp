#include "services/scene_settings.h"

#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "models/json_helpers.h"
#include "services/keep_screen_on.h"
#include "services/preference_keys.h"
#include "services/preference_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <exception>
#include <functional>

namespace {

// Compact JSON text; invalid UTF-8 in strings is replaced rather than thrown on.
QString compactJson(const Json& value)
{
    return fromStdUtf8(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The JSON array stored under a key, or why it is not one.
std::optional<Json> parseArray(const QString& text)
{
    std::optional<Json> json = parseJsonBounded(toStdUtf8(text));
    if (!json || !json->is_array())
        return std::nullopt;
    return json;
}

// The same from UTF-8 bytes. Bytes that are not UTF-8 (a store edited by
// hand) are read with replacement characters, as text read as a string is.
std::optional<Json> parseArray(const QByteArray& utf8)
{
    std::optional<Json> json = parseJsonBounded(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!json) {
        const QByteArray repaired = QString::fromUtf8(utf8).toUtf8();
        if (repaired != utf8)
            json = parseJsonBounded(std::string_view(repaired.constData(), size_t(repaired.size())));
    }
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
Json markerArray(const EditingDocument& document, const HeldStoredValues* held)
{
    Json array = Json::array();
    for (const ShapeItem& shape : document.shapes())
        array.push_back(shape.toJson());
    if (held && held->markerListReplacements == document.markerListReplacements())
        for (const auto& [place, element] : held->unreadMarkers)
            array.insert(array.begin() + std::ptrdiff_t(std::min(place, array.size())), element);
    return array;
}

QString backgroundCopyExtension(const QString& currentPath)
{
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

void HeldStoredValues::remember(const EditingDocument& document, const KeepScreenOn& keepScreenOn)
{
    backgroundColor = document.backgroundColor();
    this->keepScreenOn = keepScreenOn.isOn();
    defaults = document.defaults();
    showGrid = document.showGrid();
    snapToGrid = document.snapToGrid();
    gridSize = document.gridSize();
    shapes = document.shapes();
    backgroundImageBytes = document.backgroundImageBytes();
    backgroundImagePath = document.backgroundImagePath();
}

SceneSettingsLoad loadSceneSettings(PreferenceStore& store, EditingDocument& document, PresetLibrary& library,
                                    KeepScreenOn& keepScreenOn)
{
    using namespace prefkeys;
    SceneSettingsLoad load;
    HeldStoredValues& held = load.held;
    held.markerListReplacements = document.markerListReplacements();
    const PreferenceStoreOpening opening = store.open();
    if (opening.error) {
        // Nothing was read, so nothing may be written over.
        for (const char* key : kSceneKeys)
            held.keys.insert(QLatin1String(key));
        held.remember(document, keepScreenOn);
        load.error = opening.error;
        return load;
    }

    // What could not be read: the reasons, and the keys to set aside.
    QStringList problems;
    QStringList setAside;
    const auto unread = [&](const char* heldKey, const QString& storedKey, const QString& why) {
        held.keys.insert(QLatin1String(heldKey));
        problems << why;
        setAside << storedKey;
    };
    // Applies a key's value when it was read; a failed read is held.
    const auto take = [&](const auto& key, const auto& read, auto&& apply) {
        if (read.error)
            unread(key.name, key.key(), *read.error);
        else if (read.present)
            apply(read.value);
    };

    // What was read goes into the document in one load at the end.
    Scene scene = document.scene();
    NewShapeDefaults newShapes = document.defaults();
    std::optional<QString> wakeLockError;
    take(backgroundColor, store.readInt(backgroundColor.key()), [&](std::optional<qint64> v) {
        if (v)
            scene.backgroundColor = argbFromStored(*v);
    });
    take(prefkeys::keepScreenOn, store.readBool(prefkeys::keepScreenOn.key()),
         [&](std::optional<bool> v) { wakeLockError = keepScreenOn.restore(v.value_or(false)); });
    take(shapeSize, store.readDouble(shapeSize.key()), [&](std::optional<double> v) {
        if (v)
            newShapes.size = *v;
    });
    take(selectedShape, store.readInt(selectedShape.key()), [&](std::optional<qint64> v) {
        if (!v)
            return;
        if (const std::optional<ShapeType> type = selectedShapeType(*v))
            newShapes.type = *type;
        else
            held.keys.insert(selectedShape.key()); // a kind of a newer version: kept, without a word
    });
    take(selectedShapeColor, store.readInt(selectedShapeColor.key()), [&](std::optional<qint64> v) {
        if (v)
            newShapes.color = argbFromStored(*v);
    });
    take(showGrid, store.readBool(showGrid.key()), [&](std::optional<bool> v) {
        if (v)
            scene.showGrid = *v;
    });
    take(snapToGrid, store.readBool(snapToGrid.key()), [&](std::optional<bool> v) {
        if (v)
            scene.snapToGrid = *v;
    });
    take(gridSize, store.readDouble(gridSize.key()), [&](std::optional<double> v) {
        if (v)
            if (const std::optional<double> size = clampedGridSize(*v))
                scene.gridSize = *size;
    });

    take(shapes, store.readString(shapes.key()), [&](const std::optional<QString>& text) {
        const std::optional<Json> array = parseArray(text.value_or(QLatin1String(shapes.initial)));
        if (!array) {
            unread(shapes.name, shapes.key(), QStringLiteral("\"shapes\" não é uma lista JSON"));
            return;
        }
        std::vector<ShapeItem> items;
        QString firstError;
        for (size_t place = 0; place < array->size(); ++place) {
            try {
                items.push_back(ShapeItem::fromJson((*array)[place]));
            } catch (const std::exception& e) {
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
        scene.shapes = std::move(items);
    });

    if (store.contains(backgroundImage.key())) {
        const PreferenceRead<QString> read = store.readString(backgroundImage.key());
        const QString text = read.value.value_or(QString());
        if (read.error) {
            unread(backgroundImage.name, backgroundImage.key(), *read.error);
        } else if (!text.isEmpty()) {
            const std::optional<QByteArray> bytes = decodeBase64Strict(text.toLatin1());
            if (bytes && !bytes->isEmpty()) {
                scene.backgroundImageBytes = *bytes;
                scene.backgroundImagePath.clear();
            } else
                unread(backgroundImage.name, backgroundImage.key(),
                       QStringLiteral("\"backgroundImage\" não é uma imagem em Base64"));
        }
    } else {
        take(backgroundImagePath, store.readString(backgroundImagePath.key()),
             [&](const std::optional<QString>& value) {
                 const QString path = value.value_or(QString());
                 if (!path.isEmpty() && QFileInfo(path).isFile()) {
                     scene.backgroundImageBytes.clear();
                     scene.backgroundImagePath = path;
                 }
             });
        // Both background keys are held as one.
        if (held.keys.remove(backgroundImagePath.key()))
            held.keys.insert(backgroundImage.key());
    }

    if (!store.contains(presets.key())) {
        library.markLoaded();
    } else {
        // A list that cannot be read is left in the store and in the document.
        const PreferenceRead<QByteArray> read = store.readUtf8(presets.key());
        const std::optional<Json> array =
            read.error ? std::nullopt : parseArray(read.value.value_or(QByteArray(presets.initial)));
        if (array) {
            try {
                std::vector<PresetItem> items;
                for (const Json& element : *array)
                    items.push_back(PresetItem::fromJson(element));
                library.load(std::move(items));
                load.presetsRead = true;
            } catch (const std::exception&) {
            }
        }
    }

    // The background is read and decoded here, where the scene is loaded.
    const BackgroundPicture picture = BackgroundPicture::read(scene);
    document.load(scene, newShapes, picture);
    held.remember(document, keepScreenOn);
    load.completed = true;

    std::optional<QString> unreadText;
    if (!setAside.isEmpty()) {
        const Result<QString> copy = store.copyRowsAside(setAside);
        problems << (copy ? QStringLiteral("esses valores ficam guardados como estão e uma cópia foi posta em %1")
                                .arg(QDir::toNativeSeparators(copy.value()))
                          : QStringLiteral("esses valores ficam guardados como estão; não foi possível "
                                           "fazer uma cópia (%1)")
                                .arg(copy.error()));
        unreadText = problems.join(QStringLiteral("; "));
    }
    QStringList told;
    for (const std::optional<QString>& part : {opening.recovered, unreadText, wakeLockError})
        if (part)
            told << *part;
    if (!told.isEmpty())
        load.error = told.join(QStringLiteral("; "));
    return load;
}

std::optional<QString> saveSceneSettings(PreferenceStore& store, EditingDocument& document,
                                         const KeepScreenOn& keepScreenOn, const QString& documentsDir,
                                         HeldStoredValues* held)
{
    using namespace prefkeys;
    if (const std::optional<QString> error = store.open().error)
        return error;

    const NewShapeDefaults& defaults = document.defaults();
    // A held key is written only once its part of the scene has changed.
    const auto keeps = [&](const char* key, bool changed) { return held && held->holds(key) && !changed; };
    struct Write {
        const char* key;
        bool changed; // compared with the held value
        std::function<std::optional<QString>()> write;
    };
    const HeldStoredValues before = held ? *held : HeldStoredValues{};
    // One write at a time; the first failure ends the save.
    const Write writes[] = {
        {backgroundColor.name, document.backgroundColor() != before.backgroundColor,
         [&] { return store.writeInt(backgroundColor.key(), qint64(document.backgroundColor())); }},
        {prefkeys::keepScreenOn.name, keepScreenOn.isOn() != before.keepScreenOn,
         [&] { return store.writeBool(prefkeys::keepScreenOn.key(), keepScreenOn.isOn()); }},
        {shapeSize.name, defaults.size != before.defaults.size,
         [&] { return store.writeDouble(shapeSize.key(), defaults.size); }},
        {selectedShape.name, defaults.type != before.defaults.type,
         [&] { return store.writeInt(selectedShape.key(), qint64(defaults.type)); }},
        {selectedShapeColor.name, defaults.color != before.defaults.color,
         [&] { return store.writeInt(selectedShapeColor.key(), qint64(defaults.color)); }},
        {showGrid.name, document.showGrid() != before.showGrid,
         [&] { return store.writeBool(showGrid.key(), document.showGrid()); }},
        {snapToGrid.name, document.snapToGrid() != before.snapToGrid,
         [&] { return store.writeBool(snapToGrid.key(), document.snapToGrid()); }},
        {gridSize.name, document.gridSize() != before.gridSize,
         [&] { return store.writeDouble(gridSize.key(), document.gridSize()); }},
        {shapes.name, document.shapes() != before.shapes,
         [&] { return store.writeString(shapes.key(), compactJson(markerArray(document, held))); }},
    };
    for (const Write& write : writes) {
        if (keeps(write.key, write.changed))
            continue;
        if (std::optional<QString> error = write.write())
            return error;
        if (held)
            held->keys.remove(QLatin1String(write.key));
    }
    // Markers that belonged to a list the user has replaced since are gone
    // from the store now; the copy set aside still has them.
    if (held && held->markerListReplacements != document.markerListReplacements() && !held->holds(shapes.name)) {
        held->unreadMarkers.clear();
        held->markerListReplacements = document.markerListReplacements();
    }

    const QByteArray& bytes = document.backgroundImageBytes();
    QString path = document.backgroundImagePath();
    const bool backgroundChanged = bytes != before.backgroundImageBytes || path != before.backgroundImagePath;
    if (!keeps(backgroundImage.name, backgroundChanged)) {
        const auto keepOnly = [&](const char* keep, const QString& value,
                                  const char* drop) -> std::optional<QString> {
            if (std::optional<QString> error = store.writeString(QLatin1String(keep), value))
                return error;
            return store.remove(QLatin1String(drop));
        };
        std::optional<QString> error;
        if (bytes.isEmpty() && path.isEmpty()) {
            error = store.remove(backgroundImage.key());
            if (!error)
                error = store.remove(backgroundImagePath.key());
        } else if (bytes.isEmpty()) {
            error = keepOnly(backgroundImagePath.name, path, backgroundImage.name);
        } else if (bytes.size() <= kInlineImageLimit) {
            error =
                keepOnly(backgroundImage.name, QString::fromLatin1(bytes.toBase64()), backgroundImagePath.name);
        } else {
            if (path.isEmpty() || !QFileInfo(path).isFile()) {
                // Without a copy the stored background keys stay as they are.
                const BackgroundCopy copy = persistBackgroundImageToAppFile(bytes, path, documentsDir);
                if (copy.error)
                    return QStringLiteral("não foi possível guardar a imagem de fundo: ") + *copy.error;
                path = copy.path;
                document.keepBackgroundFileCopy(path);
            }
            error = keepOnly(backgroundImagePath.name, path, backgroundImage.name);
        }
        if (error)
            return error;
        if (held)
            held->keys.remove(backgroundImage.key());
    }

    if (held)
        held->remember(document, keepScreenOn);
    document.markSaved();
    return std::nullopt;
}

BackgroundCopy persistBackgroundImageToAppFile(const QByteArray& bytes, const QString& currentPath,
                                               const QString& documentsDir)
{
    if (documentsDir.isEmpty())
        return {{}, QStringLiteral("pasta Documentos não encontrada")};
    const QString folder = QDir::cleanPath(documentsDir) + QStringLiteral("/backgrounds");
    if (!QDir().mkpath(folder))
        return {{}, QStringLiteral("não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(folder))};
    const QString path = folder + QStringLiteral("/current_background.") + backgroundCopyExtension(currentPath);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {{}, file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {{}, reason};
    }
    if (!file.commit())
        return {{}, file.errorString()};
    return {path, std::nullopt};
}

std::optional<QString> savePresets(PreferenceStore& store, const PresetLibrary& library)
{
    if (!library.isLoaded())
        return QStringLiteral("a lista de presets guardada não foi lida; nada foi gravado para não apagá-la");
    if (const std::optional<QString> error = store.open().error)
        return error;
    return store.writeUtf8(prefkeys::presets.key(), presetListToJsonUtf8(library.presets()));
}
