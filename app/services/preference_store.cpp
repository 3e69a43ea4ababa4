/*
 * Keeps typed settings in a SQLite file, one row per key with the type's name beside the value, so
 * a read can refuse a row written as another type. open() comes first: it checks the file through
 * tryOpen(), and when an existing one proves damaged, moves it aside and tries once more with a
 * new one. Typed reads go through readChecked() and typed writes through write(). A sound file
 * that cannot be written stays open for reading, with the reason in m_readOnly, which makes
 * write(), remove(), inTransaction() and compact() refuse.
 */
#include "services/preference_store.h"

#include "services/sqlite_statement.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <cmath>

namespace {

const char* typeName(int type)
{
    // Indexed by the ValueType number, so the order must follow that enum. The words are stored in
    // the file: changing one makes existing rows fail the type check in readChecked().
    static const char* const names[] = {"int", "bool", "double", "string"};
    return names[type];
}

QByteArray nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toUtf8(); // SQLite takes UTF-8 file names on Windows
#else
    return QFile::encodeName(path);
#endif
}

} // namespace

using sqlitestore::isDamage;
using sqlitestore::Statement;

PreferenceStore::PreferenceStore(QString folder) : m_folder(std::move(folder)) {}

PreferenceStore::~PreferenceStore()
{
    closeConnection();
}

QString PreferenceStore::filePath() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(kFileName));
}

bool PreferenceStore::isOpen() const
{
    // Goes by m_opening, not m_db: tryOpen() already holds a connection while the file is still
    // being checked.
    return m_opening.has_value();
}

QString PreferenceStore::lastError() const
{
    // The message describes the latest call on the connection, so it has to be taken before
    // another one is made.
    const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)).trimmed() : QString();
    return text.isEmpty() ? QStringLiteral("erro desconhecido do banco de dados") : text;
}

Result<PreferenceStoreOpening> PreferenceStore::open()
{
    using R = Result<PreferenceStoreOpening>;
    // A repeated call returns the first outcome again, including its notice about a damaged file.
    if (m_opening)
        return R::success(*m_opening);
    if (!QDir().mkpath(m_folder))
        return R::failure(
            QStringLiteral("não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(m_folder)));

    // Asked before tryOpen(), which creates a missing file. Afterwards a new file could not be
    // told from one that held settings.
    const bool existed = QFileInfo::exists(filePath());
    Attempt first = tryOpen();
    if (!first.error) {
        m_opening = PreferenceStoreOpening{};
        m_opening->readOnly = m_readOnly;
        return R::success(*m_opening);
    }
    // The connection must be gone before the file is renamed; Windows can refuse to move a file
    // that is open.
    closeConnection();
    // Only damage in a file that was already there justifies moving it. A lock or a missing
    // permission leaves it in place.
    if (!existed || !first.damaged)
        return R::failure(*first.error);

    const Result<QString> aside = setDamagedFileAside();
    if (!aside.ok())
        return R::failure(QStringLiteral("%1; o arquivo danificado não pôde ser posto de lado: %2")
                              .arg(*first.error, aside.error()));
    // There is one retry only. If the fresh file fails too, its error is returned and nothing more
    // is moved.
    const Attempt fresh = tryOpen();
    if (fresh.error) {
        closeConnection();
        return R::failure(*fresh.error);
    }
    // This counts as a success, but the text tells the caller why the settings are empty and where
    // the old file went.
    m_opening = PreferenceStoreOpening{
        QStringLiteral("o arquivo de configurações estava danificado (%1) e foi guardado como %2; "
                       "começando com configurações novas")
            .arg(*first.error, aside.value()),
        m_readOnly};
    return R::success(*m_opening);
}

PreferenceStore::Attempt PreferenceStore::tryOpen()
{
    closeConnection();
    m_readOnly.reset();
    // Holds for a writable file, since the table is created below when missing. The read-only path
    // replaces it with what was found.
    m_hasTable = true;
    const int opened = sqlite3_open_v2(nativePath(filePath()).constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and the message is read
        // from it. Without one, only the code can be put into words. open() closes the connection
        // afterwards.
        const Attempt failed{m_db ? lastError() : QString::fromUtf8(sqlite3_errstr(opened)), isDamage(opened)};
        return failed;
    }
    // Codes now carry detail above their low byte, which is why the primary code is masked out
    // further down.
    sqlite3_extended_result_codes(m_db, 1);
    // A lock held by another connection is waited for up to three seconds before SQLITE_BUSY comes
    // back.
    sqlite3_busy_timeout(m_db, 3000);

    // Runs one statement to its end; the first row's first column is kept.
    QString firstValue;
    bool hadRow = false;
    const auto run = [&](const char* sql) -> std::optional<Attempt> {
        Statement statement(m_db, sql);
        if (!statement.prepared())
            return Attempt{lastError(), isDamage(statement.code())};
        // firstValue is not cleared with it, so it belongs to the current statement only when
        // hadRow is true.
        hadRow = false;
        int code;
        while ((code = statement.step()) == SQLITE_ROW)
            if (!hadRow) {
                hadRow = true;
                firstValue = statement.text(0);
            }
        if (code != SQLITE_DONE)
            return Attempt{lastError(), isDamage(code)};
        return std::nullopt;
    };
    // Checks first, before anything is written: SQLite opens any file
    // lazily, and a file that fails them is kept as it is. A table of that
    // name from somewhere else fails here; so does a file that is not a
    // database.
    if (auto failed = run("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'preferences'"))
        return *failed;
    // Copied at once, because the next run() overwrites hadRow.
    const bool hasTable = hadRow;
    // The full check of the settings table also compares its key index with
    // the rows (a quick check does not, and a damaged index hides keys the
    // rows hold). The photos are not part of it: each is checked as it is
    // read, and one that fails is reported on its own, so the opening does
    // not read the pages of every photo.
    if (auto failed = run(hasTable ? "PRAGMA integrity_check(preferences)" : "PRAGMA integrity_check(1)"))
        return *failed;
    // The check reports problems as result rows, not as an error code, so a statement that ran to
    // its end proves nothing until its first row reads "ok".
    if (!hadRow || firstValue != QLatin1String("ok"))
        return {QStringLiteral("verificação de integridade falhou: %1").arg(firstValue), true};
    // Naming the columns makes a table of the same name but another layout fail when the statement
    // is prepared.
    if (hasTable)
        if (auto failed = run("SELECT key, type, value FROM preferences LIMIT 1"))
            return *failed;
    if (auto failed = run("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'photos'"))
        return *failed;
    // A missing photos table is no error. It is created below, or the flag stays false when the
    // file cannot be written.
    m_hasPhotos = hadRow;
    if (m_hasPhotos)
        if (auto failed = run("SELECT key, base64 FROM photos LIMIT 1"))
            return *failed;
    if (auto failed = run("PRAGMA encoding"))
        return *failed;
    // Direct blob reads return text in the file's own encoding, so readChecked() uses them only
    // when that is UTF-8.
    m_utf8 = hadRow && firstValue == QLatin1String("UTF-8");
    // The file is sound from here on: a failure to write it means it cannot
    // be written, not that it is damaged. It is then read as it is.
    const auto readOnly = [&](const QString& why) {
        // An Attempt without an error is a success, so open() accepts the file and passes the
        // reason on. m_hasTable takes the earlier finding, because the table may not have been
        // created.
        m_readOnly = why;
        m_hasTable = hasTable;
        return Attempt{};
    };
    // SQLite falls back to read-only access when a file is write-protected. No statement has
    // failed at this point, so the text is supplied here.
    if (sqlite3_db_readonly(m_db, "main") == 1)
        return readOnly(QStringLiteral("attempt to write a readonly database"));
    // Large pages for a new file (a file that has pages keeps their size):
    // a photo then spans a few dozen pages, not hundreds.
    for (const char* sql :
         {"PRAGMA page_size=65536", "PRAGMA journal_mode=WAL", "PRAGMA journal_size_limit=8388608",
          "PRAGMA synchronous=FULL",
          "CREATE TABLE IF NOT EXISTS preferences(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)",
          "CREATE TABLE IF NOT EXISTS photos(key TEXT PRIMARY KEY, base64 BLOB NOT NULL)"})
        if (auto failed = run(sql)) {
            // Another connection holding the file is no reason to give up
            // writing for good.
            const int primary = sqlite3_extended_errcode(m_db) & 0xff;
            // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff gives
            // 5, SQLITE_BUSY.
            if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
                return Attempt{failed->error, false};
            return readOnly(*failed->error);
        }
    m_hasPhotos = true;
    return {};
}

void PreferenceStore::closeConnection()
{
    // The v2 form waits for statements that are not yet finalized instead of refusing to close.
    // Clearing m_db makes a second call do nothing.
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Result<QString> PreferenceStore::setDamagedFileAside()
{
    const QString base = filePath() + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The time is exact to the second only; a name already taken gets -1, then -2 and so on.
    QString target = base;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = base + QStringLiteral("-%1").arg(n);

    QFile file(filePath());
    // The main file goes first, so when it cannot be moved its journals are still beside it.
    if (!file.rename(target))
        return Result<QString>::failure(file.errorString());
    // The journal belongs to the damaged file; left here it would be read
    // into the fresh one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        // The suffix is added to the new name as well, so SQLite still finds the journal when the
        // set-aside file is opened.
        const QString journal = filePath() + QLatin1String(suffix);
        if (QFileInfo::exists(journal) && !QFile::rename(journal, target + QLatin1String(suffix)))
            return Result<QString>::failure(QStringLiteral("não foi possível mover %1").arg(journal));
    }
    // Only the file name, without its folder, for the notice that open() builds.
    return Result<QString>::success(QFileInfo(target).fileName());
}

bool PreferenceStore::contains(const QString& key) const
{
    // Without the table the store counts as empty. A failing query answers false as well;
    // readChecked() is the one that reports errors.
    if (!isOpen() || !m_hasTable)
        return false;
    Statement query(m_db, "SELECT 1 FROM preferences WHERE key = ?");
    const QByteArray utf8 = key.toUtf8();
    if (!query.prepared())
        return false;
    query.bindText(1, utf8);
    return query.step() == SQLITE_ROW;
}

QStringList PreferenceStore::keys() const
{
    QStringList keys;
    if (!isOpen() || !m_hasTable)
        return keys;
    // No order is asked for, so callers cannot rely on one.
    Statement query(m_db, "SELECT key FROM preferences");
    if (query.prepared())
        while (query.step() == SQLITE_ROW)
            keys << query.text(0);
    return keys;
}

// A key without a row comes back as an untouched PreferenceRead, a stored NULL as present without
// a value, and a row of another type or with an unfit value as a failed status. `asBytes` asks for
// text as a QByteArray instead of a QString.
PreferenceRead<QVariant> PreferenceStore::readChecked(const QString& key, ValueType type, bool asBytes) const
{
    PreferenceRead<QVariant> read;
    if (!isOpen()) {
        read.status = Status::failure(QStringLiteral("as configurações não estão abertas"));
        return read;
    }
    if (!m_hasTable)
        return read;
    const auto failed = [&] {
        // Cleared first, because present may already be true when a later step fails.
        read = {};
        read.status = Status::failure(QStringLiteral("não foi possível ler \"%1\": %2").arg(key, lastError()));
        return read;
    };
    // Long text is not fetched with the row: typeof() does not load it, and
    // its bytes are then read straight into one buffer.
    const bool bytesDirect = asBytes && m_utf8;
    Statement query(m_db, bytesDirect ? "SELECT type, typeof(value), rowid FROM preferences WHERE key = ?"
                                      : "SELECT type, typeof(value), value FROM preferences WHERE key = ?");
    if (!query.prepared())
        return failed();
    const QByteArray utf8Key = key.toUtf8();
    query.bindText(1, utf8Key);
    const int stepped = query.step();
    if (stepped == SQLITE_DONE)
        return read;
    if (stepped != SQLITE_ROW)
        return failed();

    const QString storedType = query.text(0);
    const QString sqlType = query.text(1);
    const QString wanted = QString::fromLatin1(typeName(int(type)));
    // There is no conversion between types: a key written by writeInt() fails in readDouble(),
    // although the number would fit.
    if (storedType != wanted) {
        read.status = Status::failure(
            QStringLiteral("\"%1\" guarda um valor do tipo %2, não %3").arg(key, storedType, wanted));
        return read;
    }
    read.present = true;
    if (sqlType == QLatin1String("null"))
        return read;

    // SQLite's column functions convert silently, for example text "abc" to the integer 0. The
    // typeof() result therefore decides whether the value may be used, and a misfit is dropped
    // after the switch.
    bool fits = false;
    QVariant value;
    sqlite3_stmt* row = query.get();
    switch (type) {
    case ValueType::integer:
        fits = sqlType == QLatin1String("integer");
        value = qint64(sqlite3_column_int64(row, 2));
        break;
    case ValueType::boolean: {
        const qint64 number = sqlite3_column_int64(row, 2);
        // writeBool() stores 0 or 1, so any other number, such as 2, counts as damage.
        fits = sqlType == QLatin1String("integer") && (number == 0 || number == 1);
        value = number;
        break;
    }
    case ValueType::real:
        // A whole number held as an integer is accepted too: 60 reads as 60.0.
        fits = sqlType == QLatin1String("real") || sqlType == QLatin1String("integer");
        value = sqlite3_column_double(row, 2);
        break;
    case ValueType::text:
        fits = sqlType == QLatin1String("text");
        if (fits && !asBytes) {
            value = query.text(2);
        } else if (fits && !bytesDirect) {
            // Converted to UTF-8 by SQLite.
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
            // The length is asked for after the text, so it counts the converted UTF-8 bytes.
            // Passing it keeps any zero bytes inside the text.
            value = QByteArray(data ? data : "", sqlite3_column_bytes(row, 2));
        } else if (fits) {
            const sqlite3_int64 rowid = sqlite3_column_int64(row, 2);
            sqlite3_blob* blob = nullptr;
            if (sqlite3_blob_open(m_db, "main", "preferences", "value", rowid, 0, &blob) != SQLITE_OK) {
                sqlite3_blob_close(blob);
                return failed();
            }
            // Left unfilled because the read below overwrites the whole buffer; on failure it is
            // discarded.
            QByteArray bytes(sqlite3_blob_bytes(blob), Qt::Uninitialized);
            const int code = sqlite3_blob_read(blob, bytes.data(), int(bytes.size()), 0);
            // Closed before the code is looked at, so the failing path releases the handle too.
            sqlite3_blob_close(blob);
            if (code != SQLITE_OK)
                return failed();
            value = bytes;
        }
        break;
    }
    if (!fits) {
        // It was set once the row's type matched; an unfit value must not look like a usable one.
        read.present = false;
        read.status = Status::failure(QStringLiteral("o valor de \"%1\" está danificado").arg(key));
        return read;
    }
    read.value = value;
    return read;
}

namespace {

template <typename T, typename Convert>
PreferenceRead<T> convertRead(PreferenceRead<QVariant> raw, Convert convert)
{
    PreferenceRead<T> read;
    read.present = raw.present;
    read.status = std::move(raw.status);
    // The converter runs only on a real value. Absent keys, stored NULLs and failures pass through
    // with their present flag and status.
    if (raw.value)
        read.value = convert(*raw.value);
    return read;
}

} // namespace

PreferenceRead<qint64> PreferenceStore::readInt(const QString& key) const
{
    return convertRead<qint64>(readChecked(key, ValueType::integer),
                               [](const QVariant& v) { return v.toLongLong(); });
}

PreferenceRead<bool> PreferenceStore::readBool(const QString& key) const
{
    // readChecked() delivers booleans as the stored number, hence the comparison.
    return convertRead<bool>(readChecked(key, ValueType::boolean),
                             [](const QVariant& v) { return v.toLongLong() != 0; });
}

PreferenceRead<double> PreferenceStore::readDouble(const QString& key) const
{
    return convertRead<double>(readChecked(key, ValueType::real), [](const QVariant& v) { return v.toDouble(); });
}

PreferenceRead<QString> PreferenceStore::readString(const QString& key) const
{
    return convertRead<QString>(readChecked(key, ValueType::text), [](const QVariant& v) { return v.toString(); });
}

PreferenceRead<QByteArray> PreferenceStore::readUtf8(const QString& key) const
{
    // Asking for bytes spares long text the conversion to QString and back.
    return convertRead<QByteArray>(readChecked(key, ValueType::text, true),
                                   [](const QVariant& v) { return v.toByteArray(); });
}

QString PreferenceStore::cannotWriteText() const
{
    return QStringLiteral("as configurações não podem ser gravadas (%1)").arg(m_readOnly.value_or(QString()));
}

// Replaces both type and value of an existing key, so a key may change its type. Within
// inTransaction() the change joins that transaction and lasts only if it commits.
Status PreferenceStore::write(const QString& key, ValueType type, const QVariant& value)
{
    if (!isOpen())
        return Status::failure(QStringLiteral("as configurações não estão abertas"));
    if (m_readOnly)
        return Status::failure(cannotWriteText());
    // One statement in autocommit mode: its own transaction, synced on commit.
    Statement query(m_db, "INSERT INTO preferences(key, type, value) VALUES(?, ?, ?) "
                          "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
    // A lambda, so that lastError() is read when a step has failed and not here.
    const auto failed = [&] { return QStringLiteral("não foi possível gravar \"%1\": %2").arg(key, lastError()); };
    if (!query.prepared())
        return Status::failure(failed());
    const QByteArray utf8Key = key.toUtf8();
    const QByteArray typeText(typeName(int(type)));
    query.bindText(1, utf8Key);
    query.bindText(2, typeText);
    // Declared outside the switch so that the bound bytes are still there when step() runs.
    QByteArray text;
    switch (type) {
    case ValueType::integer:
    case ValueType::boolean:
        sqlite3_bind_int64(query.get(), 3, value.toLongLong());
        break;
    case ValueType::real:
        sqlite3_bind_double(query.get(), 3, value.toDouble());
        break;
    case ValueType::text:
        text = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        // Empty text is text, not NULL.
        if (text.isNull())
            text = QByteArray("");
        query.bindText(3, text);
        break;
    }
    if (query.step() != SQLITE_DONE)
        return Status::failure(failed());
    return Status::success();
}

Status PreferenceStore::writeInt(const QString& key, qint64 value)
{
    return write(key, ValueType::integer, QVariant(value));
}

Status PreferenceStore::writeBool(const QString& key, bool value)
{
    return write(key, ValueType::boolean, QVariant(qint64(value ? 1 : 0)));
}

Status PreferenceStore::writeDouble(const QString& key, double value)
{
    // SQLite turns a bound NaN into NULL, which would read back as a key that is present without a
    // value.
    if (std::isnan(value))
        return Status::failure(QStringLiteral("\"%1\" não é um número").arg(key));
    return write(key, ValueType::real, QVariant(value));
}

Status PreferenceStore::writeString(const QString& key, const QString& value)
{
    return write(key, ValueType::text, QVariant(value));
}

Status PreferenceStore::writeUtf8(const QString& key, const QByteArray& utf8)
{
    return write(key, ValueType::text, QVariant(utf8));
}

Status PreferenceStore::remove(const QString& key)
{
    if (!isOpen())
        return Status::failure(QStringLiteral("as configurações não estão abertas"));
    if (m_readOnly)
        return Status::failure(cannotWriteText());
    Statement query(m_db, "DELETE FROM preferences WHERE key = ?");
    if (!query.prepared())
        return Status::failure(QStringLiteral("não foi possível remover \"%1\": %2").arg(key, lastError()));
    const QByteArray utf8Key = key.toUtf8();
    query.bindText(1, utf8Key);
    // A DELETE that matches no row also ends with SQLITE_DONE, so removing an absent key succeeds.
    if (query.step() != SQLITE_DONE)
        return Status::failure(QStringLiteral("não foi possível remover \"%1\": %2").arg(key, lastError()));
    return Status::success();
}

// Copies the rows as they are stored, whatever their type, into a separate database beside the
// settings file and returns its path. The original rows stay.
Result<QString> PreferenceStore::copyRowsAside(const QStringList& keys)
{
    if (!isOpen())
        return Result<QString>::failure(QStringLiteral("as configurações não estão abertas"));
    // The rows' contents name the copy.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QStringList held;
    for (const QString& key : keys) {
        // The cast yields the plain bytes, and typeof() keeps values apart whose bytes agree, such
        // as the number 1 and the text "1".
        Statement query(m_db, "SELECT type, typeof(value), CAST(value AS BLOB) FROM preferences WHERE key = ?");
        if (!query.prepared())
            return Result<QString>::failure(lastError());
        const QByteArray utf8Key = key.toUtf8();
        query.bindText(1, utf8Key);
        if (query.step() != SQLITE_ROW)
            continue;
        held << key;
        const auto* value = static_cast<const char*>(sqlite3_column_blob(query.get(), 2));
        for (const QByteArray& part : {utf8Key, query.text(0).toUtf8(), query.text(1).toUtf8(),
                                       QByteArray(value ? value : "", sqlite3_column_bytes(query.get(), 2))}) {
            // The length in front keeps neighbouring parts distinct: "ab" and "c" feed 2:ab1:c,
            // while "a" and "bc" feed 1:a2:bc.
            digest.addData(QByteArray::number(part.size()) + ':');
            digest.addData(part);
        }
    }
    if (held.isEmpty())
        return Result<QString>::failure(QStringLiteral("nenhum dos valores está guardado"));
    const QString target =
        filePath() + QStringLiteral(".unread-") + QString::fromLatin1(digest.result().toHex().left(12));
    // The same rows in the same key order give the same name, so a repeated call finds its earlier
    // copy and writes nothing.
    if (QFileInfo::exists(target))
        return Result<QString>::success(target);

    // Made under a passing name and renamed when whole, so a copy that was
    // cut short is never taken for a finished one.
    const QString part = target + QStringLiteral(".part");
    // Remains of an interrupted copy would make the CREATE TABLE below fail.
    for (const char* suffix : {"", "-journal"})
        QFile::remove(part + QLatin1String(suffix));
    const auto run = [&](const char* sql, const QByteArray* bound = nullptr) -> Status {
        Statement statement(m_db, sql);
        if (!statement.prepared())
            return Status::failure(lastError());
        // Binding the path avoids having to escape quotes in a folder name.
        if (bound)
            statement.bindText(1, *bound);
        return statement.step() == SQLITE_DONE ? Status::success() : Status::failure(lastError());
    };
    const QByteArray partPath = nativePath(part);
    if (const Status attached = run("ATTACH DATABASE ? AS unread", &partPath); !attached.ok())
        return Result<QString>::failure(attached.error());
    QStringList quoted;
    // The keys go into the statement as literals, with quotes doubled: it's becomes 'it''s'. The
    // loop takes each key by value because replace() changes it.
    for (QString key : held)
        quoted << QLatin1Char('\'') + key.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    const QByteArray copy = "INSERT INTO unread.preferences SELECT key, type, value FROM main.preferences "
                            "WHERE key IN (" +
                            quoted.join(QLatin1Char(',')).toUtf8() + ")";
    Status copied = run("CREATE TABLE unread.preferences(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)");
    if (copied.ok())
        copied = run(copy.constData());
    // Runs even when the copy failed; otherwise the name "unread" would stay taken and the next
    // ATTACH would fail. It also releases the file before the rename.
    const Status detached = run("DETACH DATABASE unread");
    // A copy error is kept; the detach result counts only when the copy went well.
    if (copied.ok())
        copied = detached;
    if (!copied.ok() || !QFile::rename(part, target)) {
        QFile::remove(part);
        return Result<QString>::failure(copied.ok() ? QStringLiteral("não foi possível gravar %1").arg(target)
                                                    : copied.error());
    }
    return Result<QString>::success(target);
}

// Runs `work` so that its writes through this store are kept together or not at all. Calls cannot
// be nested, since SQLite refuses a BEGIN inside an open transaction.
Status PreferenceStore::inTransaction(const std::function<Status()>& work)
{
    if (!isOpen())
        return Status::failure(QStringLiteral("as configurações não estão abertas"));
    if (m_readOnly)
        return Status::failure(cannotWriteText());
    const auto run = [&](const char* sql) -> Status {
        Statement statement(m_db, sql);
        if (!statement.prepared() || statement.step() != SQLITE_DONE)
            return Status::failure(lastError());
        return Status::success();
    };
    // Immediate: the write lock is taken now, not halfway through.
    if (const Status begun = run("BEGIN IMMEDIATE"); !begun.ok())
        return Status::failure(QStringLiteral("não foi possível começar a gravação: %1").arg(begun.error()));
    Status done = work();
    if (done.ok())
        if (const Status committed = run("COMMIT"); !committed.ok())
            done =
                Status::failure(QStringLiteral("não foi possível concluir a gravação: %1").arg(committed.error()));
    // Some errors make SQLite roll back by itself. Autocommit is then on again and there is
    // nothing left to undo. The rollback's own result is ignored so the first error reaches the
    // caller.
    if (!done.ok() && !sqlite3_get_autocommit(m_db))
        run("ROLLBACK");
    return done;
}

// Rewrites the whole file, which gives back the space of removed rows. It cannot be called from
// within inTransaction(), because VACUUM refuses to run in a transaction.
Status PreferenceStore::compact()
{
    if (!isOpen())
        return Status::failure(QStringLiteral("as configurações não estão abertas"));
    if (m_readOnly)
        return Status::failure(cannotWriteText());
    const auto run = [&](const char* sql) -> Status {
        Statement statement(m_db, sql);
        if (!statement.prepared())
            return Status::failure(lastError());
        int code;
        while ((code = statement.step()) == SQLITE_ROW) {
        }
        return code == SQLITE_DONE ? Status::success() : Status::failure(lastError());
    };
    // The page size of a file in WAL mode is fixed: out of it for the rewrite.
    Status rewritten = run("PRAGMA journal_mode=DELETE");
    if (rewritten.ok())
        rewritten = run("PRAGMA page_size=65536");
    // The page size set above takes effect only through this rewrite.
    if (rewritten.ok())
        rewritten = run("VACUUM");
    // Requested even when a step above failed, so the file does not stay in the other journal
    // mode. The earlier error still takes precedence in the result.
    const Status wal = run("PRAGMA journal_mode=WAL");
    return rewritten.ok() ? wal : rewritten;
}
