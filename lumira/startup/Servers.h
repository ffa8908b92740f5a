#pragma once

#include "db/DbError.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace ipc {
class LMHelpClient;
}

// The server objects the main program creates at start-up and keeps for the whole run.
namespace lumira {

ipc::LMHelpClient& LMHelp();
class DictionaryClient;
// The drugs, abbreviations and notes dictionaries, kept for the whole run.
DictionaryClient& DrugsDictionary();
DictionaryClient& AbbreviationsDictionary();
DictionaryClient& NotesDictionary();

// Starts the tips server. False with *error set (429: the object could not be created).
bool CreateLMHelp(db::Error* error);

// Adds the table of the pharmacist's own drug names to the notes database when it has none;
// false (logged) when it cannot, and the drugs dictionary then offers the list alone.
bool PrepareOwnDrugs(const QString& notesDbPath);

// Starts one of the three dictionaries (0 drugs, 1 abbreviations, 2 notes), which then loads
// its phrases in the background. False with *error set, and *file set to the phrase file when
// the server runs but could not read it.
bool StartDictionary(int which, db::Error* error, QString* file = nullptr);
// What a dictionary that failed reports (429: the object could not be created).
db::Error DictionaryError(const DictionaryClient& dictionary);

// Puts a checked new drug list in place of the one in use: the drugs dictionary lets go of
// the old one, and opens the new one; when it cannot, the old list comes back. False with *why.
bool InstallDrugList(const QString& newPath, QString* why);

// Tells the user that a server object could not be created at start-up (the caller logs it and
// ends the program).
void ReportServerNotCreated(const db::Error& error);

// Starts the printing server. False with *error set (429: the object could not be created).
bool CreateLMPrint(db::Error* error);
// Takes the printing server's callback object; its event is answered by handler from now on.
bool SetLMPrintCallback(std::function<qint32(bool* cancelPrint)> handler, db::Error* error);

// Releases every server object (ShutDown); errors are ignored.
void ReleaseServers();

// Starts the processes of every server the start-up creates (the printing and tips servers, the
// three phrase dictionaries and the editor's doctors list) side by side, ahead of the steps that
// create their objects; those steps then find them ready.
void LaunchServers();

} // namespace lumira
