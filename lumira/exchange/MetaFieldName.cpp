/*
 * Builds and compares table]field names: each part is trimmed, lower-cased and stripped of one
 * pair of brackets, and a table of "*" acts as a wildcard when matching.
 */
#include "MetaFieldName.h"

namespace exchange {

namespace {

QString cleanPart(const QString& part) {
    QString s = part.trimmed().toLower();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']')))
        s = s.mid(1, s.size() - 2);
    return s;
}

} // namespace

QString QualifiedFieldName(const QString& table, const QString& field) {
    return cleanPart(table) + QLatin1Char(']') + cleanPart(field);
}

QString QualifyFieldName(const QString& name) {
    // "].[" is tried first, because splitting "[drugs].[reviewid]" at its first "]" would leave
    // "[drugs" and ".[reviewid]", whose brackets cleanPart cannot strip.
    int at = name.indexOf(QLatin1String("].["));
    if (at >= 0)
        return QualifiedFieldName(name.left(at + 1), name.mid(at + 2));
    // The separators are tried in this order, each at its first occurrence: "a.b!c" splits at "!"
    // into the table "a.b" and the field "c".
    for (const QChar sep : {QLatin1Char(']'), QLatin1Char('!'), QLatin1Char('.')}) {
        at = name.indexOf(sep);
        if (at >= 0)
            return QualifiedFieldName(name.left(at), name.mid(at + 1));
    }
    return QualifiedFieldName(QStringLiteral("*"), name);
}

bool SplitQualifiedName(const QString& qualified, QString* table, QString* field) {
    const int at = qualified.indexOf(QLatin1Char(']'));
    if (at < 0)
        return false;
    *table = qualified.left(at);
    *field = qualified.mid(at + 1);
    return true;
}

bool QualifiedNamesMatch(const QString& wanted, const QString& name) {
    // A wildcard compares only the part after the name's first "]"; a name without "]" never
    // matches it.
    if (wanted.startsWith(QLatin1String("*]"))) {
        const int at = name.indexOf(QLatin1Char(']'));
        return at >= 0 && QStringView(name).mid(at + 1) == QStringView(wanted).mid(2);
    }
    return wanted == name;
}

} // namespace exchange
