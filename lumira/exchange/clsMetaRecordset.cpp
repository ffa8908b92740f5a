/*
 * Writes the rows of queries into an exchange file as sections of merged columns, and merges such
 * sections back into the database. OpenFile sets up either a writer, which first writes the
 * header, or a reader over the mapped or fully read file. CheckLayout walks a copy of the reader
 * through every section before anything is merged. The two import methods then each read one
 * section in turn: they read its column records, check the table and field names through
 * checkNames and openTables, and read rows one at a time into the columns' shared Values, which
 * insertRow binds as parameters. A failure sets m_error through fail or failFrom and returns
 * false; MetaError thrown while reading or collating is caught and turned into the same form.
 */
#include "clsMetaRecordset.h"

#include "IdentifierText.h"
#include "MetaFieldName.h"
#include "clsMetaColumnsCollator.h"

#include "helpers/DateEntry.h"
#include "helpers/Version.h"

#include "db/Catalog.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <sqlite3.h>

namespace exchange {

namespace {

// Fields whose values other code later writes into statements: only identifier texts pass.
bool isIdentifierField(const QString& field) {
    // Only the field part of a qualified name is compared, and the comparison is case-sensitive.
    return field == QLatin1String("reviewid") || field == QLatin1String("nhid") ||
           field == QLatin1String("doctorid") || field == QLatin1String("userid");
}

// The value a field of a new row takes from a meta value.
QVariant fieldValue(const MetaValue& v, int type) {
    // A whole number stored in a boolean field becomes true for any nonzero value, so 5 gives
    // true. A date goes into a dbDate field as StoredDateText and into any other field as its raw
    // day count. Any other kind gives a null QVariant.
    switch (v.kind) {
    case kMetaLong:
        if (type == db::dbBoolean)
            return v.whole != 0;
        return qint64(v.whole);
    case kMetaDouble:
        return v.real;
    case kMetaDate:
        if (type == db::dbDate)
            return StoredDateText(v.real);
        return v.real;
    case kMetaText:
        return v.text;
    default:
        return {};
    }
}

// True when a is later than b, both read as the dates and times they show.
bool later(const QDateTime& a, const QDateTime& b) {
    // Dates are compared first; times are then compared as whole seconds of the day, so
    // milliseconds are ignored. For example, 10:00:00.900 against 10:00:00.100 gives 36000 against
    // 36000, which is not later.
    if (a.date() != b.date())
        return a.date() > b.date();
    return a.time().second() + 60 * (a.time().minute() + 60 * a.time().hour()) >
           b.time().second() + 60 * (b.time().minute() + 60 * b.time().hour());
}

QString shortened(const QString& s) {
    // A text longer than 40 characters is cut to its first 40 and given "...", making 43
    // characters; a text of exactly 40 is kept as it is.
    return s.size() > 40 ? s.left(40) + QStringLiteral("...") : s;
}

} // namespace

// A field of a table a section fills, and where its value comes from.
struct clsMetaRecordset::Link {
    QString field;
    // This is the field's type in the database, and fieldValue and insertRow use it to shape the
    // value.
    int type = db::dbText;
    // When the field is required and has no value from the file, insertRow fills it with an empty
    // text for text and memo fields, and with 0 for any other type.
    bool required = false;
    std::shared_ptr<clsMetaColumn> column; // null: the file has no values for it
    QVariant newRowValue;                  // what a new row holds when nothing is set
};

// The links follow the table's field order without the autoincrement fields, and the placeholders
// in insertSql match the links one for one, in that same order.
struct clsMetaRecordset::SectionTable {
    db::TableDef def;
    QList<Link> links;
    QString insertSql;
};

// QDir::toNativeSeparators shows the path with the platform's separators inside the quotes.
QString QuotedFilePath(const QString& path) {
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

// Each key counts its length plus 2 for quotes, plus 1 for a comma when the chunk already holds a
// key. The chunk closes after the key that pushes the total past the limit, so a chunk can run
// over by one key. For example, with limit 10, "abcd" counts 6 and "efgh" brings it to 13, so both
// keys form one chunk. No keys give an empty list.
QList<QStringList> ChunkKeysForDeletion(const QStringList& keys, int limit) {
    QList<QStringList> chunks;
    QStringList chunk;
    qsizetype length = 0;
    for (const QString& key : keys) {
        length += (chunk.isEmpty() ? 0 : 1) + key.size() + 2;
        chunk << key;
        if (length > limit) {
            chunks << chunk;
            chunk.clear();
            length = 0;
        }
    }
    if (!chunk.isEmpty())
        chunks << chunk;
    return chunks;
}

// The statement is prepared but never run. A column with both a table name and an origin name is
// qualified by them; an expression column is named by its result name with an empty table. If
// prepare fails, the list comes back empty and *error is set.
QStringList SourceFieldNames(db::Database& database, const QString& jetSql, db::Error* error) {
    QStringList names;
    // The error is cleared first, so a failed prepare reports its own error and not an earlier
    // one.
    database.clearError();
    db::Statement stmt = database.prepareJet(jetSql, {});
    if (!stmt) {
        if (error)
            *error = database.lastError();
        return names;
    }
    sqlite3_stmt* st = stmt.get();
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c) {
        const char* table = sqlite3_column_table_name(st, c);
        const char* origin = sqlite3_column_origin_name(st, c);
        if (table && origin)
            names << QualifiedFieldName(QString::fromUtf8(table), QString::fromUtf8(origin));
        else
            names << QualifiedFieldName(QString(), QString::fromUtf8(sqlite3_column_name(st, c)));
    }
    return names;
}

clsMetaRecordset::clsMetaRecordset(QObject* parent) : QObject(parent) {}

clsMetaRecordset::~clsMetaRecordset() {
    // Closing here flushes any pending writer output before the file goes away.
    CloseFile();
}

// The error is cleared before the new number and text are set. The method always returns false, so
// callers can write "return fail(...)".
bool clsMetaRecordset::fail(int number, const QString& text) {
    m_error.clear();
    m_error.number = number;
    m_error.text = text;
    return false;
}

// An error that was not set becomes kEngineFailure, so only a cancel ever fails with lastError
// unset.
bool clsMetaRecordset::failFrom(const db::Error& error) {
    m_error = error;
    if (!m_error.isSet())
        m_error.number = db::kEngineFailure;
    return false;
}

void clsMetaRecordset::startReports() {
    // The current second is taken as already reported, so the first Progress comes in a later
    // second.
    m_lastReportSecond = sys::Now().toSecsSinceEpoch();
    // Invalidating the timer makes the next cancelled() call read the clock.
    m_sinceClockRead.invalidate();
}

bool clsMetaRecordset::cancelled(double portion) {
    // Reading the clock costs more than a row: look at it on a section's first row and then
    // every few hundredths of a second, which still reports each new second.
    if (m_sinceClockRead.isValid() && m_sinceClockRead.elapsed() < 50)
        return false;
    // The timer restarts before the clock is read, so the next 50 ms skip the clock whatever this
    // call decides.
    m_sinceClockRead.start();
    const qint64 second = sys::Now().toSecsSinceEpoch();
    if (second <= m_lastReportSecond)
        return false;
    m_lastReportSecond = second;
    bool cancel = false;
    // Slots set cancel through the reference, and the value left after they ran decides whether
    // the handling stops.
    emit Progress(portion, cancel);
    return cancel;
}

// ---------------------------------------------------------------- the file

bool clsMetaRecordset::OpenFile(const QString& sFileName, int eOperation) {
    // An earlier file, writer, reader or map is released before the new file is opened.
    CloseFile();
    m_error.clear();
    m_fileName = sFileName;
    // Any operation value other than kWrite means reading.
    m_operation = eOperation == kWrite ? kWrite : kRead;
    const bool writing = m_operation == kWrite;
    const QString title =
        writing ? QStringLiteral("Export Lumira Reviews") : QStringLiteral("Import Lumira Reviews");
    const QFileInfo info(sFileName);

    // A missing import file is only shown to the user; the method returns false with lastError
    // cleared.
    if (!writing && !info.exists()) {
        ui::MsgBox(QStringLiteral("Import file does not exist.\n") + QuotedFilePath(sFileName),
                   ui::Icon::Warning, ui::Buttons::Ok, title, MessageParent);
        return false;
    }
    // An existing file is removed first; a directory is left as it is and fails below.
    if (writing && info.exists() && !info.isDir())
        QFile::remove(sFileName);

    m_file.setFileName(sFileName);
    const bool opened =
        !info.isDir() &&
        m_file.open(writing ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadOnly);
    if (!opened) {
        // The error number is chosen in this order: a missing parent directory first, then a
        // permissions error from QFile, and otherwise the general access error.
        int number = 75;
        QString text = QStringLiteral("Path/File access error");
        if (!info.absoluteDir().exists()) {
            number = 76;
            text = QStringLiteral("Path not found");
        } else if (m_file.error() == QFileDevice::PermissionsError) {
            number = 70;
            text = QStringLiteral("Permission denied");
        }
        fail(number, text);
        ui::MsgBox(QStringLiteral("Error %1, %2\n(%3 file is %4)")
                       .arg(number)
                       .arg(text, writing ? QStringLiteral("Export") : QStringLiteral("Import"),
                            QuotedFilePath(sFileName)),
                   ui::Icon::Critical, ui::Buttons::Ok, title, MessageParent);
        return false;
    }

    if (writing) {
        m_writer = std::make_unique<ExchangeWriter>(&m_file);
        m_writer->writeHeader(lumira::FormatDate(sys::Today()), lumira::VersionNumber());
        // If the header cannot be flushed, the partly written file is closed and removed before
        // the method fails.
        if (!m_writer->flush()) {
            CloseFile();
            QFile::remove(sFileName);
            return fail(61, QStringLiteral("Disk full"));
        }
        return true;
    }

    const qint64 size = m_file.size();
    const char* data = nullptr;
    if (size > 0) {
        // The whole file is mapped. If mapping fails, it is read into m_readBuffer, which must
        // then live as long as the reader. An empty file gives the reader a null pointer and
        // length 0.
        m_map = m_file.map(0, size);
        if (m_map) {
            data = reinterpret_cast<const char*>(m_map);
        } else {
            m_readBuffer = m_file.readAll();
            data = m_readBuffer.constData();
        }
    }
    m_reader = std::make_unique<ExchangeReader>(data, data ? size : 0);
    // ImportStyle is reset for each opened file, so the import-style question is asked at most
    // once per import.
    ImportStyle = 0;
    // Reading the header fills DateBeingRead and LumiraVersionBeingRead.
    if (!m_reader->readHeader(&DateBeingRead, &LumiraVersionBeingRead)) {
        CloseFile();
        ui::MsgBox(QStringLiteral("File is not a Lumira Export/Import file.\n") +
                       QuotedFilePath(sFileName),
                   ui::Icon::Warning, ui::Buttons::Ok, title, MessageParent);
        return false;
    }
    return true;
}

void clsMetaRecordset::CloseFile() {
    if (m_writer) {
        // The writer is flushed before it is destroyed, so buffered output reaches the file.
        m_writer->flush();
        m_writer.reset();
    }
    // The reader is reset before the map is released and the buffer cleared, because it was given
    // a pointer into one of them.
    m_reader.reset();
    if (m_map) {
        m_file.unmap(m_map);
        m_map = nullptr;
    }
    m_readBuffer.clear();
    if (m_file.isOpen())
        m_file.close();
}

bool clsMetaRecordset::CheckLayout(const QList<QStringList>& sectionTables, int requiredSections) {
    m_error.clear();
    m_sectionsInFile = 0;
    m_faultySection = 0;
    if (!m_reader)
        return fail(52, QStringLiteral("Bad file name or number"));
    // A walker of its own: the sections are read again when they are merged.
    ExchangeReader walker = *m_reader;
    try {
        int n = 0;
        for (; !walker.atEnd(); ++n) {
            // FaultySection is set before each section is read, so a MetaError or a name failure
            // names the section being read.
            m_faultySection = n;
            // A section beyond those listed in sectionTables fails and reports the bytes left in
            // the file.
            if (n >= sectionTables.size())
                return fail(kInvalidFileFormat,
                            QStringLiteral("Invalid file format (%1 bytes after the last section)")
                                .arg(walker.remaining()));
            clsMetaColumns columns;
            walker.readSectionRecords(columns);
            QStringList named;
            // Each section gets a fresh list of names, so one section's tables do not count for
            // the next.
            if (!checkNames(columns, sectionTables.at(n), &named))
                return false;
            for (qint32 r = 0; r < columns.NumberOfRows; ++r)
                walker.skipRow();
        }
        if (n < requiredSections) {
            // A missing required section is reported as the first one absent, which is index n.
            m_faultySection = n;
            return fail(kPastEndOfFile, QStringLiteral("Input past end of file"));
        }
        // SectionsInFile is set only when the whole walk succeeds.
        m_sectionsInFile = n;
    } catch (const MetaError& e) {
        return fail(e.number(), e.text());
    }
    return true;
}

// ---------------------------------------------------------------- writing a section

bool clsMetaRecordset::ExportToFile(db::Database& database, const QString& jetSql,
                                    const QString& sKeyFieldName) {
    m_error.clear();
    if (!m_writer)
        return fail(52, QStringLiteral("Bad file name or number"));
    db::Recordset rs(database);
    if (!rs.open(jetSql, db::RecordsetType::Snapshot))
        return failFrom(rs.lastError());

    // 1. Count the rows.
    if (!rs.eof())
        rs.moveLast();
    const int rowCount = rs.recordCount();
    rs.moveFirst();

    // 2. Name every field by its source.
    db::Error namesError;
    const QStringList names = SourceFieldNames(database, jetSql, &namesError);
    if (namesError.isSet())
        return failFrom(namesError);
    const int fieldCount = int(rs.fieldNames().size());
    // Index c must mean the same field in names and in the recordset, because both are read by
    // that index.
    if (names.size() != fieldCount)
        return fail(db::kEngineFailure, QStringLiteral("The query's fields could not be named."));

    // The other tables' fields of the key's name, which take the key where their row is
    // missing (an outer join gives them Null there).
    int keyIndex = -1;
    QVector<bool> takesKey(fieldCount, false);
    if (!sKeyFieldName.isEmpty()) {
        const QString key = QualifyFieldName(sKeyFieldName);
        QString keyTable, keyField;
        SplitQualifiedName(key, &keyTable, &keyField);
        keyIndex = int(names.indexOf(key));
        if (keyIndex < 0)
            return fail(db::kEngineFailure,
                        QStringLiteral("The query has no field %1.").arg(sKeyFieldName));
        // Each other column whose field part equals the key's field name, compared
        // case-sensitively, takes the key where it is Null. For example, with key
        // reviews.reviewid, the column notes.reviewid takes it.
        for (int c = 0; c < fieldCount; ++c) {
            QString table, field;
            takesKey[c] = c != keyIndex && SplitQualifiedName(names.at(c), &table, &field) &&
                          field == keyField;
        }
    }
    const auto valueOf = [&](int c) {
        QVariant v = rs.value(c);
        return takesKey.at(c) && v.isNull() ? rs.value(keyIndex) : v;
    };

    try {
        // Every field is named before the first row, as the collator needs.
        clsMetaColumnsCollator collator;
        for (int c = 0; c < fieldCount; ++c)
            collator.setColumnName(c, names.at(c));

        // 3. First pass: merge the fields.
        startReports();
        // Each row is counted once in each of the two passes. With 100 rows, the first pass ends
        // at 0.5 and the second at 1.0; with no rows, 1 avoids dividing by zero.
        const double total = rowCount > 0 ? 2.0 * rowCount : 1.0;
        int handled = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            collator.AboutToCollateNewRow();
            for (int c = 0; c < fieldCount; ++c)
                collator.setColumnValue(c, valueOf(c));
            // A cancel returns false and leaves lastError unset.
            if (cancelled(++handled / total))
                return false;
        }

        // 4. The column records.
        const clsMetaColumns& columns = collator.MetaColumns();
        // The row slots say, in write order, which merged column each value of a row comes from.
        const QVector<RowSlot> rowSlots = m_writer->writeSectionRecords(columns);

        // 5.-6. The rows, each value from the highest field of its column.
        if (rs.recordCount() != rowCount)
            return false;
        m_writer->writeRowCount(rowCount);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            for (const RowSlot& rowSlot : rowSlots)
                m_writer->writeValue(
                    rowSlot, NormaliseMetaValue(valueOf(rowSlot.column->HighestColumnIndex)));
            if (cancelled(++handled / total))
                return false;
        }
    } catch (const MetaError& e) {
        return fail(e.number(), e.text());
    }
    if (!m_writer->flush())
        return fail(61, QStringLiteral("Disk full"));
    // 7.
    return rs.recordCount() == rowCount;
}

// ---------------------------------------------------------------- merging a section

bool clsMetaRecordset::checkNames(const clsMetaColumns& columns, const QStringList& allowedTables,
                                  QStringList* named) {
    // Each name must split into a table and a field that are both valid identifiers. A table
    // already in named is skipped, while a new one must be in allowedTables, compared
    // case-insensitively. named keeps the tables in the order they first appear, and that order
    // becomes the insert order in openTables.
    for (int c = 0; c < columns.Count(); ++c) {
        for (const QString& name : columns.MetaColumn(c)->ColumnNames) {
            QString table, field;
            if (!SplitQualifiedName(name, &table, &field) || !db::isValidIdentifier(table) ||
                !db::isValidIdentifier(field))
                return fail(
                    kInvalidFileFormat,
                    QStringLiteral("Invalid file format (field name %1)").arg(shortened(name)));
            if (named->contains(table))
                continue;
            if (!allowedTables.contains(table, Qt::CaseInsensitive))
                return fail(
                    kInvalidFileFormat,
                    QStringLiteral("Invalid file format (table %1 not expected here)").arg(table));
            *named << table;
        }
    }
    return true;
}

bool clsMetaRecordset::openTables(db::Database& database, const clsMetaColumns& columns,
                                  const QStringList& allowedTables, QList<SectionTable>* tables) {
    QStringList named;
    if (!checkNames(columns, allowedTables, &named))
        return false;
    for (const QString& table : std::as_const(named)) {
        SectionTable t;
        // A table that is allowed but absent from the database fails with 3078.
        t.def = database.tableDef(table);
        if (!t.def.isValid())
            return fail(3078, QStringLiteral("Cannot find the table '%1'.").arg(table));
        QStringList fields;
        QStringList marks;
        for (const db::FieldDef& f : std::as_const(t.def.fields)) {
            // Autoincrement fields are left out, so the database gives the new row its own value.
            if (f.attributes & db::dbAutoIncrField)
                continue;
            Link link;
            link.field = f.name;
            link.type = f.type;
            link.required = f.required;
            link.column = columns.MetaColumnContainingField(QualifiedFieldName(t.def.name, f.name));
            if (!link.column && !link.required)
                continue; // the new row's own value stays
            // The default expression is evaluated once, through a SELECT, and used for every row
            // where the file's value is empty. A boolean field with no default gets false.
            if (!f.defaultValue.isEmpty())
                link.newRowValue = database.scalar(QStringLiteral("SELECT ") + f.defaultValue);
            else if (f.type == db::dbBoolean)
                link.newRowValue = false;
            t.links << link;
            fields << QLatin1Char('[') + f.name + QLatin1Char(']');
            marks << QStringLiteral("?");
        }
        t.insertSql =
            QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                .arg(t.def.name, fields.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        *tables << t;
    }
    return true;
}

bool clsMetaRecordset::insertRow(db::Database& database, const SectionTable& table) {
    // A table with no links gets no row.
    if (table.links.isEmpty())
        return true;
    QVariantList values;
    values.reserve(table.links.size());
    for (const Link& link : table.links) {
        // The values are chosen in this order: the current row's file value, then newRowValue for
        // optional fields, then an empty text or 0 for required ones. link.column is the same
        // object that readRow updates, so each call sees the row just read.
        if (link.column && !link.column->Value.isEmpty())
            values << fieldValue(link.column->Value, link.type);
        else if (!link.required)
            values << link.newRowValue;
        else if (link.type == db::dbText || link.type == db::dbMemo)
            values << QString(QLatin1String(""));
        else
            values << 0;
    }
    if (!database.execute(table.insertSql, values))
        return failFrom(database.lastError());
    return true;
}

bool clsMetaRecordset::checkIdentifiers(const QList<std::shared_ptr<clsMetaColumn>>& columns) {
    for (const auto& column : columns) {
        const MetaValue& v = column->Value;
        // Empty values pass; any other value must be a text of identifier shape. A value that is
        // not text is shown as "?" in the message.
        if (v.isEmpty())
            continue;
        if (v.kind != kMetaText || !IsIdentifierText(v.text))
            return fail(kInvalidFileFormat,
                        QStringLiteral("Invalid file format (identifier %1)")
                            .arg(shortened(v.kind == kMetaText ? v.text : QStringLiteral("?"))));
    }
    return true;
}

namespace {

// Columns of a section whose values must be identifier texts.
QList<std::shared_ptr<clsMetaColumn>> identifierColumns(const clsMetaColumns& columns) {
    QList<std::shared_ptr<clsMetaColumn>> found;
    for (int c = 0; c < columns.Count(); ++c) {
        const auto column = columns.MetaColumn(c);
        for (const QString& name : column->ColumnNames) {
            QString table, field;
            // Once any of its names is an identifier field, the column is added and the search
            // moves on, so no column is listed twice.
            if (SplitQualifiedName(name, &table, &field) && isIdentifierField(field)) {
                found << column;
                break;
            }
        }
    }
    return found;
}

} // namespace

bool clsMetaRecordset::ImportParentRecordsetFromFile(db::Database& database,
                                                     const QString& sUniqueIDFieldName,
                                                     const QString& sTimeStampFieldName,
                                                     LoadedIds& cLoadedIDs,
                                                     const QStringList& allowedTables) {
    m_error.clear();
    // cLoadedIDs is cleared even when the method fails straight away.
    cLoadedIDs.clear();
    if (!m_reader)
        return fail(52, QStringLiteral("Bad file name or number"));
    try {
        // 1. The records, the tables they name, the key and the time stamp.
        clsMetaColumns columns;
        m_reader->readSectionRecords(columns);
        QList<SectionTable> tables;
        if (!openTables(database, columns, allowedTables, &tables))
            return false;
        // A section without rows still has its names and tables checked, and then loads nothing.
        if (columns.NumberOfRows == 0)
            return true;

        QString keyTableName, keyField;
        SplitQualifiedName(QualifyFieldName(sUniqueIDFieldName), &keyTableName, &keyField);
        const auto keyColumn = columns.MetaColumnContainingField(sUniqueIDFieldName);
        const SectionTable* keyTable = nullptr;
        // If several opened tables match the key's table name, the last one found is used.
        for (const SectionTable& t : std::as_const(tables))
            if (t.def.name.compare(keyTableName, Qt::CaseInsensitive) == 0)
                keyTable = &t;
        if (!keyColumn || !keyTable)
            return fail(
                kInvalidFileFormat,
                QStringLiteral("Invalid file format (no %1 values)").arg(sUniqueIDFieldName));
        // If the file has no time stamp column, stampColumn stays null, and the stamp is then read
        // as an empty value.
        std::shared_ptr<clsMetaColumn> stampColumn;
        QString stampTable, stampField;
        if (!sTimeStampFieldName.isEmpty()) {
            stampColumn = columns.MetaColumnContainingField(sTimeStampFieldName);
            SplitQualifiedName(QualifyFieldName(sTimeStampFieldName), &stampTable, &stampField);
        }
        // Other tables that hold the key: their rows go with the key table's.
        QList<QPair<QString, QString>> keyedTables;
        // The key column's other tables held the key value in every row, so their rows are deleted
        // together with the key table's row.
        for (const QString& name : std::as_const(keyColumn->ColumnNames)) {
            QString table, field;
            SplitQualifiedName(name, &table, &field);
            if (table.compare(keyTable->def.name, Qt::CaseInsensitive) != 0)
                keyedTables << qMakePair(table, field);
        }
        const auto idColumns = identifierColumns(columns);
        // The lookup reads the time stamp field when one is given; otherwise only whether the
        // key's row exists matters.
        const QString lookup =
            QStringLiteral("select [%1] from [%2] where [%3] = ?")
                .arg(stampField.isEmpty() ? keyField : stampField, keyTable->def.name, keyField);

        // 3. The rows.
        startReports();
        const qint32 rows = columns.NumberOfRows;
        for (qint32 r = 0; r < rows; ++r) {
            // readRow puts this row's values into every column's Value, and that includes the
            // columns that Links and keyColumn point at.
            m_reader->readRow();
            if (cancelled(double(r + 1) / rows))
                return false;
            // An error that checkIdentifiers already set is kept; only an empty key gets the
            // "empty key" error.
            if (keyColumn->Value.isEmpty() || !checkIdentifiers(idColumns) ||
                !checkIdentifiers({keyColumn}))
                return m_error.isSet() ? false
                                       : fail(kInvalidFileFormat,
                                              QStringLiteral("Invalid file format (empty key)"));
            const QString key = keyColumn->Value.text;

            db::Recordset found(database);
            if (!found.open(lookup, db::RecordsetType::Snapshot, {key}))
                return failFrom(found.lastError());
            bool load = found.eof();
            if (!load && !sTimeStampFieldName.isEmpty()) {
                const MetaValue& f = stampColumn ? stampColumn->Value : MetaValue();
                if (!f.isEmpty() && f.kind != kMetaDate)
                    return fail(kInvalidFileFormat,
                                QStringLiteral("Invalid file format (time stamp)"));
                const QVariant stored = found.value(0);
                // A stored value that is not a QDateTime counts as a missing stamp.
                const QDateTime d = stored.metaType().id() == QMetaType::QDateTime
                                        ? stored.toDateTime()
                                        : QDateTime();
                const bool fileMissing = f.isEmpty();
                const bool dbMissing = !d.isValid();
                // When exactly one side lacks a stamp, the row loads only if the database's stamp
                // is the one missing. For example, a file stamp against a Null in the database
                // loads the row.
                if (fileMissing != dbMissing) {
                    load = dbMissing;
                } else {
                    // When both sides have a stamp, or neither has one, the answer is asked once
                    // and kept for the rest of the file. With no question set, the answer is
                    // kKeepInLumira.
                    if (ImportStyle == 0)
                        ImportStyle = ImportStyleQuestion ? ImportStyleQuestion() : kKeepInLumira;
                    if (ImportStyle == kKeepFromFile)
                        load = true;
                    else if (ImportStyle == kKeepNewest)
                        load = !fileMissing && later(DateFromDayCount(f.real), d);
                    else
                        load = false;
                }
            }
            const bool exists = !found.eof();
            // The lookup is closed before the rows of that key are deleted.
            found.close();
            if (!load)
                continue;
            // The key is recorded before the replacement rows are written, so the child sections
            // replace its rows as well.
            cLoadedIDs.add(key);

            if (exists) {
                if (!database.execute(QStringLiteral("delete * from [%1] where [%2] = ?")
                                          .arg(keyTable->def.name, keyField),
                                      {key}))
                    return failFrom(database.lastError());
                for (const auto& kt : std::as_const(keyedTables))
                    if (!database.execute(QStringLiteral("delete * from [%1] where [%2] = ?")
                                              .arg(kt.first, kt.second),
                                          {key}))
                        return failFrom(database.lastError());
            }
            // The tables are filled in the order that checkNames first met them in the section.
            for (const SectionTable& t : std::as_const(tables))
                if (!insertRow(database, t))
                    return false;
        }
    } catch (const MetaError& e) {
        return fail(e.number(), e.text());
    }
    return true;
}

bool clsMetaRecordset::ImportChildRecordsetFromFile(db::Database& database,
                                                    const QString& sIDFieldName,
                                                    const LoadedIds& cIDsToLoad,
                                                    const QStringList& allowedTables) {
    m_error.clear();
    if (!m_reader)
        return fail(52, QStringLiteral("Bad file name or number"));
    try {
        clsMetaColumns columns;
        m_reader->readSectionRecords(columns);
        QList<SectionTable> tables;
        if (!openTables(database, columns, allowedTables, &tables))
            return false;

        // The key table is the caller's, so the rows of the loaded parents go even when the
        // file holds none for them.
        QString keyTableName, keyField;
        SplitQualifiedName(QualifyFieldName(sIDFieldName), &keyTableName, &keyField);
        // The key table comes from the caller's name and not from the file, so the deletion below
        // runs even when the section never names that table.
        const db::TableDef keyDef = database.tableDef(keyTableName);
        if (!keyDef.isValid() || !keyDef.field(keyField))
            return fail(3078, QStringLiteral("Cannot find the table '%1'.").arg(keyTableName));

        // 2. Delete what the loaded parents had.
        for (const QStringList& chunk : ChunkKeysForDeletion(cIDsToLoad.items())) {
            QStringList marks;
            QVariantList params;
            for (const QString& key : chunk) {
                marks << QStringLiteral("?");
                params << key;
            }
            if (!database.execute(QStringLiteral("delete * from [%1] where [%2] in (%3)")
                                      .arg(keyDef.name, keyDef.field(keyField)->name,
                                           marks.join(QLatin1Char(','))),
                                  params))
                return failFrom(database.lastError());
        }
        if (columns.NumberOfRows == 0)
            return true;

        const auto keyColumn = columns.MetaColumnContainingField(sIDFieldName);
        const SectionTable* keyTable = nullptr;
        for (const SectionTable& t : std::as_const(tables))
            if (t.def.name.compare(keyDef.name, Qt::CaseInsensitive) == 0)
                keyTable = &t;
        if (!keyColumn || !keyTable)
            return fail(kInvalidFileFormat,
                        QStringLiteral("Invalid file format (no %1 values)").arg(sIDFieldName));
        const auto idColumns = identifierColumns(columns);

        // 3. The rows of the loaded parents.
        startReports();
        const qint32 rows = columns.NumberOfRows;
        // wanted is looked up again only when the key changes from the previous row, and r == 0
        // forces the lookup on the first row.
        QString previousKey;
        bool wanted = false;
        for (qint32 r = 0; r < rows; ++r) {
            m_reader->readRow();
            if (cancelled(double(r + 1) / rows))
                return false;
            if (keyColumn->Value.isEmpty() || !checkIdentifiers(idColumns) ||
                !checkIdentifiers({keyColumn}))
                return m_error.isSet() ? false
                                       : fail(kInvalidFileFormat,
                                              QStringLiteral("Invalid file format (empty key)"));
            const QString& key = keyColumn->Value.text;
            if (r == 0 || key != previousKey) {
                previousKey = key;
                wanted = cIDsToLoad.contains(key);
            }
            // Only the key table gets rows here. The other tables the section names are checked by
            // openTables, but no rows are inserted into them.
            if (wanted && !insertRow(database, *keyTable))
                return false;
        }
    } catch (const MetaError& e) {
        return fail(e.number(), e.text());
    }
    return true;
}

} // namespace exchange
