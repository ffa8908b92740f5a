#include "Servers.h"

#include "JetDrugList.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/DrugListSource.h"
#include "dictclient/DictionaryClient.h"
#include "helpers/AppState.h"
#include "helpers/DrugListFile.h"
#include "helpers/ErrorLog.h"
#include "helpers/Version.h"
#include "ipc/LMHelpClient.h"
#include "ipc/ServerObject.h"
#include "printclient/LMPrintClient.h"
#include "store/ReviewSchema.h"

#include "ui/MsgBox.h"
#include <QFile>
#include <QFileInfo>

namespace lumira {

namespace {
// VB's number for an automation object that cannot be created.
constexpr int kCannotCreateObject = 429;

// Fills *error for a server object that could not be created; false, for the caller to return.
bool notCreated(db::Error* error, const QString& text) {
    if (error) {
        error->number = kCannotCreateObject;
        error->text = text;
        error->engineErrors.clear();
    }
    return false;
}
} // namespace

ipc::LMHelpClient& LMHelp() {
    static ipc::LMHelpClient client;
    return client;
}

bool CreateLMHelp(db::Error* error) {
    // A server restarted behind the user's back is worth a line in the log.
    ipc::setLogSink(LogLine);
    if (LMHelp().create(state().ProgramDir))
        return true;
    return notCreated(error, LMHelp().errorText());
}

bool CreateLMPrint(db::Error* error) {
    // A server restarted behind the user's back is worth a line in the log.
    ipc::setLogSink(LogLine);
    if (LMPrint().create(state().ProgramDir))
        return true;
    return notCreated(error, LMPrint().errorText());
}

bool SetLMPrintCallback(std::function<qint32(bool*)> handler, db::Error* error) {
    if (LMPrint().SetCallback(std::move(handler)))
        return true;
    return notCreated(error, LMPrint().errorText());
}

DictionaryClient& DrugsDictionary() {
    static DictionaryClient client;
    return client;
}

DictionaryClient& AbbreviationsDictionary() {
    static DictionaryClient client;
    return client;
}

DictionaryClient& NotesDictionary() {
    static DictionaryClient client;
    return client;
}

db::Error DictionaryError(const DictionaryClient& d) {
    db::Error error;
    error.number = d.errorNumber() ? d.errorNumber() : kCannotCreateObject;
    error.text = d.errorText();
    return error;
}

bool PrepareOwnDrugs(const QString& notesDbPath) {
    db::Database notes;
    const bool ok = notes.open(notesDbPath) && ReviewSchema::AddOwnDrugsTable(notes);
    if (!ok)
        LogError(QStringLiteral("PrepareOwnDrugs: ") + notesDbPath, notes.lastError());
    notes.close();
    return ok;
}

bool StartDictionary(int which, db::Error* error, QString* file) {
    DictionaryClient& d = which == 0   ? DrugsDictionary()
                          : which == 1 ? AbbreviationsDictionary()
                                       : NotesDictionary();
    bool ok = d.create(state().ProgramDir);
    if (ok) {
        // The drug list is never written: opened read-only. What the pharmacist adds goes into
        // the notes database, beside the list.
        d.setReadOnly(which == 0);
        d.setAllowAdd(true);
        d.setAllowEdit(true);
        d.setSingleKeyword(which == 1);
        if (which == 0) {
            d.setCaption(QStringLiteral("Drugs List"));
            // Without the table the list is still offered, as before there were own entries.
            if (PrepareOwnDrugs(state().NotesDbPath))
                d.setOwnTable({state().NotesDbPath,
                               QString::fromLatin1(ReviewSchema::kOwnDrugsTable),
                               QStringLiteral("OwnDrugID"), QStringLiteral("OwnDrugID"),
                               QStringLiteral("Drug"), QStringLiteral("Drug")});
            d.setListNote(db::DrugListSourceLine(DrugListPath()));
            ok = d.InitLoadPhrases({DrugListPath(), QStringLiteral("tblDrugs"),
                                    QStringLiteral("ARTGID"), QStringLiteral("ARTGID"),
                                    QStringLiteral("Drug"), QStringLiteral("Drug")});
        } else if (which == 1) {
            d.setCaption(QStringLiteral("Abbreviations"));
            ok = d.InitLoadPhrases({state().ReviewsDbPath, QStringLiteral("Abbreviations"),
                                    QStringLiteral("AbbreviationID"),
                                    QStringLiteral("AbbreviationID"), QStringLiteral("Keyword"),
                                    QStringLiteral("FullText")});
        } else {
            d.setCaption(QStringLiteral("Notes / Clinical Statements"));
            ok = d.InitLoadPhrases({state().NotesDbPath, QStringLiteral("Notes"),
                                    QStringLiteral("NotesID"), QStringLiteral("NotesID"),
                                    QStringLiteral("Keywords"), QStringLiteral("FullText")});
        }
    }
    if (!ok && error)
        *error = DictionaryError(d);
    // A server that runs but cannot load its phrases names the file it read.
    if (!ok && file && d.isCreated())
        *file = which == 0   ? DrugListPath()
                : which == 1 ? state().ReviewsDbPath
                             : state().NotesDbPath;
    return ok;
}

bool InstallDrugList(const QString& newPath, QString* why) {
    const QString list = UpdatedDrugListPath();
    const bool hadList = QFileInfo::exists(list);
    // The list is replaced while no dictionary holds it.
    DrugsDictionary().release();
    if (!ReplaceDrugList(newPath, list, why)) {
        StartDictionary(0, nullptr);
        return false;
    }
    const QString converted = state().DrugListPath;
    state().DrugListPath.clear(); // a converted copy is not used any more
    db::Error error;
    if (StartDictionary(0, &error)) {
        DropPreviousDrugList(list);
        LogLine(QStringLiteral("InstallDrugList: ") + list + QStringLiteral(" replaced"));
        return true;
    }
    *why = QStringLiteral("%1 could not be opened: %2").arg(list, error.text);
    // The old list goes back, and the dictionary with it.
    DrugsDictionary().release();
    QString restoreWhy;
    const bool restored =
        hadList ? RestorePreviousDrugList(list, &restoreWhy) : QFile::remove(list);
    state().DrugListPath = converted;
    if (!restored)
        LogLine(QStringLiteral("InstallDrugList: ") + restoreWhy);
    StartDictionary(0, nullptr);
    return false;
}

void ReportServerNotCreated(const db::Error& error) {
    ui::MsgBox(QStringLiteral("Error %1, %2\nLumira cannot run without it and will close.")
                   .arg(error.number)
                   .arg(error.text),
               ui::Icon::Critical, ui::Buttons::Ok, VersionTitle());
}

void LaunchServers() {
    const QString dir = state().ProgramDir;
    ipc::ServerObject::launchAhead(dir, QString::fromLatin1(LMPrintClient::Executable));
    ipc::ServerObject::launchAhead(dir, QString::fromLatin1(ipc::LMHelpClient::Executable));
    // Drugs, abbreviations, notes and the editor's doctors: one process each.
    for (int i = 0; i < 4; ++i)
        ipc::ServerObject::launchAhead(dir, QString::fromLatin1(DictionaryClient::Executable));
}

void ReleaseServers() {
    ipc::ServerObject::dropLaunched();
    LMPrint().release();
    LMHelp().release();
    DrugsDictionary().release();
    AbbreviationsDictionary().release();
    NotesDictionary().release();
}

} // namespace lumira
