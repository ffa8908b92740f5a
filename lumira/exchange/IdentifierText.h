#pragma once

#include <QString>

namespace exchange {

// True for an identifier text: 36 characters, upper-case hexadecimal groups 8-4-4-4-12
// joined by "-". Identifiers read from a file must have this shape before they go anywhere.
bool IsIdentifierText(const QString& s);

} // namespace exchange
