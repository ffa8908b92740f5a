#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Product names in the pharmacist's style: brand, ingredients with strengths, form, as in
// "ZOCOR simvastatin 5mg tablet". Brand as given, everything after it lower-case.
namespace artg {

// Longest name the Drug column takes.
inline constexpr int kMaxNameLength = 255;
// Beyond this many active ingredients (vitamin mixtures) the name shows brand and form only.
inline constexpr int kMaxListedIngredients = 4;

struct Ingredient {
    QString name;     // as the source gives it, e.g. "ATORVASTATIN (ATORVASTATIN CALCIUM)"
    QString strength; // already compact, e.g. "10mg"
};

// "50.0" -> "50", ".6" -> "0.6", "1,000" -> "1000".
QString compactNumber(const QString& number);
// A unit as written after a number: "MG" -> "mg", "GM" -> "g", "MEQ" -> "mEq".
QString unitText(const QString& unit);

// The Orange Book's Strength column, one compact strength per ingredient:
// "EQ 10MG BASE/5ML;20MG" -> {"10mg/5ml", "20mg"}. Notes and "(...)" equivalents are dropped.
QStringList orangeBookStrengths(const QString& field);
// A Drug Product Database strength from its columns: ("5", "MG", "5", "ML") -> "5mg/5ml".
QString dpdStrength(const QString& strength, const QString& unit, const QString& dosageValue,
                    const QString& dosageUnit);

// Lower-case ingredient; "ATORVASTATIN (ATORVASTATIN CALCIUM)" -> "atorvastatin" because the
// strength is of the base, while "VITAMIN D3 (CHOLECALCIFEROL)" keeps its parentheses.
QString ingredientText(const QString& name);
// Dosage form with its route where the route is not plain: ("TABLET, EXTENDED RELEASE",
// {"ORAL"}) -> "extended release tablet", ("SOLUTION", {"OPHTHALMIC"}) -> "ophthalmic solution".
QString formText(const QString& form, const QStringList& routes);

// True when the brand is only the ingredients' own names (a generic product), so the name
// leaves it out: "AMOXICILLIN AND CLAVULANATE POTASSIUM" for those two ingredients.
bool isGenericBrand(const QString& brand, const QList<Ingredient>& ingredients);
// The whole name from its parts; form already made by formText.
QString drugName(const QString& brand, const QList<Ingredient>& ingredients, const QString& form);

} // namespace artg
