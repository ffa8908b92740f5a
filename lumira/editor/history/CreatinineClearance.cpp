/*
 * Works out the Cockcroft and Gault clearance and formats it for display. For example, age 80,
 * weight 70, serum 100 µmol/L (0.1 mmol/L) for a male in mL/min gives 60 × 70 / 814 / 0.1 =
 * 51.597. SignificantDecimals then picks 1 decimal, so the result is "51.6"; for a female it is
 * 43.857, shown as "43.9".
 */
#include "editor/history/CreatinineClearance.h"

#include "editor/history/BodyMassIndex.h"

#include <QLocale>
#include <cmath>

namespace editor {

namespace {

double numberOrZero(const QString& text) {
    double v = 0;
    return ReadNumber(text, &v) ? v : 0;
}

} // namespace

int SignificantDecimals(double value) {
    if (value == 0)
        return 0;
    // f is the power of ten of the leading digit. For 0.0123, f is -2, which gives 4 decimals
    // (0.0123); 51.6 gives f = 1 and 1 decimal; from 1000 on, f is at least 3.
    const int f = int(std::floor(std::log10(std::fabs(value))));
    return f < 3 ? 2 - f : 0;
}

double RoundHalfEven(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // The product can land a hair off a true half (0.0125 * 100); treat that as the half.
    const double lower = std::floor(scaled);
    const double diff = scaled - lower;
    double whole;
    // The tolerance grows with the size of the scaled value. A half goes to the even integer: 12.5
    // becomes 12 and 13.5 becomes 14; for -2.5, lower is -3, which is odd, so the result is -2.
    if (std::fabs(diff - 0.5) < 1e-9 * std::max(1.0, std::fabs(scaled)))
        whole = std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
    else
        whole = std::round(scaled);
    return whole / scale;
}

QString ClearanceText(const ClearanceInput& in) {
    const double age = numberOrZero(in.age);
    const double weight = numberOrZero(in.weight);
    const double serum = numberOrZero(in.serum);
    if (age < 10 || weight < 10 || serum <= 0)
        return QString();
    const double mmol = in.serumMicromol ? serum / 1000 : serum;
    double clearance = (140 - age) * weight / 814 / mmol;
    if (in.female)
        clearance *= 0.85;
    if (in.perSecond)
        clearance /= 60;
    const int decimals = SignificantDecimals(clearance);
    const double rounded = RoundHalfEven(clearance, decimals);
    QString text = QLocale::c().toString(rounded, 'f', decimals);
    // Shown as a number, not a fixed format: trailing zeros go.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // An age above 140 makes the clearance negative; a negative value that rounds to zero would
    // otherwise print as "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

} // namespace editor
