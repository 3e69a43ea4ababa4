/*
 * Follows the preset list through its SQLite store, where photos are moved out of the list's text
 * into rows of their own and referred to by key. Most tests copy an older store into a temporary
 * folder, read it with readStoredSettings, which converts it, and compare the result with the list
 * parsed directly from the older text. Raw SQL on a second connection shows which rows were really
 * written. The later tests cover a blocked conversion, changes that touch few rows, damaged photos
 * and writes queued by SettingsService.
 */
#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "features/presets/preset_background_helpers.h"
#include "models/json_helpers.h"
#include "services/keep_screen_on.h"
#include "services/preference_keys.h"
#include "services/preference_store.h"
#include "services/preset_list_storage.h"
#include "services/scene_settings.h"
#include "services/settings_service.h"
#include "services/wake_lock.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A store the program wrote before photos had a table of their own: the
// scene, five presets (two carrying the same photo, one another photo, one
// a path) and the templates flag. How it was made: generate_store_v1.cpp.
const QString kOlderStore = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/store_v1/preferences.sqlite3");

// Lets KeepScreenOn be built without a real lock: both calls succeed, and it never reports the
// lock as held.
class NoWakeLock : public WakeLock {
public:
    Status acquire() override { return Status::success(); }
    Status release() override { return Status::success(); }
    bool isHeld() const override { return false; }
};

// Runs SQL on the store's file over a connection of its own; the rows of a
// query, each row's columns joined by '|'.
QStringList sql(const QString& file, const QString& statement)
{
    QStringList rows;
    {
        // The connection and its query live in this inner block so that both are gone before
        // removeDatabase, which Qt requires. The connection name is fixed, so calls to this
        // function cannot be nested.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << query.value(i).toString();
            rows << columns.join('|');
        }
        // Ends the statement before closing, so that it keeps no hold on the file while a
        // PreferenceStore is using it.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return rows;
}

// The preset list as the older program reads its own stored text.
std::vector<PresetItem> olderList(const QByteArray& text)
{
    // Takes photos from the list's own text and looks up no keys, which makes it the yardstick for
    // a list that has not been converted.
    std::vector<PresetItem> presets;
    for (const Json& element : Json::parse(text.toStdString()))
        presets.push_back(PresetItem::fromJson(element));
    return presets;
}

class PresetStorage : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.filePath(QStringLiteral("prefs")); }
    QString file() const { return folder() + QStringLiteral("/preferences.sqlite3"); }

    // The older store, copied where the program keeps its settings.
    void putOlderStore()
    {
        // QFile::copy does not replace an existing file, so the folder must hold no store yet. The
        // copy takes over the fixture's permissions, which may be read-only; the test needs to
        // write to it.
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(QFile::copy(kOlderStore, file()));
        QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner);
    }
    QByteArray storedList()
    {
        // Opening a PreferenceStore and reading the text does not convert the list; that happens
        // in readStoredSettings. The tests rely on this to fetch the older text first.
        PreferenceStore store(folder());
        EXPECT_TRUE(store.open().ok());
        return store.readUtf8(prefkeys::presets.key()).value.value_or(QByteArray());
    }
    QStringList photoRows()
    {
        // One row per photo, as key and length joined by '|'. The photos table must exist by then,
        // since a query that fails is a test failure in sql().
        return sql(file(), QStringLiteral("SELECT key, length(base64) FROM photos ORDER BY key"));
    }
};

TEST_F(PresetStorage, AnOlderStoreIsConvertedOnFirstOpenAndReadsAsBefore)
{
    putOlderStore();
    // hex() makes the comparison go byte by byte, for blobs as well as text. The presets row is
    // left out because it is the one the conversion is meant to change.
    const QStringList sceneBefore =
        sql(file(),
            QStringLiteral("SELECT key, type, hex(value) FROM preferences WHERE key != 'presets' ORDER BY key"));
    const std::vector<PresetItem> before = olderList(storedList());
    ASSERT_EQ(before.size(), 5u);
    // Presets 1 and 2 share a photo and preset 3 has another; the counts of two rows and three
    // references below rest on this.
    ASSERT_EQ(before[1].backgroundImageB64, before[2].backgroundImageB64);
    ASSERT_TRUE(before[3].backgroundImageB64);

    {
        // The store is handed over unopened and closes at the end of the block, so the checks
        // after it see what is really in the file.
        PreferenceStore store(folder());
        const StoredSettings stored = readStoredSettings(store);
        EXPECT_FALSE(stored.presetListUpgradeError);
        ASSERT_EQ(stored.presetList, StoredSettings::PresetList::read);
        EXPECT_TRUE(stored.presets == before);
        EXPECT_TRUE(stored.presetsWithoutPhoto.isEmpty());
    }
    // Each photo once, referred to from the list; the rest as it was.
    EXPECT_EQ(photoRows().size(), 2);
    const QByteArray list = storedList();
    EXPECT_FALSE(list.contains(before[1].backgroundImageB64->left(40)));
    // Three references to two rows: presets 1 and 2 name the same key and preset 3 the other. The
    // preset with a path and the one without a picture have none.
    EXPECT_EQ(list.count("\"backgroundImageKey\""), 3);
    EXPECT_EQ(
        sql(file(),
            QStringLiteral("SELECT key, type, hex(value) FROM preferences WHERE key != 'presets' ORDER BY key")),
        sceneBefore);

    // The next start reads the same list, scene and flag, and writes nothing.
    const QStringList rowsAfter =
        sql(file(), QStringLiteral("SELECT key, hex(value) FROM preferences ORDER BY key"));
    PreferenceStore store(folder());
    EditingDocument document;
    PresetLibrary library;
    NoWakeLock wakeLock;
    KeepScreenOn keepScreenOn(wakeLock);
    const StoredSettings stored = readStoredSettings(store);
    EXPECT_TRUE(stored.presets == before);
    EXPECT_EQ(stored.templatesAdded.value(), true);
    const SceneSettingsLoad load = applyStoredSettings(stored, document, library, keepScreenOn);
    EXPECT_FALSE(load.error) << load.error->toStdString();
    EXPECT_EQ(document.backgroundColor(), 0xFF2196F3u);
    EXPECT_EQ(document.shapeCount(), 2);
    EXPECT_FALSE(document.backgroundImageBytes().isEmpty());
    EXPECT_FALSE(document.backgroundImage().isNull()) << "decoded as it was read";
    EXPECT_TRUE(library.presets() == before);
    // The whole table is compared, so a rewrite with any different byte in the scene, the flag or
    // the list would show.
    EXPECT_EQ(sql(file(), QStringLiteral("SELECT key, hex(value) FROM preferences ORDER BY key")), rowsAfter);
}

TEST_F(PresetStorage, AFailedConversionKeepsTheOlderRowsAndTheListStillLoads)
{
    putOlderStore();
    const QByteArray olderText = storedList();
    // Both stores are opened before the lock is taken, so the conversion is the step that meets
    // the lock and not the opening.
    PreferenceStore store(folder());
    ASSERT_TRUE(store.open().ok());
    PreferenceStore other(folder());
    ASSERT_TRUE(other.open().ok());
    // Another connection holds the write lock while the list is read: the
    // conversion cannot write.
    StoredSettings stored;
    // The read runs inside the other store's transaction on the same thread. The lock cannot be
    // released until the read returns, so the conversion has to give up rather than wait for it.
    ASSERT_TRUE(other
                    .inTransaction([&]() -> Status {
                        stored = readStoredSettings(store);
                        return Status::success();
                    })
                    .ok());
    ASSERT_TRUE(stored.presetListUpgradeError);
    EXPECT_TRUE(stored.presets == olderList(olderText));
    EXPECT_EQ(storedList(), olderText);
    EXPECT_TRUE(photoRows().isEmpty());

    EditingDocument document;
    PresetLibrary library;
    NoWakeLock wakeLock;
    KeepScreenOn keepScreenOn(wakeLock);
    const SceneSettingsLoad load = applyStoredSettings(stored, document, library, keepScreenOn);
    // The failed conversion is reported to the user, yet the library still counts as loaded
    // because the list itself was read.
    ASSERT_TRUE(load.error);
    EXPECT_TRUE(load.error->contains(QStringLiteral("forma nova"))) << load.error->toStdString();
    EXPECT_TRUE(library.isLoaded());
}

TEST_F(PresetStorage, APresetChangeWritesOnlyTheRowsThatChanged)
{
    putOlderStore();
    PreferenceStore store(folder());
    PresetListStorage storage;
    // The read is given the same storage object that writes the list later. With the photos
    // already known from the read, the first write below has none to insert.
    StoredSettings stored = readStoredSettings(store, &storage);
    ASSERT_EQ(photoRows().size(), 2);
    // Every photo written from here on is logged.
    sql(file(), QStringLiteral("CREATE TABLE written(key TEXT)"));
    sql(file(), QStringLiteral("CREATE TRIGGER photoWritten AFTER INSERT ON photos BEGIN "
                               "INSERT INTO written VALUES(new.key); END"));
    sql(file(), QStringLiteral("CREATE TRIGGER photoRemoved AFTER DELETE ON photos BEGIN "
                               "INSERT INTO written VALUES('-' || old.key); END"));

    std::vector<PresetItem> presets = stored.presets;
    presets[1].name = QStringLiteral("Dia 1 • Outro nome");
    ASSERT_TRUE(storage.write(store, presets).ok());
    EXPECT_TRUE(sql(file(), QStringLiteral("SELECT key FROM written")).isEmpty());
    EXPECT_TRUE(storedList().contains("Dia 1 • Outro nome"));

    // A new photo is written once; a photo no preset carries is removed.
    PresetItem added = presets[4];
    added.name = QStringLiteral("Dia 3 • Nova");
    // The new preset goes in twice, which must still give a single photo row. Both are appended,
    // so index 3 still means the same preset when it is erased afterwards. The log then has one
    // insert and one removal, and the table goes from two rows to 2 + 1 - 1 = 2.
    added.backgroundImageB64 = testsupport::qtPng(testsupport::solidImage(8, 8, Qt::red)).toBase64();
    presets.push_back(added);
    presets.push_back(added);
    presets.erase(presets.begin() + 3); // the only one with photo B
    ASSERT_TRUE(storage.write(store, presets).ok());
    const QStringList written = sql(file(), QStringLiteral("SELECT key FROM written"));
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written.filter(QRegularExpression("^-")).size(), 1);
    EXPECT_EQ(photoRows().size(), 2);

    PreferenceStore again(folder());
    EXPECT_TRUE(readStoredSettings(again).presets == presets);
}

TEST_F(PresetStorage, AMissingOrDamagedPhotoFallsBackToTheColourAndKeepsItsReference)
{
    // Each statement damages one photo row in a different way; %1 is replaced by its key. The text
    // 'abcde' has five characters where Base64 comes in groups of four, and 42 is a number instead
    // of a blob.
    const struct Case {
        const char* name;
        const char* damage;
    } cases[] = {
        {"missing row", "DELETE FROM photos WHERE key = '%1'"},
        {"not Base64 of whole groups", "UPDATE photos SET base64 = CAST('abcde' AS BLOB) WHERE key = '%1'"},
        {"not a blob", "UPDATE photos SET base64 = 42 WHERE key = '%1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an untouched store, and the copy would fail on the file the last case
        // left behind.
        QDir(folder()).removeRecursively();
        putOlderStore();
        QString key;
        std::vector<PresetItem> converted;
        {
            // Converts the store first, as there is no photo row to damage before that. The key is
            // computed from the photo's own text, and the store is closed before the raw SQL runs.
            PreferenceStore store(folder());
            converted = readStoredSettings(store).presets;
            key = PreferenceStore::photoKey(*converted[3].backgroundImageB64);
        }
        sql(file(), QString::fromLatin1(c.damage).arg(key));

        PreferenceStore store(folder());
        PresetListStorage storage;
        const StoredSettings stored = readStoredSettings(store, &storage);
        ASSERT_EQ(stored.presets.size(), 5u);
        const PresetItem& withoutPhoto = stored.presets[3];
        EXPECT_FALSE(withoutPhoto.backgroundImageB64);
        // The key outlives the photo it refers to, so a preset whose picture cannot be read is not
        // turned into one that never had a picture.
        EXPECT_EQ(withoutPhoto.backgroundImageKey, key);
        EXPECT_TRUE(stored.presets[1].backgroundImageB64); // the other photo is fine
        const preset_background::ApplyBackground background =
            preset_background::resolveApplyBackground(withoutPhoto);
        EXPECT_TRUE(background.bytes.isEmpty());
        EXPECT_TRUE(background.path.isEmpty());

        EditingDocument document;
        PresetLibrary library;
        NoWakeLock wakeLock;
        KeepScreenOn keepScreenOn(wakeLock);
        const SceneSettingsLoad load = applyStoredSettings(stored, document, library, keepScreenOn);
        ASSERT_TRUE(load.error);
        EXPECT_TRUE(load.error->contains(QStringLiteral("\"Dia 2 • Foto B\""))) << load.error->toStdString();
        EXPECT_TRUE(load.error->contains(QStringLiteral("cor de fundo")));

        // Writing the list again keeps the reference.
        std::vector<PresetItem> renamed = stored.presets;
        // Renames a different preset. The list is still written as a whole, so the reference of
        // the damaged one has to be carried along.
        renamed[0].name = QStringLiteral("TEMPLATE • outro");
        ASSERT_TRUE(storage.write(store, renamed).ok());
        EXPECT_TRUE(storedList().contains(key.toLatin1()));
    }
}

TEST_F(PresetStorage, TheServiceWritesOffTheCallersThreadAndFinishesBeforeClosing)
{
    putOlderStore();
    std::vector<PresetItem> presets;
    {
        // The service lives in this block because its destructor is what the test is about. The
        // list must be loaded before the first save, as each save passes the complete list.
        SettingsService service(folder(), dir.filePath(QStringLiteral("docs")));
        service.startLoad();
        presets = service.waitForLoad().presets;
        ASSERT_EQ(presets.size(), 5u);
        for (int i = 0; i < 20; ++i) {
            // Twenty saves follow each other without a wait. The stored name must be the last one,
            // \"Nome 19\", so a later list may not be overtaken by an earlier one.
            presets[1].name = QStringLiteral("Dia 1 • Nome %1").arg(i);
            service.savePresets(presets);
        }
        // Closing waits for every pending write.
    }
    PreferenceStore store(folder());
    EXPECT_TRUE(readStoredSettings(store).presets == presets);
}

} // namespace
