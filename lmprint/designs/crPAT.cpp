// The list of the reviews selected for printing.
#include "DesignParts.h"
#include "Designs.h"

namespace lmprint {

using namespace report;
using namespace kit;

std::unique_ptr<Report> crPAT() {
    auto r = std::make_unique<Report>(QStringLiteral("PAT"));
    parts::addTables(*r, {QStringLiteral("Nursing_home")});
    r->addParameter(QStringLiteral("Company"));

    Section* head = r->addSection(QStringLiteral("PageHeading"), SectionKind::PageHeader);
    text(head, QStringLiteral("txtTitle"), 0, 0, 300, QStringLiteral("Selected Patient Reviews"),
         font(13, true));
    FieldObject* company = parameter(head, QStringLiteral("fldCompany"), 0, 300, 0,
                                     QStringLiteral("Company"), font(9, true));
    company->align = Qt::AlignRight;
    // Each heading width here must equal the width passed to `column` for the same body field
    // below (140, 60, 110, 90, 58, 0). Both loops start x at 0 and advance it by the same amounts,
    // so changing one list without the other moves the headings off their columns.
    const struct {
        const char* heading;
        qreal width;
    } columns[] = {{"Patient", 140}, {"Date of birth", 60}, {"Facility / home", 110},
                   {"Doctor", 90},   {"Review date", 58},   {"Last update", 0}};
    qreal x = 0;
    for (const auto& c : columns) {
        // Each object is named after its left edge, giving txtCol0, txtCol140, txtCol200,
        // txtCol310, txtCol400 and txtCol458. Changing or reordering a width therefore renames
        // every heading after it.
        TextObject* t = text(head, QStringLiteral("txtCol%1").arg(int(x)), 1, x, c.width,
                             QString::fromLatin1(c.heading), font(8, true));
        t->border = Border::Below;
        t->shaded = true;
        x += c.width;
    }

    Section* body = r->addSection(QStringLiteral("Details"), SectionKind::Body);
    // x is reset so that the body fields start under the first heading. The lambda below captures
    // x by reference and moves it on by each width.
    x = 0;
    // Every field is created at position 0 with width 0 and no name. This lambda then sets its
    // place, width, border, inset, font and name, so the body columns follow the call order.
    auto column = [&](const char* name, FieldObject* f, qreal width) {
        f->x = x;
        f->width = width;
        f->border = Border::Below;
        f->inset = 2.5;
        f->font = font(8.5);
        f->name = QString::fromLatin1(name);
        x += width;
    };
    column("fldPatient",
           formula(body, QString(), 0, 0, 0,
                   [](const RecordValues& rec) {
                       QString name = patientName(rec);
                       // For example, a deceased patient "Smith, Ann" prints as "Smith, Ann
                       // (deceased)".
                       if (yes(rec, "patient_details.deceased"))
                           name += QStringLiteral(" (deceased)");
                       return QVariant(name);
                   }),
           140);
    column("fldDOB", field(body, QString(), 0, 0, 0, QStringLiteral("Patient_Details.DOB")), 60);
    column("fldFacility", field(body, QString(), 0, 0, 0, QStringLiteral("Nursing_home.Name")),
           110);
    column("fldDoctor", field(body, QString(), 0, 0, 0, QStringLiteral("Patient_Details.DocKey")),
           90);
    column("fldReviewDate",
           field(body, QString(), 0, 0, 0, QStringLiteral("Patient_Details.IVRDate")), 58);
    column("fldLastUpdate",
           field(body, QString(), 0, 0, 0, QStringLiteral("Patient_Details.LstModDate")), 0);

    Section* end = r->addSection(QStringLiteral("Total"), SectionKind::ReportFooter);
    end->spaceBefore = 8;
    FieldObject* count =
        special(end, QStringLiteral("fldCount"), 0, 0, 0, Special::RecordCount, font(9, true));
    // The prefix and emptyText are both set, so the footer reads "Reviews listed: 0" instead of a
    // bare or blank count.
    count->prefix = QStringLiteral("Reviews listed: ");
    count->emptyText = QStringLiteral("Reviews listed: 0");

    parts::pageFooting(*r, QString());
    return r;
}

} // namespace lmprint
