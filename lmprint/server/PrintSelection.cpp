/*
 * Builds the record selections for the patient review reports in two forms that match each other.
 * One is an SQL where clause with ? placeholders and bound values, used for the review list. The
 * other is selection formula text with the same conditions, used for the report. It also reads and
 * normalises the date boxes, filters keys typed into them and checks the shape of identifiers.
 */
#include "PrintSelection.h"

#include "db/JetFunctions.h"

#include <QLocale>
#include <QRegularExpression>

namespace lmprint {

namespace {

// Joins conditions with " and "; the first condition gets no joiner.
void add(QString& text, const QString& condition) {
    if (!text.isEmpty())
        text += QStringLiteral(" and ");
    text += condition;
}

QString quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Example: 5 March 2004 gives Date(2004,03,05).
QString formulaDate(const QDate& date) {
    return QStringLiteral("Date(") + date.toString(QStringLiteral("yyyy,MM,dd")) + QLatin1Char(')');
}

// Reads a box as a date typed in the short-date order, or as "5 Mar 2004"; empty text gives an
// invalid date with *given false.
QDate readBox(const QString& text, bool* given) {
    const QString t = text.trimmed();
    *given = !t.isEmpty();
    return *given ? db::JetFunctions::readDate(t).date() : QDate();
}

} // namespace

DateRange CheckDateRange(const QString& fromText, const QString& toText) {
    DateRange r;
    bool fromGiven = false, toGiven = false;
    r.from = readBox(fromText, &fromGiven);
    r.to = readBox(toText, &toGiven);
    r.bothEmpty = !fromGiven && !toGiven;
    r.fromInvalid = fromGiven && !r.from.isValid();
    r.toInvalid = toGiven && !r.to.isValid();
    const QString shown = QStringLiteral("dd MMM yyyy");
    // A valid date is shown again as "05 Mar 2004" in the C locale, so month names do not follow
    // the user's language. An unreadable entry keeps the text as typed.
    r.fromText = r.from.isValid() ? QLocale::c().toString(r.from, shown) : fromText;
    r.toText = r.to.isValid() ? QLocale::c().toString(r.to, shown) : toText;
    return r;
}

// Every separator typed in a date box becomes '/', digits pass unchanged, and any other key gives
// a null QChar.
QChar DateBoxKey(QChar typed) {
    if (typed == QLatin1Char(' ') || typed == QLatin1Char('.') || typed == QLatin1Char('\\') ||
        typed == QLatin1Char('-') || typed == QLatin1Char('/'))
        return QLatin1Char('/');
    if (typed >= QLatin1Char('0') && typed <= QLatin1Char('9'))
        return typed;
    return QChar();
}

bool IsIdentifierText(const QString& text) {
    // Accepts 1 to 64 letters, digits, braces or hyphens. Such text has no quote, so it can be put
    // between quotes in formula text.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9{}-]{1,64}$"));
    return shape.match(text).hasMatch();
}

Condition FilterCondition(const Filter& filter) {
    Condition c;
    QString where;
    // Dates are bound: what the boxes hold never becomes SQL text.
    if (filter.from.isValid()) {
        add(where, QStringLiteral("pd.IVRDate >= ?"));
        c.params << filter.from;
        add(c.formula, QStringLiteral("{patient_details.IVRDate} >= ") + formulaDate(filter.from));
    }
    if (filter.to.isValid()) {
        add(where, QStringLiteral("pd.IVRDate <= ?"));
        c.params << filter.to;
        add(c.formula, QStringLiteral("{patient_details.IVRDate} <= ") + formulaDate(filter.to));
    }
    // An NHID of any other shape is left out, as though none had been typed.
    if (!filter.nhid.isEmpty() && IsIdentifierText(filter.nhid)) {
        add(where, QStringLiteral("pd.NHID = ?"));
        c.params << filter.nhid;
        add(c.formula, QStringLiteral("{patient_details.NHID} = ") + quoted(filter.nhid));
    }
    // The Deceased test is always added, so the where clause is never empty.
    const QString nots = filter.showDeceased ? QString() : QStringLiteral("NOT ");
    add(where, nots + QStringLiteral("Deceased"));
    add(c.formula, nots + QStringLiteral("{patient_details.Deceased}"));
    if (filter.latestOnly) {
        add(where, QStringLiteral("Not Exists (select * from Patient_Details where Surname = "
                                  "pd.Surname and Name = pd.Name and NHID = pd.NHID and IVRDate > "
                                  "pd.IVRDate)"));
        // The formula cannot use the subquery, so it tests a Selected field instead.
        // NeedsSelectedColumn tells callers when a formula depends on that field.
        add(c.formula, QStringLiteral("{patient_details.Selected}"));
    }
    c.sql = QStringLiteral(" where ") + where;
    return c;
}

QString ListQuery(const Condition& condition) {
    return QStringLiteral("select pd.surname, pd.name, pd.ivrdate, pd.reviewid from "
                          "Patient_Details pd") +
           condition.sql + QStringLiteral(" order by pd.surname, pd.name, pd.ivrdate");
}

// Ids that fail IsIdentifierText are skipped. Example: A1 and B2 give " where ReviewID in (?, ?)"
// with both values bound, and {patient_details.ReviewID} in ['A1', 'B2'].
Condition ReviewsCondition(const QStringList& reviewIds) {
    Condition c;
    QStringList marks, ids;
    for (const QString& id : reviewIds) {
        if (!IsIdentifierText(id))
            continue;
        marks << QStringLiteral("?");
        c.params << id;
        ids << quoted(id);
    }
    c.sql = QStringLiteral(" where ReviewID in (") + marks.join(QStringLiteral(", ")) +
            QLatin1Char(')');
    c.formula = QStringLiteral("{patient_details.ReviewID} in [") + ids.join(QStringLiteral(", ")) +
                QLatin1Char(']');
    return c;
}

bool NeedsSelectedColumn(const QString& formula) {
    // The match ignores case, so it finds the "Selected" that FilterCondition writes.
    return formula.contains(QLatin1String("{patient_details.selected}"), Qt::CaseInsensitive);
}

} // namespace lmprint
