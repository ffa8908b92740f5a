/*
 * Parses the height and weight with the C locale and divides the weight by the square of the
 * height in metres. For example, 170 and 65 give 65 / 2.89 = 22.49, shown as "22.5".
 */
#include "editor/history/BodyMassIndex.h"

#include <QLocale>
#include <cmath>

namespace editor {

// Infinity and NaN count as not a number. On failure the value is left untouched.
bool ReadNumber(const QString& text, double* value) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

QString BodyMassIndexText(const QString& heightCm, const QString& weightKg) {
    double height = 0;
    double weight = 0;
    if (!ReadNumber(heightCm, &height) || !ReadNumber(weightKg, &weight))
        return QString();
    if (height <= 30 || weight <= 9)
        return QString();
    const double metres = height / 100;
    return QLocale::c().toString(weight / (metres * metres), 'f', 1);
}

} // namespace editor
