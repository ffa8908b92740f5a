/*
 * Builds the parts that the report designs share: the table list and its joins, page header and
 * footer, the drug and test subreports, and the resident details block. Subreports come from one
 * column-table builder and are linked to the main report through Patient_Details.ReviewID.
 * residentDetails lays out label/value pairs in two half-width columns. On each format, it shows
 * either the facility fields or the home-address fields of the record, never both.
 */
#include "DesignParts.h"

#include "Designs.h"

namespace lmprint::parts {

using namespace report;
using namespace kit;

void addTables(Report& r, const QStringList& joined) {
    // Patient_Details is always the first table, and every other table is linked to it.
    r.tables().append(TableLocation{QStringLiteral("Patient_Details"), {}, {}, {}});
    for (const QString& t : joined) {
        r.tables().append(TableLocation{t, {}, {}, {}});
        // Nursing_home, matched in any letter case, joins on NHID; every other table joins on
        // ReviewID.
        if (t.compare(QLatin1String("Nursing_home"), Qt::CaseInsensitive) == 0)
            r.links().append(TableLink{QStringLiteral("Patient_Details"), QStringLiteral("NHID"), t,
                                       QStringLiteral("NHID")});
        else
            r.links().append(TableLink{QStringLiteral("Patient_Details"),
                                       QStringLiteral("ReviewID"), t, QStringLiteral("ReviewID")});
    }
    // Records run by surname, then given name, then review date.
    r.sortFields = QStringList{QStringLiteral("Patient_Details.Surname"),
                               QStringLiteral("Patient_Details.Name"),
                               QStringLiteral("Patient_Details.IVRDate")};
}

Section* pageHeading(Report& r, const QString& name, const QString& reportName) {
    Section* s = r.addSection(name, SectionKind::PageHeader);
    // Row 0: company parameter on the left 300, report name right-aligned after it.
    FieldObject* company = parameter(s, QStringLiteral("fldCompany"), 0, 0, 300,
                                     QStringLiteral("Company"), font(9, true));
    // The company field needs no further settings after it is created.
    Q_UNUSED(company);
    TextObject* title =
        text(s, QStringLiteral("txtReportName"), 0, 300, 0, reportName, font(9, true));
    title->align = Qt::AlignRight;
    FieldObject* patient = formula(
        s, QStringLiteral("fldPatient"), 2, 0, 330,
        [](const RecordValues& rec) {
            const QString born = birthDateWithAge(rec);
            // For example "SMITH, John   born 12 Mar 1935 (age 89)", or the name alone when there
            // is no valid birth date.
            return QVariant(born.isEmpty() ? patientName(rec)
                                           : patientName(rec) + QStringLiteral("   born ") + born);
        },
        font(8.5));
    patient->border = Border::Below;
    // Row 2 puts the patient line at 0 to 330 and the facility name after it; both have a rule
    // below.
    FieldObject* facility = field(s, QStringLiteral("fldFacility"), 2, 330, 0,
                                  QStringLiteral("Nursing_home.Name"), font(8.5));
    facility->align = Qt::AlignRight;
    facility->border = Border::Below;
    return s;
}

Section* pageFooting(Report& r, const QString& drugListLine) {
    Section* s = r.addSection(QStringLiteral("PageFooting"), SectionKind::PageFooter);
    // When a drug list line is given, it takes row 0 with the rule above it; otherwise the rule
    // goes above the printed date and page number on row 1, so the footing has exactly one rule on
    // top.
    const bool drugLine = !drugListLine.isEmpty();
    if (drugLine) {
        TextObject* t = text(s, QStringLiteral("txtDrugList"), 0, 0, 0, drugListLine, font(6.5));
        t->border = Border::Above;
    }
    FieldObject* printed = special(s, QStringLiteral("fldPrinted"), 1, 0, 300, Special::PrintDate);
    printed->prefix = QStringLiteral("Printed ");
    FieldObject* page = special(s, QStringLiteral("fldPage"), 1, 300, 0, Special::PageNofM);
    page->align = Qt::AlignRight;
    if (!drugLine) {
        printed->border = Border::Above;
        page->border = Border::Above;
    }
    return s;
}

namespace {

// heading is the column title, field is a column of the subreport's table, and width is the space
// the column takes before the next one starts.
struct Column {
    const char* heading;
    const char* field;
    qreal width;
};

// Builds a one-table subreport in which each column gets a boxed, shaded heading and a boxed field
// below it, placed side by side. For the tests, Date starts at 0, Test at 70 and Result at 250.
// Heading objects are named "txt" plus the field, field objects "fld" plus the field, and each
// field reads "table.FIELD". The NoRows section prints noneText in italics.
std::unique_ptr<Report> tableSubreport(const QString& title, const QString& table,
                                       const QList<Column>& columns, const QString& noneText,
                                       const QStringList& order) {
    auto sub = std::make_unique<Report>(title);
    sub->tables().append(TableLocation{table, {}, {}, {}});
    // Order of the subreport's rows, by the listed fields in turn.
    sub->rowOrder = order;
    Section* head = sub->addSection(QStringLiteral("ColumnHeadings"), SectionKind::ReportHeader);
    // The headings repeat on each new page, and row 0 is kept with what follows so that headings
    // never stand alone.
    head->repeatOnNewPage = true;
    head->spaceBefore = 3;
    head->keepWithNextRows << 0;
    Section* body = sub->addSection(QStringLiteral("Rows"), SectionKind::Body);
    Section* none = sub->addSection(QStringLiteral("NoRows"), SectionKind::NoData);
    qreal x = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        // The last column gets width 0 whatever its listed width is.
        const qreal w = i == columns.size() - 1 ? 0 : c.width;
        TextObject* h = text(head, QStringLiteral("txt") + QString::fromLatin1(c.field), 0, x, w,
                             QString::fromLatin1(c.heading), font(8, true));
        h->border = Border::Box;
        h->shaded = true;
        FieldObject* f = field(body, QStringLiteral("fld") + QString::fromLatin1(c.field), 0, x, w,
                               table + QLatin1Char('.') + QString::fromLatin1(c.field), font(8));
        f->border = Border::Box;
        x += c.width;
    }
    text(none, QStringLiteral("txtNone"), 0, 0, 0, noneText, font(9, false, true));
    return sub;
}

} // namespace

std::unique_ptr<Report> drugsSubreport(DrugColumns columns) {
    const QString none = QStringLiteral("No medications recorded.");
    // Each choice reads DRUGS with its own column set. Profile and Review order rows by
    // SeqDisplay, then SeqAdd; Interventions orders by SeqAdd alone.
    switch (columns) {
    case DrugColumns::Profile:
        return tableSubreport(QStringLiteral("drugs"), QStringLiteral("DRUGS"),
                              {{"IRF#", "SeqAdd", 28},
                               {"Medication", "NAME", 112},
                               {"Directions", "STRENGTH", 92},
                               {"Start", "START", 44},
                               {"Stop", "STOP", 44},
                               {"Prescriber", "PRESCRIBER", 60},
                               {"Purpose", "PURPOSE", 66},
                               {"Comments", "COMMENTS", 0}},
                              none, {QStringLiteral("SeqDisplay"), QStringLiteral("SeqAdd")});
    case DrugColumns::Review:
        return tableSubreport(QStringLiteral("drugs"), QStringLiteral("DRUGS"),
                              {{"Medication", "NAME", 146},
                               {"Directions", "STRENGTH", 112},
                               {"Start", "START", 48},
                               {"Stop", "STOP", 48},
                               {"Purpose", "PURPOSE", 80},
                               {"Comments", "COMMENTS", 0}},
                              none, {QStringLiteral("SeqDisplay"), QStringLiteral("SeqAdd")});
    case DrugColumns::Interventions:
        return tableSubreport(QStringLiteral("drugs"), QStringLiteral("DRUGS"),
                              {{"IRF#", "SeqAdd", 30},
                               {"Medication", "NAME", 170},
                               {"Directions", "STRENGTH", 130},
                               {"Intervention comments", "COMMENTS", 0}},
                              none, {QStringLiteral("SeqAdd")});
    }
    // Reached only for a value outside the three listed choices.
    return nullptr;
}

std::unique_ptr<Report> testsSubreport() {
    // One row per test result, in date order.
    return tableSubreport(QStringLiteral("tests"), QStringLiteral("Test_Results"),
                          {{"Date", "DATE", 70}, {"Test", "TEST", 180}, {"Result", "RESULT", 0}},
                          QStringLiteral("No tests recorded."), {QStringLiteral("DATE")});
}

SubreportObject* addSubreport(Section* s, const QString& name, int row, std::unique_ptr<Report> sub,
                              qreal x) {
    auto* o = s->add<SubreportObject>(name, row);
    o->x = x;
    // The subreport shows only the rows whose ReviewID equals the main record's
    // Patient_Details.ReviewID.
    o->linkFrom = QStringLiteral("Patient_Details.ReviewID");
    o->linkTo = QStringLiteral("ReviewID");
    o->setSubreport(std::move(sub));
    return o;
}

namespace {

// The label takes labelWidth from x, and the value is moved to x + labelWidth with the rest of
// width; for the right half, x = kWidth / 2 (about 263.6), so the value starts near 349.6 and is
// about 177.6 wide. Without labelName, the label is named "txtLabel<row>_<x as int>".
void labelled(Section* s, int row, qreal x, qreal labelWidth, qreal width, const QString& label,
              FieldObject* value, const QString& labelName = QString()) {
    text(s, labelName.isEmpty() ? QStringLiteral("txtLabel%1_%2").arg(row).arg(int(x)) : labelName,
         row, x, labelWidth, label, labelFont());
    value->x = x + labelWidth;
    value->width = width - labelWidth;
}

} // namespace

void residentDetails(Section* s) {
    heading(s, 0, QStringLiteral("Resident Details"));
    // Left pairs start at 0 and right pairs at half, each half wide with an 86-wide label.
    constexpr qreal half = kWidth / 2;
    labelled(s, 1, 0, 86, half, QStringLiteral("Name:"),
             formula(s, QStringLiteral("fldPatientName"), 1, 0, 0,
                     [](const RecordValues& r) { return QVariant(patientName(r)); }));
    labelled(s, 1, half, 86, half, QStringLiteral("Date of birth:"),
             formula(s, QStringLiteral("fldBorn"), 1, 0, 0,
                     [](const RecordValues& r) { return QVariant(birthDateWithAge(r)); }));
    labelled(s, 2, 0, 86, half, QStringLiteral("Gender:"),
             formula(s, QStringLiteral("fldGender"), 2, 0, 0, [](const RecordValues& r) {
                 const QString g = textOf(r, "patient_details.gender").toUpper();
                 return QVariant(g == QLatin1String("F")   ? QStringLiteral("Female")
                                 : g == QLatin1String("M") ? QStringLiteral("Male")
                                                           : g);
             }));
    labelled(
        s, 2, half, 86, half, QStringLiteral("Doctor:"),
        field(s, QStringLiteral("fldDoctor"), 2, 0, 0, QStringLiteral("Patient_Details.DocKey")));

    // Facility group: three labels, three fields.
    FieldObject* facility =
        field(s, QStringLiteral("fldFacilityName"), 3, 0, 0, QStringLiteral("Nursing_home.Name"));
    labelled(s, 3, 0, 86, half, QStringLiteral("Facility:"), facility,
             QStringLiteral("txtFacilityLabel"));
    FieldObject* bed = field(s, QStringLiteral("fldBedRoom"), 3, 0, 0,
                             QStringLiteral("Patient_Details.Bed_RoomNum"));
    labelled(s, 3, half, 86, half, QStringLiteral("Bed / room:"), bed,
             QStringLiteral("txtBedRoomLabel"));
    FieldObject* pension = field(s, QStringLiteral("fldPensionNum"), 4, 0, 0,
                                 QStringLiteral("Patient_Details.PensionNum"));
    labelled(s, 4, 0, 86, half, QStringLiteral("Pension no:"), pension,
             QStringLiteral("txtPensionLabel"));

    // Home group: three labels, five fields.
    FieldObject* addr1 =
        field(s, QStringLiteral("fldAddr1"), 5, 0, 0, QStringLiteral("DMMR.Addr1"));
    labelled(s, 5, 0, 86, half, QStringLiteral("Home address:"), addr1,
             QStringLiteral("txtHomeAddressLabel"));
    FieldObject* medicare =
        field(s, QStringLiteral("fldMedicare"), 5, 0, 0, QStringLiteral("DMMR.Medicare"));
    labelled(s, 5, half, 86, half, QStringLiteral("Medicare no:"), medicare,
             QStringLiteral("txtMedicareLabel"));
    FieldObject* addr2 =
        field(s, QStringLiteral("fldAddr2"), 6, 86, half - 86, QStringLiteral("DMMR.Addr2"));
    addr2->suppressIfEmpty = true;
    FieldObject* dva = field(s, QStringLiteral("fldDVA"), 6, 0, 0, QStringLiteral("DMMR.DVA"));
    labelled(s, 6, half, 86, half, QStringLiteral("DVA no:"), dva, QStringLiteral("txtDVALabel"));
    FieldObject* suburb =
        formula(s, QStringLiteral("fldSuburbLine"), 7, 86, half - 86, [](const RecordValues& r) {
            QStringList parts;
            for (const char* k : {"dmmr.suburb", "dmmr.state", "dmmr.postcode"})
                if (!textOf(r, k).isEmpty())
                    parts << textOf(r, k);
            return QVariant(parts.join(QLatin1Char(' ')));
        });
    suburb->suppressIfEmpty = true;

    // Every name here must be one given to an object above, since each is looked up by name on
    // every format.
    const QStringList facilityGroup{"txtFacilityLabel", "fldFacilityName", "txtBedRoomLabel",
                                    "fldBedRoom",       "txtPensionLabel", "fldPensionNum"};
    const QStringList homeGroup{
        "txtHomeAddressLabel", "fldAddr1",    "fldAddr2",    "fldSuburbLine",
        "txtMedicareLabel",    "fldMedicare", "txtDVALabel", "fldDVA"};
    // On each format, the facility name's value passed to HomeReviewTestB decides: when it is true
    // the facility group is hidden and the home group shown, otherwise the reverse, so exactly one
    // group prints.
    s->onFormat([facilityGroup, homeGroup](Section& sec) {
        const bool home = HomeReviewTestB(sec.field(QStringLiteral("fldFacilityName"))->value);
        for (const QString& n : facilityGroup)
            sec.object(n)->hidden = home;
        for (const QString& n : homeGroup)
            sec.object(n)->hidden = !home;
    });
}

} // namespace lmprint::parts
