/*
 * Builds sample reviews through db::Database, the way the editor stores them. makeDatabase creates
 * an empty reviews file and returns its path. The caller then opens a db::Database on it, calls
 * addFacility, passes the returned NHID to addReview, and passes the returned ReviewID to
 * fillReview, addDrug and addTest. addReview has to come before fillReview, because fillReview
 * mostly updates rows that addReview inserted. insert and update turn a QVariantMap into a
 * statement with one bound parameter per key, so the map's sorted key order sets both the column
 * order and the parameter order.
 */
#pragma once
// Reviews written through the database layer, as the editor leaves them: a facility review
// and a home (DMMR) review with every form filled in.

#include "db/Database.h"
#include "store/ReviewSchema.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

namespace fixture {

// An upper-case GUID without braces, new on each call; used for review and facility ids.
inline QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Every value bound, none pasted into the statement.
inline bool insert(db::Database& d, const QString& table, const QVariantMap& values) {
    // Column names, placeholders and parameters are filled in one pass, so they line up. For
    // example, {NHID, Name} on Nursing_home gives INSERT INTO [Nursing_home] ([NHID],[Name])
    // VALUES (?,?), with the id bound first.
    QStringList names, marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << QLatin1Char('[') + it.key() + QLatin1Char(']');
        marks << QStringLiteral("?");
        params << it.value();
    }
    return d.execute(QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                         .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                     params);
}

// Each key becomes "[key] = ?", and the review id is appended last to match the WHERE placeholder.
// For example, {Height: 158, Weight: 61} binds 158, 61, id. Every row of the table with that
// ReviewID is changed.
inline bool update(db::Database& d, const QString& table, const QString& reviewId,
                   const QVariantMap& values) {
    QStringList sets;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        sets << QLatin1Char('[') + it.key() + QStringLiteral("] = ?");
        params << it.value();
    }
    params << reviewId;
    return d.execute(QStringLiteral("UPDATE [%1] SET %2 WHERE ReviewID = ?")
                         .arg(table, sets.join(QStringLiteral(", "))),
                     params);
}

// The file is always Lumira.mdb inside dir. On failure the result is an empty string, with the
// reason left in error by CreateDatabaseFile.
inline QString makeDatabase(const QString& dir, QString* error) {
    const QString path = dir + QStringLiteral("/Lumira.mdb");
    if (!ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, error))
        return QString();
    return path;
}

// Returns the new NHID, which addReview needs to tie a review to this facility.
inline QString addFacility(db::Database& d, const QString& name) {
    const QString id = newId();
    insert(d, QStringLiteral("Nursing_home"),
           {{"NHID", id},
            {"Name", name},
            {"Address_line1", "12 Wattle Street"},
            {"Suburb", "Greenvale"},
            {"State", "VIC"},
            {"Postcode", "3059"},
            {"Phone", "03 9333 1234"}});
    return id;
}

// A review as the main window creates it: one row in each of the six tables.
inline QString addReview(db::Database& d, const QString& nhid, const QString& surname,
                         const QString& name, const QDate& reviewDate = QDate(2026, 3, 5)) {
    // One id is shared by all six rows, since every table is keyed by ReviewID.
    const QString id = newId();
    insert(d, QStringLiteral("Patient_Details"),
           {{"ReviewID", id},
            {"NHID", nhid},
            {"Surname", surname},
            {"Name", name},
            {"Gender", "F"},
            {"DOB", QDate(1936, 7, 14)},
            {"IVRDate", reviewDate},
            {"FstRevDate", QDate(2024, 2, 1)},
            {"LstRevDate", reviewDate},
            {"LstModDate", QDateTime(reviewDate, QTime(16, 20))},
            {"Deceased", false},
            {"WorkflowRequired", 0},
            {"WorkflowComplete", 0},
            {"WorkflowManual", 0},
            {"Selected", false}});
    // These rows hold only the ReviewID, so that fillReview's updates find a row to change; an
    // UPDATE matching no row changes nothing.
    for (const char* t : {"Patient_History", "Medical_Problems", "therapy"})
        insert(d, QString::fromLatin1(t), {{"ReviewID", id}});
    insert(d, QStringLiteral("Intervention_Record_Form"),
           {{"ReviewID", id}, {"REVIEWDATE", reviewDate}});
    insert(d, QStringLiteral("Comprehensive_Med_Review"),
           {{"ReviewID", id}, {"CMR_date", reviewDate}});
    return id;
}

// The directions go into the STRENGTH column. A null comments string is stored as NULL, while an
// empty but non-null string is stored as empty text.
inline void addDrug(db::Database& d, const QString& reviewId, int seqAdd, double seqDisplay,
                    const QString& name, const QString& directions, const QString& purpose,
                    const QString& comments = QString()) {
    insert(d, QStringLiteral("DRUGS"),
           {{"ReviewID", reviewId},
            {"SeqAdd", seqAdd},
            {"SeqDisplay", seqDisplay},
            {"NAME", name},
            {"STRENGTH", directions},
            {"START", "2019"},
            {"STOP", ""},
            {"PRESCRIBER", "Dr A. Nguyen"},
            {"PURPOSE", purpose},
            {"COMMENTS", comments.isNull() ? QVariant() : QVariant(comments)},
            {"ModDate", QDate(2026, 3, 1)}});
}

// The date is stored as text, in the day/month/year form that fillReview passes.
inline void addTest(db::Database& d, const QString& reviewId, const QString& date,
                    const QString& test, const QString& result) {
    insert(d, QStringLiteral("Test_Results"),
           {{"ReviewID", reviewId}, {"DATE", date}, {"TEST", test}, {"RESULT", result}});
}

// Every form of a review filled in, as a pharmacist would.
inline void fillReview(db::Database& d, const QString& id, bool home) {
    // Home reviews leave the pension, safety net and bed fields NULL, since a home patient has no
    // bed number.
    update(d, QStringLiteral("Patient_Details"), id,
           {{"DocKey", "Dr Anh Nguyen"},
            {"Height", "158"},
            {"Weight", "61"},
            {"Phone", "03 9333 4455"},
            {"PensionNum", home ? QVariant() : QVariant("123 456 789A")},
            {"SafetyNetNum", home ? QVariant() : QVariant("SN 4471")},
            {"Bed_RoomNum", home ? QVariant() : QVariant("Room 14, bed B")},
            {"RelSocHist", "Widowed, lives alone since 2022. Daughter visits twice a week and "
                           "helps with shopping. Uses a walking frame outdoors."}});
    update(d, QStringLiteral("Patient_History"), id,
           {{"Smoked", true},
            {"PackPerDay", "1"},
            {"SmokeYears", "20"},
            {"SmokeStop", true},
            {"SmokeYearStop", "5"},
            {"SmokeHist", "Smoked 1 packs a day for 20 years and stopped 5 year(s) ago."},
            {"NeverCaf", false},
            {"Caf", true},
            {"CafPerDay", "3"},
            {"CafHist", "Consumed 3 drinks per day."},
            {"Alco", true},
            {"AlcoPerDay", "2"},
            {"AlcoPer", "week"},
            {"AlcoHist", "Consumed 2 drinks per week."},
            {"NumMeals", "3"},
            {"FoodRest", "Low salt diet; avoids grapefruit."},
            {"SigMedHist", "Type 2 diabetes (2009). Hypertension. Atrial fibrillation (2021). "
                           "Osteoarthritis of both knees."},
            {"SigSurgHist", "Right total knee replacement (2015). Cholecystectomy (1988)."}});
    update(d, QStringLiteral("Medical_Problems"), id,
           {{"Prob4", true},
            {"Prob8", true},
            {"Prob25", true},
            {"Prob28", true},
            {"Prob33", true},
            {"ExistingProb", "Nocturia three times a night. Occasional dizziness on standing. "
                             "Knee pain limits walking."}});
    update(d, QStringLiteral("therapy"), id,
           {{"agent", "Penicillin"},
            {"reaction", "Rash and hives"},
            {"approxdate", "1970s"},
            {"Comments", "Patient keeps a written medication list on the fridge."}});
    // Tests and drugs are new rows, not updates, so calling fillReview twice on one review doubles
    // them.
    addTest(d, id, "12/02/2026", "HbA1c", "7.9%");
    addTest(d, id, "12/02/2026", "eGFR", "48 mL/min/1.73m2");
    addTest(d, id, "12/02/2026", "Potassium", "5.1 mmol/L");
    addDrug(d, id, 1, 1, "metformin 1000mg tablet", "1 tablet twice daily with meals",
            "type 2 diabetes", "Reduce dose if eGFR falls below 45");
    addDrug(d, id, 2, 2, "ELIQUIS apixaban 5mg tablet", "1 tablet twice daily",
            "stroke prevention in atrial fibrillation");
    addDrug(d, id, 3, 3, "perindopril 5mg tablet", "1 tablet in the morning", "hypertension");
    addDrug(d, id, 4, 4, "oxybutynin 5mg tablet", "1 tablet at night", "nocturia",
            "Anticholinergic; may add to dizziness and confusion");
    addDrug(d, id, 5, 5, "paracetamol 665mg modified release tablet", "2 tablets three times daily",
            "osteoarthritis pain");
    // The intervention codes are stored as text exactly as given, including comma-separated lists
    // such as "1,4".
    update(d, QStringLiteral("Intervention_Record_Form"), id,
           {{"DR1", "1"},
            {"CP1", "1"},
            {"AEI1", "4"},
            {"AEI2", "3"},
            {"AI1", "1,4"},
            {"AI4", "1,4"},
            {"R2", "4"},
            {"R4", "1"},
            {"R10", "1,3"},
            {"RR2", "1,4"},
            {"OED1", "4"},
            {"APD1", "4"},
            {"cs2", "1"},
            {"cs3", "4"},
            {"REC", "Review of renal function and anticholinergic load recommended."}});
    update(d, QStringLiteral("Comprehensive_Med_Review"), id,
           {{"Findings", "1. Renal function has declined (eGFR 48); metformin 1000mg twice daily "
                         "exceeds the usual maximum at this level.\n2. Oxybutynin adds to the "
                         "anticholinergic load and may contribute to the dizziness reported."},
            {"Actions_interventions", "Discussed the findings with the patient and the "
                                      "nursing staff; annotated the medication chart."},
            {"Recommendations", "Reduce metformin to 500mg twice daily. Consider stopping "
                                "oxybutynin and review nocturia in four weeks. Check potassium "
                                "and renal function in three months."},
            {"Summary", "Awaiting the doctor's response."}});
    // Home reviews get a DMMR row, inserted rather than updated because addReview creates none.
    if (home)
        insert(d, QStringLiteral("DMMR"),
               {{"ReviewID", id},
                {"Addr1", "7 Banksia Court"},
                {"Addr2", "Unit 2"},
                {"Suburb", "Coburg"},
                {"State", "VIC"},
                {"PostCode", "3058"},
                {"Medicare", "2951 44781 1"},
                {"DVA", "VX123456"},
                {"IssueVision", true},
                {"IssueDexterity", true},
                {"IssueOther", "Cannot open child-proof caps."},
                {"VaccFlu", true},
                {"VaccPneumococcal", true},
                {"VaccTetanus", false},
                {"VaccOther", "Shingles vaccine due."},
                {"SelfMedicated", true},
                {"AidsEquip", "Dose administration aid (weekly blister pack)."},
                {"HandlingAndExpiry", "Medicines kept in the kitchen cupboard; two expired "
                                      "packs returned to the pharmacy."},
                {"IssueHearing", false},
                {"IssueLiteracy", false},
                {"IssueSwallowing", false},
                {"IssueCognition", false},
                {"VaccRubella", false},
                {"VaccHepA", false},
                {"VaccHepB", false}});
}

} // namespace fixture
