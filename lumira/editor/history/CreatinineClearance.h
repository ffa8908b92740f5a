#pragma once

#include <QString>

namespace editor {

struct ClearanceInput {
    QString age;                // years
    QString weight;             // kg
    QString serum;              // serum creatinine
    bool serumMicromol = false; // µmol/L, else mmol/L
    bool female = false;
    bool perSecond = false; // mL / sec, else mL / min
};

// Cockcroft and Gault, shown to three significant figures (no decimals from 1000 on), rounded
// half to even. Empty when the age or the weight is below 10 or the serum value is not above 0
// (a text that is no number counts as 0).
QString ClearanceText(const ClearanceInput& input);

// Decimals that give three significant figures; 0 for 0 and from 1000 on.
int SignificantDecimals(double value);
// Rounds to a number of decimals, a half going to the even neighbour.
double RoundHalfEven(double value, int decimals);

} // namespace editor
