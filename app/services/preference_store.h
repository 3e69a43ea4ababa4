#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QVariant;
struct sqlite3;

// What a typed read found. Exactly one of three outcomes:
// - the key is absent: present false, no value, status ok;
// - the key is held: present true and its value, or no value when it holds
//   none (a NULL written by hand), status ok;
// - the read failed (the stored type differs, the database failed): status
//   failed with the reason, the other fields empty.
template <typename T> struct PreferenceRead {
    bool present = false;
    std::optional<T> value;
    Status status = Status::success();
};

// What an open store says about itself; open() fails instead when there is
// no usable store (nothing can then be read or written).
struct PreferenceStoreOpening {
    // Set when the database file was damaged and was set aside under another
    // name: the store is open and empty. Tells what happened, in words for the
    // user.
    std::optional<QString> recovered;
    // Set when the store can be read but not written (a file or folder
    // without write permission for this user): why. Reads work; every write
    // and removal fails with a text that says the settings cannot be written.
    std::optional<QString> readOnly;
};

// The typed key-value preference store: one SQLite database file,
// "preferences.sqlite3", in a given folder, with the table
// preferences(key TEXT PRIMARY KEY, type TEXT NOT NULL, value) where type is
// one of "int", "bool", "double", "string"; and beside it the photos that
// stored values refer to, each held once: photos(key TEXT PRIMARY KEY,
// base64 BLOB NOT NULL), keyed by photoKey() of the photo's Base64 text.
//
// Every write and removal is its own transaction and is on disk when the call
// returns. Keys this program does not know are never touched. Each instance
// has its own database connection; use it from one thread.
//
// Speaks to SQLite directly: long text goes between the database and one
// buffer of ours without the copies a driver layer adds.
class PreferenceStore {
public:
    static constexpr const char* kFileName = "preferences.sqlite3";

    // Nothing is opened yet; `folder` is created by open() when missing.
    explicit PreferenceStore(QString folder);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    QString filePath() const;

    // Opens the database, creating it when missing. A file that is damaged
    // (not a database, its settings table failing the integrity check,
    // another program's table)
    // is renamed to "preferences.sqlite3.damaged-<yyyyMMdd-HHmmss>" (with its
    // journal files beside it) and a fresh store takes its place; it is never
    // deleted. A sound file that cannot be written is opened for reading
    // (see PreferenceStoreOpening::readOnly). One that cannot be read at all
    // for another reason (held by another program, no permission) is an
    // error and is left as it is. Once open, later calls return the first
    // call's result.
    Result<PreferenceStoreOpening> open();
    bool isOpen() const;
    bool isReadOnly() const { return m_readOnly.has_value(); }

    // Copies the rows of `keys` byte for byte, with their types, into a
    // database of the same table beside the store, named
    // "preferences.sqlite3.unread-<digest of the rows>": the same values are
    // set aside once, in one file. Keys not held are left out. Returns the
    // copy's path, or why it could not be made.
    Result<QString> copyRowsAside(const QStringList& keys);

    // False also when the store is not open or the question fails.
    bool contains(const QString& key) const;
    // Every key held, in no particular order; empty when the store is not open.
    QStringList keys() const;

    // A value of another stored type is an error, not a conversion.
    PreferenceRead<qint64> readInt(const QString& key) const;
    PreferenceRead<bool> readBool(const QString& key) const;
    PreferenceRead<double> readDouble(const QString& key) const;
    PreferenceRead<QString> readString(const QString& key) const;
    // A string's text as UTF-8 bytes, without a turn through UTF-16: for long
    // values (the preset list runs to hundreds of megabytes).
    PreferenceRead<QByteArray> readUtf8(const QString& key) const;

    // Store `value` under `key` with its type, replacing any value of any
    // type.
    Status writeInt(const QString& key, qint64 value);
    Status writeBool(const QString& key, bool value);
    // NaN cannot be stored.
    Status writeDouble(const QString& key, double value);
    Status writeString(const QString& key, const QString& value);
    // Stored exactly as writeString stores the same text; `utf8` must be
    // valid UTF-8.
    Status writeUtf8(const QString& key, const QByteArray& utf8);
    // Removing an absent key succeeds.
    Status remove(const QString& key);

    // Runs `work` as one transaction: every write it makes lands, or none
    // (its failure, or a failed commit, rolls them all back).
    Status inTransaction(const std::function<Status()>& work);

    // ---- photos
    // The key a photo is stored under: the hex SHA-256 of its Base64 text
    // (one text per photo: standard alphabet, padded).
    static QString photoKey(const QByteArray& base64);
    // The keys of every stored photo; empty when the store is not open.
    Result<QSet<QString>> photoKeys() const;
    // The Base64 text stored under `key`. A missing row, or one that is not
    // Base64 text of a whole number of groups (damaged), is an error.
    Result<QByteArray> readPhoto(const QString& key) const;
    // Stores the photo under photoKey(base64) unless a row has that key
    // already; returns the key.
    Result<QString> writePhoto(const QByteArray& base64);
    // Removes every photo whose key is not in `keep`.
    Status removePhotosExcept(const QSet<QString>& keep);

    // Rewrites the file without its free pages, in large pages (as a new
    // store has them). All or nothing; the values stay as they are.
    Status compact();

private:
    enum class ValueType { integer, boolean, real, text };

    // The stored value checked against `type`: absent, no value, a value of
    // that type (as SQLite gives it), or an error.
    // With `asBytes` a text value comes as its UTF-8 bytes (a QByteArray).
    PreferenceRead<QVariant> readChecked(const QString& key, ValueType type, bool asBytes = false) const;
    // A text value may be a QString or UTF-8 bytes in a QByteArray.
    Status write(const QString& key, ValueType type, const QVariant& value);

    struct Attempt {
        std::optional<QString> error;
        // The file is not a sound store (not a database, failing the
        // integrity check, another table): set it aside. Any other failure
        // (held by another connection, no permission, an I/O error) leaves it.
        bool damaged = false;
    };
    // The text of the last failure on the connection.
    QString lastError() const;
    // What a write says while the store cannot be written.
    QString cannotWriteText() const;
    // Opens the connection and checks that the file is a usable store.
    Attempt tryOpen();
    void closeConnection();
    // Renames the database file (and its journal files) aside; gives the
    // new name.
    Result<QString> setDamagedFileAside();

    QString m_folder;
    sqlite3* m_db = nullptr;
    // Text is kept as UTF-8, so its stored bytes can be read as they are (a
    // database made elsewhere may keep UTF-16).
    bool m_utf8 = true;
    // Why the store cannot be written, when it cannot.
    std::optional<QString> m_readOnly;
    // False for a store opened for reading that has no table yet: every
    // key is absent.
    bool m_hasTable = true;
    // False for a store opened for reading that has no photo table yet.
    bool m_hasPhotos = true;
    // Set once open() has succeeded.
    std::optional<PreferenceStoreOpening> m_opening;
};
