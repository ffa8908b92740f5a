/*
 * Builds a lookup key from a drug name in two passes. The first lowers the text, removes dose
 * words and units, and shortens two words. The second copies characters, skipping digits,
 * punctuation, the earlier letter of a doubled pair and text in brackets, and puts one space
 * between words. Lone unit letters and one-letter words are pruned as words join, and the key is
 * cut to kDrugLookupKeyLength. Example: "Aspirin 300mg tablets" becomes "aspirin 300 tablets", and
 * the digits are then skipped, giving "aspirin tablets".
 */
#include "DrugLookupKey.h"

namespace lumira {

namespace {

bool isWordBreak(QChar c) {
    return QStringLiteral("/%. ,-:\"'").contains(c);
}

// A key ending in a space and a lone unit letter ("calcium g").
bool endsInUnitLetter(const QString& key) {
    const int n = int(key.size());
    return n >= 2 && key.at(n - 2) == QLatin1Char(' ') &&
           QStringLiteral("gls").contains(key.at(n - 1));
}

} // namespace

QString DrugLookupKey(const QString& drugName) {
    QString s = drugName.toLower();
    static const char* const dropped[] = {
        "microgram", "chewable", "uncoated", "blister", "multidose", " for ", "mg", "kg", "ml"};
    for (const char* word : dropped)
        s.remove(QLatin1String(word));
    s.replace(QLatin1String("injection"), QLatin1String("nj"));
    s.replace(QLatin1String("syringe"), QLatin1String("syng"));

    QString key;
    bool wordBreak = false;
    const int n = int(s.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            continue;
        if (isWordBreak(c)) {
            if (!key.isEmpty())
                wordBreak = true;
            continue;
        }
        // In a run of equal characters only the last is kept, so "ll" gives "l".
        if (i + 1 < n && s.at(i + 1) == c)
            continue;
        if (c == QLatin1Char('(')) {
            const int close = int(s.indexOf(QLatin1Char(')'), i + 1));
            // A "(" with no ")" after it ends the key at that point.
            if (close < 0)
                break;
            i = close;
            continue;
        }
        if (wordBreak) {
            // A one-letter key before a break is dropped, so the next word starts the key afresh.
            if (key.size() == 1) {
                key.clear();
            } else if (endsInUnitLetter(key)) {
                key.chop(1);
            } else {
                key += QLatin1Char(' ');
                key += c;
                wordBreak = false;
                continue;
            }
        }
        key += c;
        wordBreak = false;
    }
    // A trailing " g", " l" or " s" is cut together with its space.
    if (endsInUnitLetter(key))
        key.chop(2);
    return key.left(kDrugLookupKeyLength);
}

} // namespace lumira
