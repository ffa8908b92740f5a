/*
 * Holds one process-wide print font. TakePrintFont replaces it from the dialog texts, and
 * ApplyPrintFont reads it for each free-text field.
 */
#include "PrintFont.h"

namespace lmprint {

PrintFont& CurrentPrintFont() {
    static PrintFont font;
    return font;
}

PrintFont TakePrintFont(const QString& fontText, const QString& sizeText) {
    PrintFont font;
    if (!fontText.isEmpty() && fontText != QLatin1String(" <default>")) {
        font.name = fontText;
        bool ok = false;
        const double size = sizeText.trimmed().toDouble(&ok);
        // Sizes round to the nearest point: "10.6" gives 11, while "0.5", "" or "abc" give 9.
        font.size = ok && size >= 1 ? qRound(size) : 9;
    }
    CurrentPrintFont() = font;
    return font;
}

void ApplyPrintFont(report::FieldObject& field, const report::FontStyle& designFont) {
    const PrintFont& chosen = CurrentPrintFont();
    if (!chosen.isSet()) {
        field.font = designFont;
        return;
    }
    field.font.family = chosen.name;
    field.font.pointSize = chosen.size;
}

} // namespace lmprint
