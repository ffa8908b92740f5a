#pragma once

#include <QString>
#include <QStringList>

namespace sys {

// The command lines the program composes for its shut-down: arguments in double quotes, a
// double quote inside one written twice; words outside quotes end at spaces.

// The argument in double quotes, its own double quotes doubled.
QString QuoteArgument(const QString& argument);

// Splits a command line back into its program and arguments: a quoted piece is one argument
// (an empty pair of quotes an empty argument), a doubled quote inside it one quote character.
QStringList SplitCommandLine(const QString& commandLine);

} // namespace sys
