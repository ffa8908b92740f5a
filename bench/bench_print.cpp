// The printing server seen from the main program: the Print command to the dialog shown with the
// server already running, and the save hand-shake when the main program answers at once, each
// against a bare call to the same server as the floor. Runs the real lmprint of the build on a
// reviews database of its own with 200 reviews.
// Then the preview of a PMP of a review with 30 drugs, in-process as the printing server runs it:
// the report prepared, given to the viewer, laid out and its first page painted (target < 300
// ms); against the engine alone doing the same preparation and layout without a window (floor),
// and the same report exported to PDF, each the median of 30 runs.
#include "../tests/lmprint/ReviewFixture.h"
#include "ReportViewer.h"
#include "modLMPrint.h"
#include "printclient/LMPrintClient.h"
#include "report/Layout.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F> double timeMs(int rounds, F f) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

// The preview of one PMP of 30 drugs; false when the report cannot be made.
bool previewBench(const QString& folder, const QString& review, int rounds) {
    lmprint::PrintState& s = lmprint::state();
    s.programDir = folder;
    if (!lmprint::OpenDatabase())
        return false;
    const QString formula = QStringLiteral("{patient_details.ReviewID} = '") + review + '\'';
    ReportViewer viewer;
    viewer.resize(1280, 1000);
    viewer.show();
    bool ok = true;
    const double preview = timeMs(rounds, [&] {
        lmprint::clsReport& holder = lmprint::ReportHolder();
        ok = ok && holder.Prepare(QStringLiteral("PMP"), formula);
        viewer.ReportSource(holder.Report());
        ok = ok && viewer.ViewReport();
        viewer.grab(); // the first page painted
    });
    const int pages = viewer.pageCount();
    viewer.ReportSource(nullptr);
    const double floor = timeMs(rounds, [&] {
        lmprint::clsReport& holder = lmprint::ReportHolder();
        ok = ok && holder.Prepare(QStringLiteral("PMP"), formula) && holder.Report()->layout();
    });
    const QString pdf = QDir(folder).filePath(QStringLiteral("pmp.pdf"));
    const double exported = timeMs(rounds, [&] {
        lmprint::clsReport& holder = lmprint::ReportHolder();
        ok = ok && holder.Prepare(QStringLiteral("PMP"), formula) &&
             holder.Report()->exportToFile(report::ExportFormat::Pdf, pdf);
    });
    std::printf("PMP preview, 30 drugs (%d pages):   %8.2f ms (target < 300)\n", pages, preview);
    std::printf("  prepared and laid out, no window: %8.2f ms (floor)\n", floor);
    std::printf("  the same report to PDF:           %8.2f ms\n", exported);
    s.report.reset();
    s.database.close();
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QFile::link(QStringLiteral(LUMIRA_PROGRAM_DIR "/lmprint"), dir.filePath("lmprint"));
    QString error;
    const QString path = fixture::makeDatabase(dir.path(), &error);
    QString review, thirtyDrugs;
    {
        db::Database d;
        d.open(path);
        const QString home = fixture::addFacility(d, QStringLiteral("Wattle Lodge"));
        thirtyDrugs =
            fixture::addReview(d, home, QStringLiteral("Morrison"), QStringLiteral("Edith"));
        fixture::fillReview(d, thirtyDrugs, false);
        for (int i = 6; i <= 30; ++i)
            fixture::addDrug(
                d, thirtyDrugs, i, i, QStringLiteral("drug %1 100mg tablet").arg(i),
                QStringLiteral("1 tablet twice daily"), QStringLiteral("purpose %1").arg(i),
                i % 3 ? QString() : QStringLiteral("Check the dose with the prescriber."));
        d.beginTrans();
        for (int i = 0; i < 200; ++i)
            review = fixture::addReview(d, home,
                                        QStringLiteral("Surname%1").arg(i, 3, 10, QLatin1Char('0')),
                                        QStringLiteral("Given"));
        d.commitTrans();
    }
    lumira::LMPrintClient print;
    if (!print.create(dir.path())) {
        std::fprintf(stderr, "%s\n", qPrintable(print.errorText()));
        return 1;
    }
    db::Database mine;
    mine.open(path);
    qint32 token = 0;
    print.SetCallback([&](bool*) {
        ++token;
        mine.execute(QStringLiteral("UPDATE System_Parameters SET PrintSynch = ?"), {token});
        return token;
    });
    print.ShowPrintForm(review); // the dialog's first load
    const int rounds = 30;
    const double show = timeMs(rounds, [&] { print.ShowPrintForm(review); });
    const double floor = timeMs(rounds, [&] { print.ResetHiddenSections(); });
    bool ok = false;
    const double shake = timeMs(rounds, [&] { print.RequestUpdateBeforePrintOk(&ok); });
    std::printf("ShowPrintForm, 200 reviews listed:   %8.2f ms (target < 1000)\n", show);
    std::printf("save hand-shake, answered at once:  %8.2f ms (target < 100)\n", shake);
    std::printf("bare call to the server (floor):    %8.2f ms\n", floor);
    std::printf("hand-shake adds over the floor:     %8.2f ms (target < 100)\n", shake - floor);
    print.release();
    mine.close();
    if (!previewBench(dir.path(), thirtyDrugs, rounds)) {
        std::fprintf(stderr, "the PMP preview failed\n");
        return 1;
    }
    return ok ? 0 : 1;
}
