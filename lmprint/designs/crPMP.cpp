// Patient Medication Profile: everything the pharmacist recorded about the patient, the
// history and the medicines, one review after another, each starting on page 1.
#include "DesignParts.h"
#include "Designs.h"
#include "review/MedicalProblems.h"

namespace lmprint {

using namespace report;
using namespace kit;

namespace {

// Reads the value held at the moment of the call by the fldFacilityName field in the
// secResidentDetails section. It returns an empty string when either is missing, so renaming that
// section or field in residentDetails silently makes HomeReviewTestA see an empty name.
QString facilityOf(const Report& r) {
    const Section* s = r.section(QStringLiteral("secResidentDetails"));
    const FieldObject* f = s ? s->field(QStringLiteral("fldFacilityName")) : nullptr;
    return f ? f->value.toString() : QString();
}

// Only the value field is changed: it gets its label, label width and font, x and width. The
// section and row stay as they were given to the field when it was created.
void labelledValue(Section* s, int row, qreal x, qreal labelWidth, qreal width,
                   const QString& label, FieldObject* value) {
    Q_UNUSED(s);
    Q_UNUSED(row);
    value->label = label;
    value->labelWidth = labelWidth;
    value->labelFont = labelFont();
    value->x = x;
    value->width = width;
}

// The field is created at x 0 with width 0. labelledValue places it afterwards.
FieldObject* f(Section* s, const char* name, int row, const char* ref) {
    return field(s, QString::fromLatin1(name), row, 0, 0, QString::fromLatin1(ref));
}

// Like f, but for a computed value. It is also placed afterwards by labelledValue.
FieldObject* calc(Section* s, const char* name, int row, FormulaFunction fn) {
    return formula(s, QString::fromLatin1(name), row, 0, 0, std::move(fn));
}

// Precedence: the "never" flag wins; then any summary text, or the yes flag alone; otherwise
// "Unknown". For example, with the yes flag set and no summary, the result is "Yes (no details
// recorded).". With no flag but some summary text, the text is shown.
QString history(const RecordValues& r, const char* never, const char* yesFlag, const char* summary,
                const QString& neverText) {
    if (yes(r, never))
        return neverText;
    const QString s = textOf(r, summary);
    if (yes(r, yesFlag) || !s.isEmpty())
        return s.isEmpty() ? QStringLiteral("Yes (no details recorded).") : s;
    return QStringLiteral("Unknown");
}

void residentDetails(Section* s) {
    heading(s, 0, QStringLiteral("Resident Details"));
    // All resident rows use two columns of half the page width each, with an 84-wide label inside
    // each column.
    constexpr qreal half = kWidth / 2;
    constexpr qreal lw = 84;
    labelledValue(s, 1, 0, lw, half, QStringLiteral("Surname:"),
                  calc(s, "fldSurname", 1, [](const RecordValues& r) {
                      return QVariant(textOf(r, "patient_details.surname").toUpper());
                  }));
    labelledValue(s, 1, half, lw, half, QStringLiteral("Given name/s:"),
                  f(s, "fldGivenNames", 1, "patient_details.name"));
    labelledValue(
        s, 2, 0, lw, half, QStringLiteral("Date of birth:"),
        calc(s, "fldBorn", 2, [](const RecordValues& r) { return QVariant(birthDateWithAge(r)); }));
    labelledValue(s, 2, half, lw, half, QStringLiteral("Gender:"),
                  calc(s, "fldGender", 2, [](const RecordValues& r) {
                      const QString g = textOf(r, "patient_details.gender").toUpper();
                      // The code is upper-cased first, so "f" and "F" both give "Female". Any
                      // other code is shown upper-cased as it is, and an empty gender stays empty.
                      return QVariant(g == QLatin1String("F")   ? QStringLiteral("Female")
                                      : g == QLatin1String("M") ? QStringLiteral("Male")
                                                                : g);
                  }));
    labelledValue(s, 3, 0, lw, half, QStringLiteral("Facility / home:"),
                  f(s, "fldFacilityName", 3, "nursing_home.name"));
    labelledValue(s, 3, half, lw, half, QStringLiteral("Bed / room:"),
                  f(s, "fldBedRoom", 3, "patient_details.bed_roomnum"));
    // The field is looked up by the name given two lines above, so the two names must stay
    // identical.
    s->field(QStringLiteral("fldBedRoom"))->suppressIfEmpty = true;
    labelledValue(s, 4, 0, lw, half, QStringLiteral("Doctor:"),
                  f(s, "fldDoctor", 4, "patient_details.dockey"));
    labelledValue(s, 4, half, lw, half, QStringLiteral("Phone:"),
                  f(s, "fldPhone", 4, "patient_details.phone"));
    labelledValue(s, 5, 0, lw, half, QStringLiteral("Height:"),
                  calc(s, "fldHeight", 5, [](const RecordValues& r) {
                      const QString h = textOf(r, "patient_details.height");
                      // The unit is added only when a height is recorded, so a missing height
                      // stays blank and is not shown as a bare " cm".
                      return QVariant(h.isEmpty() ? h : h + QStringLiteral(" cm"));
                  }));
    labelledValue(s, 5, half, lw, half, QStringLiteral("Weight:"),
                  calc(s, "fldWeight", 5, [](const RecordValues& r) {
                      const QString w = textOf(r, "patient_details.weight");
                      return QVariant(w.isEmpty() ? w : w + QStringLiteral(" kg"));
                  }));
    labelledValue(s, 6, 0, lw, half, QStringLiteral("BMI:"),
                  calc(s, "fldBMI", 6, [](const RecordValues& r) {
                      // Both values must parse as numbers, the height must be above 30 cm and the
                      // weight above 9 kg; otherwise the cell is blank. For example, 170 and 68
                      // give 68 / (1.7 × 1.7) = 23.53, printed as "23.5".
                      bool okH = false, okW = false;
                      const double h = textOf(r, "patient_details.height").toDouble(&okH);
                      const double w = textOf(r, "patient_details.weight").toDouble(&okW);
                      if (!okH || !okW || h <= 30 || w <= 9)
                          return QVariant(QString());
                      return QVariant(QString::number(w / ((h / 100) * (h / 100)), 'f', 1));
                  }));
    labelledValue(s, 6, half, lw, half, QStringLiteral("Pension no:"),
                  f(s, "fldPensionNum", 6, "patient_details.pensionnum"));
    s->field(QStringLiteral("fldPensionNum"))->suppressIfEmpty = true;
    labelledValue(s, 7, 0, lw, half, QStringLiteral("Review date:"),
                  f(s, "fldReviewDate", 7, "patient_details.ivrdate"));
    labelledValue(s, 7, half, lw, half, QStringLiteral("Safety net no:"),
                  f(s, "fldSafetyNetNum", 7, "patient_details.safetynetnum"));
    s->field(QStringLiteral("fldSafetyNetNum"))->suppressIfEmpty = true;
    labelledValue(s, 8, 0, lw, half, QStringLiteral("Created:"),
                  f(s, "fldCreated", 8, "patient_details.fstrevdate"));
    FieldObject* updated = f(s, "fldLastUpdate", 8, "patient_details.lstmoddate");
    // Unlike fldCreated, this field is given a format that also shows the time of day.
    updated->dateFormat = QStringLiteral("d MMM yyyy h:mm ap");
    labelledValue(s, 8, half, lw, half, QStringLiteral("Last update:"), updated);
    // Flags are listed in a fixed order, joined by "; ". When none is set the text is empty and
    // the row is suppressed.
    FieldObject* flags = calc(s, "fldFlags", 9, [](const RecordValues& r) {
        QStringList out;
        if (yes(r, "patient_details.deceased"))
            out << QStringLiteral("Deceased");
        if (yes(r, "patient_details.generic"))
            out << QStringLiteral("Generic brands preferred");
        if (yes(r, "patient_details.mdu"))
            out << QStringLiteral("Multi-dose unit used");
        return QVariant(out.join(QStringLiteral("; ")));
    });
    flags->x = 0;
    flags->font = font(9, true);
    flags->suppressIfEmpty = true;
}

// The fixed fields and tick lists go into s, and the four free texts go into s2. The caller shows
// or hides both sections together.
void homeReview(Section* s, Section* s2) {
    heading(s, 0, QStringLiteral("Home Review (DMMR) Details"));
    constexpr qreal half = kWidth / 2;
    constexpr qreal lw = 84;
    labelledValue(s, 1, 0, lw, half, QStringLiteral("Address:"),
                  calc(s, "fldHomeAddress", 1, [](const RecordValues& r) {
                      QStringList lines;
                      for (const char* k : {"dmmr.addr1", "dmmr.addr2", "dmmr.addr3"})
                          if (!textOf(r, k).isEmpty())
                              lines << textOf(r, k);
                      QStringList last;
                      for (const char* k : {"dmmr.suburb", "dmmr.state", "dmmr.postcode"})
                          if (!textOf(r, k).isEmpty())
                              last << textOf(r, k);
                      if (!last.isEmpty())
                          lines << last.join(QLatin1Char(' '));
                      return QVariant(lines.join(QLatin1Char('\n')));
                  }));
    labelledValue(s, 1, half, lw, half, QStringLiteral("Medicare no:"),
                  f(s, "fldMedicare", 1, "dmmr.medicare"));
    labelledValue(s, 2, half, lw, half, QStringLiteral("DVA no:"), f(s, "fldDVA", 2, "dmmr.dva"));
    labelledValue(s, 3, 0, 150, kWidth, QStringLiteral("Dose administered by:"),
                  calc(s, "fldAdministeredBy", 3, [](const RecordValues& r) {
                      // With no home review record the cell is left blank rather than showing a
                      // choice. Otherwise exactly one of the two ticks is set.
                      if (value(r, "dmmr.reviewid").isNull())
                          return QVariant(QString());
                      return QVariant(yes(r, "dmmr.selfmedicated")
                                          ? tick(true) + QStringLiteral(" Self   ") + tick(false) +
                                                QStringLiteral(" Partner / Carer")
                                          : tick(false) + QStringLiteral(" Self   ") + tick(true) +
                                                QStringLiteral(" Partner / Carer"));
                  }));
    // The two labels sit on row 4, and the two tick lists below them on row 5, in the left and
    // right halves.
    text(s, QStringLiteral("txtIssues"), 4, 0, half,
         QStringLiteral("Issues affecting medication use:"), labelFont());
    text(s, QStringLiteral("txtVacc"), 4, half, half, QStringLiteral("Vaccinations up to date:"),
         labelFont());
    calc(s, "fldIssues", 5, [](const RecordValues& r) {
        // Every issue is printed, with tick() marking whether its flag is set, so the list always
        // has six lines.
        static const std::pair<const char*, const char*> items[] = {
            {"dmmr.issuevision", "Vision"},
            {"dmmr.issuehearing", "Hearing"},
            {"dmmr.issueliteracy", "Literacy"},
            {"dmmr.issueswallowing", "Swallowing"},
            {"dmmr.issuecognition", "Cognition / memory"},
            {"dmmr.issuedexterity", "Dexterity / coordination"}};
        QStringList lines;
        for (const auto& [key, label] : items)
            lines << tick(yes(r, key)) + QLatin1Char(' ') + QString::fromLatin1(label);
        return QVariant(lines.join(QLatin1Char('\n')));
    })->width = half;
    FieldObject* vacc = calc(s, "fldVaccinations", 5, [](const RecordValues& r) {
        static const std::pair<const char*, const char*> items[] = {
            {"dmmr.vacctetanus", "Tetanus"},  {"dmmr.vaccrubella", "Rubella"},
            {"dmmr.vaccflu", "Influenza"},    {"dmmr.vacchepa", "Hepatitis A"},
            {"dmmr.vacchepb", "Hepatitis B"}, {"dmmr.vaccpneumococcal", "Pneumococcal"}};
        QStringList lines;
        for (const auto& [key, label] : items)
            lines << tick(yes(r, key)) + QLatin1Char(' ') + QString::fromLatin1(label);
        return QVariant(lines.join(QLatin1Char('\n')));
    });
    vacc->x = half;
    vacc->width = half;

    // The home review's free texts, in the chosen print font.
    static const std::pair<const char*, const char*> texts[] = {
        {"Other issues:", "DMMR.IssueOther"},
        {"Other vaccinations / comments:", "DMMR.VaccOther"},
        {"Equipment / aids used:", "DMMR.AidsEquip"},
        {"Storage / handling / expiry:", "DMMR.HandlingAndExpiry"}};
    int row = 0;
    // The row counter alternates: subheadings on rows 0, 2, 4 and 6, and their texts on rows 1, 3,
    // 5 and 7.
    for (const auto& [label, ref] : texts) {
        subheading(s2, row++, QString::fromLatin1(label));
        // mid(5) drops the five-character "DMMR." prefix, giving fldIssueOther, fldVaccOther,
        // fldAidsEquip and fldHandlingAndExpiry. Any new entry needs a prefix of the same length.
        FieldObject* t = freeText(s2, QStringLiteral("fld") + QString::fromLatin1(ref).mid(5),
                                  row++, QString::fromLatin1(ref));
        t->emptyText = QStringLiteral("None recorded.");
    }
    s2->spaceBefore = 4;
}

} // namespace

// drugListLine is handed on only to the page footing.
std::unique_ptr<Report> crPMP(const QString& drugListLine) {
    auto r = std::make_unique<Report>(QStringLiteral("PMP"));
    parts::addTables(*r, {QStringLiteral("Nursing_home"), QStringLiteral("Patient_History"),
                          QStringLiteral("Medical_Problems"), QStringLiteral("DMMR")});
    r->addParameter(QStringLiteral("Pharmacy"));
    r->addParameter(QStringLiteral("Company"));

    parts::pageHeading(*r, QStringLiteral("secPageHeading"),
                       QStringLiteral("Patient Medication Profile"));

    Section* s = r->addSection(QStringLiteral("secReportHeading"), SectionKind::Body);
    TextObject* title = text(s, QStringLiteral("txtTitle"), 0, 0, 0,
                             QStringLiteral("PATIENT MEDICATION PROFILE"), font(15, true));
    title->align = Qt::AlignHCenter;
    FieldObject* by =
        parameter(s, QStringLiteral("fldPharmacy"), 1, 0, 0, QStringLiteral("Pharmacy"), font(9.5));
    by->align = Qt::AlignHCenter;
    by->prefix = QStringLiteral("Prepared by ");
    by->suppressIfEmpty = true;

    residentDetails(r->addSection(QStringLiteral("secResidentDetails"), SectionKind::Body));

    Section* dmmr = r->addSection(QStringLiteral("secDMMR"), SectionKind::Body);
    Section* dmmr2 = r->addSection(QStringLiteral("secDMMR2"), SectionKind::Body);
    homeReview(dmmr, dmmr2);
    // The lambdas hold a raw pointer to the report. The report owns its sections and their
    // callbacks, and moving the unique_ptr out does not move the Report itself, so the pointer
    // stays valid for as long as the callbacks can run.
    Report* self = r.get();
    // Both home review sections use the same test on the same facility name, so they are shown or
    // hidden together.
    dmmr->onFormat([self](Section& sec) { sec.hidden = !HomeReviewTestA(facilityOf(*self)); });
    dmmr2->onFormat([self](Section& sec) { sec.hidden = !HomeReviewTestA(facilityOf(*self)); });
    applyPrintFontOnFormat(dmmr2);

    s = r->addSection(QStringLiteral("secRelevantSocialHistory"), SectionKind::Body);
    subheading(s, 0, QStringLiteral("Relevant Social History"), 0);
    freeText(s, QStringLiteral("fldRelSocHist"), 1, QStringLiteral("Patient_Details.RelSocHist"));
    applyPrintFontOnFormat(s);

    s = r->addSection(QStringLiteral("HealthAndMedicalHistory"), SectionKind::Body);
    heading(s, 0, QStringLiteral("Health and Medical History"));

    // Each history item gets its own section, with the label from x 10 (width 130) and the summary
    // from x 140. The section is returned so that the diet line can add a second row to it.
    auto historyLine = [&](const char* name, const char* label, FormulaFunction fn) {
        Section* h = r->addSection(QString::fromLatin1(name), SectionKind::Body);
        h->spaceBefore = 2;
        text(h, QStringLiteral("txtLabel"), 0, 10, 130, QString::fromLatin1(label), labelFont());
        formula(h, QStringLiteral("fldSummary"), 0, 140, 0, std::move(fn));
        return h;
    };
    historyLine("secSmokingHistory", "Smoking:", [](const RecordValues& rec) {
        return QVariant(history(rec, "patient_history.neversmoke", "patient_history.smoked",
                                "patient_history.smokehist", QStringLiteral("Never smoked.")));
    });
    historyLine("secCaffeineHistory", "Caffeine:", [](const RecordValues& rec) {
        return QVariant(history(rec, "patient_history.nevercaf", "patient_history.caf",
                                "patient_history.cafhist", QStringLiteral("Never consumed.")));
    });
    historyLine("secAlcoholHistory", "Alcohol:", [](const RecordValues& rec) {
        return QVariant(history(rec, "patient_history.alconever", "patient_history.alco",
                                "patient_history.alcohist", QStringLiteral("Never consumed.")));
    });
    s = historyLine("secDietaryHistory", "Diet:", [](const RecordValues& rec) {
        // "Not applicable" wins over the meal count. Otherwise the count is shown when recorded,
        // or a not-recorded message when it is not.
        if (yes(rec, "patient_history.nadiethist"))
            return QVariant(QStringLiteral("Not applicable."));
        const QString meals = textOf(rec, "patient_history.nummeals");
        return QVariant(meals.isEmpty() ? QStringLiteral("Number of meals per day not recorded.")
                                        : QStringLiteral("Meals per day: ") + meals);
    });
    // Row 1 of the diet section uses the same label and value positions as the history lines.
    text(s, QStringLiteral("txtFoodRestLabel"), 1, 10, 130, QStringLiteral("Food restrictions:"),
         labelFont());
    FieldObject* food = field(s, QStringLiteral("fldFoodRest"), 1, 140, 0,
                              QStringLiteral("Patient_History.FoodRest"), freeTextFont());
    food->freeText = true;
    food->emptyText = QStringLiteral("None recorded.");
    applyPrintFontOnFormat(s);

    s = r->addSection(QStringLiteral("secSignificantMedicalHistory"), SectionKind::Body);
    subheading(s, 0, QStringLiteral("Significant Medical History"));
    freeText(s, QStringLiteral("fldSigMedHist"), 1, QStringLiteral("Patient_History.SigMedHist"),
             20);
    applyPrintFontOnFormat(s);

    s = r->addSection(QStringLiteral("secSignificantSurgicalHistory"), SectionKind::Body);
    subheading(s, 0, QStringLiteral("Significant Surgical History"));
    freeText(s, QStringLiteral("fldSigSurgHist"), 1, QStringLiteral("Patient_History.SigSurgHist"),
             20);
    applyPrintFontOnFormat(s);

    Section* existing = r->addSection(QStringLiteral("secExistingConditions"), SectionKind::Body);
    heading(existing, 0, QStringLiteral("Existing Conditions / Problems / Symptoms"));
    freeText(existing, QStringLiteral("fldExistingProb"), 1,
             QStringLiteral("Medical_Problems.ExistingProb"), 0);
    TextObject* intro =
        text(existing, QStringLiteral("txtChecklistHeading"), 2, 0, 0,
             QStringLiteral("Medical Problems Checklist \u2013 is there evidence in "
                            "the notes or from the patient of the following?"),
             font(9, true));
    // Row 2 is the checklist heading text added just above.
    existing->keepWithNextRows << 2;
    Q_UNUSED(intro);
    applyPrintFontOnFormat(existing);

    Section* checklist =
        r->addSection(QStringLiteral("secMedicalProblemsChecklist"), SectionKind::Body);
    checklist->spaceBefore = 3;
    checklist->keepTogether = true;
    // Twelve problems fill each column: indexes 0–11 go to column 0, 12–23 to column 1, and the
    // rest to column 2. For example, i = 13 gives column 1, row 1, x = kWidth/3 and key
    // "medical_problems.prob14". Any index past 35 stays in column 2, at rows 12 and up.
    for (int i = 0; i < review::kMedicalProblemCount; ++i) {
        const int column = i < 12 ? 0 : (i < 24 ? 1 : 2);
        const int row = i - column * 12;
        const QString key = QStringLiteral("medical_problems.prob%1").arg(i + 1);
        const QString label = QString::fromLatin1(review::kMedicalProblems[i]);
        formula(
            checklist, QStringLiteral("fldProb%1").arg(i + 1), row, column * (kWidth / 3),
            kWidth / 3,
            [key, label](const RecordValues& rec) {
                // key and label are captured by value, because i and the loop locals are gone by
                // the time the formula runs.
                return QVariant(tick(rec.value(key).toBool()) + QLatin1Char(' ') + label);
            },
            font(8.5));
    }
    // The heading text in this section follows the checklist section's hidden state at format
    // time, so the heading is not printed above a hidden checklist.
    existing->onFormat([checklist](Section& sec) {
        sec.object(QStringLiteral("txtChecklistHeading"))->hidden = checklist->hidden;
    });

    s = r->addSection(QStringLiteral("secRelevantLaboratoryTests"), SectionKind::Body);
    heading(s, 0, QStringLiteral("Relevant Laboratory Tests"));
    parts::addSubreport(s, QStringLiteral("subTests"), 1, parts::testsSubreport());

    s = r->addSection(QStringLiteral("secTherapyHeading"), SectionKind::Body);
    heading(s, 0, QStringLiteral("Therapeutic Information"));

    s = r->addSection(QStringLiteral("secAllergies"), SectionKind::Body);
    subheading(s, 0, QStringLiteral("Allergies / Drug Sensitivities"), 0);
    {
        auto sub = std::make_unique<Report>(QStringLiteral("allergies"));
        sub->tables().append(TableLocation{QStringLiteral("therapy"), {}, {}, {}});
        Section* head =
            sub->addSection(QStringLiteral("ColumnHeadings"), SectionKind::ReportHeader);
        Section* body = sub->addSection(QStringLiteral("Rows"), SectionKind::Body);
        Section* none = sub->addSection(QStringLiteral("NoRows"), SectionKind::NoData);
        const struct {
            const char* heading;
            const char* field;
            qreal x, w;
        } cols[] = {{"Agent", "agent", 0, 190},
                    {"Reaction", "reaction", 190, 220},
                    {"Approx. date", "approxdate", 410, 0}};
        // Heading cells and row cells share the same x and width, so each column lines up. The
        // names are built from the field, giving txtagent/fldagent, txtreaction/fldreaction and
        // txtapproxdate/fldapproxdate.
        for (const auto& c : cols) {
            TextObject* h = text(head, QStringLiteral("txt") + QString::fromLatin1(c.field), 0, c.x,
                                 c.w, QString::fromLatin1(c.heading), font(8, true));
            h->border = Border::Box;
            h->shaded = true;
            FieldObject* v =
                field(body, QStringLiteral("fld") + QString::fromLatin1(c.field), 0, c.x, c.w,
                      QStringLiteral("therapy.") + QString::fromLatin1(c.field), font(8.5));
            v->border = Border::Box;
        }
        // This lookup depends on the name "fldagent" built in the loop above.
        body->field(QStringLiteral("fldagent"))->emptyText = QStringLiteral("None recorded");
        text(none, QStringLiteral("txtNone"), 0, 0, 0, QStringLiteral("None recorded."),
             font(9, false, true));
        head->spaceBefore = 3;
        head->repeatOnNewPage = true;
        head->keepWithNextRows << 0;
        parts::addSubreport(s, QStringLiteral("subAllergies"), 1, std::move(sub), 0);
    }

    s = r->addSection(QStringLiteral("secDrugs"), SectionKind::Body);
    // The subheading is given width 120, so the note placed at x 120 on the same row follows it.
    subheading(s, 0, QStringLiteral("Current Medications"), 0, 120);
    text(s, QStringLiteral("txtDrugsNote"), 0, 120, 0,
         QStringLiteral("(including herbal products, nutritional supplements, vitamins, etc.)"),
         font(8, false, true));
    s->spaceBefore = 9;
    parts::addSubreport(s, QStringLiteral("subDrugs"), 1,
                        parts::drugsSubreport(parts::DrugColumns::Profile));

    s = r->addSection(QStringLiteral("secOtherInformationComments"), SectionKind::Body);
    heading(s, 0, QStringLiteral("Other Information / Comments"));
    {
        auto sub = std::make_unique<Report>(QStringLiteral("comments"));
        sub->tables().append(TableLocation{QStringLiteral("therapy"), {}, {}, {}});
        Section* body = sub->addSection(QStringLiteral("Rows"), SectionKind::Body);
        freeText(body, QStringLiteral("fldComments"), 0, QStringLiteral("therapy.Comments"), 0);
        Section* none = sub->addSection(QStringLiteral("NoRows"), SectionKind::NoData);
        text(none, QStringLiteral("txtNone"), 0, 0, 0, QStringLiteral("None recorded."),
             freeTextFont());
        parts::addSubreport(s, QStringLiteral("subComments"), 1, std::move(sub), 0);
    }
    applyPrintFontOnFormat(s);

    // This section holds no objects. It only forces a new page and restarts the page numbers after
    // one patient's profile.
    s = r->addSection(QStringLiteral("secResetPageNum"), SectionKind::Body);
    s->newPageAfter = true;
    s->resetPageNumberAfter = true;

    parts::pageFooting(*r, drugListLine);
    return r;
}

// "DMMR" is searched for case-sensitively, or the whole name is compared in any case. "Smith DMMR"
// and "dmmr" pass; "Smith dmmr" does not.
bool HomeReviewTestA(const QVariant& facilityName) {
    const QString name = facilityName.toString();
    return name.contains(QLatin1String("DMMR")) || name.toUpper() == QLatin1String("DMMR");
}

// Passes only when the whole name is "DMMR" in any case. For example, "Smith DMMR" fails here but
// passes HomeReviewTestA.
bool HomeReviewTestB(const QVariant& facilityName) {
    return facilityName.toString().toUpper() == QLatin1String("DMMR");
}

} // namespace lmprint
