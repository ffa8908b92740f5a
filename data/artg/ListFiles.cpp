/*
 * Chooses which product files a build reads and reads their contents through the unzip tool.
 * classifyListFile recognises an Orange Book or Drug Product Database file by its name alone and
 * takes its month from that name. chooseListFiles keeps the newest file per kind and status, notes
 * each file it drops, and orders the survivors. UnzipArchive runs unzip once per request, either
 * listing members or piping one member's bytes into memory, and keeps only its path between calls.
 */
#include "ListFiles.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace artg {

namespace {

// marketed ranks 0, approved 1, dormant 2, and any other status 3, after them.
int statusRank(const QString& status) {
    static const QStringList order = {QStringLiteral("marketed"), QStringLiteral("approved"),
                                      QStringLiteral("dormant")};
    const int i = order.indexOf(status);
    return i < 0 ? int(order.size()) : i;
}

} // namespace

// Only the file name is matched, so the folder does not matter. The month is stored as its first
// day, and a name with an impossible month such as 13 is rejected because the resulting QDate is
// invalid.
std::optional<ListFile> classifyListFile(const QString& path) {
    static const QRegularExpression orangeBook(
        QStringLiteral("^fda-orange-book-(\\d{4})-(\\d{2})\\.zip$"));
    static const QRegularExpression dpd(
        QStringLiteral("^health-canada-dpd-([a-z]+)-(\\d{4})-(\\d{2})\\.zip$"));
    const QString name = QFileInfo(path).fileName();
    ListFile file;
    file.path = path;
    QRegularExpressionMatch m = orangeBook.match(name);
    if (m.hasMatch()) {
        file.kind = ListKind::OrangeBook;
        file.month = QDate(m.captured(1).toInt(), m.captured(2).toInt(), 1);
    } else if ((m = dpd.match(name)).hasMatch()) {
        file.kind = ListKind::Dpd;
        file.status = m.captured(1);
        file.month = QDate(m.captured(2).toInt(), m.captured(3).toInt(), 1);
    } else {
        return std::nullopt;
    }
    if (!file.month.isValid())
        return std::nullopt;
    return file;
}

QList<ListFile> chooseListFiles(const QStringList& paths, QStringList* notes) {
    QMap<QString, ListFile> newest; // by kind and status
    for (const QString& path : paths) {
        const std::optional<ListFile> file = classifyListFile(path);
        if (!file) {
            if (notes)
                *notes << QStringLiteral("ignored %1: not a known product file name")
                              .arg(QFileInfo(path).fileName());
            continue;
        }
        // All Orange Book files compete for one slot, while DPD files get one slot per status, so
        // a marketed file and a dormant file are both kept.
        const QString key =
            file->kind == ListKind::OrangeBook ? QStringLiteral("fda") : file->status;
        auto it = newest.find(key);
        if (it == newest.end()) {
            newest.insert(key, *file);
            continue;
        }
        // Newer means a later month, or the same month and a file name that sorts later. Equal
        // names keep the file seen first, and the losing file is noted either way.
        const bool newer = file->month > it->month ||
                           (file->month == it->month &&
                            QFileInfo(file->path).fileName() > QFileInfo(it->path).fileName());
        const ListFile& older = newer ? *it : *file;
        if (notes)
            *notes << QStringLiteral("ignored %1: a newer file of its kind is given")
                          .arg(QFileInfo(older.path).fileName());
        if (newer)
            *it = *file;
    }
    // QMap returns values in key order, and the stable sort then reorders them: the Orange Book
    // file first, then DPD files by statusRank and, within a rank, by status name.
    QList<ListFile> chosen = newest.values();
    std::stable_sort(chosen.begin(), chosen.end(), [](const ListFile& a, const ListFile& b) {
        if (a.kind != b.kind)
            return a.kind == ListKind::OrangeBook;
        if (statusRank(a.status) != statusRank(b.status))
            return statusRank(a.status) < statusRank(b.status);
        return a.status < b.status;
    });
    return chosen;
}

// Runs unzip from the search path and buffers all of its standard output. Failing to start,
// crashing or exiting non-zero sets *error and leaves *out untouched.
bool UnzipArchive::run(const QStringList& args, QByteArray* out, QString* error) const {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), args);
    if (!unzip.waitForStarted()) {
        *error =
            QStringLiteral("cannot run unzip (Debian package unzip): %1").arg(unzip.errorString());
        return false;
    }
    // Nothing is written to unzip, so its input is closed at once. waitForFinished(-1) then waits
    // without a time limit.
    unzip.closeWriteChannel();
    if (!unzip.waitForFinished(-1) || unzip.exitStatus() != QProcess::NormalExit ||
        unzip.exitCode() != 0) {
        *error = QStringLiteral("unzip failed on %1: %2")
                     .arg(path_, QString::fromLocal8Bit(unzip.readAllStandardError()).trimmed());
        return false;
    }
    *out = unzip.readAllStandardOutput();
    return true;
}

bool UnzipArchive::members(QStringList* names, QString* error) {
    QByteArray listing;
    // -Z1 lists one member name per line. Blank lines, such as the one after the final newline,
    // are skipped, and names is cleared only after unzip succeeds.
    if (!run({QStringLiteral("-Z1"), path_}, &listing, error))
        return false;
    names->clear();
    for (const QByteArray& line : listing.split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty())
            names->append(name);
    }
    return true;
}

// -p writes the member's bytes to standard output, which run collects into *data.
bool UnzipArchive::read(const QString& member, QByteArray* data, QString* error) {
    // unzip reads member names as patterns; the names asked for here hold no pattern
    // characters, so they match only themselves.
    return run({QStringLiteral("-p"), path_, member}, data, error);
}

} // namespace artg
