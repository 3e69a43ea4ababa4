// Loading the stored settings at start-up, from a database file someone else
// may have written: arbitrary bytes, or a database with arbitrary rows, types
// and values (and now and then a table of another shape). The load never
// crashes and never writes: a file that is set aside keeps its bytes, the
// rows of a usable file are the same afterwards (a file already in the
// store's own form keeps every byte), and each setting ends at its initial
// value or at the typed value stored under its key - that value whenever the
// load completed and the value could be read, the initial one with a notice
// when it could not.

#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "fuzz_support.h"
#include "services/keep_screen_on.h"
#include "services/preference_keys.h"
#include "services/preference_store.h"
#include "services/scene_settings.h"
#include "services/wake_lock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cmath>
#include <cstring>
#include <map>

namespace {

class FakeWakeLock : public WakeLock {
public:
    Status acquire() override
    {
        m_held = true;
        return Status::success();
    }
    Status release() override
    {
        m_held = false;
        return Status::success();
    }
    bool isHeld() const override { return m_held; }

private:
    bool m_held = false;
};

const char* const kKnownKeys[] = {
    prefkeys::backgroundColor.name,
    prefkeys::keepScreenOn.name,
    prefkeys::shapeSize.name,
    prefkeys::selectedShape.name,
    prefkeys::selectedShapeColor.name,
    prefkeys::showGrid.name,
    prefkeys::snapToGrid.name,
    prefkeys::gridSize.name,
    prefkeys::shapes.name,
    prefkeys::backgroundImage.name,
    prefkeys::backgroundImagePath.name,
    prefkeys::presets.name,
    prefkeys::officialTrackingTemplatesAdded.name,
};
const char* const kTypeNames[] = {"int", "bool", "double", "string"};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

void clearFolder(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

// Runs `use` on a connection of its own to `path`, then closes it.
template <typename Use> void withDatabase(const QString& path, const QString& options, Use&& use)
{
    static const QString name = QStringLiteral("fuzz-side-connection");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(options);
        if (db.open())
            use(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A database file with the rows the input describes.
void buildDatabase(const QString& path, fuzzsupport::Input& input)
{
    const uint8_t flags = input.byte();
    withDatabase(path, QString(), [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.exec((flags & 1) ? QStringLiteral("PRAGMA journal_mode=WAL")
                               : QStringLiteral("PRAGMA journal_mode=DELETE"));
        if (flags & 2)
            query.exec((flags & 8) ? QStringLiteral("CREATE TABLE preferences(key, type, value)")
                                   : QStringLiteral("CREATE TABLE preferences(key, value)"));
        else
            query.exec(
                QStringLiteral("CREATE TABLE preferences(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)"));
        if (flags & 4)
            query.exec(QStringLiteral("CREATE TABLE other(a, b); INSERT INTO other VALUES(1, 'x')"));
        const bool twoColumns = (flags & 2) && !(flags & 8);
        db.transaction();
        for (int row = 0; row < 64 && !input.empty(); ++row) {
            const uint8_t keyChoice = input.byte() % 16;
            const QVariant key = keyChoice < std::size(kKnownKeys)
                                     ? QVariant(QString::fromLatin1(kKnownKeys[keyChoice]))
                                     : QVariant(QString::fromUtf8(input.takeUntil('\0')));
            const uint8_t typeChoice = input.byte() % 6;
            const QVariant type = typeChoice < 4    ? QVariant(QString::fromLatin1(kTypeNames[typeChoice]))
                                  : typeChoice == 4 ? QVariant(QString::fromUtf8(input.takeUntil('\0')))
                                                    : QVariant(QMetaType(QMetaType::QString));
            QVariant value;
            switch (input.byte() % 6) {
            case 0:
                value = QVariant(QMetaType(QMetaType::QString)); // NULL
                break;
            case 1: {
                qint64 v = 0;
                const QByteArray raw = input.take(sizeof v);
                std::memcpy(&v, raw.constData(), size_t(raw.size()));
                value = QVariant(v);
                break;
            }
            case 2: {
                double v = 0;
                const QByteArray raw = input.take(sizeof v);
                std::memcpy(&v, raw.constData(), size_t(raw.size()));
                value = QVariant(v);
                break;
            }
            case 3:
                value = QVariant(QString::fromUtf8(input.takeUntil('\0')));
                break;
            case 4:
                value = QVariant(input.takeUntil('\0'));
                break;
            default:
                value = QVariant(qint64(input.byte() % 4) - 1);
                break;
            }
            if (twoColumns) {
                query.prepare(QStringLiteral("INSERT INTO preferences VALUES(?, ?)"));
                query.addBindValue(key);
                query.addBindValue(value);
            } else {
                query.prepare(QStringLiteral("INSERT OR REPLACE INTO preferences VALUES(?, ?, ?)"));
                query.addBindValue(key);
                query.addBindValue(type);
                query.addBindValue(value);
            }
            query.exec();
        }
        db.commit();
    });
}

// One stored row as the store reads it.
struct Row {
    QString type;
    QString sqlType;
    QVariant value;
};

// A file's contents as rows, read from a copy so that the file itself is
// never opened here.
struct Contents {
    bool readable = false;
    bool hasPreferences = false;
    bool hasPhotos = false;
    bool ownForm = false;                           // WAL journal and the store's tables of their shape
    bool inlinePhotos = false;                      // a preset list that may hold photos inline
    std::map<QString, std::vector<QString>> tables; // every table's rows, as text
    std::multimap<QString, Row> preferences;        // text keys only
};

QString describe(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("blob:") + QString::fromLatin1(value.toByteArray().toHex());
    return QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
}

Contents readContents(const QByteArray& bytes)
{
    Contents contents;
    const QString copy = QDir(fuzzsupport::scratchFolder()).filePath(QStringLiteral("copy.sqlite3"));
    QFile::remove(copy + QStringLiteral("-wal"));
    QFile::remove(copy + QStringLiteral("-shm"));
    writeFile(copy, bytes);
    withDatabase(copy, QStringLiteral("QSQLITE_OPEN_READONLY"), [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
            return;
        QStringList names;
        while (query.next())
            names << query.value(0).toString();
        for (const QString& name : names) {
            QString quoted = name;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            if (!query.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(quoted)))
                return;
            std::vector<QString>& rows = contents.tables[name];
            while (query.next()) {
                QStringList fields;
                for (int i = 0; i < query.record().count(); ++i)
                    fields << describe(query.value(i));
                rows.push_back(fields.join(QLatin1Char('|')));
            }
            std::sort(rows.begin(), rows.end());
        }
        contents.hasPreferences = contents.tables.count(QStringLiteral("preferences")) > 0;
        if (contents.hasPreferences &&
            query.exec(QStringLiteral("SELECT key, type, typeof(value), value FROM preferences "
                                      "WHERE typeof(key) = 'text'"))) {
            while (query.next())
                contents.preferences.emplace(
                    query.value(0).toString(),
                    Row{query.value(1).toString(), query.value(2).toString(), query.value(3)});
        }
        bool wal = false;
        if (query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next())
            wal = query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        contents.hasPhotos = contents.tables.count(QStringLiteral("photos")) > 0;
        contents.ownForm = wal && contents.hasPreferences && contents.hasPhotos &&
                           query.exec(QStringLiteral("SELECT key, type, value FROM preferences LIMIT 1")) &&
                           query.exec(QStringLiteral("SELECT key, base64 FROM photos LIMIT 1"));
        // A list in the older form is rewritten with its photos in their
        // own table.
        const auto presets = contents.preferences.find(QStringLiteral("presets"));
        contents.inlinePhotos =
            presets != contents.preferences.end() &&
            presets->second.value.toString().contains(QLatin1String("\"backgroundImageB64\":\""));
        contents.readable = true;
    });
    return contents;
}

// What a load gives: the document's scene and defaults for new markers, and
// the keep-screen-on choice.
struct Loaded {
    Scene scene;
    NewShapeDefaults defaults;
    bool keepScreenOn = false;

    static Loaded of(const EditingDocument& document, const KeepScreenOn& keepScreenOn)
    {
        return {document.scene(), document.defaults(), keepScreenOn.isOn()};
    }
};

// A scalar setting: its key, the stored type it needs, and how a stored
// value lands in what a load gives.
struct Setting {
    const char* key;
    const char* type;
    // Applies a stored value (null for a key holding NULL) as a load would.
    void (*apply)(Loaded& loaded, const QVariant& value);
    bool (*same)(const Loaded& a, const Loaded& b);
};

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const Setting kSettings[] = {
    {prefkeys::backgroundColor.name, "int",
     [](Loaded& d, const QVariant& v) {
         if (!v.isNull())
             d.scene.backgroundColor = prefkeys::argbFromStored(v.toLongLong());
     },
     [](const Loaded& a, const Loaded& b) { return a.scene.backgroundColor == b.scene.backgroundColor; }},
    {prefkeys::keepScreenOn.name, "bool",
     [](Loaded& d, const QVariant& v) { d.keepScreenOn = !v.isNull() && v.toLongLong() != 0; },
     [](const Loaded& a, const Loaded& b) { return a.keepScreenOn == b.keepScreenOn; }},
    {prefkeys::shapeSize.name, "double",
     [](Loaded& d, const QVariant& v) {
         if (!v.isNull())
             d.defaults.size = v.toDouble();
     },
     [](const Loaded& a, const Loaded& b) { return sameBits(a.defaults.size, b.defaults.size); }},
    {prefkeys::selectedShape.name, "int",
     [](Loaded& d, const QVariant& v) {
         if (!v.isNull())
             if (const std::optional<ShapeType> type = prefkeys::selectedShapeType(v.toLongLong()))
                 d.defaults.type = *type;
     },
     [](const Loaded& a, const Loaded& b) { return a.defaults.type == b.defaults.type; }},
    {prefkeys::selectedShapeColor.name, "int",
     [](Loaded& d, const QVariant& v) {
         if (!v.isNull())
             d.defaults.color = prefkeys::argbFromStored(v.toLongLong());
     },
     [](const Loaded& a, const Loaded& b) { return a.defaults.color == b.defaults.color; }},
    {prefkeys::showGrid.name, "bool",
     [](Loaded& d, const QVariant& v) {
         if (!v.isNull())
             d.scene.showGrid = v.toLongLong() != 0;
     },
     [](const Loaded& a, const Loaded& b) { return a.scene.showGrid == b.scene.showGrid; }},
    {prefkeys::snapToGrid.name, "bool",
     [](Loaded& d, const QVariant& v) {
         if (!v.isNull())
             d.scene.snapToGrid = v.toLongLong() != 0;
     },
     [](const Loaded& a, const Loaded& b) { return a.scene.snapToGrid == b.scene.snapToGrid; }},
    {prefkeys::gridSize.name, "double",
     [](Loaded& d, const QVariant& v) {
         if (!v.isNull())
             if (const std::optional<double> size = prefkeys::clampedGridSize(v.toDouble()))
                 d.scene.gridSize = *size;
     },
     [](const Loaded& a, const Loaded& b) { return sameBits(a.scene.gridSize, b.scene.gridSize); }},
};

// Whether a stored value of SQL type `sqlType` is a usable value of `type`.
bool fits(const char* type, const Row& row)
{
    const QString& sql = row.sqlType;
    if (sql == QLatin1String("null"))
        return true;
    if (!std::strcmp(type, "int"))
        return sql == QLatin1String("integer");
    if (!std::strcmp(type, "bool"))
        return sql == QLatin1String("integer") && (row.value.toLongLong() == 0 || row.value.toLongLong() == 1);
    if (!std::strcmp(type, "double"))
        return sql == QLatin1String("real") || sql == QLatin1String("integer");
    return sql == QLatin1String("text");
}

void checkDocument(const Loaded& loaded, const SceneSettingsLoad& load, const Contents& before)
{
    const Loaded initial;
    for (const Setting& setting : kSettings) {
        const auto [first, last] = before.preferences.equal_range(QString::fromLatin1(setting.key));
        const qsizetype held = std::distance(first, last);
        if (held == 0) {
            FUZZ_CHECK(setting.same(loaded, initial));
            continue;
        }
        if (held > 1)
            continue; // a table without a unique key: which row is read is SQLite's choice
        const Row& row = first->second;
        const bool usable = row.type == QLatin1String(setting.type) && fits(setting.type, row);
        Loaded expected;
        if (usable)
            setting.apply(expected, row.sqlType == QLatin1String("null") ? QVariant() : row.value);
        // Never anything but the initial value or the stored one.
        FUZZ_CHECK(setting.same(loaded, initial) || setting.same(loaded, expected));
        if (load.completed) {
            // A value that cannot be read leaves the initial one, and says so.
            FUZZ_CHECK(setting.same(loaded, usable ? expected : initial));
            if (!usable)
                FUZZ_CHECK(load.error.has_value());
        }
    }
    if (!load.completed)
        FUZZ_CHECK(load.error.has_value());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::ensureApplication();
    return 0;
}

// Input: a first byte whose low bit chooses raw file bytes (the rest of the
// input) or a database built from the rows the rest describes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input input(data, size);
    const QString folder = QDir(fuzzsupport::scratchFolder()).filePath(QStringLiteral("settings"));
    QDir().mkpath(folder);
    clearFolder(folder);
    const QString file = QDir(folder).filePath(QString::fromLatin1(PreferenceStore::kFileName));
    if (input.byte() & 1)
        writeFile(file, input.rest());
    else
        buildDatabase(file, input);
    // The builder's connection is closed: its journal is gone, the file is whole.
    FUZZ_CHECK(QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 1);
    const QByteArray original = fileBytes(file);
    const Contents before = readContents(original);

    SceneSettingsLoad load;
    {
        PreferenceStore store(folder);
        EditingDocument document;
        PresetLibrary library;
        FakeWakeLock wakeLock;
        KeepScreenOn keepScreenOn(wakeLock);
        load = loadSceneSettings(store, document, library, keepScreenOn);
        FUZZ_CHECK(wakeLock.isHeld() == keepScreenOn.isOn());
        const QStringList setAside =
            QDir(folder).entryList({QStringLiteral("preferences.sqlite3.damaged-*")}, QDir::Files);
        if (!setAside.isEmpty()) {
            // Set aside whole, and a fresh store started in its place.
            QStringList files = setAside.filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$")));
            FUZZ_CHECK(files.size() == 1);
            FUZZ_CHECK(fileBytes(QDir(folder).filePath(files.first())) == original);
            FUZZ_CHECK(load.completed && load.error.has_value());
            checkDocument(Loaded::of(document, keepScreenOn), load, Contents());
            return 0;
        }
        checkDocument(Loaded::of(document, keepScreenOn), load, before);
    }
    // The store is closed: the file is as it was.
    const QByteArray after = fileBytes(file);
    if (before.ownForm && !before.inlinePhotos)
        FUZZ_CHECK(after == original);
    if (before.readable) {
        Contents now = readContents(after);
        FUZZ_CHECK(now.readable);
        if (!before.hasPreferences && now.hasPreferences) {
            // The store adds its own table to a database that has none; it is empty.
            FUZZ_CHECK(now.tables[QStringLiteral("preferences")].empty());
            now.tables.erase(QStringLiteral("preferences"));
        }
        if (!before.hasPhotos && now.hasPhotos) {
            // And its photo table, which only a converted preset list fills.
            FUZZ_CHECK(now.tables[QStringLiteral("photos")].empty() || before.inlinePhotos);
            now.tables.erase(QStringLiteral("photos"));
        }
        Contents was = before;
        if (before.inlinePhotos) {
            // The list's row changed form and its photos moved; the other
            // rows did not change.
            for (Contents* contents : {&now, &was}) {
                std::erase_if(contents->tables[QStringLiteral("preferences")], [](const QString& row) {
                    return row.startsWith(QLatin1String("QString:presets|"));
                });
                contents->tables.erase(QStringLiteral("photos"));
            }
        }
        FUZZ_CHECK(now.tables == was.tables);
    }
    return 0;
}
