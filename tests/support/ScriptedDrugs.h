#pragma once

// The program's own drugs dictionary in a real server process whose user follows a script
// (the dictscript plugin: see tests/dictionary/support/DictScriptPlugin.cpp).
#include "dictclient/DictionaryClient.h"
#include "dictclient/frmDictionaryClient.h"
#include "startup/Servers.h"

#include <QString>

namespace testsupport {

// Starts the drugs dictionary as start-up does, on the state's drug list and notes database.
inline bool startScriptedDrugs(const char* script) {
    qputenv("QT_PLUGIN_PATH", LUMIRA_TEST_PLUGINS);
    qputenv("QT_QPA_GENERIC_PLUGINS", "dictscript");
    qputenv("LUMIRA_DICT_SCRIPT", script);
    db::Error error;
    const bool ok = lumira::StartDictionary(0, &error);
    qunsetenv("LUMIRA_DICT_SCRIPT");
    qunsetenv("QT_QPA_GENERIC_PLUGINS");
    return ok;
}

// One lookup as the drugs grid runs it: the chosen name, or empty when none was chosen.
inline QString lookupDrug() {
    return lumira::frmDictionaryClient::Lookup(lumira::DrugsDictionary(), QString(), 0, 0, nullptr,
                                               false)
               ? lumira::DrugsDictionary().SelectedPhraseText()
               : QString();
}

} // namespace testsupport
