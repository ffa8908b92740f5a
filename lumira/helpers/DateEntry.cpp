/*
 * Detects the short-date pattern from a sample date, stores it and its input mask in state(), and
 * uses it to format, parse and check typed dates. DetectDateFormat must run for the pattern to
 * leave its defaults, and it also hands the field order to the SQL date functions and the bound
 * controls. ParseDateText reads digits split by separators in that order, and NormaliseDateText
 * and CheckDateEntry build on it. The mask helpers put a line edit's input mask on at focus and
 * take it off again.
 */
#include "DateEntry.h"

#include "AppState.h"
#include "bound/DateText.h"
#include "db/JetFunctions.h"
#include "db/Values.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace lumira {

namespace {

// Replacement for the locale's short date, set by setShortDateReader; while empty, the system
// locale is used.
std::function<QString(const QDate&)>& readerSlot() {
    static std::function<QString(const QDate&)> reader;
    return reader;
}

QString systemShortDate(const QDate& d) {
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

// 1-based position as the pattern detection counts it; 0 when absent.
int position(const QString& s, const char* what) {
    return int(s.indexOf(QLatin1String(what))) + 1;
}

// Order of the Y, M and D fields as they appear in the pattern, e.g. "DMY" or "YDM".
QString fieldOrder(const QString& dateFormat) {
    const QString f = dateFormat.toUpper();
    struct Field {
        int at;
        QChar c;
    };
    // "YYYY-MM-DD" gives D at 8, M at 5 and Y at 0, which sorts to "YMD". A missing letter has
    // index -1 and sorts first.
    Field fields[3] = {{int(f.indexOf(QLatin1Char('D'))), QLatin1Char('D')},
                       {int(f.indexOf(QLatin1Char('M'))), QLatin1Char('M')},
                       {int(f.indexOf(QLatin1Char('Y'))), QLatin1Char('Y')}};
    std::sort(std::begin(fields), std::end(fields),
              [](const Field& a, const Field& b) { return a.at < b.at; });
    QString order;
    for (const Field& x : fields)
        order += x.c;
    return order;
}

bool isSeparator(QChar c) {
    return QStringLiteral("/-.,: ").contains(c);
}

bool onlySeparators(const QString& s) {
    return std::all_of(s.begin(), s.end(), isSeparator);
}

void bringActiveWindowToFront() {
    if (QWidget* w = QApplication::activeWindow()) {
        w->raise();
        w->activateWindow();
    }
}

} // namespace

void setShortDateReader(std::function<QString(const QDate&)> reader) {
    readerSlot() = std::move(reader);
}

// For "30/11/2020": year at 7, day at 1, month at 4. Month does not come before day, so DD comes
// first, and the year comes after both, giving "DD/MM/YYYY" with mask "99/99/9999".
DetectedDateFormat DateFormatFromShortDate(const QString& shortDateText) {
    const QString s = shortDateText.toUpper();
    const int yearAt = position(s, "20");
    const int dayAt = position(s, "30");
    int monthAt = position(s, "11");
    if (monthAt == 0)
        monthAt = position(s, "NOV");
    // With neither "11" nor "NOV" found, the month position equals the day's, so monthFirst is
    // false and day comes first.
    if (monthAt == 0)
        monthAt = dayAt;

    // The separator nearest the end, ignoring the last two characters.
    QChar sep = QLatin1Char('/');
    for (int i = int(s.size()) - 3; i >= 0; --i) {
        if (QStringLiteral("-/.,").contains(s.at(i))) {
            sep = s.at(i);
            break;
        }
    }

    const bool monthFirst = monthAt < dayAt;
    const QString first = monthFirst ? QStringLiteral("MM") : QStringLiteral("DD");
    const QString second = monthFirst ? QStringLiteral("DD") : QStringLiteral("MM");
    const QString year = QStringLiteral("YYYY");
    QStringList parts;
    if (yearAt < std::min(monthAt, dayAt))
        parts = {year, first, second};
    else if (yearAt < std::max(monthAt, dayAt))
        parts = {first, year, second};
    else
        parts = {first, second, year};

    DetectedDateFormat result;
    result.format = parts.join(sep);
    result.mask = result.format;
    for (QChar& c : result.mask) {
        if (c == QLatin1Char('Y') || c == QLatin1Char('D') || c == QLatin1Char('M'))
            c = QLatin1Char('9');
    }
    return result;
}

void DetectDateFormat() {
    // Day 30, month 11 and year 2020 are written with different digits, so each field can be found
    // in the text by its own marker.
    const QDate probe(2020, 11, 30);
    const QString text = readerSlot() ? readerSlot()(probe) : systemShortDate(probe);
    const DetectedDateFormat f = DateFormatFromShortDate(text);
    state().DateFormat = f.format;
    state().DateMask = f.mask;
    // SQL (DateValue, IsDate, typed dates stored into date fields) and the bound controls
    // read and show dates as the entry boxes do.
    db::JetFunctions::setShortDateOrder(DateOrder(f.format));
    bound::setDateFormat(f.format);
    bound::setDateParser(&ParseDateText);
}

// An order outside the three goes by whether month comes before day: "YDM" gives DMY, "MYD" gives
// MDY.
QString DateOrder(const QString& dateFormat) {
    const QString order = fieldOrder(dateFormat);
    if (order == QLatin1String("DMY") || order == QLatin1String("MDY") ||
        order == QLatin1String("YMD"))
        return order;
    const bool monthFirst = order.indexOf(QLatin1Char('M')) < order.indexOf(QLatin1Char('D'));
    if (!monthFirst)
        return QStringLiteral("DMY");
    return order.startsWith(QLatin1Char('Y')) ? QStringLiteral("YMD") : QStringLiteral("MDY");
}

// "DD/MM/YYYY" becomes "dd/MM/yyyy"; an upper-case M is already Qt's month letter.
QString QtDateFormat(const QString& dateFormat) {
    QString f = dateFormat;
    for (QChar& c : f) {
        if (c == QLatin1Char('D'))
            c = QLatin1Char('d');
        else if (c == QLatin1Char('Y'))
            c = QLatin1Char('y');
        else if (c == QLatin1Char('m'))
            c = QLatin1Char('M'); // lower-case m would be minutes
    }
    return f;
}

QString FormatDate(const QDate& date) {
    if (!date.isValid())
        return QString();
    // The C locale renders the pattern without the system's own date conventions.
    return QLocale::c().toString(date, QtDateFormat(state().DateFormat));
}

QString FormatDate(const QDateTime& dateTime) {
    return FormatDate(dateTime.date());
}

QString FormatDateValue(const QVariant& stored) {
    return FormatDate(db::Values::dateFromStorage(stored).date());
}

// Underscores left by the mask are dropped, and any character that is neither a digit nor a
// separator rejects the text. With DD/MM/YYYY, "5-3-24" gives the parts 5, 3 and 24, and year 24
// becomes 2024.
QDate ParseDateText(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char('_'));
    QStringList parts;
    QString digits;
    for (QChar c : t) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
        } else if (isSeparator(c)) {
            if (!digits.isEmpty())
                parts << digits;
            digits.clear();
        } else {
            return QDate();
        }
    }
    if (!digits.isEmpty())
        parts << digits;
    if (parts.size() != 3)
        return QDate();

    const QString order = fieldOrder(state().DateFormat);
    const QString d = parts.at(order.indexOf(QLatin1Char('D')));
    const QString m = parts.at(order.indexOf(QLatin1Char('M')));
    const QString y = parts.at(order.indexOf(QLatin1Char('Y')));
    // Rejects three-digit years and four-digit years below 100, such as "0099"; two-digit years 30
    // to 99 become 1930 to 1999.
    if (d.size() > 2 || m.size() > 2 || y.size() == 3 || y.size() > 4)
        return QDate();
    int year = y.toInt();
    if (y.size() <= 2)
        year += year < 30 ? 2000 : 1900;
    else if (year < 100)
        return QDate();
    const QDate date(year, m.toInt(), d.toInt());
    // QDate's own check rejects dates such as 31/02.
    return date.isValid() ? date : QDate();
}

// An empty mask such as "__/__/____" reduces to separators and gives kDateEmpty. Only a valid date
// rewrites text, and it does so in the detected pattern: "5/3/24" becomes "05/03/2024".
int NormaliseDateText(QString& text) {
    QString t = text;
    t.remove(QLatin1Char('_'));
    if (onlySeparators(t))
        return kDateEmpty;
    const QDate date = ParseDateText(t);
    if (!date.isValid())
        return kDateInvalid;
    text = FormatDate(date);
    return kDateValid;
}

// A valid date more than kFutureDateDays after today only warns; the normalised text is still
// written back and kDateValid is returned. An empty box with blanks not allowed shows the invalid
// message and returns kDateEmpty.
int CheckDateEntry(QLineEdit* box, const QString& label, bool blankAllowed) {
    if (!box)
        return kDateInvalid;
    const QString title = QLatin1Char('"') + label + QLatin1String("\" Date Field");
    QString text = box->text();
    const int code = NormaliseDateText(text);
    if (code == kDateValid) {
        if (ParseDateText(text) > sys::Today().addDays(kFutureDateDays)) {
            bringActiveWindowToFront();
            ui::MsgBox(QLatin1String("The ") + label +
                           QLatin1String(" is too far in the future and must be corrected."),
                       ui::Icon::None, ui::Buttons::Ok, title, box->window());
            box->setFocus();
        }
        if (text != box->text())
            box->setText(text);
        return kDateValid;
    }
    if (code == kDateEmpty && blankAllowed)
        return kDateEmpty;
    ui::MsgBox(QLatin1String("The ") + label +
                   QLatin1String(" is not valid and must be corrected."),
               ui::Icon::None, ui::Buttons::Ok, title, box->window());
    box->setFocus();
    return code;
}

QString DateInputMask() {
    // ";_" shows mask blanks as underscores, which the parsing functions remove.
    return state().DateMask + QLatin1String(";_");
}

// A box already using the mask is left alone, so repeated focus-ins don't move the caret.
// Otherwise text, caret and selection are saved first and restored after the mask is set.
void ApplyDateMask(QLineEdit* box) {
    if (!box)
        return;
    const QString mask = DateInputMask();
    if (box->inputMask() == mask)
        return;
    const QString text = box->text();
    const int cursor = box->cursorPosition();
    const int start = box->selectionStart();
    const int length = int(box->selectedText().size());
    box->setInputMask(mask);
    box->setText(text);
    if (start >= 0 && length > 0) {
        // Keep the direction the selection was made in.
        if (cursor == start)
            box->setSelection(start + length, -length);
        else
            box->setSelection(start, length);
    } else {
        box->setCursorPosition(cursor);
    }
}

// Mask blanks alone leave the box empty, a valid date is rewritten in the detected pattern, and
// invalid text stays as typed.
void RemoveDateMask(QLineEdit* box) {
    if (!box || box->inputMask().isEmpty())
        return;
    QString text = box->text();
    box->setInputMask(QString());
    box->setText(NormaliseDateText(text) == kDateEmpty ? QString() : text);
}

// Returns the base result, so the line edit still receives every event.
bool DateMaskOnFocus::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn)
        ApplyDateMask(box);
    // A click past the blanks of an empty mask leaves the caret at its end, where nothing can
    // be typed: an empty box takes the date from its first place.
    if (box && event->type() == QEvent::MouseButtonRelease && !box->inputMask().isEmpty() &&
        !box->hasSelectedText()) {
        const QString text = box->text();
        if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
            box->setCursorPosition(0);
    }
    return QObject::eventFilter(watched, event);
}

// The filter is parented to the box and is deleted with it.
DateMaskOnFocus* InstallDateMaskOnFocus(QLineEdit* box) {
    auto* filter = new DateMaskOnFocus(box);
    box->installEventFilter(filter);
    return filter;
}

} // namespace lumira
