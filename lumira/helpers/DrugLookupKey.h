#pragma once

#include <QString>

namespace lumira {

// Normalised key of a drug name, so that the same drug typed with other strengths, units or
// spacing finds its earlier rows: "Aspirin 300mg tablets" -> "aspirin tablets".
// At most kDrugLookupKeyLength characters (the width of DRUGS.DrugLookup).
inline constexpr int kDrugLookupKeyLength = 50;
QString DrugLookupKey(const QString& drugName);

} // namespace lumira
