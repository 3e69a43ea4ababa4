#include "services/preference_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <cmath>

namespace {

const char* typeName(int type)
{
    static const char* const names[] = {"int", "bool", "double", "string"};
    return names[type];
}

// SQLite's primary result codes for a file held by another connection.
bool isBusyError(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && ((code & 0xff) == 5 || (code & 0xff) == 6);
}

QString errorText(const QSqlError& error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("erro desconhecido do banco de dados") : text;
}

QString nextConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("quellbrix-preferences-%1").arg(++counter);
}

} // namespace

PreferenceStore::PreferenceStore(QString folder)
    : m_folder(std::move(folder)), m_connectionName(nextConnectionName())
{
}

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
    return m_opening.has_value();
}

PreferenceStoreOpening PreferenceStore::open()
{
    if (m_opening)
        return *m_opening;
    if (!QDir().mkpath(m_folder))
        return {QStringLiteral("não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(m_folder)), {}};

    const bool existed = QFileInfo::exists(filePath());
    Attempt first = tryOpen();
    if (!first.error) {
        m_opening = PreferenceStoreOpening{};
        return *m_opening;
    }
    closeConnection();
    if (!existed || first.busy)
        return {first.error, {}};

    const SetAside aside = setDamagedFileAside();
    if (aside.error)
        return {QStringLiteral("%1; o arquivo danificado não pôde ser posto de lado: %2")
                    .arg(*first.error, *aside.error),
                {}};
    const Attempt fresh = tryOpen();
    if (fresh.error) {
        closeConnection();
        return {fresh.error, {}};
    }
    m_opening = PreferenceStoreOpening{
        {},
        QStringLiteral("o arquivo de configurações estava danificado (%1) e foi guardado como %2; "
                       "começando com configurações novas")
            .arg(*first.error, aside.fileName)};
    return *m_opening;
}

PreferenceStore::Attempt PreferenceStore::tryOpen()
{
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (!db.isValid())
        return {QStringLiteral("o driver SQLite não está disponível"), false};
    db.setDatabaseName(filePath());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
    if (!db.open())
        return {errorText(db.lastError()), isBusyError(db.lastError())};

    QSqlQuery query(db);
    const auto run = [&](const QString& sql) -> std::optional<QSqlError> {
        if (!query.exec(sql))
            return query.lastError();
        return std::nullopt;
    };
    // Checks first, before anything is written: SQLite opens any file
    // lazily, and a file that fails them is kept as it is.
    std::optional<QSqlError> failed = run(QStringLiteral("PRAGMA quick_check"));
    if (!failed && (!query.next() || query.value(0).toString() != QLatin1String("ok")))
        return {QStringLiteral("verificação de integridade falhou: %1").arg(query.value(0).toString()), false};
    // A table of that name from somewhere else fails here.
    if (!failed)
        failed =
            run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'preferences'"));
    if (!failed && query.next())
        failed = run(QStringLiteral("SELECT key, type, value FROM preferences LIMIT 1"));
    if (!failed)
        failed = run(QStringLiteral("PRAGMA encoding"));
    if (!failed)
        m_utf8 = query.next() && query.value(0).toString() == QLatin1String("UTF-8");
    if (!failed)
        failed = run(QStringLiteral("PRAGMA journal_mode=WAL"));
    if (!failed)
        failed = run(QStringLiteral("PRAGMA synchronous=FULL"));
    if (!failed)
        failed = run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS preferences(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)"));
    if (failed)
        return {errorText(*failed), isBusyError(*failed)};
    return {};
}

void PreferenceStore::closeConnection()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

PreferenceStore::SetAside PreferenceStore::setDamagedFileAside()
{
    const QString base = filePath() + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = base + QStringLiteral("-%1").arg(n);

    QFile file(filePath());
    if (!file.rename(target))
        return {{}, file.errorString()};
    // The journal belongs to the damaged file; left here it would be read
    // into the fresh one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString journal = filePath() + QLatin1String(suffix);
        if (QFileInfo::exists(journal) && !QFile::rename(journal, target + QLatin1String(suffix)))
            return {{}, QStringLiteral("não foi possível mover %1").arg(journal)};
    }
    return {QFileInfo(target).fileName(), {}};
}

bool PreferenceStore::contains(const QString& key) const
{
    if (!isOpen())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("SELECT 1 FROM preferences WHERE key = ?"));
    query.addBindValue(key);
    return query.exec() && query.next();
}

QStringList PreferenceStore::keys() const
{
    QStringList keys;
    if (!isOpen())
        return keys;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (query.exec(QStringLiteral("SELECT key FROM preferences")))
        while (query.next())
            keys << query.value(0).toString();
    return keys;
}

PreferenceRead<QVariant> PreferenceStore::readChecked(const QString& key, ValueType type, bool asBytes) const
{
    PreferenceRead<QVariant> read;
    if (!isOpen()) {
        read.error = QStringLiteral("as configurações não estão abertas");
        return read;
    }
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    // CAST AS BLOB hands over a text's stored UTF-8 bytes as they are.
    query.prepare(
        asBytes ? QStringLiteral("SELECT type, typeof(value), CAST(value AS BLOB) FROM preferences WHERE key = ?")
                : QStringLiteral("SELECT type, typeof(value), value FROM preferences WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec()) {
        read.error = QStringLiteral("não foi possível ler \"%1\": %2").arg(key, errorText(query.lastError()));
        return read;
    }
    if (!query.next())
        return read;

    const QString storedType = query.value(0).toString();
    const QString sqlType = query.value(1).toString();
    const QString wanted = QString::fromLatin1(typeName(int(type)));
    if (storedType != wanted) {
        read.error = QStringLiteral("\"%1\" guarda um valor do tipo %2, não %3").arg(key, storedType, wanted);
        return read;
    }
    read.present = true;
    if (sqlType == QLatin1String("null"))
        return read;

    const QVariant value = query.value(2);
    bool fits = false;
    switch (type) {
    case ValueType::integer:
        fits = sqlType == QLatin1String("integer");
        break;
    case ValueType::boolean:
        fits = sqlType == QLatin1String("integer") && (value.toLongLong() == 0 || value.toLongLong() == 1);
        break;
    case ValueType::real:
        fits = sqlType == QLatin1String("real") || sqlType == QLatin1String("integer");
        break;
    case ValueType::text:
        fits = sqlType == QLatin1String("text");
        break;
    }
    if (!fits) {
        read.present = false;
        read.error = QStringLiteral("o valor de \"%1\" está danificado").arg(key);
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
    read.error = std::move(raw.error);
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
    if (!m_utf8)
        return convertRead<QByteArray>(readChecked(key, ValueType::text),
                                       [](const QVariant& v) { return v.toString().toUtf8(); });
    return convertRead<QByteArray>(readChecked(key, ValueType::text, true),
                                   [](const QVariant& v) { return v.toByteArray(); });
}

std::optional<QString> PreferenceStore::write(const QString& key, ValueType type, const QVariant& value)
{
    if (!isOpen())
        return QStringLiteral("as configurações não estão abertas");
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // Bytes are bound as a blob; CAST AS TEXT stores them as the text they
    // hold, the same value a string gives.
    const bool bytesAsText = type == ValueType::text && value.typeId() == QMetaType::QByteArray;
    // One statement in autocommit mode: its own transaction, synced on commit.
    query.prepare(
        bytesAsText
            ? QStringLiteral("INSERT INTO preferences(key, type, value) VALUES(?, ?, CAST(? AS TEXT)) "
                             "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value")
            : QStringLiteral("INSERT INTO preferences(key, type, value) VALUES(?, ?, ?) "
                             "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"));
    query.addBindValue(key);
    query.addBindValue(QString::fromLatin1(typeName(int(type))));
    query.addBindValue(value);
    if (!query.exec())
        return QStringLiteral("não foi possível gravar \"%1\": %2").arg(key, errorText(query.lastError()));
    return std::nullopt;
}

std::optional<QString> PreferenceStore::writeInt(const QString& key, qint64 value)
{
    return write(key, ValueType::integer, QVariant(value));
}

std::optional<QString> PreferenceStore::writeBool(const QString& key, bool value)
{
    return write(key, ValueType::boolean, QVariant(qint64(value ? 1 : 0)));
}

std::optional<QString> PreferenceStore::writeDouble(const QString& key, double value)
{
    if (std::isnan(value))
        return QStringLiteral("\"%1\" não é um número").arg(key);
    return write(key, ValueType::real, QVariant(value));
}

std::optional<QString> PreferenceStore::writeString(const QString& key, const QString& value)
{
    // A null QString would be bound as SQL NULL.
    return write(key, ValueType::text, QVariant(value.isNull() ? QStringLiteral("") : value));
}

std::optional<QString> PreferenceStore::writeUtf8(const QString& key, const QByteArray& utf8)
{
    if (!m_utf8)
        return writeString(key, QString::fromUtf8(utf8));
    // An empty QByteArray may be null, which would be bound as SQL NULL.
    return write(key, ValueType::text, QVariant(utf8.isNull() ? QByteArray("") : utf8));
}

std::optional<QString> PreferenceStore::remove(const QString& key)
{
    if (!isOpen())
        return QStringLiteral("as configurações não estão abertas");
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("DELETE FROM preferences WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec())
        return QStringLiteral("não foi possível remover \"%1\": %2").arg(key, errorText(query.lastError()));
    return std::nullopt;
}
