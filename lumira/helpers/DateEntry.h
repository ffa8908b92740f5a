#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class QLineEdit;

namespace lumira {

// Result codes of NormaliseDateText and CheckDateEntry.
enum DateEntryCode { kDateValid = -1, kDateEmpty = 0, kDateInvalid = 1 };

// Days after today a date may lie before CheckDateEntry warns.
inline constexpr int kFutureDateDays = 183;

// ---- Detection of the short-date pattern --------------------------------------------------

// Source of the system's short-date text of a date (tests give fixed texts); an empty
// function restores QLocale::system() in its short format.
void setShortDateReader(std::function<QString(const QDate&)> reader);

struct DetectedDateFormat {
    QString format; // e.g. "DD/MM/YYYY"
    QString mask;   // e.g. "99/99/9999"
};
// The pattern read from the short-date text of 30 November 2020.
DetectedDateFormat DateFormatFromShortDate(const QString& shortDateText);

// Reads the short date of 30 November 2020, sets state().DateFormat and state().DateMask, and
// tells the SQL date functions in which order typed dates are read.
void DetectDateFormat();

// "DMY", "MDY" or "YMD" for a DateFormat (a year-first pattern with the day before the month
// counts as "DMY", the year in the middle follows the day/month order).
QString DateOrder(const QString& dateFormat);

// ---- Showing and reading dates ------------------------------------------------------------

// QDate/QDateTime format string of a DateFormat: "DD/MM/YYYY" -> "dd/MM/yyyy".
QString QtDateFormat(const QString& dateFormat);
// Formatted with state().DateFormat; an invalid date gives an empty text.
QString FormatDate(const QDate& date);
QString FormatDate(const QDateTime& dateTime);
// A stored date value (see db::Values); Null or unreadable gives an empty text.
QString FormatDateValue(const QVariant& stored);

// Reads a typed date in the order of state().DateFormat: three groups of digits between
// separators, day and month of 1 or 2 digits, a year of 4 digits or of 1-2 digits
// (00-29 -> 2000s, 30-99 -> 1900s). Mask blanks "_" are ignored. Invalid when unreadable.
QDate ParseDateText(const QString& text);

// Removes "_"; returns kDateEmpty when nothing but separators is left, kDateInvalid when the
// rest is not a date, else rewrites text in DateFormat and returns kDateValid.
int NormaliseDateText(QString& text);

// Checks a date entry box. A valid date more than kFutureDateDays after sys::Today() is
// reported but still valid; an empty box passes silently when blanks are allowed; otherwise
// an empty or invalid box is reported. Reports put the focus back into the box.
int CheckDateEntry(QLineEdit* box, const QString& label, bool blankAllowed);

// ---- The entry mask -------------------------------------------------------------------------

// QLineEdit input mask of state().DateMask with "_" as blank: "99/99/9999;_".
QString DateInputMask();
// Puts DateInputMask() on the box keeping its text, cursor and selection.
void ApplyDateMask(QLineEdit* box);
// Takes the mask off again; an untouched mask leaves the box empty.
void RemoveDateMask(QLineEdit* box);

// Applies the date mask whenever the watched box gets the focus.
class DateMaskOnFocus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
// Installs a DateMaskOnFocus owned by the box.
DateMaskOnFocus* InstallDateMaskOnFocus(QLineEdit* box);

} // namespace lumira
