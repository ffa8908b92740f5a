#pragma once

#include <QString>

namespace lumira {

// Databases kept in the Access (Jet) format by the earlier program are converted into our
// format before anything opens them: the user is told what will happen, the original is kept
// unchanged beside the new file, and a file that cannot be read is left exactly where it was.
// False: the start-up must end (ShutDown has run).
bool ConvertJetDatabases(const QString& reviewsPath, const QString& notesPath);

// Converts the Jet file into a new database of ours at work (an unfinished one left there by
// an interrupted run is removed first), with a progress window and the loading bar moving.
// The Jet file is only read. False with *why set in words for the user; nothing left at work.
bool ConvertJetFile(const QString& jetPath, const QString& work, QString* why);

// The name the original keeps: path + ".jet", or with a number when that is taken.
QString JetKeepPath(const QString& path);

} // namespace lumira
