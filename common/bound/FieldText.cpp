/*
 * Converts between stored field values and the text a bound control shows, going by the field's
 * type when a FieldDef is given and by the value's own type otherwise. textOf turns a value into
 * display text, valueOf reads typed text back by the field type and reports conversion error 3421
 * for text that does not fit, and sameValue compares a proposed value with the stored one by type.
 * Null, invalid and blank input are settled first in each, so the data source writes only values
 * that really differ.
 */
#include "FieldText.h"

#include "DateText.h"
#include "db/Values.h"

#include <cmath>

namespace bound {

namespace {

bool isNumeric(int type) {
    switch (type) {
    case db::dbByte:
    case db::dbInteger:
    case db::dbLong:
    case db::dbCurrency:
    case db::dbSingle:
    case db::dbDouble:
        return true;
    default:
        return false;
    }
}

bool isWholeNumber(int type) {
    return type == db::dbByte || type == db::dbInteger || type == db::dbLong;
}

QString numberText(const QVariant& v) {
    bool ok = false;
    const double x = v.toDouble(&ok);
    if (!ok)
        return v.toString();
    // Up to 15 significant digits, so 0.1 shows as "0.1" rather than a long binary expansion, and
    // 3.0 as "3".
    return QString::number(x, 'g', 15);
}

} // namespace

bool isNull(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

db::Error conversionError() {
    db::Error e;
    e.number = 3421;
    e.text = QStringLiteral("Data type conversion error.");
    return e;
}

// Strings accept true, yes and on in any case, else any nonzero number; e.g. "Yes" and "2" are
// true, "no" and "abc" false.
bool truthOf(const QVariant& value) {
    if (isNull(value))
        return false;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString: {
        const QString s = value.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("yes") || s == QLatin1String("on"))
            return true;
        bool ok = false;
        const double x = s.toDouble(&ok);
        return ok && x != 0;
    }
    default: {
        bool ok = false;
        const double x = value.toDouble(&ok);
        // Other types are true when their number is nonzero; a value with no number falls back to
        // QVariant's own toBool.
        return ok ? x != 0 : value.toBool();
    }
    }
}

QString textOf(const QVariant& value, const db::FieldDef* def) {
    if (isNull(value))
        return QString();
    // -1 means no field, so the value's own type picks the format.
    const int type = def ? def->type : -1;
    if (type == db::dbDate || (type == -1 && (value.metaType().id() == QMetaType::QDateTime ||
                                              value.metaType().id() == QMetaType::QDate))) {
        const QDateTime dt = db::Values::dateFromStorage(value);
        // A value that cannot be read as a date is shown as its raw text.
        return dt.isValid() ? formatDate(dt.date()) : value.toString();
    }
    if (type == db::dbBoolean || (type == -1 && value.metaType().id() == QMetaType::Bool))
        return truthOf(value) ? QStringLiteral("True") : QStringLiteral("False");
    if (isNumeric(type) || (type == -1 && (value.metaType().id() == QMetaType::Double ||
                                           value.metaType().id() == QMetaType::Float)))
        return numberText(value);
    return value.toString();
}

bool valueOf(const QString& text, const db::FieldDef* def, QVariant* value, db::Error* error) {
    // Without a field, the text is handled as a text field that allows zero-length text.
    const int type = def ? def->type : db::dbText;
    const bool textKind = type == db::dbText || type == db::dbMemo;
    // An untouched date mask counts as blank; for other non-text types a text of spaces does too,
    // while a text field keeps spaces as typed.
    const bool blank = type == db::dbDate ? isBlankDateText(text) : text.isEmpty();
    if (blank || (!textKind && text.trimmed().isEmpty())) {
        // Blank becomes "" only in a text field that allows zero-length text, else Null; e.g. an
        // emptied number box writes Null.
        const bool zeroLength = textKind && (!def || def->allowZeroLength);
        *value = zeroLength ? QVariant(QStringLiteral("")) : QVariant();
        return true;
    }
    if (type == db::dbDate) {
        const QDate d = parseDate(text);
        if (!d.isValid()) {
            if (error)
                *error = conversionError();
            return false;
        }
        *value = d;
        return true;
    }
    if (type == db::dbBoolean) {
        const QString s = text.trimmed().toLower();
        bool ok = false;
        const double x = s.toDouble(&ok);
        // A number decides first, so "0" is false and "-1" true.
        if (ok) {
            *value = x != 0;
        } else if (s == QLatin1String("true") || s == QLatin1String("yes") ||
                   s == QLatin1String("on")) {
            *value = true;
        } else if (s == QLatin1String("false") || s == QLatin1String("no") ||
                   s == QLatin1String("off")) {
            *value = false;
        } else {
            if (error)
                *error = conversionError();
            return false;
        }
        return true;
    }
    if (isNumeric(type)) {
        bool ok = false;
        const double x = text.trimmed().toDouble(&ok);
        // Whole-number fields refuse fractions: "3.5" into a Long fails with 3421, while "3" or
        // "3.0" gives 3; infinities and NaN fail for every numeric type.
        if (!ok || !std::isfinite(x) || (isWholeNumber(type) && x != std::floor(x))) {
            if (error)
                *error = conversionError();
            return false;
        }
        *value = isWholeNumber(type) ? QVariant(qint64(x)) : QVariant(x);
        return true;
    }
    *value = text;
    return true;
}

bool sameValue(const QVariant& proposed, const QVariant& stored, const db::FieldDef* def) {
    const bool pn = isNull(proposed);
    const bool sn = isNull(stored);
    // Null equals only Null; e.g. "" against a stored Null differs, so emptying into a zero-length
    // field is written.
    if (pn || sn)
        return pn && sn;
    const int type = def ? def->type : -1;
    const int pt = proposed.metaType().id();
    if (type == db::dbDate || pt == QMetaType::QDate || pt == QMetaType::QDateTime) {
        const QDateTime a = db::Values::dateFromStorage(proposed);
        const QDateTime b = db::Values::dateFromStorage(stored);
        if (!a.isValid() || !b.isValid())
            return false;
        // A proposed plain date compares by day only, ignoring a stored time of day; any other
        // proposed value compares as a full date-time.
        return pt == QMetaType::QDate ? a.date() == b.date() : a == b;
    }
    if (type == db::dbBoolean || pt == QMetaType::Bool)
        return truthOf(proposed) == truthOf(stored);
    if (isNumeric(type)) {
        bool a = false, b = false;
        const double x = proposed.toDouble(&a);
        const double y = stored.toDouble(&b);
        return a && b && x == y;
    }
    // Text compares by content and by whether both sides are strings, so a stored number and the
    // same digits as text still differ.
    return proposed.toString() == stored.toString() &&
           (pt == QMetaType::QString) == (stored.metaType().id() == QMetaType::QString);
}

} // namespace bound
