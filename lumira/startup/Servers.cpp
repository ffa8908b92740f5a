#include "Servers.h"

#include "JetDrugList.h"
#include "db/DbError.h"
#include "dictclient/DictionaryClient.h"
#include "helpers/AppState.h"
#include "helpers/ErrorLog.h"
#include "helpers/Version.h"
#include "ipc/LMHelpClient.h"
#include "printclient/LMPrintClient.h"
#include "ui/MsgBox.h"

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

bool StartDictionary(int which, db::Error* error, QString* file) {
    DictionaryClient& d = which == 0   ? DrugsDictionary()
                          : which == 1 ? AbbreviationsDictionary()
                                       : NotesDictionary();
    bool ok = d.create(state().ProgramDir);
    if (ok) {
        // The shipped drug list is never written: opened read-only, nothing to add or edit.
        d.setReadOnly(which == 0);
        d.setAllowAdd(which != 0);
        d.setAllowEdit(which != 0);
        d.setSingleKeyword(which == 1);
        if (which == 0) {
            d.setCaption(QStringLiteral("Drugs List"));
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

void ReportServerNotCreated(const db::Error& error) {
    ui::MsgBox(QStringLiteral("Error %1, %2\nLumira cannot run without it and will close.")
                   .arg(error.number)
                   .arg(error.text),
               ui::Icon::Critical, ui::Buttons::Ok, VersionTitle());
}

void ReleaseServers() {
    LMPrint().release();
    LMHelp().release();
    DrugsDictionary().release();
    AbbreviationsDictionary().release();
    NotesDictionary().release();
}

} // namespace lumira
