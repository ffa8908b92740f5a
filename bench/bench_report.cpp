// Report engine speed: one PMP of a review with 30 drugs to PDF, a CMR batch of 500 reviews to
// one PDF, and the same text printed by a bare QTextDocument (the floor: the same words on the
// same pages, without the engine). Runs offscreen unless QT_QPA_PLATFORM says otherwise.
//   bench_report [--reviews N] [--runs N]
// With --samples DIR: writes every report of a filled facility review and a filled home review
// to DIR as PDF and RTF, for looking at.
#include "ReviewFixture.h"

#include "designs/PrintFont.h"
#include "designs/clsReport.h"
#include "report/Layout.h"

#include "db/Database.h"
#include "db/Recordset.h"
#include "sys/LocalTimeZone.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

namespace {

// Wraps the id in single quotes to make the string literal of a selection formula, so ABC becomes
// 'ABC'.
QString quoted(const QString& id) {
    return QLatin1Char('\'') + id + QLatin1Char('\'');
}

// Counts the pages of a PDF by running pdfinfo and waiting up to 60 s for it. It then reads the
// number after the "Pages:" line, so "Pages:          12" gives 12 once the first six characters
// are cut and the rest trimmed. It gives -1 when no such line comes back.
int pdfPages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Makes a temporary database with one review at a named facility and one at the facility called
// DMMR. It then writes every kind of report for both reviews in both formats: 4 kinds × 2 reviews
// × 2 formats = 16 files, such as PMP-facility.pdf. A failed Prepare stops with 1, while a failed
// export only prints the error after the file name and goes on.
int samples(const QString& out) {
    QTemporaryDir dir;
    QString error;
    const QString path = fixture::makeDatabase(dir.path(), &error);
    db::Database d;
    if (path.isEmpty() || !d.open(path)) {
        std::fprintf(stderr, "cannot make database: %s\n", qPrintable(error));
        return 1;
    }
    d.execute(QStringLiteral("UPDATE System_Parameters SET Company = ?"),
              {QStringLiteral("Greenvale Community Pharmacy")});
    const QString nh = fixture::addFacility(d, QStringLiteral("Banksia Gardens Nursing Home"));
    const QString home = fixture::addFacility(d, QStringLiteral("DMMR"));
    const QString r1 =
        fixture::addReview(d, nh, QStringLiteral("Morrison"), QStringLiteral("Edith Jean"));
    fixture::fillReview(d, r1, false);
    const QString r2 =
        fixture::addReview(d, home, QStringLiteral("Papadopoulos"), QStringLiteral("Georgios"));
    fixture::fillReview(d, r2, true);

    lmprint::PrintContext ctx;
    ctx.database = &d;
    ctx.databasePath = path;
    ctx.pharmacist = QStringLiteral("Jane Citizen");
    ctx.pharmacy = QStringLiteral("Greenvale Community Pharmacy");
    ctx.drugListPath = QStringLiteral(LUMIRA_PROGRAM_DIR) + QStringLiteral("/artg.mdb");
    // One holder serves every report. Each export writes the report of the latest Prepare, so the
    // Prepare must come before the two exports of its kind and review.
    lmprint::clsReport holder(ctx);
    for (const char* kind : {"PMP", "CMR", "IRF", "PAT"}) {
        for (const auto& [name, id] : {std::pair<const char*, QString>{"facility", r1},
                                       std::pair<const char*, QString>{"home", r2}}) {
            if (!holder.Prepare(QString::fromLatin1(kind),
                                QStringLiteral("{patient_details.ReviewID} = ") + quoted(id)))
                return 1;
            for (const char* ext : {"pdf", "rtf"}) {
                const QString file = QStringLiteral("%1/%2-%3.%4")
                                         .arg(out, QString::fromLatin1(kind),
                                              QString::fromLatin1(name), QString::fromLatin1(ext));
                // Only "pdf" picks the PDF format; any other extension goes to RTF.
                const bool ok = holder.Report()->exportToFile(qstrcmp(ext, "pdf") == 0
                                                                  ? report::ExportFormat::Pdf
                                                                  : report::ExportFormat::Rtf,
                                                              file);
                // On success only the file name is printed; on failure the report's last error
                // follows it.
                std::printf("%s %s\n", qPrintable(file),
                            ok ? "" : qPrintable(holder.Report()->lastError().description));
            }
        }
    }
    return 0;
}

// Every text of every page, in order: what the floor prints.
QString allText(const report::Document& doc) {
    // Collects the non-empty cell texts of each page in order: header rows, then body rows, then
    // footer rows.
    QStringList out;
    auto rowText = [&out](const report::Row& r) {
        for (const report::Cell& c : r.cells)
            if (!c.text.isEmpty())
                out << c.text;
    };
    for (const report::Page& p : doc.pages) {
        for (const report::Row& r : p.header)
            rowText(r);
        // Consecutive fragments of the same row would repeat its text. Remembering the last row
        // means fragments pointing at rows A, A, B give A's texts once and then B's.
        const report::Row* last = nullptr;
        for (const report::Fragment& f : p.fragments)
            if (f.row != last)
                rowText(*(last = f.row));
        for (const report::Row& r : p.footer)
            rowText(r);
    }
    return out.join(QLatin1Char('\n'));
}

// The floor's result: the milliseconds it took and the PDF's page count, which is -1 when pdfinfo
// gives none.
struct Timing {
    double ms = 0;
    int pages = 0;
};

// Prints the text as plain text in 9-point DejaVu Sans on A4 at 1200 dpi. The time is taken before
// pdfinfo runs, so counting pages does not count toward the floor.
Timing floorPdf(const QString& text, const QString& path) {
    QElapsedTimer t;
    t.start();
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    doc.setPlainText(text);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(1200);
    doc.print(&writer);
    Timing r;
    r.ms = t.nsecsElapsed() / 1e6;
    r.pages = pdfPages(path);
    return r;
}

int bench(int reviews, int runs) {
    QTemporaryDir dir;
    QString error;
    const QString path = fixture::makeDatabase(dir.path(), &error);
    db::Database d;
    if (path.isEmpty() || !d.open(path)) {
        std::fprintf(stderr, "cannot make database: %s\n", qPrintable(error));
        return 1;
    }
    // The whole fill runs in one transaction, committed before any report is prepared.
    d.beginTrans();
    const QString single = fixture::addFacility(d, QStringLiteral("Single House"));
    const QString pmp =
        fixture::addReview(d, single, QStringLiteral("Morrison"), QStringLiteral("Edith"));
    fixture::fillReview(d, pmp, false);
    // Adds drugs 6 to 30, 25 rows. Only those whose number divides by 3 get the prescriber note:
    // 6, 9, …, 30, which makes 9 drugs.
    for (int i = 6; i <= 30; ++i)
        fixture::addDrug(d, pmp, i, i, QStringLiteral("drug %1 100mg tablet").arg(i),
                         QStringLiteral("1 tablet twice daily"),
                         QStringLiteral("purpose %1").arg(i),
                         i % 3 ? QString() : QStringLiteral("Check the dose with the prescriber."));
    const QString batch = fixture::addFacility(d, QStringLiteral("Banksia Gardens Nursing Home"));
    for (int i = 0; i < reviews; ++i) {
        const QString id = fixture::addReview(
            d, batch, QStringLiteral("Patient%1").arg(i, 4, 10, QLatin1Char('0')),
            QStringLiteral("Given"));
        // Every fifth review gets true, so of 500 reviews the 100 with i = 0, 5, 10, … do.
        fixture::fillReview(d, id, i % 5 == 0);
    }
    d.commitTrans();

    lmprint::PrintContext ctx;
    ctx.database = &d;
    ctx.databasePath = path;
    ctx.pharmacist = QStringLiteral("Jane Citizen");
    ctx.pharmacy = QStringLiteral("Greenvale Pharmacy");
    ctx.drugListPath = QStringLiteral(LUMIRA_PROGRAM_DIR) + QStringLiteral("/artg.mdb");
    lmprint::clsReport holder(ctx);

    // One PMP of 30 drugs: preparation and export, as the print dialog runs them.
    const QString one = dir.filePath(QStringLiteral("pmp.pdf"));
    QList<double> times;
    // Each run times Prepare and the PDF export together, as one figure.
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        if (!holder.Prepare(QStringLiteral("PMP"),
                            QStringLiteral("{patient_details.ReviewID} = ") + quoted(pmp)) ||
            !holder.Report()->exportToFile(report::ExportFormat::Pdf, one)) {
            std::fprintf(stderr, "PMP failed: %s\n",
                         qPrintable(holder.Report()->lastError().description));
            return 1;
        }
        times << t.nsecsElapsed() / 1e6;
    }
    // The first run is read before the sort reorders the list. After the sort, first() is the best
    // run and size/2 the median: the 11th smallest of 20.
    const double first = times.first();
    std::sort(times.begin(), times.end());
    const int pmpPages = pdfPages(one);
    std::printf(
        "PMP, 30 drugs, to PDF: first %.1f ms, median %.1f ms, best %.1f ms (%d pages, %d runs)\n",
        first, times.at(times.size() / 2), times.first(), pmpPages, runs);
    // Lays out the last prepared PMP once more, outside any timing, only to get the text the floor
    // prints.
    auto pmpDoc = holder.Report()->layout();
    const Timing pmpFloor =
        floorPdf(allText(*pmpDoc), dir.filePath(QStringLiteral("pmp-floor.pdf")));
    std::printf("  floor, same text in a QTextDocument: %.1f ms (%d pages)\n", pmpFloor.ms,
                pmpFloor.pages);

    // The CMR of every review of one facility, to one PDF.
    const QString many = dir.filePath(QStringLiteral("cmr.pdf"));
    QElapsedTimer t;
    t.start();
    // One Prepare selects every review of the batch facility by its NHID, and one export writes
    // them all to a single PDF.
    if (!holder.Prepare(QStringLiteral("CMR"),
                        QStringLiteral("{patient_details.NHID} = ") + quoted(batch)) ||
        !holder.Report()->exportToFile(report::ExportFormat::Pdf, many)) {
        std::fprintf(stderr, "CMR failed: %s\n",
                     qPrintable(holder.Report()->lastError().description));
        return 1;
    }
    const double batchMs = t.nsecsElapsed() / 1e6;
    const int pages = pdfPages(many);
    // Pages per second is pages divided by seconds, so 1,000 pages in 4,000 ms gives 250 pages/s.
    std::printf("CMR batch, %d reviews, to one PDF: %.0f ms, %d pages, %.0f pages/s\n", reviews,
                batchMs, pages, pages / (batchMs / 1000));
    QElapsedTimer lt;
    lt.start();
    // Lays out the CMR batch again after the export, timed alone. Its document also gives the
    // floor its text.
    auto cmrDoc = holder.Report()->layout();
    std::printf("  laying out alone (a second run): %.0f ms\n", lt.nsecsElapsed() / 1e6);
    const Timing cmrFloor =
        floorPdf(allText(*cmrDoc), dir.filePath(QStringLiteral("cmr-floor.pdf")));
    std::printf("  floor, same text in a QTextDocument: %.0f ms (%d pages, %.0f pages/s)\n",
                cmrFloor.ms, cmrFloor.pages, cmrFloor.pages / (cmrFloor.ms / 1000));
    // The PMP target uses the median run, and the batch target the pages per second of the single
    // batch export.
    std::printf("targets: one PMP under 150 ms: %s; batch at least 50 pages/s: %s\n",
                times.at(times.size() / 2) < 150 ? "met" : "MISSED",
                pages / (batchMs / 1000) >= 50 ? "met" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    sys::PinLocalTimeZone();
    // The platform must be set before the QApplication is built, since the application reads it
    // then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int samplesAt = args.indexOf(QStringLiteral("--samples"));
    // Index 0 is the program itself, so only a later "--samples" followed by a folder counts. It
    // then replaces the benchmark.
    if (samplesAt > 0 && samplesAt + 1 < args.size())
        return samples(args.at(samplesAt + 1));
    int reviews = 500, runs = 20;
    const int r = args.indexOf(QStringLiteral("--reviews"));
    if (r > 0 && r + 1 < args.size())
        reviews = args.at(r + 1).toInt();
    const int n = args.indexOf(QStringLiteral("--runs"));
    if (n > 0 && n + 1 < args.size())
        runs = std::max(1, args.at(n + 1).toInt());
    return bench(reviews, runs);
}
