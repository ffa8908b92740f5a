// The drugs dictionary's load and per-keystroke refresh against SQLite FTS5 on the same names.
//   bench_dictionary [--synthetic N] [--artg PATH]
// With BENCH_EACH set, each keystroke's refresh time is listed too.
// Runs on the build's artg.mdb (when it holds names) and on N generated names (default
// 1,000,000). The typing: the first two words of 12 names spread through the list, typed
// letter by letter. Both sides get the same names and the same keystrokes in the same run, and
// each keystroke asks both for what the lookup window shows:
// - the phrases: the first 11 matching names in the list's order and whether a 12th exists.
//   The dictionary's refresh finds them and fills the window; FTS5 (in memory, built with
//   prefix indexes, prefix='1 2 3', its strongest form for typed prefixes) answers the typed
//   words as prefix terms, ORDER BY rowid LIMIT 12. Neither side counts every match: the
//   window shows no such count.
// - the word list of the word being typed: how many words start with it and the first page of
//   them in order. The dictionary's refresh fills its list; the FTS5 side reads them from a
//   table of the FTS5 vocabulary's terms keyed by the term (a B-tree, the strongest form for a
//   range of words), counting the range and reading its first 20.
// Reports: full load (open to status 0) against building the FTS5 index and its word table;
// the refresh latency per keystroke (word list, phrase search, the shown phrases' existence
// checks and the window) against the FTS5 statements; the index's own share (matching and the
// phrase search, no window); and the memory the load takes, as the growth of the process's
// resident size during the load, against the names' text size.
#include "Words.h"
#include "clsDictionary.h"
#include "frmDictionary.h"
#include "sys/LocalTimeZone.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kRounds = 5;

constexpr int kTypedNames = 12;

// Every keystroke of the typing sequence: the first two words of names spread through the
// list, in lower case as a user types them, each typed letter by letter.
QStringList keystrokes(const QStringList& names) {
    QStringList out;
    for (int i = 0; i < kTypedNames && !names.isEmpty(); ++i) {
        const QString name = names.at(int((qint64(2 * i + 1) * names.size()) / (2 * kTypedNames)));
        const QString typed =
            name.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 2).join(' ');
        for (int k = 1; k <= typed.size(); ++k)
            if (typed.at(k - 1) != QLatin1Char(' '))
                out << typed.left(k);
    }
    return out;
}

// The process's resident memory, from the kernel's own count.
qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

double percentile(QVector<double> v, double p) {
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min<int>(int(v.size()) - 1, int(p * (v.size() - 1) + 0.5))];
}

QStringList readNames(const QString& path) {
    QStringList names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Drug FROM tblDrugs ORDER BY ARTGID", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return names;
}

// Product-like names: a made-up brand or ingredients, a strength and a form.
QStringList syntheticNames(int n) {
    static const char* const parts[] = {
        "para", "ceta", "mol", "met", "for", "min",  "amo",  "xi",   "cil",   "lin",  "hep",
        "arin", "ator", "va",  "sta", "tin", "pred", "niso", "lone", "flu",   "cona", "zole",
        "dox",  "y",    "cyc", "ome", "pra", "zo",   "le",   "ram",  "ipril", "los"};
    static const char* const forms[] = {"tablet", "capsule", "injection", "cream", "suspension",
                                        "syrup",  "inj",     "cap",       "tab",   "solution"};
    static const int strengths[] = {5, 10, 20, 25, 50, 100, 125, 250, 500, 1000};
    QRandomGenerator rng(20261213);
    QStringList names;
    names.reserve(n);
    for (int i = 0; i < n; ++i) {
        QString word;
        const int syllables = 2 + int(rng.bounded(3));
        for (int s = 0; s < syllables; ++s)
            word += QLatin1String(parts[rng.bounded(32)]);
        QString name = rng.bounded(3) == 0 ? word.toUpper() + QLatin1Char(' ') : QString();
        name += word + QLatin1Char(' ') + QString::number(strengths[rng.bounded(10)]) +
                QStringLiteral("mg ") + QLatin1String(forms[rng.bounded(10)]);
        names << name;
    }
    return names;
}

bool writeDrugList(const QString& path, const QStringList& names) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; BEGIN; CREATE TABLE tblDrugs (ARTGID INTEGER NOT "
                 "NULL, Drug VARCHAR(255) COLLATE NOCASE)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO tblDrugs VALUES (?, ?)", -1, &st, nullptr);
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray utf8 = names[i].toUtf8();
        sqlite3_bind_int(st, 1, i + 1);
        sqlite3_bind_text(st, 2, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    const int rc = sqlite3_exec(db,
                                "CREATE UNIQUE INDEX \"tblDrugs.ARTGID\" ON tblDrugs (ARTGID); "
                                "COMMIT",
                                nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

struct Figures {
    double loadS = 0, ftsBuildS = 0;
    double coreP50 = 0, coreP95 = 0;
    double p50 = 0, p95 = 0, max = 0, ftsP50 = 0, ftsP95 = 0, ftsMax = 0;
    double firstP95 = 0, ftsFirstP95 = 0; // the first pass of the sequence alone
    qint64 indexBytes = 0, grownBytes = 0, textBytes = 0, utf16Bytes = 0;
    int words = 0;
};

Figures measure(const QString& artg, const QStringList& names) {
    Figures f;
    for (const QString& n : names) {
        f.textBytes += n.toUtf8().size();
        f.utf16Bytes += n.size() * 2;
    }

    clsDictionary d;
    d.setReadOnly(true);
    const qint64 before = residentBytes();
    QElapsedTimer t;
    t.start();
    QString error;
    if (d.InitLoadPhrases(artg, "tblDrugs", "ARTGID", "ARTGID", "Drug", "Drug", error) != 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(artg), qPrintable(error));
        return f;
    }
    while (d.Status() != clsDictionary::Idle)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    f.loadS = t.nsecsElapsed() / 1e9;
    f.grownBytes = residentBytes() - before;
    f.indexBytes = d.index().memoryUse();
    f.words = d.index().wordCount();

    // Each keystroke's time is its best of kRounds runs of the whole typing sequence, so that
    // a busy machine's scheduling does not decide the percentiles (the same for FTS5 below).
    const QStringList keys = keystrokes(names);
    QVector<double> ms(keys.size(), 1e99);
    QVector<double> firstMs(keys.size());
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < keys.size(); ++k) {
            d.form()->setKeywordText(keys[k], 0, 0);
            t.restart();
            d.RefreshLookup();
            ms[k] = std::min(ms[k], t.nsecsElapsed() / 1e6);
            if (round == 0)
                firstMs[k] = ms[k];
            QCoreApplication::processEvents();
        }
    }
    if (qEnvironmentVariableIsSet("BENCH_EACH"))
        for (int k = 0; k < keys.size(); ++k)
            std::printf("    %-14s %8.3f ms\n",
                        qPrintable(QLatin1Char('"') + keys[k] + QLatin1Char('"')), ms[k]);
    f.p50 = percentile(ms, 0.5);
    f.p95 = percentile(ms, 0.95);
    f.max = percentile(ms, 1.0);
    f.firstP95 = percentile(firstMs, 0.95);
    // The index's share: matching the keyword at the caret and finding the first 12 phrases as
    // the window's search does, no window and no existence checks.
    QVector<double> core(keys.size(), 1e99);
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < keys.size(); ++k) {
            d.index().clearCache();
            t.restart();
            int caret = int(keys[k].size());
            d.index().MatchKeyword(dict::CurrentKeyword(keys[k], caret));
            dict::PhraseMatchesResult found =
                dict::FindPhraseMatches(d.index(), keys[k], [] { return true; });
            bool more = false;
            dict::ChooseShown(
                found.phrases, 11, [](qint32) { return true; }, [] { return true; }, &more);
            core[k] = std::min(core[k], t.nsecsElapsed() / 1e6);
        }
    }
    f.coreP50 = percentile(core, 0.5);
    f.coreP95 = percentile(core, 0.95);

    // The anchor: an FTS5 index of the same names, in memory.
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    t.restart();
    sqlite3_exec(db, "CREATE VIRTUAL TABLE f USING fts5(name, prefix='1 2 3'); BEGIN", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO f(rowid, name) VALUES (?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray utf8 = names[i].toUtf8();
        sqlite3_bind_int(ins, 1, i + 1);
        sqlite3_bind_text(ins, 2, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db,
                 "COMMIT; CREATE VIRTUAL TABLE fv USING fts5vocab(f, 'row'); "
                 "CREATE TABLE w (term TEXT PRIMARY KEY) WITHOUT ROWID; "
                 "INSERT INTO w SELECT term FROM fv",
                 nullptr, nullptr, nullptr);
    f.ftsBuildS = t.nsecsElapsed() / 1e9;
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* wordCount = nullptr;
    sqlite3_stmt* wordPage = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid, name FROM f WHERE f MATCH ? ORDER BY rowid LIMIT 12", -1,
                       &rows, nullptr);
    sqlite3_prepare_v2(db, "SELECT count(*) FROM w WHERE term >= ?1 AND term < ?2", -1, &wordCount,
                       nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT term FROM w WHERE term >= ?1 AND term < ?2 ORDER BY term LIMIT 20",
                       -1, &wordPage, nullptr);
    QVector<double> fts(keys.size(), 1e99);
    QVector<double> ftsFirst(keys.size());
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < keys.size(); ++k) {
            QStringList terms;
            for (const QString& w : keys[k].split(QLatin1Char(' '), Qt::SkipEmptyParts))
                terms << QLatin1Char('"') +
                             QString(w).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                             QStringLiteral("\"*");
            const QByteArray match = terms.join(QStringLiteral(" AND ")).toUtf8();
            // The word being typed is the last one; its words run up to the same text with the
            // last letter one higher (the typed text is lower-case letters and digits).
            QString typing = keys[k].split(QLatin1Char(' '), Qt::SkipEmptyParts).last();
            const QByteArray from = typing.toUtf8();
            typing.back() = QChar(typing.back().unicode() + 1);
            const QByteArray to = typing.toUtf8();
            t.restart();
            sqlite3_bind_text(rows, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
            for (sqlite3_stmt* st : {wordCount, wordPage}) {
                sqlite3_bind_text(st, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
            }
            for (sqlite3_stmt* st : {rows, wordCount, wordPage}) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                }
                sqlite3_reset(st);
            }
            fts[k] = std::min(fts[k], t.nsecsElapsed() / 1e6);
            if (round == 0)
                ftsFirst[k] = fts[k];
        }
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(wordCount);
    sqlite3_finalize(wordPage);
    sqlite3_close(db);
    f.ftsP50 = percentile(fts, 0.5);
    f.ftsP95 = percentile(fts, 0.95);
    f.ftsMax = percentile(fts, 1.0);
    f.ftsFirstP95 = percentile(ftsFirst, 0.95);
    return f;
}

void report(const char* what, int n, const Figures& f) {
    std::printf("\n%s: %d names, %d distinct words\n", what, n, f.words);
    std::printf(
        "  full load (open to status 0)   %8.3f s   FTS5 and word table build %8.3f s   ratio "
        "%.2f\n",
        f.loadS, f.ftsBuildS, f.ftsBuildS > 0 ? f.loadS / f.ftsBuildS : 0.0);
    std::printf("  refresh per keystroke  p50 %8.3f ms  p95 %8.3f ms  max %8.3f ms\n", f.p50, f.p95,
                f.max);
    std::printf("  of which index (match + search, cache cold) p50 %8.3f ms  p95 %8.3f ms\n",
                f.coreP50, f.coreP95);
    std::printf("  FTS5 12 rows + words  p50 %8.3f ms  p95 %8.3f ms  max %8.3f ms\n", f.ftsP50,
                f.ftsP95, f.ftsMax);
    std::printf("  FTS5 p95 / refresh p95 %8.1f x (target >= 5)\n",
                f.p95 > 0 ? f.ftsP95 / f.p95 : 0.0);
    std::printf("  first pass alone (nothing seen before): refresh p95 %8.3f ms  FTS5 p95 %8.3f ms"
                "  %.1f x\n",
                f.firstP95, f.ftsFirstP95, f.firstP95 > 0 ? f.ftsFirstP95 / f.firstP95 : 0.0);
    std::printf("  process growth during the load %.1f MB (keyword index alone %.1f MB); names "
                "%.1f MB as UTF-8 (%.2f x), %.1f MB as UTF-16 (%.2f x) (target <= 3)\n",
                f.grownBytes / 1e6, f.indexBytes / 1e6, f.textBytes / 1e6,
                double(f.grownBytes) / f.textBytes, f.utf16Bytes / 1e6,
                double(f.grownBytes) / f.utf16Bytes);
}

} // namespace

int main(int argc, char* argv[]) {
    sys::PinLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int synthetic = args.contains("--synthetic")
                              ? args.value(args.indexOf("--synthetic") + 1).toInt()
                              : 1000000;
    const QString artg = args.contains("--artg") ? args.value(args.indexOf("--artg") + 1)
                                                 : QStringLiteral(LUMIRA_PROGRAM_DIR "/artg.mdb");
    std::printf("keystrokes: the first two words of %d names of each list, each keystroke the "
                "best of %d runs of the sequence\n",
                kTypedNames, kRounds);
    const QStringList real = QFileInfo::exists(artg) ? readNames(artg) : QStringList();
    if (real.isEmpty())
        std::printf("\nartg.mdb: no names at %s (no product files at build time)\n",
                    qPrintable(artg));
    else
        report("artg.mdb", int(real.size()), measure(artg, real));
    if (synthetic > 0) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("synthetic.mdb"));
        const QStringList names = syntheticNames(synthetic);
        if (!writeDrugList(path, names))
            return 1;
        report("synthetic", synthetic, measure(path, names));
    }
    return 0;
}
