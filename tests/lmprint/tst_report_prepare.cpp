// Report preparation: which design, which sections print, the pharmacy parameters, the
// home-review variants, the print font and the drug list named in the footing.
#include "DocText.h"
#include "ReviewFixture.h"

#include "designs/Designs.h"
#include "designs/PrintFont.h"
#include "designs/clsReport.h"

#include "db/Recordset.h"

#include "DrugList.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lmprint;

// One temporary database, holding one facility and one review, is shared by every test function.
// Any test that switches a section off switches it back on before its own checks run, so later
// tests still see the shipped settings.
class tst_ReportPrepare : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;
    // The database file lives in m_dir. Because m_dir is declared before this member, it is
    // destroyed after it, so the directory outlives the open connection.
    db::Database m_db;
    PrintContext m_ctx;
    QString m_facility, m_review;

    // Builds the selection formula that limits a report to one review. For example, id "42" gives
    // {patient_details.ReviewID} = '42'.
    QString formulaFor(const QString& id) {
        return QStringLiteral("{patient_details.ReviewID} = '%1'").arg(id);
    }

    // Returns null when Prepare refuses the kind. Otherwise it lays out whichever report the
    // holder now holds, and the caller owns the resulting document.
    std::unique_ptr<report::Document> layout(clsReport& holder, const QString& kind,
                                             const QString& id) {
        if (!holder.Prepare(kind, formulaFor(id)))
            return nullptr;
        return holder.Report()->layout();
    }

    // Changes the SecPrint flag of one ReportSections row. Titles must match the stored text
    // exactly, leading spaces included, and the check for exactly one affected row catches a title
    // that matched nothing. A failed check inside this helper returns from the helper only, but
    // QtTest still records the test as failed.
    void setPrint(const QString& report, const QString& title, bool print) {
        QVERIFY(m_db.execute("UPDATE ReportSections SET SecPrint = ? WHERE ReportName = ? AND "
                             "SecTitle = ?",
                             {print, report, title}));
        QCOMPARE(m_db.recordsAffected(), 1);
    }

private slots:
    // Runs once for the whole class. The facility's name has no "DMMR" in it, so m_review takes
    // the ordinary (not home-review) variants in every later layout.
    void initTestCase() {
        QString error;
        m_path = fixture::makeDatabase(m_dir.path(), &error);
        QVERIFY2(!m_path.isEmpty(), qPrintable(error));
        QVERIFY(m_db.open(m_path));
        m_facility = fixture::addFacility(m_db, "Banksia Gardens Nursing Home");
        m_review = fixture::addReview(m_db, m_facility, "Morrison", "Edith");
        fixture::fillReview(m_db, m_review, false);
        // The context holds the database only by address. Tests that copy m_ctx to change the
        // names therefore still read this one database.
        m_ctx.database = &m_db;
        m_ctx.databasePath = m_path;
        m_ctx.pharmacist = "Jane Citizen";
        m_ctx.pharmacy = "Greenvale Pharmacy";
    }

    // Runs after every test function. Empty font text selects the design's font (name "" and size
    // 0, as in the "empty" row of takePrintFont), so a font chosen in one test never reaches the
    // next.
    void cleanup() { TakePrintFont(QString(), QString()); }

    // Each row shows what is kept from a title: case is kept, so "of" stays lower-case. Spaces,
    // slashes, apostrophes, digits, dots and '@' are dropped, while letters and '[' ']' stay. For
    // example, " 1. A@B [x]" becomes "secAB[x]".
    void sectionKeys_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("indented") << "    Smoking History"
                                  << "secSmokingHistory";
        QTest::newRow("slash") << "Other Information / Comments"
                               << "secOtherInformationComments";
        QTest::newRow("lower-case of") << "Summary of Results / Outcomes"
                                       << "secSummaryofResultsOutcomes";
        QTest::newRow("apostrophe") << "Pharmacist's Declaration"
                                    << "secPharmacistsDeclaration";
        QTest::newRow("digits and @ go, A and [ stay") << " 1. A@B [x]"
                                                       << "secAB[x]";
    }

    void sectionKeys() {
        QFETCH(QString, title);
        QFETCH(QString, key);
        // The key is always the trimmed title with "sec" put in front.
        QCOMPARE(SectionKeyOf(title), key);
    }

    // The layout settings and the format handlers find sections by these names.
    void designSections_data() {
        // Unlike the key SectionKeyOf makes from "Summary of Results / Outcomes", the CMR design
        // names that section with a capital "Of". switchedOff still reaches it by the stored
        // title.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("PMP") << "PMP"
                             << QStringList{"secReportHeading",
                                            "secPageHeading",
                                            "secResidentDetails",
                                            "secRelevantSocialHistory",
                                            "secSmokingHistory",
                                            "secCaffeineHistory",
                                            "secAlcoholHistory",
                                            "secDietaryHistory",
                                            "secSignificantMedicalHistory",
                                            "secSignificantSurgicalHistory",
                                            "secExistingConditions",
                                            "secMedicalProblemsChecklist",
                                            "secRelevantLaboratoryTests",
                                            "secTherapyHeading",
                                            "secAllergies",
                                            "secDrugs",
                                            "secOtherInformationComments",
                                            "secDMMR",
                                            "secDMMR2",
                                            "secResetPageNum"};
        QTest::newRow("CMR") << "CMR"
                             << QStringList{"secPageHeading",
                                            "secResidentDetails",
                                            "secRelevantSocialHistory",
                                            "secExistingConditions",
                                            "secRelevantLaboratoryTests",
                                            "secDrugs",
                                            "secReviewFindings",
                                            "secActionsAndInterventions",
                                            "secRecommendations",
                                            "secSummaryOfResultsOutcomes",
                                            "secPharmacistsDeclaration",
                                            "secDoctorsDeclaration",
                                            "secNursesNotes",
                                            "secResetPageNumber",
                                            "secDetails"};
        QTest::newRow("IRF") << "IRF" << QStringList{"secPageHeading", "secResidentDetails",
                                                     "secBC",          "secD",
                                                     "secE",           "secDetails",
                                                     "secFooter1"};
        // The PAT design has no section whose name starts with "sec", so its expected list is
        // empty.
        QTest::newRow("PAT") << "PAT" << QStringList();
    }

    // Prepare succeeds even with an empty formula. Each report's title equals its kind. Only "sec"
    // sections are compared, and both lists are sorted first, so design order does not matter.
    void designSections() {
        QFETCH(QString, kind);
        QFETCH(QStringList, names);
        clsReport holder(m_ctx);
        QVERIFY(holder.Prepare(kind, QString()));
        QCOMPARE(holder.Report()->title(), kind);
        QStringList seen;
        for (const auto& s : holder.Report()->sections())
            if (s->name().startsWith("sec"))
                seen << s->name();
        seen.sort();
        names.sort();
        QCOMPARE(seen, names);
    }

    // The shipped layout rows hide only the two declarations that are off by default.
    void defaultSections() {
        // One holder serves all four kinds. The hidden flags are read straight after Prepare,
        // before any layout, so only the flags set from the layout rows show here.
        clsReport holder(m_ctx);
        QStringList hidden;
        for (const char* kind : {"PMP", "CMR", "IRF", "PAT"}) {
            QVERIFY(holder.Prepare(kind, formulaFor(m_review)));
            for (const auto& s : holder.Report()->sections())
                if (s->hidden)
                    hidden << QString::fromLatin1(kind) + ":" + s->name();
        }
        hidden.sort();
        QCOMPARE(hidden, QStringList({"CMR:secDoctorsDeclaration", "CMR:secNursesNotes"}));
        // The holder was last prepared for PAT, so this prepares CMR again and lays it out. The
        // body text then confirms that hidden sections leave no heading behind.
        auto doc = layout(holder, "CMR", m_review);
        QVERIFY(doc);
        const QString text = doctext::body(*doc);
        QVERIFY(text.contains("Pharmacist's Declaration"));
        QVERIFY(!text.contains("Doctor's Declaration"));
        QVERIFY(!text.contains("Nurse's Notes"));
    }

    void switchedOff_data() {
        // Each row gives the title as stored in ReportSections, the design section it switches,
        // and a heading that appears only while that section prints. The smoking row's printed
        // heading is "Smoking:", not its title.
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("heading");
        QTest::newRow("PMP other information") << "PMP"
                                               << "Other Information / Comments"
                                               << "secOtherInformationComments"
                                               << "Other Information / Comments";
        QTest::newRow("PMP smoking") << "PMP"
                                     << "    Smoking History"
                                     << "secSmokingHistory"
                                     << "Smoking:";
        QTest::newRow("CMR summary") << "CMR"
                                     << "Summary of Results / Outcomes"
                                     << "secSummaryOfResultsOutcomes"
                                     << "Summary of Results / Outcomes";
        QTest::newRow("CMR actions") << "CMR"
                                     << "Actions and Interventions"
                                     << "secActionsAndInterventions"
                                     << "Actions and Interventions";
    }

    void switchedOff() {
        QFETCH(QString, report);
        QFETCH(QString, title);
        QFETCH(QString, section);
        QFETCH(QString, heading);
        // The row is switched back on before any check that could fail and return early. That way
        // a failure here cannot leave the section off for later rows and tests.
        setPrint(report, title, false);
        clsReport holder(m_ctx);
        auto doc = layout(holder, report, m_review);
        setPrint(report, title, true);
        QVERIFY(doc);
        // The hidden flag is read after layout, unlike in defaultSections, so sections that hide
        // themselves during layout may also be set here.
        QVERIFY(holder.Report()->section(section)->hidden);
        QVERIFY(!doctext::body(*doc).contains(heading));
        // Nothing else changed (the home-review sections hide themselves for this facility).
        QStringList hidden;
        for (const auto& s : holder.Report()->sections())
            if (s->hidden)
                hidden << s->name();
        // The two home-review sections and the two declarations that are off by default are
        // removed from the list. Exactly the switched section must then remain, for example just
        // "secSmokingHistory".
        hidden.removeAll("secDMMR");
        hidden.removeAll("secDMMR2");
        hidden.removeAll("secDoctorsDeclaration");
        hidden.removeAll("secNursesNotes");
        QCOMPARE(hidden, QStringList{section});

        // Settings are read when a report object is made: a new holder sees the change back.
        clsReport fresh(m_ctx);
        // By now the row is printing again. A new holder reads that and shows the section, but the
        // old holder prepared again keeps the setting it read when its report object was made.
        QVERIFY(fresh.Prepare(report, formulaFor(m_review)));
        QVERIFY(!fresh.Report()->section(section)->hidden);
        QVERIFY(holder.Prepare(report, formulaFor(m_review)));
        QVERIFY(holder.Report()->section(section)->hidden);
    }

    // The checklist's introduction in the existing conditions goes with the checklist.
    void checklistIntroductionFollowsChecklist() {
        const QString intro = "Medical Problems Checklist \u2013 is there evidence in the notes or "
                              "from the patient of the following?";
        {
            // This holder sits in its own block, so it is destroyed before the section is switched
            // off.
            clsReport holder(m_ctx);
            auto doc = layout(holder, "PMP", m_review);
            QVERIFY(doc);
            QVERIFY(doctext::body(*doc).contains(intro));
        }
        setPrint("PMP", "Medical Problems Checklist", false);
        clsReport holder(m_ctx);
        auto doc = layout(holder, "PMP", m_review);
        setPrint("PMP", "Medical Problems Checklist", true);
        QVERIFY(doc);
        QVERIFY(!doctext::body(*doc).contains(intro));
        QVERIFY(doctext::body(*doc).contains("Knee pain limits walking."));
    }

    void kindsAndTables() {
        clsReport holder(m_ctx);
        // An unknown kind fails and leaves the holder with no report at all.
        QVERIFY(!holder.Prepare("XYZ", QString()));
        QVERIFY(!holder.Report());
        QVERIFY(holder.Prepare("IRF", QString()));
        report::Report* irf = holder.Report();
        QCOMPARE(irf->title(), QStringLiteral("IRF"));
        // Kinds are matched case-sensitively. "pmp" fails, and the report that was current before
        // (IRF) stays current.
        QVERIFY(!holder.Prepare("pmp", QString()));
        QCOMPARE(holder.Report(), irf);
        QVERIFY(holder.Prepare("PMP", QString()));
        QVERIFY(holder.Prepare("IRF", QString()));
        // Going to PMP and back to IRF gives the very same object: each kind's report is made once
        // per holder and then reused.
        QCOMPARE(holder.Report(), irf); // kept, not made again

        QVERIFY(holder.Prepare("PMP", QString()));
        QStringList seen;
        // Walks the main report and then each subreport in turn, recursively. Every table must
        // point at the database file, keep its own name as sub-location, and have no connect
        // string.
        std::function<void(report::Report&)> walk = [&](report::Report& r) {
            for (const report::TableLocation& t : r.tables()) {
                QCOMPARE(t.location, m_path);
                QCOMPARE(t.subLocation, t.name);
                QVERIFY(t.connect.isEmpty());
                seen << t.name;
            }
            for (report::SubreportObject* s : r.subreportObjects())
                walk(*s->openSubreport());
        };
        walk(*holder.Report());
        // The names are collected in walking order and duplicates are kept. That is why "therapy"
        // is expected twice, once in two different reports.
        QCOMPARE(seen, QStringList({"Patient_Details", "Nursing_home", "Patient_History",
                                    "Medical_Problems", "DMMR", "Test_Results", "therapy", "DRUGS",
                                    "therapy"}));
    }

    void parameters_data() {
        // The "Pharmacy" value joins pharmacist and pharmacy with ", " and leaves out an empty
        // part. For example, "Jane Citizen" and "" give "Jane Citizen", and two empty names give
        // "".
        QTest::addColumn<QString>("pharmacist");
        QTest::addColumn<QString>("pharmacy");
        QTest::addColumn<QString>("pharmacyValue");
        QTest::newRow("both") << "Jane Citizen"
                              << "Greenvale Pharmacy"
                              << "Jane Citizen, Greenvale Pharmacy";
        QTest::newRow("no pharmacy") << "Jane Citizen"
                                     << ""
                                     << "Jane Citizen";
        QTest::newRow("no pharmacist") << ""
                                       << "Greenvale Pharmacy"
                                       << "Greenvale Pharmacy";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
    }

    void parameters() {
        QFETCH(QString, pharmacist);
        QFETCH(QString, pharmacy);
        QFETCH(QString, pharmacyValue);
        // The copy changes only the names, so m_ctx keeps its own values for the other rows and
        // tests.
        PrintContext ctx = m_ctx;
        ctx.pharmacist = pharmacist;
        ctx.pharmacy = pharmacy;
        clsReport holder(ctx);
        QVERIFY(holder.Prepare("CMR", formulaFor(m_review)));
        report::Report* r = holder.Report();
        // The lookups with and without the leading "?" give the same value. "Company" carries the
        // pharmacy alone, without the pharmacist.
        QCOMPARE(r->parameter("Pharmacy")->value, pharmacyValue);
        QCOMPARE(r->parameter("?Pharmacy")->value, pharmacyValue);
        QCOMPARE(r->parameter("Pharmacist")->value, pharmacist);
        QCOMPARE(r->parameter("Company")->value, pharmacy);
        // Every parameter the report has gets a value, so the report has nothing to prompt for.
        for (const report::Parameter& p : r->parameters())
            QVERIFY(p.hasValue);
        QVERIFY(!r->parameterPrompting());
        auto doc = r->layout();
        QVERIFY(doc);
        // When both names are empty, the printed report shows "Not recorded" in place of an empty
        // value.
        QVERIFY(doctext::body(*doc).contains(pharmacyValue.isEmpty() ? QString("Not recorded")
                                                                     : pharmacyValue));
    }

    // A parameter the preparation does not know is asked for when the report is printed.
    void otherParameterIsPrompted() {
        clsReport holder(m_ctx);
        QVERIFY(holder.Prepare("PAT", formulaFor(m_review)));
        report::Report* r = holder.Report();
        // The added parameter and field are printed in the PAT "Total" section, which makes the
        // report need a value for "Region".
        r->addParameter("?Region");
        auto* field = r->section("Total")->add<report::FieldObject>("fldRegion", 1);
        field->source = report::FieldObject::Source::Parameter;
        field->reference = "Region";
        // Preparing the same kind again keeps this object, including the added parameter. The
        // known parameters are filled in again, but "Region" stays without a value.
        QVERIFY(holder.Prepare("PAT", formulaFor(m_review)));
        QVERIFY(r->parameterPrompting());
        QVERIFY(!r->parameter("Region")->hasValue);

        const QString pdf = m_dir.filePath("pat.pdf");
        // With no prompter set, export fails with the parameter error instead of asking anyone.
        QVERIFY(!r->exportToFile(report::ExportFormat::Pdf, pdf));
        QCOMPARE(r->lastError().number, int(report::kErrParameter));

        QStringList asked;
        // This prompter refuses, so the export ends as cancelled rather than with the parameter
        // error.
        r->setPrompter([&](const QString& name, QString*) {
            asked << name;
            return false;
        });
        QVERIFY(!r->exportToFile(report::ExportFormat::Pdf, pdf));
        QCOMPARE(r->lastError().number, int(report::kErrCancelled));
        // This prompter supplies a value. The first name in "asked" comes from the refused export
        // and the second from this layout; the export without a prompter asked nobody.
        r->setPrompter([&](const QString& name, QString* value) {
            asked << name;
            *value = "North-West Region";
            return true;
        });
        auto doc = r->layout();
        QVERIFY(doc);
        QCOMPARE(asked, QStringList({"Region", "Region"}));
        QVERIFY(doctext::body(*doc).contains("North-West Region"));
    }

    void homeReviewVariants_data() {
        // For example, test A is true for "DMMR" in any case and for an upper-case "DMMR" among
        // other words or between spaces. Test B is true only when the whole name is "DMMR" in any
        // case, with no padding and no other words.
        QTest::addColumn<QString>("facility");
        QTest::addColumn<bool>("testA");
        QTest::addColumn<bool>("testB");
        QTest::newRow("DMMR") << "DMMR" << true << true;
        QTest::newRow("dmmr") << "dmmr" << true << true;
        QTest::newRow("Dmmr") << "Dmmr" << true << true;
        QTest::newRow("DMMR among words") << "Northside DMMR Visits" << true << false;
        QTest::newRow("dmmr among words") << "Northside dmmr visits" << false << false;
        QTest::newRow("padded") << " DMMR " << true << false;
        QTest::newRow("facility") << "Banksia Gardens Nursing Home" << false << false;
    }

    void homeReviewVariants() {
        QFETCH(QString, facility);
        QFETCH(bool, testA);
        QFETCH(bool, testB);
        QCOMPARE(HomeReviewTestA(facility), testA);
        QCOMPARE(HomeReviewTestB(facility), testB);

        // Each row adds its own facility and review to the shared database. The new review id
        // keeps each row's layout apart from m_review and from the other rows.
        const QString nh = fixture::addFacility(m_db, facility);
        const QString id = fixture::addReview(m_db, nh, "Papadopoulos", "Georgios");
        fixture::fillReview(m_db, id, true);
        clsReport holder(m_ctx);
        auto pmp = layout(holder, "PMP", id);
        QVERIFY(pmp);
        const QString pmpText = doctext::body(*pmp);
        // Test A decides whether both PMP home-review sections print.
        QCOMPARE(pmpText.contains("Home Review (DMMR) Details"), testA);    // secDMMR
        QCOMPARE(pmpText.contains("Cannot open child-proof caps."), testA); // secDMMR2
        for (const char* kind : {"CMR", "IRF"}) {
            auto doc = layout(holder, kind, id);
            QVERIFY(doc);
            const QString text = doctext::body(*doc);
            // Test B decides the resident details in CMR and IRF: the home address lines print in
            // place of the facility and pension lines.
            QCOMPARE(text.contains("Home address:"), testB);
            QCOMPARE(text.contains("7 Banksia Court"), testB);
            QCOMPARE(text.contains("VX123456"), testB);
            QCOMPARE(text.contains("Facility:"), !testB);
            QCOMPARE(text.contains("Pension no:"), !testB);
        }
    }

    void takePrintFont_data() {
        // " <default>" and empty text both mean the design's font: name "" and size 0. A missing
        // or non-numeric size falls back to 9, for example "big" gives 9.
        QTest::addColumn<QString>("fontText");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("default") << " <default>"
                                 << "10"
                                 << "" << 0;
        QTest::newRow("empty") << ""
                               << "10"
                               << "" << 0;
        QTest::newRow("chosen") << "DejaVu Serif"
                                << "11"
                                << "DejaVu Serif" << 11;
        QTest::newRow("no size") << "DejaVu Serif"
                                 << ""
                                 << "DejaVu Serif" << 9;
        QTest::newRow("size not a number") << "DejaVu Serif"
                                           << "big"
                                           << "DejaVu Serif" << 9;
    }

    void takePrintFont() {
        QFETCH(QString, fontText);
        QFETCH(QString, sizeText);
        QFETCH(QString, name);
        QFETCH(int, size);
        const PrintFont f = TakePrintFont(fontText, sizeText);
        QCOMPARE(f.name, name);
        QCOMPARE(f.size, size);
        // TakePrintFont also makes the font current for later layouts, and cleanup resets it to
        // the default.
        QCOMPARE(CurrentPrintFont().name, name);
    }

    // The print font goes on the long free texts only, and the design's font comes back when
    // the default is chosen again.
    void printFontOnFreeText() {
        clsReport holder(m_ctx);
        // The font is taken before layout because layout reads the current print font. The same
        // holder is then used for CMR, PMP and IRF.
        TakePrintFont("DejaVu Serif", "11");
        auto doc = layout(holder, "CMR", m_review);
        QVERIFY(doc);
        const report::Cell* findings = doctext::findCell(
            *doc, "1. Renal function has declined (eGFR 48); metformin 1000mg twice daily exceeds "
                  "the usual maximum at this level.\n2. Oxybutynin adds to the anticholinergic "
                  "load and may contribute to the dizziness reported.");
        QVERIFY(findings);
        QCOMPARE(findings->font.family, QStringLiteral("DejaVu Serif"));
        QCOMPARE(findings->font.pointSize, 11.0);
        // A drug line is not long free text, so it keeps the design's "DejaVu Sans".
        const report::Cell* drug = doctext::findCell(*doc, "metformin 1000mg tablet");
        QVERIFY(drug);
        QCOMPARE(drug->font.family, QStringLiteral("DejaVu Sans"));

        auto pmp = layout(holder, "PMP", m_review);
        QVERIFY(pmp);
        for (const char* text : {"Patient keeps a written medication list on the fridge.",
                                 "Low salt diet; avoids grapefruit.",
                                 "Right total knee replacement (2015). Cholecystectomy (1988)."}) {
            const report::Cell* c = doctext::findCell(*pmp, text);
            QVERIFY2(c, text);
            QCOMPARE(c->font.family, QStringLiteral("DejaVu Serif"));
        }
        auto irf = layout(holder, "IRF", m_review);
        QVERIFY(irf);
        const report::Cell* rec = doctext::findCell(
            *irf, "Review of renal function and anticholinergic load recommended.");
        QVERIFY(rec);
        QCOMPARE(rec->font.family, QStringLiteral("DejaVu Serif"));

        // Choosing the default again, even with "11" as the size, restores the design's own font
        // and size on the free texts: 9.5 points, not 11.
        TakePrintFont(" <default>", "11");
        doc = layout(holder, "CMR", m_review);
        // Cells are found by their exact text, so this checks a different free-text cell of the
        // same CMR layout.
        findings = doctext::findCell(*doc, "Awaiting the doctor's response.");
        QVERIFY(findings);
        QCOMPARE(findings->font.family, QStringLiteral("DejaVu Sans"));
        QCOMPARE(findings->font.pointSize, 9.5);
    }

    // The pharmacist's line of the IRF heading is left out when it would say nothing new.
    void irfHeading_data() {
        // The line is shown only when the pharmacist is not empty and differs from the pharmacy.
        // For example, "Greenvale Pharmacy" in both leaves it out.
        QTest::addColumn<QString>("pharmacist");
        QTest::addColumn<QString>("pharmacy");
        QTest::addColumn<bool>("shown");
        QTest::newRow("both") << "Jane Citizen"
                              << "Greenvale Pharmacy" << true;
        QTest::newRow("no pharmacist") << ""
                                       << "Greenvale Pharmacy" << false;
        QTest::newRow("same as pharmacy") << "Greenvale Pharmacy"
                                          << "Greenvale Pharmacy" << false;
        QTest::newRow("no pharmacy") << "Jane Citizen"
                                     << "" << true;
    }

    void irfHeading() {
        QFETCH(QString, pharmacist);
        QFETCH(QString, pharmacy);
        QFETCH(bool, shown);
        PrintContext ctx = m_ctx;
        ctx.pharmacist = pharmacist;
        ctx.pharmacy = pharmacy;
        clsReport holder(ctx);
        auto doc = layout(holder, "IRF", m_review);
        QVERIFY(doc);
        QVERIFY(!doc->pages.isEmpty());
        // Only the first page is checked, where the IRF heading is expected.
        const QString heading = doctext::page(doc->pages.first());
        // With an empty pharmacist the check looks for "Pharmacist: " alone, so even an empty line
        // must not be printed.
        QCOMPARE(heading.contains("Pharmacist: " + pharmacist), shown);
        QVERIFY(heading.contains("INTERVENTION RECORD FORM"));
    }

    // The footing names the drug list's sources with their months, or nothing: a list made
    // without product files, one from elsewhere or none at all leaves no note on a clinical
    // report.
    void drugListInFooting_data() {
        // Sources are joined with "; ", each as name and "(Month Year)". Two sources that share
        // the "Health Canada Drug Product Database, " start and the same month merge: "marketed
        // products" and "approved products" become "marketed and approved products (May 2026)". A
        // source with no date is dropped entirely.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sources with dates")
            << "sources"
            << "Drug list in use: US Food and Drug Administration, Orange Book products (November "
               "2024); Health Canada Drug Product Database, marketed and approved products (May "
               "2026)";
        QTest::newRow("a source without its date is left out")
            << "undated"
            << "Drug list in use: Health Canada Drug Product Database, marketed products (May "
               "2026)";
        QTest::newRow("built without product files") << "none"
                                                     << "";
        QTest::newRow("no sources recorded") << "unrecorded"
                                             << "";
        QTest::newRow("no drug list file") << "missing"
                                           << "";
    }

    void drugListInFooting() {
        QFETCH(QString, list);
        QFETCH(QString, expected);
        // Each row gets its own file name. The removal guarantees that the "missing" row really
        // has no file to read.
        const QString artg = m_dir.filePath("artg-" + list + ".mdb");
        QFile::remove(artg);
        const QString canada = "Health Canada Drug Product Database, ";
        QString error;
        if (list == "sources") {
            // No drugs are written, only the source rows. The footing is built from their names
            // and dates alone.
            QVERIFY2(artg::writeDrugList(
                         artg, {},
                         {{"US Food and Drug Administration, Orange Book products",
                           "fda-orange-book-2024-11.zip", QDate(2024, 11, 1), "", 0},
                          {canada + "marketed products", "health-canada-dpd-marketed-2026-05.zip",
                           QDate(2026, 5, 1), "", 0},
                          {canada + "approved products", "health-canada-dpd-approved-2026-05.zip",
                           QDate(2026, 5, 1), "", 0}},
                         &error),
                     qPrintable(error));
        } else if (list == "undated") {
            QVERIFY2(artg::writeDrugList(
                         artg, {},
                         {{"Orange Book products", "products.txt", QDate(), "", 0},
                          {canada + "marketed products", "health-canada-dpd-marketed-2026-05.zip",
                           QDate(2026, 5, 1), "", 0}},
                         &error),
                     qPrintable(error));
        } else if (list == "none") {
            // What the build makes when it finds no product files.
            QTemporaryDir empty;
            // The builder is given an empty directory. It succeeds, but there is no product file
            // for it to record as a source.
            artg::DrugListBuilder builder;
            QVERIFY2(builder.build({empty.path()}, artg), qPrintable(builder.errorText()));
        } else if (list == "unrecorded") {
            // A database with only a tblDrugs table, so it holds no record of where the list came
            // from.
            db::Database other;
            QVERIFY(other.create(artg));
            QVERIFY(other.execute("CREATE TABLE tblDrugs (ARTGID Long, Drug Text(255))"));
        }
        // The context is copied so that only this row's holder sees the drug list path.
        PrintContext ctx = m_ctx;
        ctx.drugListPath = artg;
        clsReport holder(ctx);
        for (const char* kind : {"PMP", "CMR", "IRF", "PAT"}) {
            auto doc = layout(holder, kind, m_review);
            QVERIFY(doc);
            QVERIFY(!doc->pages.isEmpty());
            // The note belongs only in PMP and CMR, and only when the row expects one. Every page
            // is checked, so the note must appear on each page of those two kinds.
            const bool wanted =
                !expected.isEmpty() && (QByteArray(kind) == "PMP" || QByteArray(kind) == "CMR");
            for (const report::Page& p : doc->pages) {
                const QString text = doctext::page(p);
                if (wanted)
                    QVERIFY2(text.contains(expected), qPrintable(text));
                else
                    QVERIFY2(!text.contains("drug list", Qt::CaseInsensitive), qPrintable(text));
            }
        }
    }
};

QTEST_MAIN(tst_ReportPrepare)
#include "tst_report_prepare.moc"
