/*
 * Accepts only 36 characters with hyphens at positions 8, 13, 18 and 23 and digits or A–F
 * everywhere else, so lower-case hexadecimal fails.
 */
#include "IdentifierText.h"

namespace exchange {

bool IsIdentifierText(const QString& s) {
    if (s.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const char16_t c = s.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace exchange
