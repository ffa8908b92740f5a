#pragma once

#include "ITextSource.h"

#include <QDate>
#include <QVariant>

namespace lumira {

// What the calculator is filled with from the open review.
struct CreatininePatient {
    QVariant dob;   // the date of birth; anything but a date leaves the age empty
    QString weight; // the review's weight text
    bool female = false;
};

// Whole years from a date of birth to today, (today - birth) / 365.25 rounded to the nearest,
// halves to even; empty when dob is no date.
QString CreatinineAge(const QVariant& dob, const QDate& today);

// A creatinine clearance from the calculator, with its unit ("44.2mL/min").
class clsTextSourceCreatinine : public ITextSource {
public:
    explicit clsTextSourceCreatinine(CreatininePatient patient) : m_patient(std::move(patient)) {}
    bool GotText(QWidget* frm, const QString& sCurrentFullText, int& iSelStart,
                 int& iSelLength) override;
    QString TextToInsert() const override { return m_text; }

private:
    CreatininePatient m_patient;
    QString m_text;
};

} // namespace lumira
