/*
 * Fills the creatinine calculator dialog from the review's patient, runs it modally, and keeps its
 * result with the unit for insertion. CreatinineAge gives the age the dialog starts with.
 */
#include "TextSourceCreatinine.h"

#include "editor/history/frmCreatinine.h"
#include "sys/Clock.h"

#include <QLineEdit>
#include <QRadioButton>
#include <cmath>

namespace lumira {

QString CreatinineAge(const QVariant& dob, const QDate& today) {
    if (!dob.isValid() || dob.isNull())
        return QString();
    const QDate birth =
        dob.typeId() == QMetaType::QDateTime ? dob.toDateTime().date() : dob.toDate();
    // The type test comes after the conversion, so any variant that is not a date or a datetime is
    // turned down, even one that converted to a valid date.
    if (!birth.isValid() ||
        (dob.typeId() != QMetaType::QDate && dob.typeId() != QMetaType::QDateTime))
        return QString();
    // 365.25 days per year. For example, 7305 days gives 20.0, which becomes "20".
    const double years = double(birth.daysTo(today)) / 365.25;
    // nearbyint rounds in the default mode: to nearest, halves to even.
    return QString::number(qint64(std::nearbyint(years)));
}

bool clsTextSourceCreatinine::GotText(QWidget* frm, const QString&, int&, int&) {
    editor::frmCreatinine* calc = editor::CreatinineCalculator(frm);
    calc->txtAge->setText(CreatinineAge(m_patient.dob, sys::Today()));
    calc->txtSerum->clear();
    calc->txtWeight->setText(m_patient.weight);
    (m_patient.female ? calc->optFemale : calc->optMale)->setChecked(true);
    calc->txtResult->clear();
    calc->exec();
    // Nothing is inserted when the calculator gives no value.
    if (!calc->GotValue())
        return false;
    m_text = calc->ResultWithUnit();
    return true;
}

} // namespace lumira
