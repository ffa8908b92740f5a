#pragma once

#include <QString>

namespace lumira {

class DictionaryClient;

// Makes d the review editor's doctors dictionary: a server of its own on the Doctor table of the
// reviews database, whose new doctors get their IDs from NewGuidText. False with d's error when
// the server or the table cannot be reached.
bool InitDoctorDictionary(DictionaryClient& d, const QString& programDir,
                          const QString& reviewsDbPath);

} // namespace lumira
