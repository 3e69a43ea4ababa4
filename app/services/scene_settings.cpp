#include "services/scene_settings.h"

#include "core/editing_document.h"
#include "models/json_helpers.h"
#include "services/preference_keys.h"
#include "services/preference_store.h"
#include "services/wake_lock.h"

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

QString joinErrors(const std::optional<QString>& first, const std::optional<QString>& second)
{
    if (first && second)
        return *first + QStringLiteral("; ") + *second;
    return first ? *first : second.value_or(QString());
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

// Reads a key into `apply` when the store holds it: absent does nothing, a
// failed read is returned as the error.
template <typename T, typename Apply>
std::optional<QString> applyIfHeld(const PreferenceRead<T>& read, Apply&& apply)
{
    if (read.error)
        return read.error;
    if (read.present)
        apply(read.value);
    return std::nullopt;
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

SceneSettingsLoad loadSceneSettings(PreferenceStore& store, EditingDocument& document, WakeLock& wakeLock)
{
    using namespace prefkeys;
    SceneSettingsLoad load;
    const PreferenceStoreOpening opening = store.open();
    if (opening.error) {
        load.error = opening.error;
        return load;
    }
    std::optional<QString> wakeLockError;
    const auto fail = [&](const QString& error) {
        load.error = joinErrors(opening.recovered, error);
        return load;
    };

    std::optional<QString> error = applyIfHeld(store.readInt(backgroundColor.key()), [&](std::optional<qint64> v) {
        if (v)
            document.setBackgroundColorValue(argbFromStored(*v));
    });
    if (error)
        return fail(*error);

    error = applyIfHeld(store.readBool(keepScreenOn.key()), [&](std::optional<bool> v) {
        const bool on = v.value_or(false);
        document.setKeepScreenOn(on);
        wakeLockError = on ? wakeLock.acquire() : wakeLock.release();
    });
    if (error)
        return fail(*error);

    error = applyIfHeld(store.readDouble(shapeSize.key()), [&](std::optional<double> v) {
        if (v)
            document.setDefaultShapeSize(*v);
    });
    if (error)
        return fail(*error);

    error = applyIfHeld(store.readInt(selectedShape.key()), [&](std::optional<qint64> v) {
        if (v)
            if (const std::optional<ShapeType> type = selectedShapeType(*v))
                document.setDefaultShapeType(*type);
    });
    if (error)
        return fail(*error);

    error = applyIfHeld(store.readInt(selectedShapeColor.key()), [&](std::optional<qint64> v) {
        if (v)
            document.setDefaultShapeColor(argbFromStored(*v));
    });
    if (error)
        return fail(*error);

    error = applyIfHeld(store.readBool(showGrid.key()), [&](std::optional<bool> v) {
        if (v)
            document.setShowGrid(*v);
    });
    if (error)
        return fail(*error);

    error = applyIfHeld(store.readBool(snapToGrid.key()), [&](std::optional<bool> v) {
        if (v)
            document.setSnapToGrid(*v);
    });
    if (error)
        return fail(*error);

    error = applyIfHeld(store.readDouble(gridSize.key()), [&](std::optional<double> v) {
        if (v)
            if (const std::optional<double> size = clampedGridSize(*v))
                document.setGridSize(*size);
    });
    if (error)
        return fail(*error);

    const PreferenceRead<QString> shapesRead = store.readString(shapes.key());
    if (shapesRead.error)
        return fail(*shapesRead.error);
    if (shapesRead.present) {
        const std::optional<Json> array = parseArray(shapesRead.value.value_or(QLatin1String(shapes.initial)));
        if (!array)
            return fail(QStringLiteral("\"shapes\" não é uma lista JSON"));
        std::vector<ShapeItem> items;
        try {
            for (const Json& element : *array)
                items.push_back(ShapeItem::fromJson(element));
        } catch (const std::exception& e) {
            return fail(QStringLiteral("\"shapes\": ") + QString::fromUtf8(e.what()));
        }
        document.setShapes(std::move(items));
    }

    if (store.contains(backgroundImage.key())) {
        // A bad inline image is skipped; the path is then not consulted.
        const PreferenceRead<QString> read = store.readString(backgroundImage.key());
        const QString text = read.value.value_or(QString());
        if (!read.error && !text.isEmpty()) {
            const std::optional<QByteArray> bytes = decodeBase64Strict(text.toLatin1());
            if (bytes && !bytes->isEmpty())
                document.setBackgroundImageBytes(*bytes);
        }
    } else {
        const PreferenceRead<QString> read = store.readString(backgroundImagePath.key());
        if (read.error)
            return fail(*read.error);
        const QString path = read.value.value_or(QString());
        if (!path.isEmpty() && QFileInfo(path).isFile())
            document.setBackgroundImagePath(path);
    }

    if (!store.contains(presets.key())) {
        document.setPresetsLoaded(true);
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
                document.setPresets(std::move(items));
                document.setPresetsLoaded(true);
                load.presetsRead = true;
            } catch (const std::exception&) {
            }
        }
    }

    document.markChanged(false);
    document.clearHistory();
    load.completed = true;
    if (opening.recovered || wakeLockError)
        load.error = joinErrors(opening.recovered, wakeLockError);
    return load;
}

std::optional<QString> saveSceneSettings(PreferenceStore& store, EditingDocument& document,
                                         const QString& documentsDir)
{
    using namespace prefkeys;
    if (const std::optional<QString> error = store.open().error)
        return error;

    const NewShapeDefaults& defaults = document.defaults();
    Json shapeArray = Json::array();
    for (const ShapeItem& shape : document.shapes())
        shapeArray.push_back(shape.toJson());

    // One write at a time; the first failure ends the save.
    const std::function<std::optional<QString>()> writes[] = {
        [&] { return store.writeInt(backgroundColor.key(), qint64(document.backgroundColor())); },
        [&] { return store.writeBool(keepScreenOn.key(), document.keepScreenOn()); },
        [&] { return store.writeDouble(shapeSize.key(), defaults.size); },
        [&] { return store.writeInt(selectedShape.key(), qint64(defaults.type)); },
        [&] { return store.writeInt(selectedShapeColor.key(), qint64(defaults.color)); },
        [&] { return store.writeBool(showGrid.key(), document.showGrid()); },
        [&] { return store.writeBool(snapToGrid.key(), document.snapToGrid()); },
        [&] { return store.writeDouble(gridSize.key(), document.gridSize()); },
        [&] { return store.writeString(shapes.key(), compactJson(shapeArray)); },
    };
    for (const auto& write : writes)
        if (std::optional<QString> error = write())
            return error;

    const QByteArray& bytes = document.backgroundImageBytes();
    QString path = document.backgroundImagePath();
    const auto keepOnly = [&](const char* keep, const QString& value, const char* drop) -> std::optional<QString> {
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
        error = keepOnly(backgroundImage.name, QString::fromLatin1(bytes.toBase64()), backgroundImagePath.name);
    } else {
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            // Without a copy the stored background keys stay as they are.
            const BackgroundCopy copy = persistBackgroundImageToAppFile(bytes, path, documentsDir);
            if (copy.error)
                return QStringLiteral("não foi possível guardar a imagem de fundo: ") + *copy.error;
            path = copy.path;
            document.setBackgroundImageFileCopy(path);
        }
        error = keepOnly(backgroundImagePath.name, path, backgroundImage.name);
    }
    if (error)
        return error;

    document.markChanged(false);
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

std::optional<QString> savePresets(PreferenceStore& store, const EditingDocument& document)
{
    if (!document.presetsLoaded())
        return QStringLiteral("a lista de presets guardada não foi lida; nada foi gravado para não apagá-la");
    if (const std::optional<QString> error = store.open().error)
        return error;
    return store.writeUtf8(prefkeys::presets.key(), presetListToJsonUtf8(document.presets()));
}
