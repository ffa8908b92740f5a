#pragma once

#include "report/Report.h"

#include <QString>

namespace lmprint {

// The font for the reports' long free-text fields, taken when a print starts. No name means the
// designs' own fonts.
struct PrintFont {
    QString name;
    int size = 0;
    bool isSet() const { return !name.isEmpty(); }
};

PrintFont& CurrentPrintFont();

// Takes the print font from the dialog's font and size list texts: " <default>" (or nothing)
// means none; with a font, the size is the size text when it is a number, else 9.
PrintFont TakePrintFont(const QString& fontText, const QString& sizeText);

// Puts the print font on a free-text field, or its design font back when none is chosen.
void ApplyPrintFont(report::FieldObject& field, const report::FontStyle& designFont);

} // namespace lmprint
