/*
 * Helpers that the report designs use to build sections: each one adds a text, field, formula,
 * parameter or special object to a section at a row, sets its position, width and font, and
 * returns it for further settings. The read helpers get record values by lower-cased "table.field"
 * keys and shape them for display. applyPrintFontOnFormat collects the free-text fields of a
 * section and of its opened subreports once, then reapplies the print font each time the section
 * formats.
 */
#include "DesignKit.h"

#include "PrintFont.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace lmprint::kit {

using namespace report;

FontStyle font(qreal size, bool bold, bool italic) {
    FontStyle f;
    f.pointSize = size;
    f.bold = bold;
    f.italic = italic;
    return f;
}

TextObject* text(Section* s, const QString& name, int row, qreal x, qreal width, const QString& t,
                 const FontStyle& f) {
    // The object is created by the section at the given row; its position and contents are set
    // here after it is added.
    auto* o = s->add<TextObject>(name, row);
    o->x = x;
    o->width = width;
    o->text = t;
    o->font = f;
    return o;
}

namespace {

// Puts the position, width and font on a field object; the four field helpers share it.
FieldObject* place(FieldObject* o, qreal x, qreal width, const FontStyle& f) {
    o->x = x;
    o->width = width;
    o->font = f;
    return o;
}

} // namespace

FieldObject* field(Section* s, const QString& name, int row, qreal x, qreal width,
                   const QString& reference, const FontStyle& f) {
    auto* o = s->add<FieldObject>(name, row);
    o->source = FieldObject::Source::Database;
    // A "Table.Field" name, for example "Nursing_home.Name".
    o->reference = reference;
    return place(o, x, width, f);
}

FieldObject* formula(Section* s, const QString& name, int row, qreal x, qreal width,
                     FormulaFunction fn, const FontStyle& f) {
    auto* o = s->add<FieldObject>(name, row);
    o->source = FieldObject::Source::Formula;
    o->formula = std::move(fn);
    return place(o, x, width, f);
}

FieldObject* parameter(Section* s, const QString& name, int row, qreal x, qreal width,
                       const QString& parameterName, const FontStyle& f) {
    auto* o = s->add<FieldObject>(name, row);
    o->source = FieldObject::Source::Parameter;
    o->reference = parameterName;
    return place(o, x, width, f);
}

FieldObject* special(Section* s, const QString& name, int row, qreal x, qreal width, Special what,
                     const FontStyle& f) {
    auto* o = s->add<FieldObject>(name, row);
    o->source = FieldObject::Source::Special;
    o->special = what;
    return place(o, x, width, f);
}

void heading(Section* s, int row, const QString& title, qreal size) {
    TextObject* t =
        text(s, QStringLiteral("txtHeading%1").arg(row), row, 0, 0, title, font(size, true));
    t->border = Border::Below;
    s->keepWithNextRows << row;
    // This only ever raises spaceBefore, to at least 9, and never lowers a larger value already
    // set.
    s->spaceBefore = std::max<qreal>(s->spaceBefore, 9);
}

void subheading(Section* s, int row, const QString& title, qreal x, qreal width) {
    text(s, QStringLiteral("txtHeading%1").arg(row), row, x, width, title, font(9, true));
    s->keepWithNextRows << row;
    s->spaceBefore = std::max<qreal>(s->spaceBefore, 5);
}

FieldObject* freeText(Section* s, const QString& name, int row, const QString& reference, qreal x) {
    FieldObject* f = field(s, name, row, x, 0, reference, freeTextFont());
    f->freeText = true;
    f->emptyText = QStringLiteral("None recorded.");
    return f;
}

QVariant value(const RecordValues& r, const char* key) {
    // The key is lower-cased before the lookup, so "Patient_Details.DOB" and "patient_details.dob"
    // find the same value.
    return r.value(QString::fromLatin1(key).toLower());
}

QString textOf(const RecordValues& r, const char* key) {
    const QVariant v = value(r, key);
    // A null value gives an empty string; any other value is converted to text and trimmed.
    return v.isNull() ? QString() : v.toString().trimmed();
}

bool yes(const RecordValues& r, const char* key) {
    return value(r, key).toBool();
}

QString tick(bool on) {
    // A ballot box with an X when on, an empty ballot box when off.
    return on ? QStringLiteral("\u2612") : QStringLiteral("\u2610");
}

QString birthDateWithAge(const RecordValues& r) {
    const QDate dob = value(r, "patient_details.dob").toDateTime().date();
    if (!dob.isValid())
        return QString();
    QString out = dob.toString(QStringLiteral("d MMM yyyy"));
    QDate at = value(r, "patient_details.ivrdate").toDateTime().date();
    if (!at.isValid())
        return out;
    // The age drops by one when the review date falls before the birthday in that year: born 12
    // Mar 1935 and reviewed 5 Mar 2024 gives 2024 - 1935 = 89, then 88.
    int age = at.year() - dob.year();
    if (at.month() < dob.month() || (at.month() == dob.month() && at.day() < dob.day()))
        --age;
    // An age outside 0 to 129, as with a review date before the birth date, is left out, and only
    // the date is shown.
    if (age >= 0 && age < 130)
        out += QStringLiteral(" (age %1)").arg(age);
    return out;
}

QString patientName(const RecordValues& r) {
    const QString surname = textOf(r, "patient_details.surname").toUpper();
    const QString given = textOf(r, "patient_details.name");
    // With no given name the result is the upper-cased surname alone, which is empty when both
    // names are empty.
    if (given.isEmpty())
        return surname;
    return surname + QStringLiteral(", ") + given;
}

QString drugNumbers(const QVariant& stored) {
    QList<int> numbers;
    // A null value becomes a single empty part, which fails toInt, so the result is an empty
    // string.
    for (const QString& part : stored.toString().split(QLatin1Char(','))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        // Parts that are not numbers, and numbers that are zero or negative, are skipped; repeated
        // numbers are kept once.
        if (ok && n > 0 && !numbers.contains(n))
            numbers << n;
    }
    std::sort(numbers.begin(), numbers.end());
    QStringList out;
    for (int n : numbers)
        out << QString::number(n);
    return out.join(QStringLiteral(", "));
}

namespace {

// Recurses into every subreport that openSubreport returns, so free-text fields nested in
// subreports are collected too.
void collectFreeText(Section* s, QList<std::pair<FieldObject*, FontStyle>>* out) {
    for (const auto& o : s->objects()) {
        if (o->kind() == ObjectKind::Field && static_cast<FieldObject*>(o.get())->freeText)
            out->append({static_cast<FieldObject*>(o.get()), o->font});
        if (o->kind() == ObjectKind::Subreport)
            if (Report* sub = static_cast<SubreportObject*>(o.get())->openSubreport())
                for (const auto& ss : sub->sections())
                    collectFreeText(ss.get(), out);
    }
}

} // namespace

void applyPrintFontOnFormat(Section* s) {
    // Collected once, at this call, so free-text fields and subreports added to the section
    // afterwards are not included.
    QList<std::pair<FieldObject*, FontStyle>> fields;
    collectFreeText(s, &fields);
    // Each font is copied at collection time, so the designed font is still there to pass to
    // ApplyPrintFont on every format, whatever the previous format did to the field.
    s->onFormat([fields](Section&) {
        for (const auto& [f, designFont] : fields)
            ApplyPrintFont(*f, designFont);
    });
}

} // namespace lmprint::kit
