#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <stdexcept>

// Values as the exchange files carry them: every field value is reduced to one of five kinds
// before it is compared or stored, so zero, false, the zero date, empty text and Null all
// travel as "empty".
namespace exchange {

// Kind codes, also written to the files.
enum MetaKind : int {
    kMetaEmpty = 0,
    kMetaLong = 3,   // signed 32-bit integer
    kMetaDouble = 5, // 64-bit floating point
    kMetaDate = 7,   // day count since 30 December 1899, time as the fraction
    kMetaText = 8
};

bool IsMetaKind(int code);

struct MetaValue {
    MetaKind kind = kMetaEmpty;
    qint32 whole = 0;
    double real = 0; // real numbers and dates
    QString text;

    bool isEmpty() const { return kind == kMetaEmpty; }

    static MetaValue Long(qint32 v);
    static MetaValue Double(double v);
    static MetaValue Date(double dayCount);
    static MetaValue Text(const QString& s);
};

// Error number and text of a value of the wrong kind, as the program's log knows it.
inline constexpr int kTypeMismatch = 13;

// Failures of the meta recordset and the exchange files: a number and a text for the log.
class MetaError : public std::runtime_error {
public:
    MetaError(int number, const QString& text)
        : std::runtime_error(text.toStdString()), m_number(number), m_text(text) {}
    int number() const { return m_number; }
    QString text() const { return m_text; }

private:
    int m_number;
    QString m_text;
};

[[noreturn]] void ThrowTypeMismatch();

// The normalisation rules: empty for Null, 0, false, the zero date and empty text; booleans
// and small integers as 32-bit integers (true is -1); reals that are whole numbers within
// 0.0000001 as integers. Throws MetaError (type mismatch) for any other kind of value.
MetaValue NormaliseMetaValue(const QVariant& v);
// The same rules for a value read from a file.
MetaValue NormaliseMetaValue(const MetaValue& v);

// Day count of a date-time (whole seconds), and back; the time of a negative day count counts
// forward from the start of its day, as the day count's fraction does for positive ones.
double DayCountFromDate(const QDateTime& dt);
QDateTime DateFromDayCount(double dayCount);
// The stored form of a date (db/Values.h) straight from a day count: "yyyy-MM-dd hh:mm:ss".
// Null for a day count outside the dates a file may hold.
QVariant StoredDateText(double dayCount);
// Day counts of the first and last dates a file may hold (1 January 100 to 31 December 9999).
inline constexpr double kMinDayCount = -657434.0;
inline constexpr double kMaxDayCount = 2958466.0;

} // namespace exchange
