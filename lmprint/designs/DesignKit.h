#pragma once

#include "report/Report.h"

#include <QString>

#include <functional>

// Building blocks shared by the four designs: fonts, headings, labelled values, tick lists.
namespace lmprint::kit {

// A4 less the margins.
inline constexpr qreal kWidth = 595.276 - 68;

report::FontStyle font(qreal size, bool bold = false, bool italic = false);
inline report::FontStyle bodyFont() {
    return font(9);
}
inline report::FontStyle labelFont() {
    return font(8.5, true);
}
inline report::FontStyle freeTextFont() {
    return font(9.5);
}

report::TextObject* text(report::Section* s, const QString& name, int row, qreal x, qreal width,
                         const QString& text, const report::FontStyle& f = bodyFont());
report::FieldObject* field(report::Section* s, const QString& name, int row, qreal x, qreal width,
                           const QString& reference, const report::FontStyle& f = bodyFont());
report::FieldObject* formula(report::Section* s, const QString& name, int row, qreal x, qreal width,
                             report::FormulaFunction fn, const report::FontStyle& f = bodyFont());
report::FieldObject* parameter(report::Section* s, const QString& name, int row, qreal x,
                               qreal width, const QString& parameterName,
                               const report::FontStyle& f = bodyFont());
report::FieldObject* special(report::Section* s, const QString& name, int row, qreal x, qreal width,
                             report::Special what, const report::FontStyle& f = font(7.5));

// A section heading with a rule under it, kept with what follows.
void heading(report::Section* s, int row, const QString& title, qreal size = 10.5);
// A sub-heading, indented.
void subheading(report::Section* s, int row, const QString& title, qreal x = 10, qreal width = 0);
// A free-text field over the whole width below its heading; the print font goes on it.
report::FieldObject* freeText(report::Section* s, const QString& name, int row,
                              const QString& reference, qreal x = 10);

// Values of a record by "table.field".
QVariant value(const report::RecordValues& r, const char* key);
QString textOf(const report::RecordValues& r, const char* key);
bool yes(const report::RecordValues& r, const char* key);

QString tick(bool on);
// "12 Mar 1935 (age 89)" with the age at the review date.
QString birthDateWithAge(const report::RecordValues& r);
QString patientName(const report::RecordValues& r);
// An intervention field "3,x,1,3" as "1, 3": numbers only, ascending, once each.
QString drugNumbers(const QVariant& stored);

// The font of a free-text field as designed, to put back when no print font is chosen.
void applyPrintFontOnFormat(report::Section* s);

} // namespace lmprint::kit
