#pragma once

// SQLite helpers shared by the preference store's files.

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

namespace sqlitestore {

// The file is not a database, or not a sound one. An SQL error while the
// file is checked means another program's table.
inline bool isDamage(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_ERROR;
}

// One prepared statement, finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (db)
            m_code = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return m_statement && m_code == SQLITE_OK; }
    sqlite3_stmt* get() const { return m_statement; }
    int code() const { return m_code; }

    void bindText(int index, const QByteArray& utf8)
    {
        // The bytes outlive the statement's use of them: no copy.
        sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_STATIC,
                            SQLITE_UTF8);
    }
    // Ready to run again with new bindings.
    void reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step()
    {
        m_code = sqlite3_step(m_statement);
        return m_code;
    }
    QString text(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
    }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_code = SQLITE_MISUSE;
};

} // namespace sqlitestore
