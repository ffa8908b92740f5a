// Comprehensive Medication Review: the pharmacist's report to the patient's doctor.
#include "DesignParts.h"
#include "Designs.h"

namespace lmprint {

using namespace report;
using namespace kit;

namespace {

// Labels in checkbox order: entry i names the field medical_problems.prob(i+1), so prob1 prints
// "known kidney problems". The checklist formula loops over exactly these 34.
const char* const kProblems[34] = {"known kidney problems",
                                   "frequent urinary infections",
                                   "difficulty with urination",
                                   "frequent urination at night",
                                   "known liver problems/hepatitis",
                                   "trouble eating certain foods",
                                   "nausea or vomiting",
                                   "constipation or diarrhoea",
                                   "bloody or black bowel movements",
                                   "abdominal pain or cramps",
                                   "frequent heartburn/indigestion",
                                   "stomach ulcers in the past",
                                   "shortness of breath",
                                   "coughing up phlegm or blood",
                                   "chest pain or tightness",
                                   "fainting spells or passing out",
                                   "thumping or racing heart",
                                   "sores on legs or feet",
                                   "known blood clot problems",
                                   "leg pain or swelling",
                                   "unusual bleeding or bruising",
                                   "anaemia",
                                   "thyroid problems",
                                   "known hormone problems",
                                   "arthritis or joint problems",
                                   "muscle cramps or weakness",
                                   "memory problems",
                                   "dizziness",
                                   "hearing or visual problems",
                                   "frequent headaches",
                                   "rash or hives",
                                   "change in appetite/taste",
                                   "walking/balance problems",
                                   "other problems"};

// The name also serves as the ReportSections key, so it must start with "sec" for
// ApplySectionSettings to hide or show it. The heading goes on row 0 and the free text on row 1.
Section* textSection(Report& r, const char* name, const char* title, const char* ref) {
    Section* s = r.addSection(QString::fromLatin1(name), SectionKind::Body);
    heading(s, 0, QString::fromLatin1(title));
    freeText(s, QStringLiteral("fldText"), 1, QString::fromLatin1(ref), 0);
    applyPrintFontOnFormat(s);
    return s;
}

// Lines to sign on: a label, then a ruled space.
void signatureLine(Section* s, int row, const QString& label, qreal x, qreal width,
                   const QString& name) {
    // The label takes the first 66 units. The ruled space starts at x + 66 and is width - 70 wide,
    // so it ends 4 units short of the block's right edge.
    text(s, name + QStringLiteral("Label"), row, x, 66, label, labelFont())->align =
        Qt::AlignLeft | Qt::AlignBottom;
    // The text is empty, so the bottom border alone draws the space to sign on, and minHeight 22
    // leaves room to write.
    TextObject* line = text(s, name + QStringLiteral("Line"), row, x + 66, width - 70, QString());
    line->border = Border::Below;
    line->minHeight = 22;
}

} // namespace

std::unique_ptr<Report> crCMR(const QString& drugListLine) {
    auto r = std::make_unique<Report>(QStringLiteral("CMR"));
    parts::addTables(*r,
                     {QStringLiteral("Nursing_home"), QStringLiteral("Comprehensive_Med_Review"),
                      QStringLiteral("DMMR"), QStringLiteral("Medical_Problems")});
    // These names match what clsReport::Prepare fills: Pharmacy is "pharmacist, pharmacy",
    // Pharmacist the person and Company the pharmacy. None of them is prompted for.
    r->addParameter(QStringLiteral("Pharmacy"));
    r->addParameter(QStringLiteral("Pharmacist"));
    r->addParameter(QStringLiteral("Company"));

    parts::pageHeading(*r, QStringLiteral("secPageHeading"),
                       QStringLiteral("Medication Review Report"));

    Section* s = r->addSection(QStringLiteral("secDetails"), SectionKind::Body);
    TextObject* title = text(s, QStringLiteral("txtTitle"), 0, 0, 0,
                             QStringLiteral("MEDICATION REVIEW REPORT"), font(15, true));
    title->align = Qt::AlignHCenter;
    // Half the printable width. The right-hand column of the To/Date rows and of the signature
    // rows starts here.
    constexpr qreal half = kWidth / 2;
    text(s, QStringLiteral("txtToLabel"), 1, 0, 40, QStringLiteral("To:"), labelFont());
    // Falls back to a generic addressee when the patient has no doctor key, so the To line never
    // prints blank.
    FieldObject* to =
        formula(s, QStringLiteral("fldTo"), 1, 40, half - 40, [](const RecordValues& rec) {
            const QString doctor = textOf(rec, "patient_details.dockey");
            return QVariant(doctor.isEmpty() ? QStringLiteral("The patient's doctor") : doctor);
        });
    Q_UNUSED(to);
    text(s, QStringLiteral("txtDateLabel"), 1, half, 90, QStringLiteral("Date of report:"),
         labelFont());
    field(s, QStringLiteral("fldReportDate"), 1, half + 90, 0,
          QStringLiteral("Comprehensive_Med_Review.CMR_date"));
    text(s, QStringLiteral("txtFromLabel"), 2, 0, 40, QStringLiteral("From:"), labelFont());
    // The From line shows the Pharmacy parameter, so it reads "pharmacist, pharmacy" when both are
    // set, or whichever one is set.
    FieldObject* from =
        parameter(s, QStringLiteral("fldFrom"), 2, 40, 0, QStringLiteral("Pharmacy"));
    from->emptyText = QStringLiteral("Not recorded");

    parts::residentDetails(r->addSection(QStringLiteral("secResidentDetails"), SectionKind::Body));

    textSection(*r, "secRelevantSocialHistory", "Relevant Social History",
                "Patient_Details.RelSocHist");

    // The checklist sits on row 2, under the free text that textSection put on row 1.
    s = textSection(*r, "secExistingConditions", "Existing Conditions / Problems / Symptoms",
                    "Medical_Problems.ExistingProb");
    // Ticked problems are joined in table order. For example, prob1 and prob3 set give "known
    // kidney problems; difficulty with urination".
    FieldObject* ticked =
        formula(s, QStringLiteral("fldChecklist"), 2, 0, 0, [](const RecordValues& rec) {
            QStringList items;
            for (int i = 0; i < 34; ++i)
                if (rec.value(QStringLiteral("medical_problems.prob%1").arg(i + 1)).toBool())
                    items << QString::fromLatin1(kProblems[i]);
            return QVariant(items.join(QStringLiteral("; ")));
        });
    ticked->prefix = QStringLiteral("Problems checklist: evidence of ");
    // With nothing ticked the joined text is empty, so the prefix is not printed on its own.
    ticked->suppressIfEmpty = true;

    s = r->addSection(QStringLiteral("secRelevantLaboratoryTests"), SectionKind::Body);
    heading(s, 0, QStringLiteral("Relevant Laboratory Tests"));
    parts::addSubreport(s, QStringLiteral("subTests"), 1, parts::testsSubreport());

    s = r->addSection(QStringLiteral("secDrugs"), SectionKind::Body);
    heading(s, 0, QStringLiteral("Current Medications"));
    // The drug subreport uses the Review column set, which differs from the Profile and
    // Interventions sets that other designs use.
    parts::addSubreport(s, QStringLiteral("subDrugs"), 1,
                        parts::drugsSubreport(parts::DrugColumns::Review));

    textSection(*r, "secReviewFindings", "Review Findings", "Comprehensive_Med_Review.Findings");
    textSection(*r, "secActionsAndInterventions", "Actions and Interventions",
                "Comprehensive_Med_Review.Actions_interventions");
    textSection(*r, "secRecommendations", "Recommendations",
                "Comprehensive_Med_Review.Recommendations");
    textSection(*r, "secSummaryOfResultsOutcomes", "Summary of Results / Outcomes",
                "Comprehensive_Med_Review.Summary");

    s = r->addSection(QStringLiteral("secPharmacistsDeclaration"), SectionKind::Body);
    // keepTogether stops the heading, declaration, name, signature and date rows from splitting
    // across a page.
    s->keepTogether = true;
    heading(s, 0, QStringLiteral("Pharmacist's Declaration"));
    text(s, QStringLiteral("txtDeclaration"), 1, 0, 0,
         QStringLiteral("I have reviewed this patient's medication and report my findings and "
                        "recommendations above."));
    text(s, QStringLiteral("txtPharmacistLabel"), 2, 0, 66, QStringLiteral("Pharmacist:"),
         labelFont())
        ->align = Qt::AlignLeft | Qt::AlignBottom;
    // The name, the signature label and the signature space share row 2. The name takes the left
    // half after its 66-unit label, the signature starts at half, and the date takes row 3 on its
    // own.
    FieldObject* pharmacist = parameter(s, QStringLiteral("fldPharmacist"), 2, 66, half - 66,
                                        QStringLiteral("Pharmacist"));
    pharmacist->minHeight = 22;
    pharmacist->align = Qt::AlignLeft | Qt::AlignBottom;
    pharmacist->border = Border::Below;
    signatureLine(s, 2, QStringLiteral("Signature:"), half, half,
                  QStringLiteral("txtPharmacistSignature"));
    signatureLine(s, 3, QStringLiteral("Date:"), 0, half, QStringLiteral("txtPharmacistDate"));

    s = r->addSection(QStringLiteral("secNursesNotes"), SectionKind::Body);
    s->keepTogether = true;
    heading(s, 0, QStringLiteral("Nurse's Notes"));
    // Rows 1 to 6 are blank ruled lines for handwriting. Each is at least 20 units high.
    for (int i = 1; i <= 6; ++i) {
        TextObject* line = text(s, QStringLiteral("txtNoteLine%1").arg(i), i, 0, 0, QString());
        line->border = Border::Below;
        line->minHeight = 20;
    }

    s = r->addSection(QStringLiteral("secDoctorsDeclaration"), SectionKind::Body);
    s->keepTogether = true;
    heading(s, 0, QStringLiteral("Doctor's Declaration"));
    text(s, QStringLiteral("txtDeclaration"), 1, 0, 0,
         QStringLiteral("I have considered the findings and recommendations of this medication "
                        "review and will act on them as noted below."));
    // Rows 2 to 4 are ruled lines under the declaration on row 1. The doctor's name and signature
    // follow on row 5, and the date on row 6.
    for (int i = 2; i <= 4; ++i) {
        TextObject* line = text(s, QStringLiteral("txtDoctorNote%1").arg(i), i, 0, 0, QString());
        line->border = Border::Below;
        line->minHeight = 20;
    }
    text(s, QStringLiteral("txtDoctorLabel"), 5, 0, 66, QStringLiteral("Doctor:"), labelFont())
        ->align = Qt::AlignLeft | Qt::AlignBottom;
    // This prints the stored doctor key as it is, with no fallback text, unlike the To line at the
    // top.
    FieldObject* doctor = field(s, QStringLiteral("fldDoctor"), 5, 66, half - 66,
                                QStringLiteral("Patient_Details.DocKey"));
    doctor->minHeight = 22;
    doctor->align = Qt::AlignLeft | Qt::AlignBottom;
    doctor->border = Border::Below;
    signatureLine(s, 5, QStringLiteral("Signature:"), half, half,
                  QStringLiteral("txtDoctorSignature"));
    signatureLine(s, 6, QStringLiteral("Date:"), 0, half, QStringLiteral("txtDoctorDate"));

    // An empty closing section that only ends the page and restarts page numbering, so the next
    // record's report begins on a fresh page numbered from 1.
    s = r->addSection(QStringLiteral("secResetPageNumber"), SectionKind::Body);
    s->newPageAfter = true;
    s->resetPageNumberAfter = true;

    // The footing names the drug list in use. Prepare passes DrugListSourceLine of the context's
    // drug list path.
    parts::pageFooting(*r, drugListLine);
    return r;
}

} // namespace lmprint
