#pragma once

#include "Database.h"
#include "DbError.h"

#include <QByteArray>
#include <QVariant>
#include <QVector>

namespace db {

// One pass over the rows of a select, read as it moves instead of all at open: for a table
// too large to hold twice. The values are those a forward-only Recordset gives. The statement
// stays open until the end or close(), so the database must outlive the stream.
class RowStream {
public:
    explicit RowStream(Database& db) : m_db(db) {}
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // Positions on the first row (or at the end when there is none); false with lastError set
    // when the text cannot be prepared or the first row cannot be read.
    bool open(const QString& jetSql, const QVariantList& params = {});
    void close();
    bool eof() const { return !m_stmt; }
    // False when already at the end, or when reading failed (lastError set; the stream ends).
    bool moveNext();
    // The value of a column of the current row; invalid (Null) at the end.
    QVariant value(int column) const;
    const Error& lastError() const { return m_error; }

private:
    bool step();

    Database& m_db;
    Statement m_stmt;
    QVector<QByteArray> m_declared; // per column, upper case
    Error m_error;
};

} // namespace db
