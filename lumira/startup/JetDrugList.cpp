/*
 * Keeps a converted copy of the program folder's Jet drug list in the data folder. PrepareDrugList
 * compares the original's stamp (absolute path, size, modification time) with the stamp stored
 * inside an existing copy. It reuses that copy when the stamps match, or when the copy is out of
 * date but another process holds it. Otherwise the Jet file is converted into a work file beside
 * the copy, FinishDrugListCopy adds the ARTGID index and the stamp table, and placeCopy renames
 * the work file onto the copy. Any failure removes the work file, is logged and shown to the user,
 * and ends the start-up.
 */
#include "JetDrugList.h"

#include "JetConversion.h"
#include "ShutDown.h"
#include "db/Database.h"
#include "db/LockFile.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/DataFolder.h"
#include "helpers/ErrorLog.h"
#include "store/JetImport.h"
#include "ui/MsgBox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lumira {

namespace {

// Beside the drug list's own tables in the copy; a name no drug list uses.
const QString kStampTable = QStringLiteral("LumiraJetSource");

// Sets *why and returns false, so a caller can report and give up in one return statement.
bool fail(QString* why, const QString& text) {
    *why = text;
    return false;
}

// Puts the finished work file in the copy's place in one step, so a reader never meets half a
// file. Only called while no process holds the copy.
bool placeCopy(const QString& work, const QString& copy, QString* why) {
    db::Error sideError;
    // Side files of both names are cleared before the rename; both calls share sideError, and the
    // first failure stops the chain and supplies the text.
    if (!db::clearSideFiles(work, &sideError) || !db::clearSideFiles(copy, &sideError))
        return fail(why, sideError.text);
    // errno is read straight after the failed call, so the message gives the system's own reason.
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(copy).constData()) != 0)
        return fail(why, QStringLiteral("Cannot put the converted file in place as %1: %2")
                             .arg(copy, QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

// Returns false so that PrepareDrugList can return this call's result directly, after the failure
// shutdown has started.
bool reportFailure(const QString& jetPath, const QString& why) {
    LogLine(QStringLiteral("frmLoad.PrepareDrugList: %1: %2").arg(jetPath, why));
    ui::MsgBox(QStringLiteral("Lumira could not convert the drug list %1.\n%2\n\nThe original file "
                              "has not been changed.\nFor further assistance, contact Lumira "
                              "support.")
                   .arg(jetPath, why),
               ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira"));
    ShutDownAfterFailure();
    return false;
}

} // namespace

JetSourceStamp SourceStampOf(const QString& jetPath) {
    const QFileInfo info(jetPath);
    JetSourceStamp stamp;
    stamp.path = info.absoluteFilePath();
    // A path that is not a regular file leaves size and modified at -1, an invalid stamp; the
    // absolute path keeps the comparison independent of the working directory.
    if (info.isFile()) {
        stamp.size = info.size();
        stamp.modified = info.lastModified().toMSecsSinceEpoch();
    }
    return stamp;
}

JetSourceStamp ReadSourceStamp(const QString& copyPath) {
    JetSourceStamp stamp;
    db::Database d;
    // Opened read-only, so a copy held by another process is only looked at; a missing stamp
    // table, an empty table or an unreadable file gives the default invalid stamp.
    if (!d.open(copyPath, db::OpenMode::ReadOnly) || !d.tableDef(kStampTable).isValid())
        return stamp;
    db::Recordset rs(d);
    if (!rs.open(QStringLiteral("select SourcePath, SourceSize, SourceModified from ") +
                     kStampTable,
                 db::RecordsetType::Snapshot) ||
        rs.eof())
        return stamp;
    bool sizeOk = false;
    bool modifiedOk = false;
    // Both numbers are stored as text, so each is parsed back: "1048576" gives 1048576, while a
    // value that does not parse leaves the whole stamp invalid, path included.
    const qint64 size = rs.value(1).toString().toLongLong(&sizeOk);
    const qint64 modified = rs.value(2).toString().toLongLong(&modifiedOk);
    if (sizeOk && modifiedOk) {
        stamp.path = rs.value(0).toString();
        stamp.size = size;
        stamp.modified = modified;
    }
    return stamp;
}

bool FinishDrugListCopy(const QString& copyPath, const JetSourceStamp& stamp, QString* why) {
    db::Database d;
    if (!d.open(copyPath))
        return fail(why, d.lastError().text);
    const db::TableDef drugs = d.tableDef(QStringLiteral("tblDrugs"));
    const QString key = QStringLiteral("ARTGID");
    // The index is added only when tblDrugs has an ARTGID field, no index of that name, and a
    // primary index on exactly that one field (names compared without case); the first such index
    // is enough.
    if (drugs.isValid() && drugs.field(key) && !drugs.index(key)) {
        for (const db::IndexDef& idx : drugs.indexes) {
            if (!idx.primary || idx.fields.size() != 1 ||
                idx.fields.first().compare(key, Qt::CaseInsensitive) != 0)
                continue;
            db::IndexDef byKey;
            byKey.name = key;
            byKey.fields = idx.fields;
            byKey.unique = true;
            if (!d.createIndex(drugs.name, byKey))
                return fail(why, d.lastError().text);
            break;
        }
    }
    // TEXT(20) holds any qint64 as decimal text: the widest, -9223372036854775808, is exactly 20
    // characters.
    const bool ok =
        d.execute(QStringLiteral("CREATE TABLE %1 (SourcePath MEMO, SourceSize TEXT(20), "
                                 "SourceModified TEXT(20))")
                      .arg(kStampTable)) &&
        d.execute(QStringLiteral("INSERT INTO %1 (SourcePath, SourceSize, SourceModified) "
                                 "VALUES (?, ?, ?)")
                      .arg(kStampTable),
                  {stamp.path, QString::number(stamp.size), QString::number(stamp.modified)});
    if (!ok)
        return fail(why, d.lastError().text);
    // Closed before placeCopy renames the file, so no connection of this process still holds it.
    d.close();
    return true;
}

bool PrepareDrugList() {
    AppState& s = state();
    // Cleared first: each return below either leaves it empty or sets it to the copy.
    s.DrugListPath.clear();
    const QString jetPath = QDir(s.ProgramDir).filePath(QLatin1String(kDrugListName));
    // Ours, or missing: the dictionary opens it as it is and reports what it finds.
    if (!QFileInfo(jetPath).isFile() || !IsJetFile(jetPath))
        return true;
    const QString copy = InDataFolder(QLatin1String(kConvertedDrugListName));
    // An empty path means the data folder could not be made.
    if (copy.isEmpty())
        return reportFailure(
            jetPath, QStringLiteral("Cannot make the data folder: %1").arg(DataFolderError()));

    const JetSourceStamp stamp = SourceStampOf(jetPath);
    if (QFileInfo::exists(copy)) {
        // All three parts must agree: an original replaced by one of the same size but with a
        // newer time is converted again.
        if (ReadSourceStamp(copy) == stamp) {
            s.DrugListPath = copy;
            return true;
        }
        // Replacing a file another process reads would pull it from under that process.
        if (db::LockFile::inUse(copy)) {
            LogLine(QStringLiteral("frmLoad.PrepareDrugList: %1 is out of date but in use; it is "
                                   "made again at a later start")
                        .arg(copy));
            s.DrugListPath = copy;
            return true;
        }
    }

    const QString work = copy + QStringLiteral(".converting");
    QString why;
    // Each step runs only after the one before it succeeds; the first failure's text stays in why.
    const bool made = ConvertJetFile(jetPath, work, &why) &&
                      FinishDrugListCopy(work, stamp, &why) && placeCopy(work, copy, &why);
    if (!made) {
        // A failed work file goes with its side files; an existing copy is left as it was.
        QFile::remove(work);
        db::clearSideFiles(work);
    }
    // Nobody opens the work file again: its lock file goes too.
    QFile::remove(db::LockFile::pathFor(work));
    if (!made)
        return reportFailure(jetPath, why);
    LogLine(QStringLiteral("Converted the drug list %1 from the Access format into %2")
                .arg(jetPath, copy));
    s.DrugListPath = copy;
    return true;
}

} // namespace lumira
