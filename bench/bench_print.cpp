// The printing server seen from the main program: the Print command to the dialog shown with the
// server already running, and the save hand-shake when the main program answers at once, each
// against a bare call to the same server as the floor. Runs the real lmprint of the build on a
// reviews database of its own with 200 reviews.
#include "../tests/lmprint/ReviewFixture.h"
#include "printclient/LMPrintClient.h"

#include <QApplication>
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

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QFile::link(QStringLiteral(LUMIRA_PROGRAM_DIR "/lmprint"), dir.filePath("lmprint"));
    QString error;
    const QString path = fixture::makeDatabase(dir.path(), &error);
    QString review;
    {
        db::Database d;
        d.open(path);
        const QString home = fixture::addFacility(d, QStringLiteral("Wattle Lodge"));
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
    return ok ? 0 : 1;
}
