#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The review list's filters and the print selection, each kept twice in step: as a condition of
// the list query (values bound) and as a condition of the report's selection formula.
namespace lmprint {

struct Filter {
    QDate from, to; // review dates, each left out when not valid
    QString nhid;   // empty: every facility
    bool showDeceased = false;
    bool latestOnly = true;
};

struct Condition {
    QString sql;         // " where ..." or empty
    QVariantList params; // bound to the sql's marks, in order
    QString formula;     // conditions joined by " and "
};

// Longest selection formula a report accepts.
inline constexpr int MaxFormulaLength = 3000;
// The formula of a selection that was refused (the save hand-shake said no).
inline constexpr char InvalidFormula[] = "Invalid";

// True for the texts that may stand quoted in a formula: review and facility identifiers
// (letters, digits, "-", "{" and "}").
bool IsIdentifierText(const QString& text);

// The filters as conditions; a facility identifier of any other shape is left out (all
// facilities), as a facility no longer listed is.
Condition FilterCondition(const Filter& filter);

// What the "Set Date Range" boxes hold, checked: both empty, or a box holding no date, fails.
struct DateRange {
    bool bothEmpty = false;
    bool fromInvalid = false;
    bool toInvalid = false;
    QDate from, to;           // valid where the box holds a date
    QString fromText, toText; // the boxes' texts, a valid date rewritten "DD MMM YYYY"
    bool ok() const { return !bothEmpty && !fromInvalid && !toInvalid; }
};
DateRange CheckDateRange(const QString& fromText, const QString& toText);

// A character typed into a date box: separators become "/", digits and "/" pass, anything else
// printable is refused (a null QChar).
QChar DateBoxKey(QChar typed);

// The query that fills the list for that condition.
QString ListQuery(const Condition& condition);

// Selected reviews by identifier; identifiers of any other shape are skipped.
Condition ReviewsCondition(const QStringList& reviewIds);

// The formula tests the Selected column, which must first be set for the filter's rows.
bool NeedsSelectedColumn(const QString& formula);

} // namespace lmprint
