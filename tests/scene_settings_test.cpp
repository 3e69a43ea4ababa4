/*
 * Runs the load and save of the scene settings against real SQLite stores in temporary folders,
 * then inspects the editing document, the preset library, the wake lock and the stored rows. A
 * load fills the first three from the store and returns an error text, a completed flag, a flag
 * for the presets and the values it had to hold back. Handing those held values to a later save is
 * what keeps an unread value from being overwritten, so load and save work as a pair there.
 * Presets are saved by a call of their own, which is refused until a load has marked the library
 * as loaded. The fixture keeps one folder and one wake lock through a simulated restart, while the
 * store, the document, the library and the keep-on switch are replaced.
 */
#include "services/scene_settings.h"
#include "support/document_setup.h"

#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "services/keep_screen_on.h"
#include "services/preference_keys.h"
#include "services/preference_store.h"
#include "services/wake_lock.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace prefkeys;

// Stands in for the system's wake lock and notes each acquire and release in order, so a test can
// tell "nothing was called" from "called and had no effect".
class RecordingWakeLock : public WakeLock {
public:
    QStringList calls;
    // When set, acquire() fails with this text; it stays set until the test clears it.
    std::optional<QString> acquireError;

    Status acquire() override
    {
        calls << "acquire";
        // The call is noted before the failure is returned, and m_held keeps its former value.
        if (acquireError)
            return Status::failure(*acquireError);
        m_held = true;
        return Status::success();
    }
    Status release() override
    {
        calls << "release";
        m_held = false;
        return Status::success();
    }
    bool isHeld() const override { return m_held; }

private:
    bool m_held = false;
};

QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened gives the same empty result as an empty file, so compare
    // against expected bytes that are not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE leaves this helper, not the calling test: the test is marked as failed but runs
    // on. The file is flushed and closed when the local QFile goes out of scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Bytes that are not an image: the settings never decode them.
QByteArray blob(qsizetype size)
{
    QByteArray bytes(size, '\0');
    // The bytes run 3, 10, 17 and so on; index 36 gives 255 and index 37 wraps to 6. The same size
    // gives the same bytes, so a test can call blob() again for its expected value instead of
    // keeping the first result.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xff);
    return bytes;
}

// Fields not passed here keep the defaults of ShapeItem, so comparing a loaded marker with this
// one also checks that keys absent from the JSON leave those defaults alone.
ShapeItem marker(ShapeType type, double x, double y, double size, uint32_t color)
{
    ShapeItem shape;
    shape.type = type;
    shape.position = QPointF(x, y);
    shape.size = size;
    shape.color = color;
    return shape;
}

// The colours are 32-bit values in decimal: 4294901760 is 0xFFFF0000 and 4278190335 is 0xFF0000FF.
// Both exceed the range of a signed 32-bit integer. Type 1 loads as a circle and type 5 as a
// filled circle.
const char* const kTwoMarkers = R"([{"type":1,"x":10.0,"y":20.0,"size":50.0,"color":4294901760},)"
                                R"({"type":5,"x":30.5,"y":40.0,"size":25.0,"color":4278190335,"isLocked":true}])";

// Gives each test its own folder, store, document, library and switch. The store is opened before
// the test body, so a test can write rows first and then call load().
class SceneSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_store->open().ok()); }

    QString preferencesFolder() const { return m_dir.filePath("prefs"); }
    QString documentsFolder() const { return m_dir.filePath("Documents"); }
    QString backgroundsFolder() const { return documentsFolder() + "/backgrounds"; }

    // A new store on the same file and a new document, as at the next start.
    SceneSettingsLoad restart()
    {
        // The new store is not opened here, since loadSceneSettings copes with a store that has
        // not been opened yet. The wake lock is not replaced, so its recorded calls and its held
        // state carry over.
        m_store = std::make_unique<PreferenceStore>(preferencesFolder());
        m_document = std::make_unique<EditingDocument>();
        m_library = std::make_unique<PresetLibrary>();
        m_keepOn = std::make_unique<KeepScreenOn>(m_wakeLock);
        return load();
    }
    SceneSettingsLoad load() { return loadSceneSettings(*m_store, *m_document, *m_library, *m_keepOn); }
    // Passes no held values. Tests about values that could not be read call saveSceneSettings
    // themselves with &result.held.
    Status save() { return saveSceneSettings(*m_store, *m_document, *m_keepOn, documentsFolder()); }

    // Something to undo and an unsaved change, as while editing.
    void edit()
    {
        // This leaves the background at 0xFF0000FF, which replaces a colour set earlier in the
        // test.
        m_document->chooseBackgroundColor(0xFF0000FFu);
        ASSERT_TRUE(m_document->canUndo());
        ASSERT_TRUE(m_document->hasUnsavedChanges());
    }

    // The order of these members matters. The initializer of m_store calls preferencesFolder(),
    // which reads m_dir, and m_keepOn needs m_wakeLock. Destruction runs the other way, so the
    // store is gone before the folder is removed.
    QTemporaryDir m_dir;
    RecordingWakeLock m_wakeLock;
    std::unique_ptr<PreferenceStore> m_store = std::make_unique<PreferenceStore>(preferencesFolder());
    std::unique_ptr<EditingDocument> m_document = std::make_unique<EditingDocument>();
    std::unique_ptr<PresetLibrary> m_library = std::make_unique<PresetLibrary>();
    std::unique_ptr<KeepScreenOn> m_keepOn = std::make_unique<KeepScreenOn>(m_wakeLock);
};

// The edit comes first to show that a load clears the undo history and the unsaved mark even when
// the store has nothing to give. The absent preset list still counts as loaded, although
// presetsRead is false; that is what allows presets to be saved later.
TEST_F(SceneSettingsTest, AFirstStartGivesTheInitialValuesAndNoNotice)
{
    edit();
    const SceneSettingsLoad result = load();
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.completed);
    EXPECT_FALSE(result.presetsRead);

    const EditingDocument& d = *m_document;
    EXPECT_EQ(d.backgroundColor(), 0xFF0000FFu); // an absent key leaves the value
    EXPECT_FALSE(m_keepOn->isOn());
    EXPECT_EQ(d.defaults(), NewShapeDefaults{});
    EXPECT_FALSE(d.showGrid());
    EXPECT_FALSE(d.snapToGrid());
    EXPECT_EQ(d.gridSize(), 16.0);
    EXPECT_TRUE(d.shapes().empty());
    EXPECT_TRUE(d.backgroundImageBytes().isEmpty());
    EXPECT_TRUE(d.backgroundImagePath().isEmpty());
    EXPECT_TRUE(m_library->presets().empty());
    EXPECT_TRUE(m_library->isLoaded());
    EXPECT_FALSE(d.hasUnsavedChanges());
    EXPECT_FALSE(d.canUndo());
    // With no stored flag the lock is left alone; not even a release is sent.
    EXPECT_TRUE(m_wakeLock.calls.isEmpty());
}

// Values of the right type but out of range are no error: they are ignored or clamped without a
// notice. The grid size is held between 4 and 200, so 2 becomes 4 and 500 becomes 200, while the
// shape size passes as stored.
TEST_F(SceneSettingsTest, StoredValuesAreTakenWithTheirLimits)
{
    struct Case {
        const char* name;
        // Writes the one row the case is about; the other keys stay absent, so the document keeps
        // its initial values for them.
        std::function<void(PreferenceStore&)> store;
        std::function<void(const EditingDocument&)> check;
    };
    const std::vector<Case> cases = {
        {"selectedShape 6 is ignored", [](PreferenceStore& s) { s.writeInt("selectedShape", 6); },
         [](const EditingDocument& d) { EXPECT_EQ(d.defaults().type, ShapeType::square); }},
        {"selectedShape -1 is ignored", [](PreferenceStore& s) { s.writeInt("selectedShape", -1); },
         [](const EditingDocument& d) { EXPECT_EQ(d.defaults().type, ShapeType::square); }},
        {"selectedShape 5 is filledCircle", [](PreferenceStore& s) { s.writeInt("selectedShape", 5); },
         [](const EditingDocument& d) { EXPECT_EQ(d.defaults().type, ShapeType::filledCircle); }},
        {"gridSize 2 loads as 4", [](PreferenceStore& s) { s.writeDouble("gridSize", 2); },
         [](const EditingDocument& d) { EXPECT_EQ(d.gridSize(), 4.0); }},
        {"gridSize 500 loads as 200", [](PreferenceStore& s) { s.writeDouble("gridSize", 500); },
         [](const EditingDocument& d) { EXPECT_EQ(d.gridSize(), 200.0); }},
        {"shapeSize is not clamped", [](PreferenceStore& s) { s.writeDouble("shapeSize", 5000); },
         [](const EditingDocument& d) { EXPECT_EQ(d.defaults().size, 5000.0); }},
        {"colours",
         [](PreferenceStore& s) {
             // Both colours have the top bit set, so they show that the stored integer comes back
             // as the same unsigned 32-bit value and is not cut or sign-changed.
             s.writeInt("backgroundColor", 0xFF112233);
             s.writeInt("selectedShapeColor", 0x80FFEEDD);
         },
         [](const EditingDocument& d) {
             EXPECT_EQ(d.backgroundColor(), 0xFF112233u);
             EXPECT_EQ(d.defaults().color, 0x80FFEEDDu);
         }},
        {"shapes", [](PreferenceStore& s) { s.writeString("shapes", kTwoMarkers); },
         [](const EditingDocument& d) {
             ASSERT_EQ(d.shapeCount(), 2);
             EXPECT_EQ(d.shapeAt(0), marker(ShapeType::circle, 10, 20, 50, 0xFFFF0000u));
             EXPECT_EQ(d.shapeAt(1).type, ShapeType::filledCircle);
             EXPECT_TRUE(d.shapeAt(1).isLocked);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the store, so that the store is destroyed first and the folder can then
        // be removed. A new folder for each case keeps rows from leaking into the next one.
        QTemporaryDir dir;
        PreferenceStore store(dir.path());
        ASSERT_TRUE(store.open().ok());
        c.store(store);
        EditingDocument document;
        PresetLibrary documentLibrary;
        KeepScreenOn documentKeepOn(m_wakeLock);
        const SceneSettingsLoad result = loadSceneSettings(store, document, documentLibrary, documentKeepOn);
        EXPECT_FALSE(result.error);
        EXPECT_TRUE(result.completed);
        c.check(document);
    }
}

// Every row of a store file as (key, type, SQL type, value bytes in hex), one
// line each.
std::string storedRowsText(const QString& file, const QString& connection = QStringLiteral("rows"));

// Reads the file through a connection of its own, past PreferenceStore, so the check does not
// depend on the code under test. It returns a value, so it uses EXPECT_TRUE: ASSERT_TRUE would
// need a void function.
QStringList storedRows(const QString& file, const QString& connection = QStringLiteral("rows"))
{
    QStringList rows;
    {
        // The inner block ends the life of the query and the database handle before
        // removeDatabase() is called; Qt warns that the connection is still in use if a handle
        // remains.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        // hex() alone cannot tell the integer 7 from the text "7", as both give 37; typeof()
        // separates them. Sorting by key makes two reads comparable as plain text.
        EXPECT_TRUE(query.exec("SELECT key, type, typeof(value), hex(value) FROM preferences ORDER BY key"));
        while (query.next())
            rows << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                query.value(3).toString()}
                        .join('|');
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

// The default connection name stands in the declaration above and may not be repeated here.
// Joining the rows gives one string that can be compared whole or searched for a single row.
std::string storedRowsText(const QString& file, const QString& connection)
{
    return storedRows(file, connection).join('\n').toStdString();
}

// Type 9 is no kind the loader knows, and the additional member lets the tests see that the
// element is written back whole.
const char* const kUnknownKind = R"({"type":9,"x":1.0,"y":2.0,"size":30.0,"color":1,"spin":3})";

// A value that cannot be read is kept as it is stored, with a copy set aside,
// and everything else loads; saving an unchanged scene leaves every stored row
// as it was.
TEST_F(SceneSettingsTest, AValueThatCannotBeReadIsKeptAndEverythingElseLoads)
{
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> damage;
        // The damaged key, expected in the error text and as the key of the row set aside.
        const char* key;
        // This is 2 unless the damage is to "shapes" itself. An unreadable list gives 0, and a
        // list with one known and one unknown marker gives 1.
        int markersLoaded;
    };
    const std::vector<Case> cases = {
        {"gridSize as text", [](PreferenceStore& s) { s.writeString("gridSize", "16"); }, "gridSize", 2},
        {"backgroundColor as text", [](PreferenceStore& s) { s.writeString("backgroundColor", "verde"); },
         "backgroundColor", 2},
        {"shapes not JSON", [](PreferenceStore& s) { s.writeString("shapes", "[{"); }, "shapes", 0},
        {"shapes not a list", [](PreferenceStore& s) { s.writeString("shapes", R"({"type":0})"); }, "shapes", 0},
        {"shapes of another type", [](PreferenceStore& s) { s.writeInt("shapes", 0); }, "shapes", 0},
        {"a marker of an unknown kind",
         [](PreferenceStore& s) {
             // The list parses and its first marker is good, so that one loads; the other is
             // enough to have "shapes" reported and copied aside.
             s.writeString("shapes",
                           QStringLiteral(R"([{"type":1,"x":10.0,"y":20.0,"size":50.0,"color":4294901760},)"
                                          R"(%1])")
                               .arg(kUnknownKind));
         },
         "shapes", 1},
        {"an inline image that is not Base64", [](PreferenceStore& s) { s.writeString("backgroundImage", "%%%"); },
         "backgroundImage", 2},
        {"an inline image of another type", [](PreferenceStore& s) { s.writeInt("backgroundImage", 7); },
         "backgroundImage", 2},
        {"an image path of another type", [](PreferenceStore& s) { s.writeInt("backgroundImagePath", 7); },
         "backgroundImagePath", 2},
        {"a presentation display of another type", [](PreferenceStore& s) { s.writeInt("presentationScreen", 7); },
         "presentationScreen", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.sqlite3");
        {
            // Closed at the end of this block, so the raw read and the load below start from a
            // finished file.
            PreferenceStore store(dir.path());
            ASSERT_TRUE(store.open().ok());
            store.writeInt("backgroundColor", 0xFF112233);
            store.writeBool("keepScreenOn", false);
            store.writeDouble("shapeSize", 90);
            store.writeInt("selectedShape", 2);
            store.writeInt("selectedShapeColor", 0xFFFFFFFF);
            store.writeBool("showGrid", true);
            store.writeBool("snapToGrid", false);
            store.writeDouble("gridSize", 24);
            // As this version writes them, so that a save without changes is the same text.
            Json canonical = Json::array();
            for (const Json& element : Json::parse(kTwoMarkers))
                canonical.push_back(ShapeItem::fromJson(element).toJson());
            store.writeString("shapes", QString::fromStdString(canonical.dump()));
            store.writeString("presets", "[]");
            // Runs last, so that it replaces the good value written above under the same key.
            c.damage(store);
        }
        const std::string before = storedRowsText(file);

        PreferenceStore store(dir.path());
        EditingDocument document;
        PresetLibrary documentLibrary;
        KeepScreenOn documentKeepOn(m_wakeLock);
        // Differs both from the stored 0xFF112233 and from the initial colour, so the check below
        // can tell a value left alone from one that was read or reset.
        document.chooseBackgroundColor(0xFF000001u);
        SceneSettingsLoad result = loadSceneSettings(store, document, documentLibrary, documentKeepOn);
        ASSERT_TRUE(result.error);
        EXPECT_TRUE(result.error->contains(c.key)) << result.error->toStdString();
        EXPECT_TRUE(result.completed);
        // Every readable value is there.
        EXPECT_EQ(document.backgroundColor(),
                  c.key == QLatin1String("backgroundColor") ? 0xFF000001u : 0xFF112233u);
        // The wrapper makes this a comparison of text; two bare char pointers would compare
        // addresses. 16 is the initial grid size and 24 the stored one.
        EXPECT_EQ(document.gridSize(), c.key == QLatin1String("gridSize") ? 16.0 : 24.0);
        EXPECT_EQ(document.defaults().size, 90.0);
        EXPECT_EQ(document.defaults().type, ShapeType::x);
        EXPECT_TRUE(document.showGrid());
        // The markers have their own expected count because a list can be read in part, unlike the
        // single values.
        EXPECT_EQ(document.shapeCount(), c.markersLoaded);
        EXPECT_TRUE(documentLibrary.isLoaded());
        EXPECT_FALSE(document.hasUnsavedChanges());
        EXPECT_FALSE(document.canUndo());

        // The unread value is copied aside, byte for byte, and the notice says where.
        const QStringList copies = QDir(dir.path()).entryList({"preferences.sqlite3.unread-*"}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(result.error->contains(copies.first())) << result.error->toStdString();
        // The copy is a SQLite file with the same table, so the same reader works on it. It must
        // hold just the one row that could not be read.
        const QStringList copied = storedRows(dir.filePath(copies.first()), "copy");
        ASSERT_EQ(copied.size(), 1);
        // Finding the line within the earlier dump proves that key, type, SQL type and bytes are
        // all unchanged.
        EXPECT_NE(before.find(copied.first().toStdString()), std::string::npos) << copied.first().toStdString();
        // The separator is part of the prefix so that a row of "backgroundImagePath" does not pass
        // for "backgroundImage".
        EXPECT_TRUE(copied.first().startsWith(QLatin1String(c.key) + '|'));

        // Closing without changes: not one stored byte changes.
        EXPECT_TRUE(saveSceneSettings(store, document, documentKeepOn, documentsFolder(), &result.held).ok());
        // In the colour case the document holds 0xFF000001 while the store holds the text "verde".
        // The save still leaves the row, because the colour has not changed since the load.
        EXPECT_EQ(storedRowsText(file), before);
        // A second start sets nothing more aside.
        EditingDocument again;
        PresetLibrary againLibrary;
        KeepScreenOn againKeepOn(m_wakeLock);
        // The same unread value is met again here. Without a check for a copy already made, each
        // start would add another file for as long as the value stays unreadable.
        loadSceneSettings(store, again, againLibrary, againKeepOn);
        EXPECT_EQ(QDir(dir.path()).entryList({"preferences.sqlite3.unread-*"}, QDir::Files), copies);
    }
}

// The display's name lives in the same store but is no part of the scene: it has a write function
// of its own, and a scene save passes it by, whether it is readable or not.
TEST_F(SceneSettingsTest, ThePresentationDisplayIsStoredByNameAndOnlyAPickWritesIt)
{
    // An absent key reads as no value at all, not as an empty name.
    EXPECT_EQ(readStoredSettings(*m_store).presentationScreen, std::nullopt);
    EXPECT_TRUE(writePresentationScreen(*m_store, QStringLiteral("HDMI-1")).ok());
    EXPECT_EQ(readStoredSettings(*m_store).presentationScreen, QStringLiteral("HDMI-1"));
    edit();
    EXPECT_TRUE(save().ok());
    EXPECT_EQ(m_store->readString("presentationScreen").value, QStringLiteral("HDMI-1"));

    // One that cannot be read is held, and replaced only by a pick.
    m_store->writeInt("presentationScreen", 7);
    SceneSettingsLoad result = load();
    // An integer where a name is expected counts as unreadable, so the key is held like a scene
    // value.
    EXPECT_TRUE(result.held.holds("presentationScreen"));
    m_document->chooseBackgroundColor(0xFF2962FFu);
    // The colour change gives this save something to write, and the integer 7 must come through it
    // untouched.
    EXPECT_TRUE(saveSceneSettings(*m_store, *m_document, *m_keepOn, documentsFolder(), &result.held).ok());
    EXPECT_EQ(m_store->readInt("presentationScreen").value, 7);
    EXPECT_TRUE(writePresentationScreen(*m_store, QStringLiteral("DP-2")).ok());
    EXPECT_EQ(readStoredSettings(*m_store).presentationScreen, QStringLiteral("DP-2"));
}

// Holding works key by key. A change to one held value releases that value for writing and leaves
// the others as they are stored.
TEST_F(SceneSettingsTest, AHeldValueIsWrittenOnceTheUserChangesIt)
{
    m_store->writeString("backgroundColor", "verde");
    m_store->writeString("gridSize", "16");
    SceneSettingsLoad result = load();
    ASSERT_TRUE(result.error);

    // A change of the colour writes the colour; the grid stays as stored.
    m_document->chooseBackgroundColor(0xFF2962FFu);
    EXPECT_TRUE(saveSceneSettings(*m_store, *m_document, *m_keepOn, documentsFolder(), &result.held).ok());
    // 0xFF2962FF is stored as the positive number 4280902399, hence the 64-bit comparison.
    EXPECT_EQ(m_store->readInt("backgroundColor").value, qint64(0xFF2962FF));
    // The document's grid size is the initial 16, yet the stored text "16" is not turned into a
    // number: nobody changed it.
    EXPECT_EQ(m_store->readString("gridSize").value, QStringLiteral("16"));
    // ... until the grid size is changed too.
    testsupport::loadInto(*m_document, [&](Scene& s) { s.gridSize = 20; });
    // The same held values go into the second save. The grid size has moved from 16 to 20, so now
    // the number replaces the text.
    EXPECT_TRUE(saveSceneSettings(*m_store, *m_document, *m_keepOn, documentsFolder(), &result.held).ok());
    EXPECT_EQ(m_store->readDouble("gridSize").value, 20.0);
}

// The document holds just the markers it understands, while the unknown one travels in the held
// values and is put back on each save. That lasts until the list is emptied.
TEST_F(SceneSettingsTest, MarkersOfAnUnknownKindKeepTheirPlaceUntilTheListIsReplaced)
{
    const QString stored = QStringLiteral(R"([{"type":1,"x":10.0,"y":20.0,"size":50.0,"color":4294901760},%1,)"
                                          R"({"type":0,"x":70.0,"y":20.0,"size":40.0,"color":4294901760}])")
                               .arg(kUnknownKind);
    m_store->writeString("shapes", stored);
    SceneSettingsLoad result = load();
    ASSERT_TRUE(result.error);
    // Two of the three stored elements load, so document index 1 is the marker stored at index 2.
    // Positions in the document and in the stored list differ from here on.
    ASSERT_EQ(m_document->shapeCount(), 2);

    // Moving a marker writes the list with the unknown one where it was.
    m_document->moveShape(1, QPointF(80, 30), 40);
    EXPECT_TRUE(saveSceneSettings(*m_store, *m_document, *m_keepOn, documentsFolder(), &result.held).ok());
    const Json written = Json::parse(m_store->readString("shapes").value->toStdString());
    // The two known markers and the unknown one between them: position 0 is the circle, 1 the
    // unknown kind, 2 the moved square with its new x of 80.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0]["type"], 1);
    EXPECT_EQ(written[1], Json::parse(kUnknownKind));
    EXPECT_EQ(written[2]["x"], 80.0);
    // Later saves keep it too (at its place, or last when the list got shorter).
    m_document->removeShape(0, true);
    // One known marker is left. The unknown one belongs at position 1, which is now the end of the
    // list.
    EXPECT_TRUE(saveSceneSettings(*m_store, *m_document, *m_keepOn, documentsFolder(), &result.held).ok());
    const Json shorter = Json::parse(m_store->readString("shapes").value->toStdString());
    ASSERT_EQ(shorter.size(), 2u);
    EXPECT_EQ(shorter[1], Json::parse(kUnknownKind));

    // Emptying the whole list ("Limpar") removes it from the store.
    m_document->clearShapes();
    EXPECT_TRUE(saveSceneSettings(*m_store, *m_document, *m_keepOn, documentsFolder(), &result.held).ok());
    // An emptied list is written as an empty array and takes the unknown marker with it. Removing
    // a single marker above did not do that.
    EXPECT_EQ(m_store->readString("shapes").value, QStringLiteral("[]"));
    m_document->addShape(marker(ShapeType::x, 1, 1, 30, 1), 10);
    EXPECT_TRUE(saveSceneSettings(*m_store, *m_document, *m_keepOn, documentsFolder(), &result.held).ok());
    // The size of 1 shows that the dropped marker does not come back when the list fills again
    // through the same held values.
    EXPECT_EQ(Json::parse(m_store->readString("shapes").value->toStdString()).size(), 1u);
}

// When the store cannot be opened, the document shows initial values that say nothing about what
// is stored. A later save must therefore write just what was changed since, or it would replace a
// good scene with the initial one.
TEST_F(SceneSettingsTest, AStoreThatCouldNotBeOpenedIsNeverWrittenOverByTheNextSave)
{
    m_store->writeDouble("gridSize", 32);
    m_store->writeString("shapes", kTwoMarkers);
    // Closes the database before its file is renamed; some platforms refuse to rename a file that
    // is open.
    m_store.reset();
    // Something stands where the store is while the editor starts.
    const QString file = preferencesFolder() + "/preferences.sqlite3";
    ASSERT_TRUE(QFile::rename(file, file + ".away"));
    // A folder with the name of the store file: SQLite cannot open it, although nothing is wrong
    // with the real data.
    ASSERT_TRUE(QDir().mkpath(file));
    PreferenceStore store(preferencesFolder());
    EditingDocument document;
    PresetLibrary documentLibrary;
    KeepScreenOn documentKeepOn(m_wakeLock);
    SceneSettingsLoad result = loadSceneSettings(store, document, documentLibrary, documentKeepOn);
    ASSERT_TRUE(result.error);
    EXPECT_FALSE(result.completed);
    // A store set aside as damaged would be replaced by a fresh one, so a mere failure to open
    // must not be taken for damage.
    EXPECT_TRUE(QDir(preferencesFolder()).entryList({"*.damaged-*"}).isEmpty()) << "it is not damaged";

    // The store can be opened by the time the window closes: the scene that
    // was never read is kept, a change made meanwhile is written.
    ASSERT_TRUE(QDir().rmdir(file));
    ASSERT_TRUE(QFile::rename(file + ".away", file));
    testsupport::loadInto(document, [&](Scene& s) { s.snapToGrid = true; });
    // Uses the same store object whose opening failed earlier, so the save has to get it open by
    // itself.
    EXPECT_TRUE(saveSceneSettings(store, document, documentKeepOn, documentsFolder(), &result.held).ok());
    // The document's grid size is the initial 16, so 32 shows that the unread value was not
    // overwritten.
    EXPECT_EQ(store.readDouble("gridSize").value, 32.0);
    EXPECT_EQ(store.readString("shapes").value, QString::fromLatin1(kTwoMarkers));
    EXPECT_EQ(store.readBool("snapToGrid").value, true);
}

// Loads three times on one switch, because the expected lock calls depend on its former state: off
// to on acquires, on to off releases.
TEST_F(SceneSettingsTest, KeepScreenOnSetsTheFlagAndTheWakeLock)
{
    m_store->writeBool("keepScreenOn", true);
    EXPECT_FALSE(load().error);
    EXPECT_TRUE(m_keepOn->isOn());
    EXPECT_EQ(m_wakeLock.calls, QStringList{"acquire"});

    m_store->writeBool("keepScreenOn", false);
    // Without this the earlier "acquire" would still be in the list compared below.
    m_wakeLock.calls.clear();
    EXPECT_FALSE(load().error);
    EXPECT_FALSE(m_keepOn->isOn());
    EXPECT_EQ(m_wakeLock.calls, QStringList{"release"});

    // A wake lock that fails is told, and the rest still loads.
    m_store->writeBool("keepScreenOn", true);
    m_store->writeDouble("gridSize", 32);
    m_wakeLock.acquireError = QStringLiteral("no screen saver service");
    // A fresh document, so the grid size of 32 checked below must come from this load.
    m_document = std::make_unique<EditingDocument>();
    const SceneSettingsLoad result = load();
    EXPECT_EQ(result.error, QStringLiteral("no screen saver service"));
    EXPECT_TRUE(result.completed);
    // The switch tells what was chosen, not whether the lock is held; here it is on although
    // acquire() failed.
    EXPECT_TRUE(m_keepOn->isOn());
    EXPECT_EQ(m_document->gridSize(), 32.0);
}

// The inline key decides as soon as it is present: the path is not consulted even when the inline
// text cannot be decoded. A path alone sets the document's path and leaves its bytes empty, so the
// picture is not read into the document at load.
TEST_F(SceneSettingsTest, TheBackgroundComesInlineFirstThenFromAnExistingFile)
{
    const QString picture = m_dir.filePath("picture.png");
    // 100 bytes in the file against 50 inline, so the two sources cannot be confused.
    writeFile(picture, blob(100));
    const QString inlineBytes = QString::fromLatin1(blob(50).toBase64());
    struct Case {
        const char* name;
        // No value leaves the key out of the store, which is a different case from an empty text
        // stored under it.
        std::optional<QString> inlineText;
        std::optional<QString> path;
        QByteArray expectedBytes;
        QString expectedPath;
    };
    const std::vector<Case> cases = {
        {"both keys: inline wins", inlineBytes, picture, blob(50), {}},
        {"path to an existing file", {}, picture, {}, picture},
        {"path to a deleted file", {}, m_dir.filePath("deleted.png"), {}, {}},
        // (and it is kept, which AValueThatCannotBeReadIsKeptAndEverythingElseLoads tells)
        {"bad Base64 is skipped and the path not read", QStringLiteral("***"), picture, {}, {}},
        {"empty inline text leaves no background", QStringLiteral(""), picture, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        PreferenceStore store(dir.path());
        ASSERT_TRUE(store.open().ok());
        if (c.inlineText)
            store.writeString("backgroundImage", *c.inlineText);
        if (c.path)
            store.writeString("backgroundImagePath", *c.path);
        EditingDocument document;
        PresetLibrary documentLibrary;
        KeepScreenOn documentKeepOn(m_wakeLock);
        const SceneSettingsLoad result = loadSceneSettings(store, document, documentLibrary, documentKeepOn);
        // Just the undecodable text is an error. A path to a deleted file is dropped without a
        // notice.
        EXPECT_EQ(result.error.has_value(), c.inlineText == QStringLiteral("***"));
        EXPECT_TRUE(result.completed);
        EXPECT_EQ(document.backgroundImageBytes(), c.expectedBytes);
        EXPECT_EQ(document.backgroundImagePath(), c.expectedPath);
    }
}

// Presets fail differently from the scene values: the result carries no error text, and the sign
// is that presetsRead and isLoaded() are both false. The list in memory stays, and saving it is
// refused so that it cannot replace the stored one.
TEST_F(SceneSettingsTest, UnreadablePresetsLeaveTheListAndForbidWritingIt)
{
    const QString badPresets = R"([{"name": 5}])"; // a name that is not text
    m_store->writeString("presets", badPresets);
    m_store->writeString("shapes", kTwoMarkers);
    PresetItem kept;
    kept.name = QStringLiteral("Mine");
    // Set before the load, to show that a failed read does not empty the list.
    m_library->setPresets({kept});

    const SceneSettingsLoad result = load();
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.completed);
    EXPECT_FALSE(result.presetsRead);
    EXPECT_EQ(m_document->shapeCount(), 2);
    ASSERT_EQ(m_library->presets().size(), 1u);
    EXPECT_EQ(m_library->presets()[0].name, QStringLiteral("Mine"));
    EXPECT_FALSE(m_library->isLoaded());
    EXPECT_FALSE(savePresets(*m_store, *m_library).ok());
    EXPECT_EQ(m_store->readString("presets").value, badPresets);
}

TEST_F(SceneSettingsTest, PresetsRoundTripOnceRead)
{
    PresetItem preset;
    preset.name = QStringLiteral("Dia 1 — três pontos");
    preset.shapesJson = {marker(ShapeType::cross, 1, 2, 30, 0xFFFFFFFFu).toJson()};
    preset.gridSize = 24;
    m_library->setPresets({preset});
    // The refusal protects a stored list that has not been read yet; the library cannot know
    // whether there is one.
    EXPECT_FALSE(savePresets(*m_store, *m_library).ok()); // not loaded yet

    // An absent list clears the way for saving and leaves the presets already in memory.
    ASSERT_FALSE(load().error); // no stored list: the document's stays
    ASSERT_EQ(m_library->presets().size(), 1u);
    EXPECT_TRUE(savePresets(*m_store, *m_library).ok());
    const QString stored = m_store->readString("presets").value.value_or(QString());
    EXPECT_TRUE(stored.startsWith(R"([{"name":")")) << stored.toStdString(); // compact

    // The new library starts empty, so the preset compared below can come from the store alone.
    const SceneSettingsLoad result = restart();
    EXPECT_TRUE(result.presetsRead);
    ASSERT_EQ(m_library->presets().size(), 1u);
    EXPECT_EQ(m_library->presets()[0], preset);
}

TEST_F(SceneSettingsTest, PresetTextWithBytesThatAreNotUtf8LoadsWithReplacements)
{
    // Written by hand past the program: "Cena" followed by a stray byte.
    {
        // Goes around PreferenceStore, whose text is a QString and so could not carry the stray
        // byte. The block ends both handles before removeDatabase() drops the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(m_store->filePath());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // The hex literal alone would be stored as a blob. CAST changes its type to text and keeps
        // the bytes, so the row looks like one the store wrote.
        ASSERT_TRUE(query.exec("INSERT OR REPLACE INTO preferences VALUES('presets', 'string', "
                               "CAST(X'5B7B226E616D65223A2243656E61FF227D5D' AS TEXT))"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));

    const SceneSettingsLoad result = restart();
    EXPECT_TRUE(result.presetsRead);
    ASSERT_EQ(m_library->presets().size(), 1u);
    // The stray byte becomes U+FFFD, the replacement character, and the rest of the name survives.
    // Refusing the text would have made the whole list unreadable.
    EXPECT_EQ(m_library->presets()[0].name, QStringLiteral("Cena\uFFFD"));
}

// Gives each part of the scene a value other than its initial one, so that a key left out of
// either the save or the load shows up as a difference after the restart.
TEST_F(SceneSettingsTest, SaveThenLoadGivesTheSameScene)
{
    ASSERT_FALSE(load().error);
    testsupport::loadInto(*m_document, [&](Scene& s) { s.backgroundColor = 0xFF2962FFu; });
    ASSERT_TRUE(m_keepOn->set(true).ok());
    // Loads the current scene again just to set the defaults for new shapes, which are kept apart
    // from the scene.
    m_document->load(m_document->scene(), {ShapeType::filledCircleCross, 75.5, 0xFF123456u});
    testsupport::loadInto(*m_document, [&](Scene& s) { s.showGrid = true; });
    testsupport::loadInto(*m_document, [&](Scene& s) { s.snapToGrid = true; });
    testsupport::loadInto(*m_document, [&](Scene& s) { s.gridSize = 24; });
    ShapeItem named = marker(ShapeType::x, 100.25, 50, 80, 0xFF00FF00u);
    named.customName = QStringLiteral("Câmera A");
    named.isHidden = true;
    testsupport::loadShapes(*m_document, {named, marker(ShapeType::square, 0, 0, 20, 0xFF000000u)});
    testsupport::loadBackgroundBytes(*m_document, blob(1000));
    // Replaces the background colour set above and leaves both an undo step and an unsaved change,
    // which the save must treat differently.
    edit();

    EXPECT_TRUE(save().ok());
    EXPECT_FALSE(m_document->hasUnsavedChanges());
    EXPECT_TRUE(m_document->canUndo()); // the editor keeps its history across saves
    // Copies, not references: restart() destroys the document they come from.
    const Scene saved = m_document->scene();
    const NewShapeDefaults savedDefaults = m_document->defaults();

    const SceneSettingsLoad result = restart();
    EXPECT_FALSE(result.error);
    const Scene& loaded = m_document->scene();
    EXPECT_EQ(loaded.backgroundColor, saved.backgroundColor);
    EXPECT_EQ(loaded.shapes, saved.shapes);
    EXPECT_EQ(loaded.showGrid, saved.showGrid);
    EXPECT_EQ(loaded.snapToGrid, saved.snapToGrid);
    EXPECT_EQ(loaded.gridSize, saved.gridSize);
    // Comparing bytes works because this image fits inline; one saved as a file would load as a
    // path with empty bytes.
    EXPECT_EQ(loaded.backgroundImageBytes, saved.backgroundImageBytes);
    EXPECT_EQ(m_document->defaults(), savedDefaults);
    EXPECT_TRUE(m_keepOn->isOn());
    EXPECT_TRUE(m_wakeLock.isHeld());
    EXPECT_FALSE(m_document->hasUnsavedChanges());
}

// The background keys after a save, by the size of the bytes and the path.
TEST_F(SceneSettingsTest, TheBackgroundIsSavedInlineUpToTheLimitElseAsAFile)
{
    const QString existing = m_dir.filePath("existing.webp");
    // Its 10 bytes differ from those in the document on purpose: the save goes by whether the path
    // exists, not by what the file holds.
    writeFile(existing, blob(10));
    struct Case {
        const char* name;
        qsizetype size; // 0: no bytes
        QString path;
        bool inlineKept;
        QString storedPath; // "" when the key must be absent; relative to the backgrounds folder otherwise
    };
    // The limit itself still counts as inline; one byte more goes to a file. A path that exists is
    // stored as it is. Otherwise a copy is made, named after the path's extension in lower case,
    // with png used when there is no path or the extension is .gif.
    const std::vector<Case> cases = {
        {"at the limit: inline", kInlineImageLimit, {}, true, {}},
        {"over the limit, no path: png copy", kInlineImageLimit + 1, {}, false, "current_background.png"},
        {"over the limit, missing photo.JPG: jpg copy", kInlineImageLimit + 1, "/nowhere/photo.JPG", false,
         "current_background.jpg"},
        {"over the limit, missing .gif: png copy", kInlineImageLimit + 1, "/nowhere/anim.gif", false,
         "current_background.png"},
        {"over the limit, existing path: kept, no copy", kInlineImageLimit + 1, existing, false, existing},
        {"no bytes, a path: the path", 0, existing, false, existing},
        {"nothing: both removed", 0, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the folder check further down speaks of this save alone.
        QDir(backgroundsFolder()).removeRecursively();
        // A store that holds both keys, so the save must remove one.
        m_store->writeString("backgroundImage", "c3RhbGU=");
        m_store->writeString("backgroundImagePath", "/stale.png");
        m_document = std::make_unique<EditingDocument>();
        testsupport::loadInto(*m_document, [&](Scene& s) {
            s.backgroundImageBytes = c.size > 0 ? blob(c.size) : QByteArray();
            s.backgroundImagePath = c.path;
        });

        ASSERT_TRUE(save().ok());
        const PreferenceRead<QString> inlineRead = m_store->readString("backgroundImage");
        EXPECT_EQ(inlineRead.present, c.inlineKept);
        if (c.inlineKept)
            EXPECT_EQ(inlineRead.value, QString::fromLatin1(blob(c.size).toBase64()));

        const PreferenceRead<QString> pathRead = m_store->readString("backgroundImagePath");
        if (c.storedPath.isEmpty()) {
            EXPECT_FALSE(pathRead.present);
            continue;
        }
        const QString expected =
            QDir::isAbsolutePath(c.storedPath) ? c.storedPath : backgroundsFolder() + "/" + c.storedPath;
        EXPECT_EQ(pathRead.value, expected);
        // The save also puts the path of the copy into the document, which is what spares the next
        // save from copying again.
        EXPECT_EQ(m_document->backgroundImagePath(), expected);
        const bool copied = expected.startsWith(backgroundsFolder());
        EXPECT_EQ(QDir(backgroundsFolder()).exists(), copied);
        if (copied) {
            // The bytes are copied as they are: a .gif stored under a png name is not converted.
            EXPECT_EQ(fileBytes(expected), blob(c.size));
            EXPECT_EQ(m_document->backgroundImageBytes(), blob(c.size)); // kept in memory
        }
    }
}

// After the first save the document's path names the copy. The second save then meets the case of
// a path that exists and leaves the file alone.
TEST_F(SceneSettingsTest, ALargeBackgroundIsCopiedOnceAndLoadsFromTheCopy)
{
    testsupport::loadBackgroundBytes(*m_document, blob(kInlineImageLimit + 5));
    ASSERT_TRUE(save().ok());
    const QString copy = backgroundsFolder() + "/current_background.png";
    ASSERT_TRUE(QFile::exists(copy));
    QFile::remove(copy);
    // Different content makes a rewrite visible; an identical copy would hide it.
    writeFile(copy, "changed"); // a second save must not write it again
    ASSERT_TRUE(save().ok());
    EXPECT_EQ(fileBytes(copy), QByteArray("changed"));

    restart();
    EXPECT_EQ(m_document->backgroundImagePath(), copy);
    // A restarted document has just the path, whereas the one that was saved still had the bytes
    // in memory.
    EXPECT_TRUE(m_document->backgroundImageBytes().isEmpty());
}

// The background keys may change only after the copy has succeeded; removing the inline image
// first would lose the stored background when the copy fails.
TEST_F(SceneSettingsTest, AFailedBackgroundCopyIsAnErrorAndKeepsTheStoredBackground)
{
    testsupport::loadBackgroundBytes(*m_document, blob(100));
    ASSERT_TRUE(save().ok());
    const QString storedBefore = m_store->readString("backgroundImage").value.value_or(QString());

    // A plain file takes the folder's name, so no backgrounds folder can be created under it. This
    // works because the inline save above did not create the Documents folder.
    writeFile(documentsFolder(), "a file where the Documents folder should be");
    m_document->setGridSize(40, true);
    m_document->setBackgroundImage(blob(kInlineImageLimit + 1), {});
    const Status saved = save();
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error().isEmpty());
    EXPECT_EQ(m_store->readString("backgroundImage").value, storedBefore);
    EXPECT_FALSE(m_store->contains("backgroundImagePath"));
    // A save is not all or nothing: values written before the failing step stay written.
    EXPECT_EQ(m_store->readDouble("gridSize").value, 40.0); // written before the failure
    // The change stays marked as unsaved, because the background has not reached the store.
    EXPECT_TRUE(m_document->hasUnsavedChanges());
    EXPECT_TRUE(m_document->backgroundImagePath().isEmpty());

    // Called directly, the copy does not look at the inline limit, so 10 bytes are enough to reach
    // the same failure.
    const Result<QString> copy = persistBackgroundImageToAppFile(blob(10), {}, documentsFolder());
    EXPECT_FALSE(copy.ok());
    EXPECT_FALSE(copy.error().isEmpty());
}

// Both saves write their own keys one by one and leave other rows alone; replacing the whole table
// would lose them.
TEST_F(SceneSettingsTest, KeysOfANewerVersionSurviveSaveAndLoad)
{
    m_store->writeString("fromANewerVersion", "kept");
    m_store->writeBool(officialTrackingTemplatesAdded.key(), true);
    ASSERT_FALSE(load().error);
    ASSERT_TRUE(save().ok());
    m_library->setPresets({});
    ASSERT_TRUE(savePresets(*m_store, *m_library).ok());
    restart();
    EXPECT_EQ(m_store->readString("fromANewerVersion").value, QStringLiteral("kept"));
    EXPECT_EQ(m_store->readBool(officialTrackingTemplatesAdded.key()).value, true);
}

// Damage is handled unlike a failure to open: the bad file is set aside, a fresh store takes its
// place, and the load counts as completed. The notice remains, and saving works again at once.
TEST_F(SceneSettingsTest, ADamagedStoreLoadsFreshAndSaysSo)
{
    m_store->writeDouble("gridSize", 32);
    // The database is closed before its file is overwritten.
    m_store.reset();
    // These bytes lack the header of a SQLite file, so it cannot be read as a database.
    writeFile(preferencesFolder() + "/preferences.sqlite3", QByteArray(3000, '\x7f'));

    const SceneSettingsLoad result = restart();
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(result.error->contains("preferences.sqlite3.damaged-")) << result.error->toStdString();
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(m_document->gridSize(), 16.0);
    EXPECT_TRUE(m_library->isLoaded());
    EXPECT_TRUE(save().ok());
}

// A store that cannot be created fails both ways. The library is not marked as loaded either, so
// presets cannot be saved over a list that was never read.
TEST_F(SceneSettingsTest, NoStoreIsAnErrorForLoadAndSave)
{
    writeFile(m_dir.filePath("blocked"), "a file, not a folder");
    // Its parent is a plain file, so the folder for the store cannot be made.
    PreferenceStore store(m_dir.filePath("blocked/prefs"));
    EditingDocument document;
    PresetLibrary documentLibrary;
    KeepScreenOn documentKeepOn(m_wakeLock);
    const SceneSettingsLoad result = loadSceneSettings(store, document, documentLibrary, documentKeepOn);
    EXPECT_TRUE(result.error);
    EXPECT_FALSE(result.completed);
    EXPECT_FALSE(documentLibrary.isLoaded());
    EXPECT_FALSE(saveSceneSettings(store, document, documentKeepOn, documentsFolder()).ok());
}

} // namespace
