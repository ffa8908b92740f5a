/*
 * Prepares the four report designs for printing. clsReport builds a design on the first Prepare of
 * its kind and applies the ReportSections show and hide rows to it once. On every Prepare it then
 * points the design's tables, and its subreports' tables, at the database path, sets the selection
 * formula, fills the parameters it knows and reads records. SectionKeyOf makes the keys that
 * ApplySectionSettings compares, in lower case, with the names of sections starting with "sec".
 */
#include "clsReport.h"

#include "Designs.h"
#include "db/DrugListSource.h"

#include "db/Database.h"
#include "db/Recordset.h"

#include <QApplication>
#include <QSet>

namespace lmprint {

QString SectionKeyOf(const QString& title) {
    QString key;
    // Only characters coded at or above 'A' are kept, so spaces, digits and most punctuation drop:
    // "Step 2 Notes" gives "secStepNotes", while '_' and '[' stay.
    for (const QChar c : title.trimmed())
        if (c.unicode() >= u'A')
            key += c;
    return QStringLiteral("sec") + key;
}

void ApplySectionSettings(report::Report& report, db::Database& database) {
    db::Recordset rs(database);
    // The title is bound, not pasted into the statement.
    if (!rs.open(QStringLiteral("select * from ReportSections where ReportName = ?"),
                 db::RecordsetType::Snapshot, {report.title()}) ||
        rs.eof())
        return;
    QSet<QString> hidden;
    for (; !rs.eof(); rs.moveNext())
        if (!rs.value(QStringLiteral("SecPrint")).toBool())
            hidden.insert(SectionKeyOf(rs.value(QStringLiteral("SecTitle")).toString()).toLower());
    // A "sec" section is hidden only if some row with its key has SecPrint false. Sections with no
    // row are shown. Both sides are lowercased, so a difference in case still matches.
    for (const auto& s : report.sections())
        if (s->name().startsWith(QLatin1String("sec")))
            s->hidden = hidden.contains(s->name().toLower());
}

// Pharmacist "A" and pharmacy "B" give "A, B". Only "B" gives "B", and neither gives an empty
// string.
QString PharmacyParameter(const QString& pharmacist, const QString& pharmacy) {
    if (!pharmacist.isEmpty() && !pharmacy.isEmpty())
        return pharmacist + QStringLiteral(", ") + pharmacy;
    return pharmacy.isEmpty() ? pharmacist : pharmacy;
}

namespace {

// Recurses into every subreport that opens, so nested tables follow the same file. Each table is
// named by itself and its connect string is dropped.
void relocate(report::Report& r, const QString& path) {
    for (report::TableLocation& t : r.tables()) {
        t.location = path;
        t.subLocation = t.name;
        t.connect.clear();
    }
    for (report::SubreportObject* s : r.subreportObjects())
        if (report::Report* sub = s->openSubreport())
            relocate(*sub, path);
}

} // namespace

clsReport::clsReport(const PrintContext& context) : m_context(context) {}
clsReport::~clsReport() = default;

bool clsReport::Prepare(const QString& kind, const QString& formula) {
    // A design is looked up only when the kind changes or none is prepared yet. Otherwise the
    // current report is reused as it is.
    if (kind != m_kind || !m_report) {
        std::unique_ptr<report::Report>* slot = nullptr;
        if (kind == QLatin1String("CMR"))
            slot = &m_crCMR;
        else if (kind == QLatin1String("IRF"))
            slot = &m_crIRF;
        else if (kind == QLatin1String("PAT"))
            slot = &m_crPAT;
        else if (kind == QLatin1String("PMP"))
            slot = &m_crPMP;
        if (!slot) {
            // Beeps only under a GUI application. On an unknown kind, m_kind and m_report keep
            // their earlier values.
            if (qobject_cast<QApplication*>(QCoreApplication::instance()))
                QApplication::beep();
            return false;
        }
        m_kind = kind;
        // Each design is built and given its section settings once. Later ReportSections changes
        // are not seen by this holder.
        if (!*slot) {
            if (kind == QLatin1String("CMR"))
                *slot = crCMR(db::DrugListSourceLine(m_context.drugListPath));
            else if (kind == QLatin1String("IRF"))
                *slot = crIRF();
            else if (kind == QLatin1String("PAT"))
                *slot = crPAT();
            else
                *slot = crPMP(db::DrugListSourceLine(m_context.drugListPath));
            if (m_context.database)
                ApplySectionSettings(**slot, *m_context.database);
        }
        m_report = slot->get();
    }
    report::Report& r = *m_report;
    relocate(r, m_context.databasePath);
    r.refresh();
    r.verifyDatabase();
    r.setRecordSelectionFormula(formula);
    if (m_context.database) {
        // Ends any read of the server's own connection, so what the editor saved is seen.
        db::Recordset rs(*m_context.database);
        rs.open(QStringLiteral("select top 1 selected from patient_details"),
                db::RecordsetType::ForwardOnly);
        rs.close();
    }

    // Prompting stays off while the known parameters are filled. It is turned back on only if some
    // parameter was left without a value here.
    r.setParameterPrompting(false);
    bool other = false;
    for (report::Parameter& p : r.parameters()) {
        const QString name = p.name.toLower();
        if (name == QLatin1String("pharmacy"))
            p.value = PharmacyParameter(m_context.pharmacist, m_context.pharmacy);
        else if (name == QLatin1String("pharmacist"))
            p.value = m_context.pharmacist;
        else if (name == QLatin1String("company"))
            p.value = m_context.pharmacy;
        else {
            other = true;
            continue;
        }
        p.hasValue = true;
    }
    r.setParameterPrompting(other);
    r.readRecords();
    return true;
}

void clsReport::CancelPrinting() {
    if (m_report)
        m_report->cancelPrinting();
}

} // namespace lmprint
