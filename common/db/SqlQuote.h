#pragma once

#include <QString>

// SQLite quoting for text the layer itself writes into a statement (names from the catalogue,
// literals of the translator). Values from users travel as bound parameters instead.
namespace db {

// "name", inner double quotes doubled.
QString quoteName(const QString& name);
// 'text', inner single quotes doubled.
QString quoteString(const QString& text);

} // namespace db
