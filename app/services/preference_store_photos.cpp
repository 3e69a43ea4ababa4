// The preference store's photo table: each background photo held once,
// keyed by the SHA-256 of its Base64 text.
#include "services/preference_store.h"

#include "services/sqlite_statement.h"

#include <QCryptographicHash>

using sqlitestore::isDamage;
using sqlitestore::Statement;

// The digest covers the Base64 text and not the decoded image: 32 bytes become 64 lowercase hex
// characters, so Latin-1 loses nothing.
QString PreferenceStore::photoKey(const QByteArray& base64)
{
    return QString::fromLatin1(QCryptographicHash::hash(base64, QCryptographicHash::Sha256).toHex());
}

Result<QSet<QString>> PreferenceStore::photoKeys() const
{
    QSet<QString> keys;
    // A closed store and one without the photo table both give an empty set as success, so callers
    // need no case of their own for either.
    if (!isOpen() || !m_hasPhotos)
        return Result<QSet<QString>>::success(keys);
    Statement query(m_db, "SELECT key FROM photos");
    if (!query.prepared())
        return Result<QSet<QString>>::failure(lastError());
    int code;
    while ((code = query.step()) == SQLITE_ROW)
        keys.insert(query.text(0));
    // The loop ends on anything but a row. Only SQLITE_DONE proves the set complete; a partial set
    // passed off as whole would make stored photos look absent.
    if (code != SQLITE_DONE)
        return Result<QSet<QString>>::failure(lastError());
    return Result<QSet<QString>>::success(keys);
}

Result<QByteArray> PreferenceStore::readPhoto(const QString& key) const
{
    using R = Result<QByteArray>;
    if (!isOpen())
        return R::failure(QStringLiteral("as configurações não estão abertas"));
    const QString missing = QStringLiteral("a foto %1 não está guardada").arg(key.left(12));
    if (!m_hasPhotos)
        return R::failure(missing);
    // Fetches the type and the rowid but not the content: the blob call below finds its row by
    // rowid, and the text is then read only once.
    Statement query(m_db, "SELECT typeof(base64), rowid FROM photos WHERE key = ?");
    if (!query.prepared())
        return R::failure(lastError());
    const QByteArray utf8Key = key.toUtf8();
    query.bindText(1, utf8Key);
    const int stepped = query.step();
    if (stepped == SQLITE_DONE)
        return R::failure(missing);
    const QString damaged = QStringLiteral("a foto %1 está danificada").arg(key.left(12));
    if (stepped != SQLITE_ROW)
        return R::failure(isDamage(stepped) ? damaged : lastError());
    if (query.text(0) != QLatin1String("blob"))
        return R::failure(damaged);
    // Straight into one buffer: a photo runs to megabytes.
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(m_db, "main", "photos", "base64", sqlite3_column_int64(query.get(), 1), 0, &blob) !=
        SQLITE_OK) {
        const int code = sqlite3_extended_errcode(m_db);
        // The error code is taken before the close. After a failed open the handle is null, which
        // sqlite3_blob_close accepts as a no-op.
        sqlite3_blob_close(blob);
        return R::failure(isDamage(code) ? damaged : lastError());
    }
    QByteArray bytes(sqlite3_blob_bytes(blob), Qt::Uninitialized);
    const int code = sqlite3_blob_read(blob, bytes.data(), int(bytes.size()), 0);
    sqlite3_blob_close(blob);
    if (code != SQLITE_OK)
        return R::failure(isDamage(code) ? damaged : lastError());
    // Base64 comes in groups of four characters, so a length of 10 (remainder 2) means a damaged
    // row. Zero would pass the remainder test and is refused separately.
    if (bytes.isEmpty() || bytes.size() % 4 != 0)
        return R::failure(damaged);
    return R::success(bytes);
}

Result<QString> PreferenceStore::writePhoto(const QByteArray& base64)
{
    using R = Result<QString>;
    if (!isOpen())
        return R::failure(QStringLiteral("as configurações não estão abertas"));
    if (m_readOnly)
        return R::failure(cannotWriteText());
    const QString key = photoKey(base64);
    // When the key is already held the statement changes nothing and still ends in SQLITE_DONE, so
    // the caller gets the key either way.
    Statement query(m_db, "INSERT INTO photos(key, base64) VALUES(?, ?) ON CONFLICT(key) DO NOTHING");
    if (!query.prepared())
        return R::failure(lastError());
    const QByteArray utf8Key = key.toUtf8();
    query.bindText(1, utf8Key);
    // SQLITE_STATIC makes SQLite use the caller's buffer without copying it, so `base64` must stay
    // unchanged until the statement has run.
    sqlite3_bind_blob64(query.get(), 2, base64.constData(), sqlite3_uint64(base64.size()), SQLITE_STATIC);
    if (query.step() != SQLITE_DONE)
        return R::failure(QStringLiteral("não foi possível gravar a foto: %1").arg(lastError()));
    return R::success(key);
}

// Collects the held keys before deleting, so no row is removed under an open SELECT. An empty
// `keep` removes every photo. A failure midway leaves earlier deletions in place unless the caller
// runs this inside inTransaction().
Status PreferenceStore::removePhotosExcept(const QSet<QString>& keep)
{
    const Result<QSet<QString>> held = photoKeys();
    if (!held)
        return Status::failure(held.error());
    Statement remove(m_db, "DELETE FROM photos WHERE key = ?");
    for (const QString& key : held.value()) {
        if (keep.contains(key))
            continue;
        const QByteArray utf8Key = key.toUtf8();
        if (remove.prepared()) {
            // SQLite refuses new bindings on a statement that has been stepped, so it is reset
            // before each key.
            remove.reset();
            remove.bindText(1, utf8Key);
        }
        // A failed prepare counts only once there is a row to delete; with no photos held the loop
        // never runs and the call succeeds.
        if (!remove.prepared() || remove.step() != SQLITE_DONE)
            return Status::failure(
                QStringLiteral("não foi possível remover a foto %1: %2").arg(key.left(12), lastError()));
    }
    return Status::success();
}
