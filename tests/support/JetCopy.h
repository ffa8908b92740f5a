#pragma once

// An Access (Jet) file holding the tables and rows of one of our databases, read through the
// database layer: the way an older program version would have kept the same data.

#include "JetWriter.h"
#include "db/Catalog.h"
#include "db/Database.h"
#include "db/Recordset.h"

namespace jetwriter {

inline Type typeOf(int fieldType) {
    switch (fieldType) {
    case db::dbBoolean:
        return Type::YesNo;
    case db::dbByte:
        return Type::Byte;
    case db::dbInteger:
        return Type::Integer;
    case db::dbLong:
        return Type::Long;
    case db::dbCurrency:
        return Type::Currency;
    case db::dbSingle:
        return Type::Single;
    case db::dbDouble:
        return Type::Double;
    case db::dbDate:
        return Type::DateTime;
    case db::dbMemo:
        return Type::Memo;
    default:
        return Type::Text;
    }
}

// Every user table with its columns in order and its rows; false with *error set when a
// table cannot be read.
inline bool tablesOf(db::Database& d, QList<Table>* tables, QString* error) {
    tables->clear();
    for (const QString& name : d.tableNames()) {
        const db::TableDef def = d.tableDef(name);
        Table t;
        t.name = def.name;
        for (const db::FieldDef& f : def.fields)
            t.columns << Column{f.name, typeOf(f.type), f.size, f.required, f.defaultValue};
        db::Recordset rs(d);
        if (!rs.open(QStringLiteral("SELECT * FROM [%1]").arg(name), db::RecordsetType::Snapshot)) {
            *error = name + QStringLiteral(": ") + d.lastError().text;
            return false;
        }
        for (; !rs.eof(); rs.moveNext()) {
            QVariantList row;
            for (const db::FieldDef& f : def.fields)
                row << rs.value(f.name);
            t.rows << row;
        }
        *tables << t;
    }
    return true;
}

} // namespace jetwriter
