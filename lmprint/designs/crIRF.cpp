// Intervention Record Form: for each intervention item, the drugs (by IRF#) it applies to.
#include "DesignParts.h"
#include "Designs.h"

namespace lmprint {

using namespace report;
using namespace kit;

namespace {

// A titled tick list. The code prefixes the field read for each item: item i reads code plus
// (i+1), lowercased. For example, "dosing interval" in DR reads intervention_record_form.dr2.
struct InterventionList {
    const char* code;
    const char* title;
    QList<const char*> items;
};

// Built once and kept for the whole run. The formulas made by listBlock hold references to its
// entries, so the entries must outlive every report.
const QList<InterventionList>& lists() {
    static const QList<InterventionList> all = {
        {"PS",
         "Product Selection",
         {"product availability", "new drug required", "prescribed drug not required",
          "different drug required", "different form required", "therapeutic/drug duplication"}},
        {"DR",
         "Dosing Regimen",
         {"dose", "dosing interval", "duration of treatment", "route of administration",
          "timing of dose", "prescribers intended regimen"}},
        {"CP",
         "Contraindication / Precaution",
         {"condition", "disease", "age", "allergy", "sensitivity"}},
        {"PU",
         "Product Use",
         {"drug information", "administration techniques", "product storage",
          "indication for use"}},
        {"AEI",
         "Adverse Effects / Interactions",
         {"adverse reaction/toxicity", "drug/drug", "drug/food", "drug/laboratory"}},
        {"AI",
         "Section B: Actions and Interventions",
         {"verbal recommendation", "annotate medication file", "Entry in resident file",
          "written report to prescriber", "provide counselling", "provide drug information",
          "provide CPI", "clarify with prescriber", "provide education session",
          "demonstrate technique"}},
        {"R",
         "Section C: Recommendations",
         {"add drug", "discontinue drug", "change drug", "change dosage", "change dosage form",
          "change route", "change schedule", "change duration", "change timing",
          "additional monitoring *"}},
        {"RR", "Section D: Result of Recommendations", {"no response", "accepted", "not accepted"}},
        {"CS",
         "Clinical Significance",
         {"potential life-saving", "preventing major toxicity or end organ damage",
          "optimising therapy", "minor significance"}},
    };
    return all;
}

// An unknown code falls back to the first list, Product Selection, instead of failing.
const InterventionList& list(const char* code) {
    for (const InterventionList& l : lists())
        if (qstrcmp(l.code, code) == 0)
            return l;
    return lists().first();
}

// The field name is lowercased, so "CS4" reads intervention_record_form.cs4. Callers treat empty
// text as an unticked item.
QString numbersText(const RecordValues& r, const QString& field) {
    const QString n =
        drugNumbers(r.value(QStringLiteral("intervention_record_form.") + field.toLower()));
    return n;
}

// One list as ticked lines: "☒ dose — IRF# 1, 3".
QString listText(const RecordValues& r, const InterventionList& l) {
    // Every item prints, ticked or not, one per line in list order. Only ticked items carry the
    // IRF# text.
    QStringList lines;
    for (int i = 0; i < l.items.size(); ++i) {
        const QString n = numbersText(r, QString::fromLatin1(l.code) + QString::number(i + 1));
        QString line = tick(!n.isEmpty()) + QLatin1Char(' ') + QString::fromLatin1(l.items[i]);
        if (!n.isEmpty())
            line += QStringLiteral("  \u2014 IRF# ") + n;
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Lists side by side: a shaded title row, then a boxed row of ticked items.
void listBlock(Section* s, int row, const QList<const char*>& codes) {
    // The codes share the full width evenly: three codes give thirds, two give halves, and one,
    // such as RR, spans the page.
    const qreal w = kWidth / codes.size();
    for (int i = 0; i < codes.size(); ++i) {
        const InterventionList& l = list(codes[i]);
        // The title goes in column i of row, and the ticked items go on row + 1. Object names come
        // from the code, for example txtPS and fldPS.
        TextObject* t = text(s, QStringLiteral("txt") + QString::fromLatin1(l.code), row, i * w, w,
                             QString::fromLatin1(l.title), font(8.5, true));
        t->border = Border::Box;
        t->shaded = true;
        FieldObject* f = formula(
            s, QStringLiteral("fld") + QString::fromLatin1(l.code), row + 1, i * w, w,
            [&l](const RecordValues& r) { return QVariant(listText(r, l)); }, font(8));
        f->border = Border::Box;
    }
    // Keeps each title row on the same page as the item row below it.
    s->keepWithNextRows << row;
}

// Clinical and cost impact: each row with the drugs whose value it increased or decreased.
QString impactText(const RecordValues& r, const char* up, const char* down,
                   const QList<const char*>& rows) {
    // Each row gives two lines: its label, then indented incr and decr ticks. For example, if the
    // up field for row 1 holds drugs 1 and 3 and the down field is empty, the second line shows a
    // ticked "incr IRF# 1, 3" and an unticked "decr".
    QStringList lines;
    for (int i = 0; i < rows.size(); ++i) {
        const QString inc = numbersText(r, QString::fromLatin1(up) + QString::number(i + 1));
        const QString dec = numbersText(r, QString::fromLatin1(down) + QString::number(i + 1));
        lines << QString::fromLatin1(rows[i]);
        lines << QStringLiteral("    ") + tick(!inc.isEmpty()) + QStringLiteral(" incr") +
                     (inc.isEmpty() ? QString() : QStringLiteral(" IRF# ") + inc) +
                     QStringLiteral("    ") + tick(!dec.isEmpty()) + QStringLiteral(" decr") +
                     (dec.isEmpty() ? QString() : QStringLiteral(" IRF# ") + dec);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

std::unique_ptr<Report> crIRF() {
    auto r = std::make_unique<Report>(QStringLiteral("IRF"));
    parts::addTables(*r, {QStringLiteral("Nursing_home"),
                          QStringLiteral("Intervention_Record_Form"), QStringLiteral("DMMR")});
    // Only Pharmacist and Company are declared. Prepare fills Company with the pharmacy alone and
    // Pharmacist with the person, so no prompt appears.
    r->addParameter(QStringLiteral("Pharmacist"));
    r->addParameter(QStringLiteral("Company"));

    Section* head = parts::pageHeading(*r, QStringLiteral("secPageHeading"),
                                       QStringLiteral("INTERVENTION RECORD FORM"));
    // Added on row 1 of the shared page heading, 300 units wide and in a smaller font than the
    // body.
    FieldObject* pharmacist = parameter(head, QStringLiteral("fldPharmacist"), 1, 0, 300,
                                        QStringLiteral("Pharmacist"), font(8.5));
    pharmacist->prefix = QStringLiteral("Pharmacist: ");
    // The pharmacist's line says nothing when it would repeat the pharmacy above it.
    head->onFormat([](Section& sec) {
        // The heading must hold a field named fldCompany for the comparison. For example,
        // pharmacist "A" with company "A" hides the line, while "A" with "B" prints "Pharmacist:
        // A".
        FieldObject* shown = sec.field(QStringLiteral("fldPharmacist"));
        const FieldObject* other = sec.field(QStringLiteral("fldCompany"));
        const QString v = shown->value.toString();
        shown->hidden = shown->value.isNull() || v.isEmpty() || v == other->value.toString();
    });

    parts::residentDetails(r->addSection(QStringLiteral("secResidentDetails"), SectionKind::Body));
    // Fetched back by name, because the pointer from addSection went straight to residentDetails.
    Section* resident = r->section(QStringLiteral("secResidentDetails"));
    constexpr qreal half = kWidth / 2;
    // The review date goes on row 8, after the shared resident lines, in the left half.
    text(resident, QStringLiteral("txtReviewDateLabel"), 8, 0, 86,
         QStringLiteral("Date of review:"), labelFont());
    field(resident, QStringLiteral("fldReviewDate"), 8, 86, half - 86,
          QStringLiteral("Intervention_Record_Form.REVIEWDATE"));

    Section* s = r->addSection(QStringLiteral("secDetails"), SectionKind::Body);
    heading(s, 0, QStringLiteral("Medications (IRF# as used below)"));
    parts::addSubreport(s, QStringLiteral("subDrugs"), 1,
                        parts::drugsSubreport(parts::DrugColumns::Interventions));
    // Section A's heading gets 10 extra units above it and is kept with the first list block
    // below.
    text(s, QStringLiteral("txtSectionA"), 2, 0, 0,
         QStringLiteral("Section A: Medication Problems and Needs"), font(10.5, true))
        ->border = Border::Below;
    s->keepWithNextRows << 2;
    s->rowSpaceBefore.insert(2, 10);
    // Section A's lists: three columns on rows 3 and 4, then two columns on rows 5 and 6.
    listBlock(s, 3, {"PS", "DR", "CP"});
    listBlock(s, 5, {"PU", "AEI"});

    // Sections B and C sit side by side and are kept on one page. Each lettered section is
    // preceded by 9 units of space.
    s = r->addSection(QStringLiteral("secBC"), SectionKind::Body);
    s->spaceBefore = 9;
    s->keepTogether = true;
    listBlock(s, 0, {"AI", "R"});
    // The footnote for the starred "additional monitoring" item sits under the right-hand column,
    // where listBlock placed R at x = half.
    text(s, QStringLiteral("txtMonitoring"), 2, half, 0,
         QStringLiteral("* additional monitoring: efficacy or adverse effects, plasma levels etc"),
         font(7.5, false, true));

    s = r->addSection(QStringLiteral("secD"), SectionKind::Body);
    s->spaceBefore = 9;
    // RR spans the full width. The comments heading on row 2 gets 6 extra units of space, and the
    // REC free text follows on row 3.
    listBlock(s, 0, {"RR"});
    subheading(s, 2, QStringLiteral("Overall IRF Recommendations / Comments"), 0);
    s->rowSpaceBefore.insert(2, 6);
    // secD is not kept together, so long comments can run onto the next page.
    freeText(s, QStringLiteral("fldREC"), 3, QStringLiteral("Intervention_Record_Form.REC"), 0);
    applyPrintFontOnFormat(s);

    s = r->addSection(QStringLiteral("secE"), SectionKind::Body);
    s->spaceBefore = 9;
    s->keepTogether = true;
    text(s, QStringLiteral("txtSectionE"), 0, 0, 0,
         QStringLiteral("Section E: Outcomes and Evaluation (assess only those recommendations "
                        "which resulted in a change in therapy)"),
         font(10.5, true))
        ->border = Border::Below;
    s->keepWithNextRows << 0;
    // Three equal columns for the clinical impact, cost impact and clinical significance boxes.
    const qreal third = kWidth / 3;
    const struct {
        const char* title;
        qreal x;
    } titles[] = {
        {"Clinical Impact", 0}, {"Cost Impact", third}, {"Clinical Significance", 2 * third}};
    for (const auto& t : titles) {
        // The titles have no short code, so each object is named from its x position truncated to
        // an integer, for example txt0 for the first.
        TextObject* o = text(s, QStringLiteral("txt%1").arg(int(t.x)), 1, t.x, third,
                             QString::fromLatin1(t.title), font(8.5, true));
        o->border = Border::Box;
        o->shaded = true;
    }
    s->keepWithNextRows << 1;
    formula(
        s, QStringLiteral("fldClinicalImpact"), 2, 0, third,
        [](const RecordValues& rec) {
            // OEI/OED and API/APD are the increased and decreased field prefixes. Row i reads
            // suffix i + 1, so "pathology costs" reads API2 and APD2.
            return QVariant(impactText(rec, "OEI", "OED",
                                       {"symptoms or side effects", "cognitive/physical abilities",
                                        "complexity of regimen"}));
        },
        font(8))
        ->border = Border::Box;
    formula(
        s, QStringLiteral("fldCostImpact"), 2, third, third,
        [](const RecordValues& rec) {
            return QVariant(impactText(rec, "API", "APD",
                                       {"medication costs", "pathology costs", "medical costs"}));
        },
        font(8))
        ->border = Border::Box;
    // Clinical significance reuses the CS tick list, so it reads fields CS1 to CS4.
    formula(
        s, QStringLiteral("fldCS"), 2, 2 * third, third,
        [](const RecordValues& rec) { return QVariant(listText(rec, list("CS"))); }, font(8))
        ->border = Border::Box;

    s = r->addSection(QStringLiteral("secFooter1"), SectionKind::Body);
    s->spaceBefore = 14;
    s->keepTogether = true;
    text(s, QStringLiteral("txtPharmacistLabel"), 0, 0, 66, QStringLiteral("Pharmacist:"),
         labelFont())
        ->align = Qt::AlignLeft | Qt::AlignBottom;
    // The name starts after the 66-unit label and is half - 70 wide, so its rule ends 4 units
    // before the signature label at half.
    FieldObject* who = parameter(s, QStringLiteral("fldPharmacist"), 0, 66, half - 70,
                                 QStringLiteral("Pharmacist"));
    who->border = Border::Below;
    who->minHeight = 22;
    who->align = Qt::AlignLeft | Qt::AlignBottom;
    text(s, QStringLiteral("txtSignatureLabel"), 0, half, 66, QStringLiteral("Signature:"),
         labelFont())
        ->align = Qt::AlignLeft | Qt::AlignBottom;
    TextObject* sign = text(s, QStringLiteral("txtSignature"), 0, half + 66, 0, QString());
    sign->border = Border::Below;
    sign->minHeight = 22;
    // Ending the form closes the page and restarts page numbering for the next record, as the
    // CMR's last section does.
    s->newPageAfter = true;
    s->resetPageNumberAfter = true;

    // No drug list line is passed, so the IRF footing shows only the print date and the page
    // number.
    parts::pageFooting(*r, QString());
    return r;
}

} // namespace lmprint
