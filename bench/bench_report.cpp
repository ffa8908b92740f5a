// Report engine speed: one PMP of a review with 30 drugs to PDF, a CMR batch of 500 reviews to
// one PDF, and the same text printed by a bare QTextDocument (the floor).
//   bench_report [--reviews N] [--runs N]
// With --samples DIR: writes every report of a filled facility review and a filled home review
// to DIR as PDF and RTF, for looking at.
#include "ReviewFixture.h"

#include "designs/PrintFont.h"
#include "designs/clsReport.h"
#include "report/Layout.h"

#include "db/Database.h"
#include "db/Recordset.h"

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

QString quoted(const QString& id) {
    return QLatin1Char('\'') + id + QLatin1Char('\'');
}

int pdfPages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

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
    const QString r1 = fixture::addReview(d, nh, QStringLiteral("Morrison"), QStringLiteral("Edith Jean"));
    fixture::fillReview(d, r1, false);
    const QString r2 = fixture::addReview(d, home, QStringLiteral("Papadopoulos"), QStringLiteral("Georgios"));
    fixture::fillReview(d, r2, true);

    lmprint::PrintContext ctx;
    ctx.database = &d;
    ctx.databasePath = path;
    ctx.pharmacist = QStringLiteral("Jane Citizen");
    ctx.pharmacy = QStringLiteral("Greenvale Community Pharmacy");
    ctx.drugListPath = QStringLiteral(LUMIRA_PROGRAM_DIR) + QStringLiteral("/artg.mdb");
    lmprint::clsReport holder(ctx);
    for (const char* kind : {"PMP", "CMR", "IRF", "PAT"}) {
        for (const auto& [name, id] : {std::pair<const char*, QString>{"facility", r1},
                                       std::pair<const char*, QString>{"home", r2}}) {
            if (!holder.Prepare(QString::fromLatin1(kind),
                                QStringLiteral("{patient_details.ReviewID} = ") + quoted(id)))
                return 1;
            for (const char* ext : {"pdf", "rtf"}) {
                const QString file =
                    QStringLiteral("%1/%2-%3.%4").arg(out, QString::fromLatin1(kind),
                                                      QString::fromLatin1(name), QString::fromLatin1(ext));
                const bool ok = holder.Report()->exportToFile(
                    qstrcmp(ext, "pdf") == 0 ? report::ExportFormat::Pdf : report::ExportFormat::Rtf,
                    file);
                std::printf("%s %s\n", qPrintable(file),
                            ok ? "" : qPrintable(holder.Report()->lastError().description));
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int samplesAt = args.indexOf(QStringLiteral("--samples"));
    if (samplesAt > 0 && samplesAt + 1 < args.size())
        return samples(args.at(samplesAt + 1));
    std::printf("benchmark not written yet\n");
    return 0;
}
