#pragma once

#include <QString>

// Fields of a meta recordset are named by source table and source field, so the same field
// read through different queries has one name: "patient_details]reviewid".
namespace exchange {

// Each part trimmed, in lower case and without one pair of enclosing brackets, joined by "]".
QString QualifiedFieldName(const QString& table, const QString& field);

// A name as a caller gives it ("Patient_Details!ReviewID", "[drugs].[reviewid]", "a.b",
// "table]field" or a bare field) in the qualified form. A bare field gets the table "*", which
// matches any table.
QString QualifyFieldName(const QString& name);

// Splits a qualified name at its "]"; false when it has none.
bool SplitQualifiedName(const QString& qualified, QString* table, QString* field);

// True when two qualified names name the same field; a table "*" matches any table.
bool QualifiedNamesMatch(const QString& wanted, const QString& name);

} // namespace exchange
