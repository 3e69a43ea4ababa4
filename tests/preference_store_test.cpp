/*
 * Runs the preference store against real SQLite files in temporary folders, covering typed values,
 * damaged or foreign files, read-only access and the stored form of text. What one store writes is
 * often read back through a second store or a raw SQL connection, so the tests judge the file and
 * not what one object remembers. Damage is done to the file before a store opens it, and the copy
 * set aside is then found by its name pattern. A store must be opened before its reads and writes
 * work, and the result of opening says whether it recovered or is read-only.
 */
#include "services/preference_store.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs statements on the store's file through a connection of its own, as
// another program would; returns the first column of the last row.
QVariant rawSql(const QString& file, const QStringList& statements)
{
    // Stays an invalid QVariant when no statement returns a row, as with plain inserts.
    QVariant last;
    {
        // The inner scope makes the connection and the query die before removeDatabase() below. Qt
        // warns about a connection still in use, and its queries stop working, if a handle is
        // alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString& sql : statements) {
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
            while (query.next())
                last = query.value(0);
        }
        // Ends the last statement so that it holds nothing on the file when the connection closes.
        query.finish();
        db.close();
    }
    // Frees the fixed name "raw" for the next call. Because the name is shared, calls to this
    // helper must not overlap.
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return last;
}

// Gives bare file names, sorted, so a caller that opens one has to join it with the folder again.
// A folder that does not exist gives an empty list.
QStringList damagedFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("preferences.sqlite3.damaged-*")}, QDir::Files, QDir::Name);
}

// Neither level of folder() is created here. Tests that put a file there by hand make the folder
// first; the others leave that to open().
class PreferenceStoreTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString folder() const { return m_dir.filePath(QStringLiteral("Tessarind/Quellbrix")); }
    QString file() const { return folder() + QStringLiteral("/preferences.sqlite3"); }
};

TEST_F(PreferenceStoreTest, TypedValuesSurviveAReopenAndAreVisibleToOthersAtOnce)
{
    // Opening without any mkpath() also checks that the store makes both missing folder levels,
    // and that a brand-new file is not reported as recovered.
    PreferenceStore store(folder());
    const Result<PreferenceStoreOpening> opening = store.open();
    ASSERT_TRUE(opening.ok()) << opening.error().toStdString();
    EXPECT_FALSE(opening->recovered);
    EXPECT_EQ(store.filePath(), file());

    // This is 4294967295, too large for a signed 32-bit integer, so it comes back intact only if
    // the whole path is 64 bits wide.
    EXPECT_TRUE(store.writeInt("color", 0xFFFFFFFFll).ok());
    EXPECT_TRUE(store.writeInt("negative", -7).ok());
    EXPECT_TRUE(store.writeBool("flag", true).ok());
    EXPECT_TRUE(store.writeDouble("size", 16.5).ok());
    EXPECT_TRUE(store.writeString("text", QStringLiteral("[{\"a\":\"ç ✓\"}]")).ok());
    // A null string must be stored as an empty value and not as a missing one; the read further
    // down checks that it is present.
    EXPECT_TRUE(store.writeString("empty", QString()).ok());
    EXPECT_TRUE(store.writeInt("gone", 1).ok());
    EXPECT_TRUE(store.remove("gone").ok());
    EXPECT_TRUE(store.remove("never-there").ok());
    // SQLite would store a NaN as NULL. The write is refused instead, and the key list below shows
    // that no row was left behind.
    EXPECT_FALSE(store.writeDouble("nan", std::numeric_limits<double>::quiet_NaN()).ok());

    // A second store on the same file, while the first is still open: every
    // write was committed when its call returned.
    PreferenceStore other(folder());
    ASSERT_TRUE(other.open().ok());
    EXPECT_EQ(other.readInt("color").value, 0xFFFFFFFFll);
    EXPECT_EQ(other.readInt("negative").value, -7);
    EXPECT_EQ(other.readBool("flag").value, true);
    EXPECT_EQ(other.readDouble("size").value, 16.5);
    EXPECT_EQ(other.readString("text").value, QStringLiteral("[{\"a\":\"ç ✓\"}]"));
    const PreferenceRead<QString> empty = other.readString("empty");
    EXPECT_TRUE(empty.present);
    EXPECT_EQ(empty.value, QString(""));
    EXPECT_TRUE(other.contains("flag"));
    EXPECT_FALSE(other.contains("gone"));
    QStringList keys = other.keys();
    // The test does not rely on the order in which keys() returns them.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"color", "empty", "flag", "negative", "size", "text"}));

    // A missing key is no error: the status is ok, and the caller tells it apart by present being
    // false and the value being empty.
    const PreferenceRead<qint64> absent = other.readInt("gone");
    EXPECT_FALSE(absent.present);
    EXPECT_FALSE(absent.value);
    EXPECT_TRUE(absent.status.ok());

    // WAL mode is recorded in the database file itself, so a separate connection can report what
    // the store chose.
    EXPECT_EQ(rawSql(file(), {"PRAGMA journal_mode"}).toString(), QStringLiteral("wal"));
}

TEST_F(PreferenceStoreTest, AValueOfAnotherTypeIsAnErrorNotAConversion)
{
    PreferenceStore store(folder());
    ASSERT_TRUE(store.open().ok());
    ASSERT_TRUE(store.writeInt("int", 1).ok());
    ASSERT_TRUE(store.writeBool("bool", true).ok());
    // 4.0 is a whole number and "1" reads as a number, yet neither may pass as an int below: the
    // recorded type decides, not the look of the value.
    ASSERT_TRUE(store.writeDouble("double", 4.0).ok());
    ASSERT_TRUE(store.writeString("string", "1").ok());

    EXPECT_FALSE(store.readDouble("int").status.ok());
    EXPECT_FALSE(store.readBool("int").status.ok());
    EXPECT_FALSE(store.readInt("bool").status.ok());
    EXPECT_FALSE(store.readInt("double").status.ok());
    EXPECT_FALSE(store.readInt("string").status.ok());
    const PreferenceRead<double> wrong = store.readDouble("string");
    ASSERT_FALSE(wrong.status.ok());
    EXPECT_FALSE(wrong.value);
    // The key and its stored type are both called "string" here, so this check passes whichever of
    // the two the message names.
    EXPECT_TRUE(wrong.status.error().contains("string")) << wrong.status.error().toStdString();

    // Writing another type replaces the type too.
    ASSERT_TRUE(store.writeDouble("int", 2.5).ok());
    EXPECT_EQ(store.readDouble("int").value, 2.5);
    EXPECT_FALSE(store.readInt("int").status.ok());
}

TEST_F(PreferenceStoreTest, ValuesEditedByHandAreReadAsNoValueOrAsDamaged)
{
    {
        // This first store only creates the file and its table. It is closed at the end of the
        // block, before the raw connection adds rows.
        PreferenceStore store(folder());
        ASSERT_TRUE(store.open().ok());
    }
    // The columns are key, type and value. Each row pairs a valid type with a value that the
    // store's own writers would not give it.
    rawSql(file(), {"INSERT INTO preferences VALUES('nothing', 'bool', NULL)",
                    "INSERT INTO preferences VALUES('three', 'bool', 3)",
                    "INSERT INTO preferences VALUES('textInt', 'int', 'abc')",
                    "INSERT INTO preferences VALUES('wholeDouble', 'double', 16)"});
    PreferenceStore store(folder());
    ASSERT_TRUE(store.open().ok());
    // NULL counts as a key without a value, not as damage: present is true and the status ok, but
    // there is nothing to read.
    const PreferenceRead<bool> nothing = store.readBool("nothing");
    EXPECT_TRUE(nothing.present);
    EXPECT_FALSE(nothing.value);
    EXPECT_TRUE(nothing.status.ok());
    EXPECT_FALSE(store.readBool("three").status.ok());
    EXPECT_FALSE(store.readInt("textInt").status.ok());
    // The whole number 16 under the type double is accepted, so leaving out the ".0" when editing
    // by hand does no harm.
    EXPECT_EQ(store.readDouble("wholeDouble").value, 16.0);
}

// A file that cannot serve as the store is set aside, never deleted, and a
// fresh store takes its place.
TEST_F(PreferenceStoreTest, ADamagedFileIsSetAsideAndAFreshStoreOpens)
{
    // Each case prepares the file at the given path, and the loop below then opens a store over
    // the result.
    struct Case {
        const char* name;
        std::function<void(const QString& file)> damage;
    };
    const std::vector<Case> cases = {
        {"garbage bytes",
         [](const QString& file) {
             // The file is closed, and so flushed, when f goes out of scope, before the loop reads
             // the bytes back.
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The content does not begin with the header text that marks an SQLite 3 file, so it
             // cannot be opened as a database.
             f.write(QByteArray(4096, '\x5a') + "not a database");
         }},
        {"truncated database",
         [](const QString& file) {
             {
                 // The store must be closed before the cut. Closing the last connection moves the
                 // WAL content into the main file, which is the file that gets truncated.
                 PreferenceStore store(QFileInfo(file).path());
                 ASSERT_TRUE(store.open().ok());
                 for (int i = 0; i < 50; ++i)
                     ASSERT_TRUE(
                         store.writeString(QStringLiteral("k%1").arg(i), QString(2000, QChar('x' + i % 3))).ok());
             }
             QFile f(file);
             // Fifty values of 2000 ASCII characters make about 100000 bytes, so a size above
             // 60000 shows that the rows are in the main file.
             ASSERT_GT(f.size(), 60000);
             // The header at the start survives, so the file still looks like a database. The
             // extra 100 bytes make the cut fall inside a page and not on a page boundary.
             ASSERT_TRUE(f.resize(f.size() / 2 + 100));
         }},
        {"another program's table",
         [](const QString& file) { rawSql(file, {"CREATE TABLE preferences(a INTEGER)"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps the count of damaged files at one.
        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.sqlite3");
        c.damage(file);
        QFile original(file);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // Taken before the store sees the file, to prove later that the copy set aside is the same
        // byte for byte.
        const QByteArray damagedBytes = original.readAll();
        original.close();

        PreferenceStore store(dir.path());
        const Result<PreferenceStoreOpening> opening = store.open();
        ASSERT_TRUE(opening.ok()) << opening.error().toStdString();
        ASSERT_TRUE(opening->recovered);
        const QStringList damaged = damagedFiles(dir.path());
        ASSERT_EQ(damaged.size(), 1);
        // The recovery message has to name the copy, so that the user can find it.
        EXPECT_TRUE(opening->recovered->contains(damaged.first())) << opening->recovered->toStdString();
        QFile kept(dir.filePath(damaged.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damagedBytes);

        EXPECT_TRUE(store.keys().isEmpty());
        EXPECT_TRUE(store.writeInt("gridSize", 8).ok());
        EXPECT_EQ(store.readInt("gridSize").value, 8);
        // Asking again does not set anything else aside.
        EXPECT_TRUE(store.open()->recovered);
        EXPECT_EQ(damagedFiles(dir.path()).size(), 1);
    }
}

// Runs `check` as a user who may read the store but not write it: in a child
// process as "nobody" when the tests run as root (root writes anything),
// else with the write permissions taken away. Returns the check's exit code.
int runWithoutWritePermission(const QString& folder, const std::function<int()>& check)
{
    // The POSIX calls below take paths as bytes in the file system's encoding.
    const QByteArray path = QFile::encodeName(folder);
    const QByteArray file = QFile::encodeName(folder + "/preferences.sqlite3");
    if (::geteuid() != 0) {
        ::chmod(file.constData(), 0444);
        ::chmod(path.constData(), 0555);
        // The permissions are given back before returning; without write access to the folder, the
        // temporary directory could not be cleaned up.
        const int code = check();
        ::chmod(path.constData(), 0755);
        ::chmod(file.constData(), 0644);
        return code;
    }
    ::chmod(file.constData(), 0644);
    ::chmod(path.constData(), 0755);
    // Only a child process gives up root, since the change cannot be undone and would hit every
    // later test.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because without root the process may no longer change it. Leaving
        // through _exit() keeps the child from running the exit handlers it inherited.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 100 means that dropping root failed and 101 that the child did not exit normally, both apart
    // from the codes 0 to 6 that the check returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// A sound store that this user cannot write (another user's file) is read
// as it is, never taken for damaged; writes say that the settings cannot be
// written. One in WAL mode that cannot even be read that way is left alone.
TEST_F(PreferenceStoreTest, AStoreThatCannotBeWrittenIsReadNotSetAside)
{
    // The journal mode decides the expected outcome: a DELETE store must open read-only, while a
    // WAL store may also fail to open.
    for (const char* journal : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journal);
        QTemporaryDir dir;
        // The parents must be reachable by the other user.
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        // The permissions are changed on this subfolder, not on the temporary folder itself.
        const QString folder = dir.filePath("prefs");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + "/preferences.sqlite3";
        rawSql(file, {QStringLiteral("PRAGMA journal_mode=%1").arg(journal),
                      "CREATE TABLE preferences(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)",
                      "INSERT INTO preferences VALUES('gridSize', 'double', 24.0)"});
        // The content before the attempt, compared at the end to show that neither opening nor the
        // refused writes changed the file.
        const QByteArray bytes = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const bool wal = QByteArray(journal) == "WAL";

        // A failed expectation in a forked child would not reach the parent's test result, so each
        // failure has an exit code of its own.
        const int code = runWithoutWritePermission(folder, [&] {
            PreferenceStore store(folder);
            const Result<PreferenceStoreOpening> opening = store.open();
            if (!opening.ok())
                return wal ? 0 : 2; // WAL needs its shared-memory file: not readable here
            if (opening->recovered)
                return 1; // taken for damaged
            if (!opening->readOnly || !store.isReadOnly())
                return 3;
            if (store.readDouble("gridSize").value != 24.0)
                return 4;
            const Status refused = store.writeDouble("gridSize", 8);
            if (refused.ok() || !refused.error().contains(QStringLiteral("não podem ser gravadas")))
                return 5;
            // After both refusals the old value must still be readable: a refused remove must not
            // take effect in memory either.
            if (store.remove("gridSize").ok() || store.readDouble("gridSize").value != 24.0)
                return 6;
            return 0;
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(damagedFiles(folder).isEmpty());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }
}

TEST_F(PreferenceStoreTest, ASecondDamageInTheSameSecondKeepsBothDamagedFiles)
{
    // The garbage is written before any store opens, so nothing else has made the folder yet.
    ASSERT_TRUE(QDir().mkpath(folder()));
    for (int round = 0; round < 2; ++round) {
        QFile f(file());
        // In the second round this overwrites the fresh store that the first round left in place.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("garbage ") + QByteArray::number(round) + QByteArray(1000, '!'));
        f.close();
        PreferenceStore store(folder());
        ASSERT_TRUE(store.open()->recovered);
    }
    // The two rounds normally fall within one second, so two files show that the second copy got
    // its own name instead of replacing the first.
    EXPECT_EQ(damagedFiles(folder()).size(), 2);
}

TEST_F(PreferenceStoreTest, AFolderThatCannotBeMadeIsAnErrorAndNothingWorks)
{
    // A plain file stands where the upper folder should be, so the path cannot be created, not
    // even by root.
    QFile blocker(m_dir.filePath("Tessarind"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferenceStore store(folder());
    const Result<PreferenceStoreOpening> opening = store.open();
    EXPECT_FALSE(opening.ok());
    EXPECT_FALSE(store.isOpen());
    // On a store that did not open, reads and writes return errors, and contains() says false.
    EXPECT_FALSE(store.writeInt("x", 1).ok());
    EXPECT_FALSE(store.readInt("x").status.ok());
    EXPECT_FALSE(store.contains("x"));
}

} // namespace

TEST_F(PreferenceStoreTest, Utf8BytesAndStringsAreOneStoredForm)
{
    // Mixes characters of one, two, three and four bytes in UTF-8. The last one is also a
    // surrogate pair in UTF-16, so a conversion that handles only 16-bit units would show.
    const QString text = QStringLiteral("Dia 1 \u2022 Cena \"\u00e9\" \U0001F600");
    {
        PreferenceStore store(folder());
        ASSERT_TRUE(store.open().ok());
        EXPECT_TRUE(store.writeUtf8("bytes", text.toUtf8()).ok());
        EXPECT_TRUE(store.writeString("string", text).ok());
        EXPECT_TRUE(store.writeUtf8("empty", QByteArray()).ok());
        EXPECT_EQ(store.readString("bytes").value, text);
        EXPECT_EQ(store.readUtf8("string").value, text.toUtf8());
        EXPECT_EQ(store.readUtf8("empty").value, QByteArray(""));
        EXPECT_TRUE(store.readUtf8("empty").present);
        EXPECT_FALSE(store.readUtf8("absent").present);
        store.writeInt("number", 5);
        // The UTF-8 reader is as strict about types as the others: an int is not turned into text.
        EXPECT_FALSE(store.readUtf8("number").status.ok());
    }
    // The bytes must be stored as text under the type "string". A blob would not be the same
    // stored form.
    EXPECT_EQ(rawSql(file(), {"SELECT typeof(value) || ':' || type FROM preferences WHERE key = 'bytes'"}),
              QVariant(QStringLiteral("text:string")));
    // SQLite never treats a blob and a text as equal, so a result of 1 needs the same storage
    // class as well as the same content.
    EXPECT_EQ(rawSql(file(), {"SELECT value = (SELECT value FROM preferences WHERE key = 'string') FROM "
                              "preferences WHERE key = 'bytes'"})
                  .toInt(),
              1);
}

TEST_F(PreferenceStoreTest, Utf8BytesWorkWithADatabaseKeptInUtf16)
{
    QDir().mkpath(folder());
    rawSql(file(), {"PRAGMA encoding = 'UTF-16le'",
                    "CREATE TABLE preferences(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)",
                    "INSERT INTO preferences VALUES('old', 'string', 'caf\u00e9')"});
    const QString text = QStringLiteral("ma\u00e7\u00e3 \U0001F34E");
    PreferenceStore store(folder());
    ASSERT_TRUE(store.open().ok());
    // SQLite converts between its text encodings on reading, so the caller gets UTF-8 although the
    // file holds UTF-16.
    EXPECT_EQ(store.readUtf8("old").value, QStringLiteral("caf\u00e9").toUtf8());
    EXPECT_TRUE(store.writeUtf8("new", text.toUtf8()).ok());
    EXPECT_EQ(store.readString("new").value, text);
    EXPECT_EQ(store.readUtf8("new").value, text.toUtf8());
}
