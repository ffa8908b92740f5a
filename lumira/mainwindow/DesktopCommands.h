#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The Help menu's reach into the desktop: the user manual in the document viewer and a
// message to support in the mail composer.
namespace lumira {

inline constexpr const char* kSupportEmail = "support@lumira.example";
inline constexpr const char* kSupportPhone = "+61 8 9000 0000";
inline constexpr const char* kSupportPostal = "Lumira Software, PO Box 1000, Perth WA 6000";

// "Lumira 1.0 User Manual.html" in the program folder.
QString ManualPath();

// Starts a program with an argument list (never a shell); false with *error when it could not.
using ProgramStarter =
    std::function<bool(const QString& program, const QStringList& args, QString* error)>;
// Tests replace the starter; an empty function restores QProcess::startDetached.
void setProgramStarter(ProgramStarter starter);

// Opens the manual with xdg-open; shows the "could not" messages on failure.
bool OpenUserManual(QWidget* parent);
// Opens a new message to support in the desktop's mail composer (xdg-email) with the log
// attached when there is one; shows the error message on failure.
bool SendEmailToSupport(QWidget* parent);

} // namespace lumira
