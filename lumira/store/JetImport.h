#pragma once

#include "db/Catalog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumira {

// True when the file starts with the header of an Access (Jet 3 or Jet 4) database.
bool IsJetFile(const QString& path);

// One table of a Jet file as the mdbtools programs describe it.
struct JetTable {
    QString name;
    QList<db::FieldDef> fields;
    QList<db::IndexDef> indexes;
};

// Reads a Jet file with Debian's mdbtools command-line programs (run with argument lists,
// never through a shell) and writes its tables, columns, indexes and rows into a new database
// of ours. The Jet file is only read.
class JetImport {
public:
    // Progress after each table: tables done, tables in all.
    using Progress = std::function<void(int done, int total)>;

    // Folder of the mdb-* programs; empty: found on PATH.
    explicit JetImport(QString toolFolder = QString());

    // "JET3", "JET4" and so on; empty with error() set when the file cannot be read.
    QString version(const QString& jetPath);
    // The user tables, their columns with types, sizes, required flags and plain defaults,
    // and their indexes. False with error() set when something cannot be read or converted.
    bool readSchema(const QString& jetPath, QList<JetTable>* tables);
    // Rows of one table, each value typed as its field: Null, text, number, date or boolean.
    bool readRows(const QString& jetPath, const JetTable& table, QList<QVariantList>* rows);

    // Makes target (which must not exist) from the Jet file. On failure nothing is left at
    // target and error() says why, in words for the user.
    bool convert(const QString& jetPath, const QString& target, const Progress& progress = {});

    QString error() const { return m_error; }

    // Seconds one mdbtools program may take before the conversion gives up.
    static constexpr int kToolSeconds = 300;

    // A field as one line of `mdb-schema ... access` describes it, e.g.
    // "[Name]  Text (50) NOT NULL DEFAULT \"\","; false for a line that is not a field.
    static bool parseFieldLine(const QString& line, db::FieldDef* field, QString* error);
    // Splits mdb-export's comma-separated output (header row first; quoted texts with doubled
    // quotes; an empty unquoted field is Null, "" an empty text).
    static QList<QList<QVariant>> parseCsv(const QString& text);

    // The readers of the programs' outputs, apart from running them.
    // One table's columns from `mdb-schema -T table ... access`.
    static bool parseTableSchema(const QString& name, const QString& output, JetTable* table,
                                 QString* error);
    // The indexes in `mdb-schema --indexes ... mysql`, added to the tables they name; an index
    // over a column that is not converted is left out.
    static void parseIndexes(const QString& output, QList<JetTable>* tables);
    // A table's rows from mdb-export's output, typed as its fields.
    static bool typedRows(const JetTable& table, const QString& output, QList<QVariantList>* rows,
                          QString* error);
    // The Jet statements that make a converted table and its indexes.
    static QString createTableText(const JetTable& table);
    static QString indexText(const JetTable& table, const db::IndexDef& index);

private:
    bool runTool(const QString& program, const QStringList& arguments, QByteArray* out);
    bool readIndexes(const QString& jetPath, QList<JetTable>* tables);
    QString m_toolFolder;
    QString m_error;
};

} // namespace lumira
