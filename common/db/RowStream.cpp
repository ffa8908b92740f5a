/*
 * Reads a select one row at a time through a single prepared statement, so only the current row is
 * held. open prepares the translated text, keeps each column's declared type in upper case and
 * steps to the first row, and moveNext steps again. A step that ends or fails drops the statement,
 * which is what eof() tests and what makes value() return Null.
 */
#include "RowStream.h"

#include <sqlite3.h>

namespace db {

bool RowStream::open(const QString& jetSql, const QVariantList& params) {
    close();
    m_db.clearError();
    m_stmt = m_db.prepareJet(jetSql, params);
    if (!m_stmt) {
        m_error = m_db.lastError();
        // Preparation can fail without the database recording an error, so kEngineFailure is put
        // in to make lastError set whenever false is returned.
        if (!m_error.isSet())
            m_error.number = kEngineFailure;
        return false;
    }
    sqlite3_stmt* st = m_stmt.get();
    const int n = sqlite3_column_count(st);
    m_declared.resize(n);
    for (int c = 0; c < n; ++c) {
        const char* decl = sqlite3_column_decltype(st, c);
        m_declared[c] = decl ? QByteArray(decl).toUpper() : QByteArray();
    }
    return step();
}

void RowStream::close() {
    m_stmt = Statement();
    m_declared.clear();
    m_error.clear();
}

bool RowStream::moveNext() {
    return m_stmt && step();
}

bool RowStream::step() {
    const int rc = m_stmt.step();
    if (rc == SQLITE_ROW)
        return true;
    // The end of the rows also releases the statement, so eof() turns true, but SQLITE_DONE is
    // still a success.
    m_stmt = Statement();
    if (rc == SQLITE_DONE)
        return true;
    m_db.setEngineError(kEngineFailure);
    m_error = m_db.lastError();
    if (!m_error.isSet())
        m_error.number = kEngineFailure;
    return false;
}

QVariant RowStream::value(int column) const {
    if (!m_stmt || column < 0 || column >= m_declared.size())
        return QVariant();
    return columnValue(m_stmt.get(), column, m_declared[column]);
}

} // namespace db
