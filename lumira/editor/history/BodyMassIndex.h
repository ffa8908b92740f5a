#pragma once

#include <QString>

namespace editor {

// The body mass index shown beside height (cm) and weight (kg), "0.0"; empty unless both are
// numbers, the height above 30 and the weight above 9.
QString BodyMassIndexText(const QString& heightCm, const QString& weightKg);

// A text that reads as a number (surrounding spaces allowed).
bool ReadNumber(const QString& text, double* value);

} // namespace editor
