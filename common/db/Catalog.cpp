/*
 * Builds and reads field descriptions: default sizes per kind, the Jet DDL text for a column,
 * lookups of fields and indexes by name, the mapping from SQLite declared types back to field
 * types, and the shape test for names. typeFromDeclared and fixedSize fill a FieldDef from what
 * the engine reports. jetDdl goes the other way, producing the column text used when a column is
 * added or a table is rebuilt.
 */
#include "Catalog.h"

#include <QRegularExpression>

namespace db {

FieldDef FieldDef::of(const QString& name, int type) {
    FieldDef f;
    f.name = name;
    f.type = type;
    // A text field made here takes 255 characters, not the struct's default of 50.
    f.size = type == dbText ? 255 : fixedSize(type);
    return f;
}

// Text, memo and any unlisted number fall to 0.
int fixedSize(int type) {
    switch (type) {
    case dbBoolean:
    case dbByte:
        return 1;
    case dbInteger:
        return 2;
    case dbLong:
    case dbSingle:
        return 4;
    case dbCurrency:
    case dbDouble:
    case dbDate:
        return 8;
    default:
        return 0;
    }
}

QString FieldDef::jetDdl() const {
    QString t;
    switch (type) {
    case dbBoolean:
        t = QStringLiteral("YesNo");
        break;
    case dbByte:
        t = QStringLiteral("Byte");
        break;
    case dbInteger:
        t = QStringLiteral("Short");
        break;
    case dbLong:
        // Only a Long with the auto-increment attribute becomes a Counter.
        t = (attributes & dbAutoIncrField) ? QStringLiteral("Counter") : QStringLiteral("Long");
        break;
    case dbCurrency:
        t = QStringLiteral("Currency");
        break;
    case dbSingle:
        t = QStringLiteral("Single");
        break;
    case dbDouble:
        t = QStringLiteral("Double");
        break;
    case dbDate:
        t = QStringLiteral("DateTime");
        break;
    case dbMemo:
        t = QStringLiteral("Memo");
        break;
    default:
        // The default branch covers Text and any unlisted type number; a size of zero or below
        // becomes Text(255).
        t = QStringLiteral("Text(%1)").arg(size > 0 ? size : 255);
        break;
    }
    QString s = QLatin1Char('[') + name + QStringLiteral("] ") + t;
    // Yes/No columns get neither "not null" nor a default.
    if (required && type != dbBoolean)
        s += QStringLiteral(" not null");
    if (!defaultValue.isEmpty() && type != dbBoolean) {
        // Jet writes defaults as expressions, sometimes with a leading "=".
        QString d = defaultValue.trimmed();
        if (d.startsWith(QLatin1Char('=')))
            d = d.mid(1).trimmed();
        s += QStringLiteral(" DEFAULT ") + d;
    }
    return s;
}

// Compares names ignoring case and returns the first match. The pointer points into fields and is
// only good while that list is unchanged.
const FieldDef* TableDef::field(const QString& n) const {
    for (const FieldDef& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const IndexDef* TableDef::index(const QString& n) const {
    for (const IndexDef& i : indexes)
        if (i.name.compare(n, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

void typeFromDeclared(const QString& declared, int* type, int* size) {
    const QString d = declared.trimmed().toUpper();
    // Anchored at the start: "VARCHAR(40)" gives Text of size 40. A declaration matching no branch
    // stays Text of size 255.
    static const QRegularExpression sized(QStringLiteral("^VARCHAR\\s*\\(\\s*(\\d+)\\s*\\)"));
    const auto m = sized.match(d);
    int t = dbText;
    int s = 255;
    if (m.hasMatch()) {
        t = dbText;
        s = m.captured(1).toInt();
    } else if (d.startsWith(QLatin1String("LONGTEXT"))) {
        t = dbMemo;
        s = 0;
    } else if (d.startsWith(QLatin1String("BOOLEAN"))) {
        t = dbBoolean;
    } else if (d.startsWith(QLatin1String("DATETIME"))) {
        t = dbDate;
    } else if (d.startsWith(QLatin1String("SMALLINT"))) {
        t = dbInteger;
    } else if (d.startsWith(QLatin1String("TINYINT"))) {
        t = dbByte;
    } else if (d.startsWith(QLatin1String("INTEGER")) || d.startsWith(QLatin1String("INT"))) {
        t = dbLong;
    } else if (d.startsWith(QLatin1String("DOUBLE"))) {
        t = dbDouble;
    } else if (d.startsWith(QLatin1String("REAL"))) {
        t = dbSingle;
    } else if (d.startsWith(QLatin1String("CURRENCY"))) {
        t = dbCurrency;
    } else if (d.startsWith(QLatin1String("TEXT"))) {
        t = dbText;
    }
    // Non-text kinds take their fixed byte size; a memo keeps 0.
    if (t != dbText && t != dbMemo)
        s = fixedSize(t);
    if (type)
        *type = t;
    if (size)
        *size = s;
}

bool isValidIdentifier(const QString& name) {
    // Letters, digits, underscore and inner spaces; no quotes, brackets or separators.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z_][A-Za-z0-9_ ]{0,63}$"));
    // Example: "Order Date" passes. "Order " fails on its trailing space, and "1st" fails on its
    // first character. The whole name is at most 64 characters.
    return shape.match(name).hasMatch() && !name.endsWith(QLatin1Char(' '));
}

} // namespace db
