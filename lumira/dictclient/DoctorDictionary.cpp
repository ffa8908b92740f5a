/*
 * Sets up a DictionaryClient as the doctors list: it drops any earlier server, gives new phrases
 * GUID text as their IDs, creates the server, allows adding and editing, and then loads the Doctor
 * table's phrases.
 */
#include "DoctorDictionary.h"

#include "DictionaryClient.h"
#include "helpers/NewGuidText.h"

namespace lumira {

bool InitDoctorDictionary(DictionaryClient& d, const QString& programDir,
                          const QString& reviewsDbPath) {
    d.release();
    d.onRequestNewPhraseUID = [](const QVariant&) { return QVariant(NewGuidText()); };
    // If the server cannot be created, setup stops here, before any setting is applied.
    if (!d.create(programDir))
        return false;
    d.setAllowAdd(true);
    d.setAllowEdit(true);
    d.setCaption(QStringLiteral("Doctors List"));
    return d.InitLoadPhrases({reviewsDbPath, QStringLiteral("Doctor"), QStringLiteral("PrimaryKey"),
                              QStringLiteral("DoctorID"), QStringLiteral("Name"),
                              QStringLiteral("Name")});
}

} // namespace lumira
