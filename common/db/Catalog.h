#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a table looks like to the program: the field and index properties the schema code,
// the upgrade and the exchange files read and set.
namespace db {

// Field type numbers as the stored layouts and exchange files know them.
enum FieldType {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbMemo = 12
};

enum FieldAttribute { dbFixedField = 1, dbVariableField = 2, dbAutoIncrField = 16 };

struct FieldDef {
    QString name;
    int type = dbText;
    int size = 50; // characters for text; bytes for the other kinds
    int attributes = 0;
    QString defaultValue; // Jet expression text, e.g. "\"\"" or "0"; empty: none
    bool required = false;
    bool allowZeroLength = true;
    int ordinalPosition = 0;
    QString description;

    static FieldDef text(const QString& name, int size) {
        FieldDef f;
        f.name = name;
        f.size = size;
        return f;
    }
    static FieldDef of(const QString& name, int type);
    // The column as Jet DDL text, e.g. "[Surname] Text(50) not null".
    QString jetDdl() const;
};

struct IndexDef {
    QString name;
    QStringList fields;
    bool unique = false;
    bool primary = false;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
    QList<IndexDef> indexes;

    const FieldDef* field(const QString& name) const;
    const IndexDef* index(const QString& name) const;
    bool isValid() const { return !name.isEmpty(); }
};

// Size in bytes of the fixed-size kinds, as the catalogue reports them.
int fixedSize(int type);
// Maps an SQLite declared column type back to a field type and text size.
void typeFromDeclared(const QString& declared, int* type, int* size);
// True for a name that can be used as a table, field or index name read from a file.
bool isValidIdentifier(const QString& name);

} // namespace db
