#pragma once

#include <QString>

namespace lumira::drugs {

// True for a field of the intervention record that holds a list of drug numbers: a stem of
// "ps", "dr", "cp", "aei", "pu", "ai", "r", "rr", "oei", "oed", "api", "apd" or "cs" followed
// by one or two digits (any letter case).
bool IsDrugListField(const QString& fieldName);

// The list without the drug number: blanks go, and the number goes with one comma next to it,
// so no empty item is left ("1,2,3" less 2 is "1,3"; "2" less 2 is "").
QString RemoveDrugNumber(const QString& list, qint32 seqAdd);

} // namespace lumira::drugs
