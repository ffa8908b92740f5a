#include "DatabaseCheck.h"

#include "ReviewSchema.h"
#include "db/Database.h"

#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace lumira {

namespace {

const QString kParams = QStringLiteral("System_Parameters");

DatabaseCheck unusable(DatabaseCheck c, const QString& what) {
    c.outcome = DatabaseCheck::Unusable;
    c.problem = what;
    return c;
}

// Opens the file for reading only and runs the engine's check of every page (unless told the
// file passed it unchanged). False with the outcome set when the file cannot be used at all.
bool openSound(db::Database& d, const QString& path, bool pageCheck, DatabaseCheck* c) {
    if (!d.open(path, db::OpenMode::Inspect)) {
        c->error = d.lastError();
        c->outcome =
            c->error.number == db::kNotADatabase ? DatabaseCheck::Damaged : DatabaseCheck::Failed;
        c->problem = c->error.text;
        return false;
    }
    const QString problems = pageCheck ? d.quickCheck() : QString();
    if (!problems.isEmpty()) {
        c->outcome = DatabaseCheck::Damaged;
        c->problem = problems;
        return false;
    }
    return true;
}

} // namespace

DatabaseCheck CheckReviewsDatabase(const QString& path, bool pageCheck) {
    DatabaseCheck c;
    db::Database d;
    if (!openSound(d, path, pageCheck, &c))
        return c;

    const db::TableDef params = d.tableDef(kParams);
    if (!params.isValid())
        return unusable(c, QStringLiteral("it has no table %1").arg(kParams));
    if (!params.field(QStringLiteral("DBRevision"))) {
        c.outcome = DatabaseCheck::Incompatible;
        return c;
    }
    if (d.scalar(QStringLiteral("select count(*) from System_Parameters")).toInt() == 0)
        return unusable(c, QStringLiteral("its table %1 holds no row").arg(kParams));
    const db::TableDef patients = d.tableDef(QStringLiteral("Patient_Details"));
    if (patients.isValid() && patients.field(QStringLiteral("IDNum"))) {
        c.outcome = DatabaseCheck::Incompatible;
        return c;
    }

    // Null counts as revision 0. An older database is upgraded first; what the upgrade leaves
    // is completed after it.
    const int revision =
        d.scalar(QStringLiteral("select DBRevision from System_Parameters")).toInt();
    if (revision < ReviewSchema::kCurrentRevision) {
        c.repairs << QStringLiteral("the upgrade from revision %1").arg(revision);
        return c;
    }
    for (const QString& table : ReviewSchema::ReviewsSchemaTables())
        if (!d.tableExists(table))
            return unusable(c, QStringLiteral("it has no table %1").arg(table));
    for (const ReviewSchema::SchemaIndex& i : ReviewSchema::ReviewsSchemaIndexes())
        if (!d.tableDef(i.table).index(i.index.name))
            c.repairs << QStringLiteral("the index %1 of table %2").arg(i.index.name, i.table);
    for (const QString& table : d.tableNames())
        if (!d.tableRulesCurrent(table))
            c.repairs << QStringLiteral("the rules of table %1").arg(table);
    return c;
}

DatabaseCheck CheckNotesDatabase(const QString& path, bool pageCheck) {
    DatabaseCheck c;
    db::Database d;
    if (!openSound(d, path, pageCheck, &c))
        return c;
    const db::TableDef notes = d.tableDef(QStringLiteral("Notes"));
    if (!notes.isValid())
        return unusable(c, QStringLiteral("it has no table Notes"));
    if (!notes.index(QStringLiteral("NotesID")))
        c.repairs << QStringLiteral("the index NotesID of table Notes");
    return c;
}

bool RepairNotesDatabase(const QString& path, db::Error* error) {
    db::Database d;
    // The schema's own statement for the index, so that it is the one a new file has.
    const QString create = ReviewSchema::NotesIdIndexStatement();
    if (d.open(path) && d.execute(create))
        return true;
    *error = d.lastError();
    return false;
}

QString RepairCopyPath(const QString& path) {
    return path + QStringLiteral(".BeforeRepair");
}

bool KeepRepairCopy(const QString& path, db::Error* error) {
    const QString copy = RepairCopyPath(path);
    const QString work = copy + QStringLiteral(".part");
    QFile::remove(work);
    db::Database d;
    // Read-only: the copy comes from what the engine reads, log included, and the file
    // itself is not written.
    if (!d.open(path, db::OpenMode::Inspect) || !d.compactTo(work)) {
        *error = d.lastError();
        d.close();
        QFile::remove(work);
        return false;
    }
    d.close();
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(copy).constData()) !=
        0) {
        error->number = 75;
        error->text = QStringLiteral("Could not rename '%1' to '%2': %3")
                          .arg(work, copy, QString::fromLocal8Bit(std::strerror(errno)));
        error->engineErrors.clear();
        QFile::remove(work);
        return false;
    }
    return true;
}

bool RepairReviewsDatabase(db::Database& database, QString* what, db::Error* error) {
    // All of it or nothing: a repair cut short is found and made again at the next start.
    if (!database.beginTrans()) {
        *what = QStringLiteral("the indexes and rules");
        *error = database.lastError();
        return false;
    }
    auto failed = [&](const QString& piece) {
        *what = piece;
        *error = database.lastError();
        database.rollback();
        return false;
    };
    for (const ReviewSchema::SchemaIndex& i : ReviewSchema::ReviewsSchemaIndexes()) {
        const db::TableDef def = database.tableDef(i.table);
        if (!def.isValid())
            return failed(QStringLiteral("the table %1").arg(i.table));
        if (!def.index(i.index.name) && !database.createIndex(def.name, i.index))
            return failed(QStringLiteral("the index %1 of table %2").arg(i.index.name, i.table));
    }
    for (const QString& table : database.tableNames())
        if (!database.tableRulesCurrent(table) && !database.ensureTableRules(table))
            return failed(QStringLiteral("the rules of table %1").arg(table));
    if (!database.commitTrans())
        return failed(QStringLiteral("the indexes and rules"));
    return true;
}

namespace {

// The file's identity as one line; empty when it cannot be told apart from a later write.
QByteArray fileIdentity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QByteArray();
    // Times without their nanoseconds come from a file system that keeps whole seconds: two
    // writes within one second would look alike.
    if (st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0)
        return QByteArray();
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) +
           ' ' + QByteArray::number(qint64(st.st_size)) + ' ' +
           QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' +
           QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_ctim.tv_nsec));
}

// A log with work in it, or a rollback journal, holds changes the file itself does not show.
bool hasPendingLog(const QString& path) {
    for (const char* suffix : {"-wal", "-journal"}) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path + QLatin1String(suffix)).constData(), &st) == 0 &&
            (st.st_size > 0 || !S_ISREG(st.st_mode)))
            return true;
    }
    return false;
}

} // namespace

QString CheckedStampPath(const QString& path) {
    return path + QStringLiteral(".checked");
}

bool UnchangedSinceChecked(const QString& path) {
    if (hasPendingLog(path))
        return false;
    const QByteArray now = fileIdentity(path);
    if (now.isEmpty())
        return false;
    QFile stamp(CheckedStampPath(path));
    if (!stamp.open(QIODevice::ReadOnly))
        return false;
    return stamp.read(4096).trimmed() == now;
}

bool StampChecked(const QString& path) {
    DropCheckedStamp(path);
    if (hasPendingLog(path))
        return false;
    const QByteArray now = fileIdentity(path);
    struct stat file {};
    if (now.isEmpty() || ::stat(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    // File times move in steps of the kernel's tick: a write within the tick of the last change
    // would leave them as they are. The stamp is written once the clock has moved past that
    // change, so that any later write gives the file a later time.
    const QString stampPath = CheckedStampPath(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QSaveFile stamp(stampPath);
        if (!stamp.open(QIODevice::WriteOnly) || stamp.write(now + '\n') < 0 || !stamp.commit())
            return false;
        struct stat written {};
        if (::stat(QFile::encodeName(stampPath).constData(), &written) != 0)
            break;
        const bool later = written.st_mtim.tv_sec > file.st_ctim.tv_sec ||
                           (written.st_mtim.tv_sec == file.st_ctim.tv_sec &&
                            written.st_mtim.tv_nsec > file.st_ctim.tv_nsec);
        // Written last, the stamp must still describe the file.
        if (later && fileIdentity(path) == now)
            return true;
        if (later)
            break;
        QThread::msleep(1);
    }
    DropCheckedStamp(path);
    return false;
}

void DropCheckedStamp(const QString& path) {
    QFile::remove(CheckedStampPath(path));
}

} // namespace lumira
