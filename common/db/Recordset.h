#pragma once

#include "Catalog.h"
#include "DbError.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

namespace db {

class Database;

enum class RecordsetType { Table, Dynaset, Snapshot, ForwardOnly };
enum class EditMode { None, Edit, Add };

// A cursor over a table or the result of a query.
//
// Rows are identified by SQLite's rowid, which the table rules never give twice (see
// Database::ensureTableRules), so a row is never mistaken for another. A table recordset
// reads the ids in index order a batch at a time as moves reach them (so opening it costs the
// same whatever the table's size), and each row's values when it is visited; it sees rows that
// others added or deleted when it next moves to the first or last row, seeks, finds or counts. A
// query recordset reads its rows when it opens. Every change is written at once (inside the
// caller's transaction, if any): Edit reads the row as it is now, and Update or Delete of a row
// that another connection deleted fails with 3167, Update of a field that another connection
// changed since Edit with 3197; nothing is written then. Fields this recordset did not change may
// have been changed by others meanwhile.
class Recordset {
public:
    explicit Recordset(Database& db);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool openTable(const QString& table);
    bool open(const QString& jetSql, RecordsetType type = RecordsetType::Dynaset,
              const QVariantList& params = {});
    // Reads the rows again, keeping the same text; the current row becomes the first.
    bool requery();
    void close();
    bool isOpen() const { return m_open; }
    bool isUpdatable() const { return !m_table.isEmpty() && m_type != RecordsetType::Snapshot; }
    // Table name of a table recordset or single-table query.
    QString name() const { return m_name; }

    bool eof() const;
    bool bof() const;
    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrevious();
    int recordCount() const;
    // Zero-based position of the current row among the rows not deleted; -1 at BOF/EOF.
    int absolutePosition() const;
    // Moves to the row at that zero-based position; error 3021 when out of range.
    bool setAbsolutePosition(int position);

    QStringList fieldNames() const { return m_columns; }
    bool hasField(const QString& name) const { return column(name) >= 0; }
    const FieldDef* fieldDef(const QString& name) const;
    // The field's value in the current row (in the edit buffer while editing). An invalid
    // QVariant is Null. Sets lastError 3265 for an unknown name, 3021 without a current row.
    QVariant value(const QString& name);
    QVariant value(int column);
    // Writes into the edit buffer; needs AddNew or Edit first (error 3020).
    bool setValue(const QString& name, const QVariant& value);

    bool addNew();
    bool edit();
    bool update();
    void cancelUpdate();
    bool deleteRow();
    EditMode editMode() const { return m_editMode; }

    // Criteria in the Jet dialect over this recordset's field names, e.g. "Name = \"DMMR\"".
    bool findFirst(const QString& criteria, const QVariantList& params = {});
    bool findLast(const QString& criteria, const QVariantList& params = {});
    bool findNext(const QString& criteria, const QVariantList& params = {});
    bool findPrevious(const QString& criteria, const QVariantList& params = {});
    bool noMatch() const { return m_noMatch; }

    // Table recordsets: order by an index and find a row by its key values.
    bool setIndex(const QString& indexName);
    QString index() const { return m_index; }
    bool seek(const QString& op, const QVariantList& keys);

    // Bookmarks are the rows' ids; valid while the recordset is open.
    QVariant bookmark() const;
    bool setBookmark(const QVariant& bookmark);
    QVariant lastModified() const { return m_lastModified; }

    const Error& lastError() const { return m_error; }
    void clearError() { m_error.clear(); }

    // Called by the database after a rollback: cached rows may no longer be true.
    void afterRollback();

private:
    enum class At { Bof, Row, Eof, Deleted };
    static constexpr int kFirstIds = 64; // ids a table recordset reads first

    bool load(const QString& sql, const QVariantList& params);
    bool listTable(int limit = kFirstIds);
    bool appendIds();
    bool completeList();
    bool beforeReading(int pos);
    bool cacheOutdated() const;
    bool ensureList(bool checkOthers);
    bool stale(bool checkOthers) const;
    void markSeen();
    int positionOf(qint64 id) const;
    bool resolvePosition();
    const QVector<QVariant>* currentValues();
    const QVector<QVariant>* fetchLazy(qint64 id, int pos);
    bool readRow(qint64 id, QVector<QVariant>* values);
    QVariant defaultOf(int column);
    bool rowExists(qint64 id);
    int column(const QString& name) const;
    bool onRow() const { return m_open && m_at == At::Row; }
    bool find(const QString& criteria, const QVariantList& params, int from, int step);
    bool findInTable(const QString& criteria, const QVariantList& params, int from, int step);
    bool fail(int number, const QString& text = QString());
    bool failFromDb();
    QVariant coerce(int column, const QVariant& v, bool* ok);
    bool moveTo(int pos);
    QString orderBy() const;
    void setRows(const QVector<qint64>& ids);

    Database& m_db;
    bool m_open = false;
    RecordsetType m_type = RecordsetType::Dynaset;
    bool m_lazy = false;  // a table recordset: values read when visited
    bool m_keyed = false; // rows carry the table's rowid, so they can be written
    QString m_sql;        // translated text the rows were read with
    QString m_jet;        // text as given
    QVariantList m_params;
    QString m_table; // underlying table when changes can be written
    QString m_name;
    QStringList m_columns;
    QVector<FieldDef> m_defs;                    // per column, when known from the table
    QVector<std::optional<QVariant>> m_defaults; // constant defaults, worked out once
    QString m_readRowSql;
    QString m_fetchBatchSql;                // rows of a walk, a batch at a time
    QString m_fetchOneSql;                  // the row a Seek found
    QVector<QByteArray> m_declared;         // declared types of the columns, upper case
    QHash<QByteArray, QString> m_insertSql; // by the columns written
    // A name as spelt by the columns to the first column of that name in any case; made on the
    // first lookup, as loops read fields by name row after row.
    mutable QHash<QString, int> m_columnOfName;
    bool m_autoIncrement = false;
    bool m_hasRowIds = false;

    QVector<qint64> m_ids;             // rows in order
    QVector<QVector<QVariant>> m_rows; // their values, for a query recordset
    mutable QHash<qint64, int> m_positionOfId;
    mutable bool m_positionsValid = false;
    QHash<qint64, QVector<QVariant>> m_cache; // visited rows of a table recordset
    // The current row's values as value() last found them, and where and when.
    QVector<QVariant> m_current;
    bool m_currentValid = false;
    qint64 m_currentId = 0;
    int m_currentPos = -1;
    quint64 m_currentChange = 0;
    int m_lastFetchPos = -2;
    bool m_listValid = false;
    bool m_complete = true; // m_ids holds every row, not only the first ones
    quint64 m_cacheSerial = 0;
    quint64 m_cacheEpoch = 0;
    quint64 m_seenSerial = 0;
    quint64 m_seenEpoch = 0;
    quint64 m_seenVersion = 0;

    At m_at = At::Bof;
    int m_pos = -1;     // index in m_ids; -1 when not known yet (after a Seek or open)
    qint64 m_curId = 0; // the current (or just deleted) row

    EditMode m_editMode = EditMode::None;
    QVector<QVariant> m_buffer;
    QVector<QVariant> m_original;
    QVector<bool> m_dirty;
    bool m_noMatch = false;
    QString m_index;
    QStringList m_indexFields;
    QVariant m_lastModified;
    Error m_error;
};

} // namespace db
