// What the engine prints: every line of long texts, page numbers per review, column headings
// again after a page break, copies, cancelling, failures, and the records the formula selects.
#include "DocText.h"
#include "ReviewFixture.h"

#include "designs/clsReport.h"
#include "report/Render.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace lmprint;

// initTestCase builds one database that every test reads, and each test makes its own clsReport
// holder on it. selection() adds a facility and reviews to that shared database. Qt runs the slots
// in declaration order, so selection runs last and its additions reach no earlier test.
class tst_ReportOutput : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the fixture database, kept so selection() can open a second connection to the same
    // file.
    QString m_path;
    db::Database m_db;
    PrintContext m_ctx;
    // m_nh is the first facility's id. The others are review ids whose surnames, Aardvark, Brown
    // and Cole, fix their order in sorted output.
    QString m_nh, m_long, m_plain, m_manyDrugs;
    QString m_findings;

    // Wraps each id in single quotes without doubling any apostrophe, so the ids passed here must
    // contain none.
    static QString formulaFor(const QStringList& ids) {
        QStringList quoted;
        for (const QString& id : ids)
            quoted << "'" + id + "'";
        return "{patient_details.ReviewID} in [" + quoted.join(", ") + "]";
    }

    // Reads the "Pages:" line of pdfinfo output; mid(6) skips that label. Returns -1 when no such
    // line appears.
    static int pdfPages(const QString& path) {
        const QString info = doctext::run("pdfinfo", {path});
        for (const QString& line : info.split('\n'))
            if (line.startsWith("Pages:"))
                return line.mid(6).trimmed().toInt();
        return -1;
    }

    // Words of every page heading and footing, which may come between the lines of a text.
    static QSet<QString> headingWords(const report::Document& doc) {
        // Collects the words of every page header and footer, so an in-order word check can skip
        // them where a page break falls inside a text.
        QSet<QString> words;
        for (const report::Page& p : doc.pages) {
            QStringList texts;
            for (const report::Row& r : p.header)
                doctext::rowText(r, &texts);
            for (const report::Row& r : p.footer)
                doctext::rowText(r, &texts);
            for (const QString& w : doctext::words(texts.join(' ')))
                words.insert(w);
        }
        return words;
    }

private slots:
    void initTestCase() {
        QString error;
        m_path = fixture::makeDatabase(m_dir.path(), &error);
        QVERIFY2(!m_path.isEmpty(), qPrintable(error));
        QVERIFY(m_db.open(m_path));
        m_nh = fixture::addFacility(m_db, "Banksia Gardens Nursing Home");
        // About twenty pages of findings: numbered sentences, paragraphs of varied length.
        QStringList paragraphs;
        // n numbers the words across all paragraphs, w1, w2 and so on. A lost or repeated line
        // then shows up as a gap or break in the sequence.
        int n = 0;
        // Paragraph p has 20 + (p * 37) % 70 words, between 20 and 89. For example p = 1 gives 57
        // and p = 2 gives 24. Every ninth word ends a sentence with a period.
        for (int p = 0; p < 290; ++p) {
            QStringList words;
            const int count = 20 + (p * 37) % 70;
            for (int w = 0; w < count; ++w)
                words << QStringLiteral("w%1").arg(++n) + (w % 9 == 8 ? "." : "");
            paragraphs << words.join(' ');
        }
        m_findings = paragraphs.join('\n');
        m_long = fixture::addReview(m_db, m_nh, "Aardvark", "Long");
        fixture::fillReview(m_db, m_long, false);
        fixture::update(m_db, "Comprehensive_Med_Review", m_long, {{"Findings", m_findings}});
        m_plain = fixture::addReview(m_db, m_nh, "Brown", "Betty");
        fixture::fillReview(m_db, m_plain, false);
        m_manyDrugs = fixture::addReview(m_db, m_nh, "Cole", "Cyril");
        // 120 drug rows make the medication table run over several pages, which
        // columnHeadingsRepeat relies on.
        for (int i = 1; i <= 120; ++i)
            fixture::addDrug(m_db, m_manyDrugs, i, i,
                             QStringLiteral("drug number %1 tablet").arg(i), "1 daily", "purpose");
        // pharmacist and pharmacy feed the declaration line that longTextToRtf looks for.
        m_ctx.database = &m_db;
        m_ctx.databasePath = m_path;
        m_ctx.pharmacist = "Jane Citizen";
        m_ctx.pharmacy = "Greenvale Pharmacy";
    }

    // A free text longer than many pages goes on from page to page without losing a line.
    void longTextToPdf() {
        // layout() gives the paged document used for comparison. Export must produce the same page
        // count and all of the findings' words in order.
        clsReport holder(m_ctx);
        QVERIFY(holder.Prepare("CMR", formulaFor({m_long})));
        auto doc = holder.Report()->layout();
        QVERIFY(doc);
        QVERIFY2(doc->pages.size() >= 20, qPrintable(QString::number(doc->pages.size())));
        const QString pdf = m_dir.filePath("long.pdf");
        QVERIFY2(holder.Report()->exportToFile(report::ExportFormat::Pdf, pdf),
                 qPrintable(holder.Report()->lastError().description));
        QCOMPARE(pdfPages(pdf), doc->pages.size());
        const QStringList got = doctext::words(doctext::run("pdftotext", {pdf, "-"}));
        QVERIFY(!got.isEmpty());
        QString missing;
        QVERIFY2(
            doctext::containsInOrder(got, doctext::words(m_findings), headingWords(*doc), &missing),
            qPrintable(missing));
        // After a successful export the status reports the run completed, with 1 of 1 records
        // done.
        const report::PrintingStatus status = holder.Report()->printingStatus();
        QVERIFY(status.completed);
        QCOMPARE(status.recordsDone, 1);
        QCOMPARE(status.recordsTotal, 1);
    }

    void longTextToRtf() {
        clsReport holder(m_ctx);
        QVERIFY(holder.Prepare("CMR", formulaFor({m_long})));
        const QString rtf = m_dir.filePath("long.rtf");
        QVERIFY2(holder.Report()->exportToFile(report::ExportFormat::Rtf, rtf),
                 qPrintable(holder.Report()->lastError().description));
        // An empty result is taken to mean unrtf is missing, and the test is skipped.
        const QString text = doctext::run("unrtf", {"--text", rtf});
        if (text.isEmpty())
            QSKIP("unrtf is not installed (scripts/install-deps)");
        const QStringList got = doctext::words(text);
        QString missing;
        // No heading words are passed here, since only the PDF check is given page headings to
        // skip. The other expected phrases are checked the same way.
        QVERIFY2(doctext::containsInOrder(got, doctext::words(m_findings), {}, &missing),
                 qPrintable(missing));
        for (const QString& expected :
             {QString("metformin 1000mg tablet"), QString("Awaiting the doctor's response."),
              QString("Pharmacist's Declaration"), QString("Jane Citizen, Greenvale Pharmacy")})
            QVERIFY2(doctext::containsInOrder(got, doctext::words(expected), {}, &missing),
                     qPrintable(expected + ": " + missing));
    }

    // With two reviews there are two groups, and page numbers restart for each one.
    void pageNumbersPerReview() {
        clsReport holder(m_ctx);
        QVERIFY(holder.Prepare("CMR", formulaFor({m_plain, m_long})));
        auto doc = holder.Report()->layout();
        QVERIFY(doc);
        QCOMPARE(doc->groups.size(), 2);
        // Sorted by surname: the long review first.
        const int first = doc->pages.size() - 1;
        // Brown's review fills one page and sorts after Aardvark, so it is the last page. first is
        // both its index and the long review's page count. With 22 pages, indexes 0 to 20 read
        // "Page i+1 of 21" and index 21 reads "Page 1 of 1".
        for (int i = 0; i < doc->pages.size(); ++i) {
            const report::Page& p = doc->pages[i];
            const bool second = i == first;
            QCOMPARE(p.group, second ? 1 : 0);
            QCOMPARE(p.number, second ? 1 : i + 1);
            QCOMPARE(p.count, second ? 1 : first);
            QVERIFY(doctext::page(p).contains(
                QStringLiteral("Page %1 of %2").arg(p.number).arg(p.count)));
        }
        QVERIFY(doctext::page(doc->pages.last()).contains("BROWN, Betty"));
    }

    void columnHeadingsRepeat() {
        clsReport holder(m_ctx);
        QVERIFY(holder.Prepare("PMP", formulaFor({m_manyDrugs})));
        auto doc = holder.Report()->layout();
        QVERIFY(doc);
        // Every table that goes on from one page to the next starts there with its headings.
        int continued = 0;
        // Holds the tables seen on the previous page; rows with a negative table index belong to
        // none. Only the first fragment of each table on a page is checked. If that table also
        // appeared on the page before, the fragment must be a heading row.
        QSet<int> before;
        for (int i = 0; i < doc->pages.size(); ++i) {
            const QVector<report::Fragment>& f = doc->pages[i].fragments;
            QSet<int> here;
            for (int k = 0; k < f.size(); ++k) {
                const int table = f[k].row->table;
                if (table < 0 || here.contains(table))
                    continue;
                here.insert(table);
                if (before.contains(table)) {
                    ++continued;
                    QVERIFY2(f[k].row->tableHeader,
                             qPrintable(QStringLiteral("page %1").arg(i + 1)));
                }
            }
            before = here;
        }
        // At least two continuations must occur, so the check cannot pass on a layout that never
        // breaks a table. All 120 drug lines must also appear in the body.
        QVERIFY(continued >= 2);
        for (int i = 1; i <= 120; ++i)
            QVERIFY(doctext::body(*doc).contains(QStringLiteral("drug number %1 tablet").arg(i)));
    }

    // When the printer handles copies itself, its copy count must be 3. Otherwise the engine must
    // repeat the pages, giving three times the single-copy PDF.
    void copies() {
        clsReport holder(m_ctx);
        QVERIFY(holder.Prepare("PMP", formulaFor({m_plain})));
        const QString one = m_dir.filePath("one.pdf");
        QVERIFY(holder.Report()->exportToFile(report::ExportFormat::Pdf, one));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString three = m_dir.filePath("three.pdf");
        printer.setOutputFileName(three);
        QVERIFY(holder.Report()->printTo(printer, 3));
        if (printer.supportsMultipleCopies())
            QCOMPARE(printer.copyCount(), 3);
        else
            QCOMPARE(pdfPages(three), 3 * pdfPages(one));
    }

    // The yield callback runs during output; on its first call it cancels. The run must then fail
    // with kErrCancelled, report completion after 1 of 3 records, and leave no file. Clearing the
    // callback lets a fresh run succeed.
    void cancel() {
        clsReport holder(m_ctx);
        QVERIFY(holder.Prepare("CMR", formulaFor({m_plain, m_long, m_manyDrugs})));
        report::Report* r = holder.Report();
        int yields = 0;
        r->setYield([&] {
            if (++yields == 1)
                holder.CancelPrinting();
        });
        const QString pdf = m_dir.filePath("cancelled.pdf");
        QVERIFY(!r->exportToFile(report::ExportFormat::Pdf, pdf));
        QCOMPARE(r->lastError().number, int(report::kErrCancelled));
        QVERIFY(r->printingStatus().completed);
        QCOMPARE(r->printingStatus().recordsTotal, 3);
        QCOMPARE(r->printingStatus().recordsDone, 1);
        QVERIFY(!QFile::exists(pdf));
        r->setYield({});
        QVERIFY(r->exportToFile(report::ExportFormat::Pdf, pdf)); // a new run starts afresh
    }

    // The same failure is checked for both output formats.
    void exportFailure_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("pdf") << int(report::ExportFormat::Pdf);
        QTest::newRow("rtf") << int(report::ExportFormat::Rtf);
    }

    void exportFailure() {
        QFETCH(int, format);
        clsReport holder(m_ctx);
        QVERIFY(holder.Prepare("PAT", formulaFor({m_plain})));
        // The folder does not exist, so the engine must report kErrFile with errno ENOENT and name
        // the path in its description.
        const QString path = m_dir.filePath("no such folder/report.out");
        QVERIFY(!holder.Report()->exportToFile(report::ExportFormat(format), path));
        const report::EngineError& e = holder.Report()->lastError();
        QCOMPARE(e.number, int(report::kErrFile));
        QCOMPARE(e.systemError, ENOENT);
        QVERIFY(e.description.contains(path));
    }

    // The lambda returns surnames in report order, or "error N" when Prepare or readRecords fails.
    void selection() {
        clsReport holder(m_ctx);
        const QString other = fixture::addFacility(m_db, "Other House");
        // Able is the one review at the second facility. The Date(2025,12,31) row expects only
        // Able, so no other review has an IVRDate on or before that day.
        const QString elsewhere = fixture::addReview(m_db, other, "Able", "Ann", QDate(2025, 1, 2));
        auto selected = [&](const QString& formula) {
            QStringList names;
            if (!holder.Prepare("PAT", formula) || !holder.Report()->readRecords())
                return QStringList{"error " + QString::number(holder.Report()->lastError().number)};
            for (const report::RecordValues& r : holder.Report()->records())
                names << r.value("patient_details.surname").toString();
            return names;
        };
        // The empty formula returns all four reviews, sorted by surname.
        QCOMPARE(selected(QString()), QStringList({"Aardvark", "Able", "Brown", "Cole"}));
        QCOMPARE(
            selected("{patient_details.NHID} = '" + m_nh + "' and NOT {patient_details.Deceased}"),
            QStringList({"Aardvark", "Brown", "Cole"}));
        QCOMPARE(selected("{patient_details.IVRDate} <= Date(2025,12,31)"), QStringList{"Able"});
        // Matching on the facility name works across the joined table and ignores case.
        QCOMPARE(selected("{nursing_home.Name} = 'other house'"), QStringList{"Able"});
        QCOMPARE(selected(formulaFor({elsewhere, m_plain})), QStringList({"Able", "Brown"}));
        // The quoted SQL is compared as plain text, selects nobody, and the patient count stays 4
        // afterwards.
        QCOMPARE(selected("{patient_details.Surname} = 'x'' or ''1''=''1'"), QStringList());
        QCOMPARE(selected("{patient_details.Nickname} = 'x'"),
                 QStringList{"error " + QString::number(report::kErrFormula)});
        QCOMPARE(selected("{patient_details.Surname} = 'x"),
                 QStringList{"error " + QString::number(report::kErrFormula)});
        QCOMPARE(m_db.scalar("select count(*) from Patient_Details").toInt(), 4);

        // Data read once is kept until the report is refreshed, which the next Prepare does.
        QVERIFY(holder.Prepare("PAT", "{patient_details.NHID} = '" + other + "'"));
        // Reads stay cached per report: Baker, added through a second connection, appears only
        // after refresh().
        QCOMPARE(holder.Report()->recordCount(), 1);
        db::Database second;
        QVERIFY(second.open(m_path));
        fixture::addReview(second, other, "Baker", "Bob");
        QVERIFY(holder.Report()->readRecords());
        QCOMPARE(holder.Report()->recordCount(), 1);
        holder.Report()->refresh();
        QVERIFY(holder.Report()->readRecords());
        QCOMPARE(holder.Report()->recordCount(), 2);
    }
};

QTEST_MAIN(tst_ReportOutput)
#include "tst_report_output.moc"
