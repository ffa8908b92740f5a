/*
 * Turns raw product-file fields into compact drug names in three stages: numbers and units are
 * normalised, per-ingredient strengths are parsed from an Orange Book strength column or from Drug
 * Product Database columns, and ingredient names and dosage forms are tidied. drugName then joins
 * brand, ingredients and form, leaving out a brand that only repeats the ingredients and
 * shortening names that run too long. The helpers work on one string at a time and keep no state
 * beyond their static lookup tables, so they can be called in any order. The form passed to
 * drugName is expected to come from formText.
 */
#include "DrugNames.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace artg {

namespace {

// Units written straight after the number ("5mg", "0.1%"); any other unit gets a space
// ("1000 IU", "100 units").
bool isGluedUnit(const QString& unit) {
    // Matched case-sensitively against unitText's output, so "mg" is glued to its number while
    // "IU", "units" and any unknown unit that unitText lower-cases (such as "vial") take a space.
    static const QSet<QString> glued = {
        QStringLiteral("mg"),  QStringLiteral("g"),       QStringLiteral("kg"),
        QStringLiteral("mcg"), QStringLiteral("ng"),      QStringLiteral("ml"),
        QStringLiteral("l"),   QStringLiteral("mEq"),     QStringLiteral("mmol"),
        QStringLiteral("mCi"), QStringLiteral("microCi"), QStringLiteral("micromol"),
        QStringLiteral("%"),   QStringLiteral("hr")};
    return glued.contains(unit);
}

// Joins a compact number and a unit: ("5", "mg") -> "5mg", ("1000", "IU") -> "1000 IU". Either
// side may be empty, as when a per-what of "1" was dropped and only "ml" remains.
QString withUnit(const QString& number, const QString& unit) {
    if (unit.isEmpty())
        return number;
    if (number.isEmpty())
        return unit;
    // Only the exact pair "1" and "units" becomes singular; "2 units" and "1 IU" are built below
    // as usual.
    if (number == QLatin1String("1") && unit == QLatin1String("units"))
        return QStringLiteral("1 unit");
    return isGluedUnit(unit) ? number + unit : number + QLatin1Char(' ') + unit;
}

// Index of the "(" that opens the group closed by the last character, or -1.
int openingParenthesis(const QString& s) {
    int depth = 0;
    for (int i = s.size() - 1; i >= 0; --i) {
        if (s.at(i) == QLatin1Char(')'))
            ++depth;
        else if (s.at(i) == QLatin1Char('(') && --depth == 0)
            return i;
    }
    return -1;
}

// Drops everything inside parentheses, including nested groups and the parentheses themselves:
// "10MG (EQ 8MG BASE)" -> "10MG". A stray ')' cannot push the depth below zero, while an unclosed
// '(' hides the rest of the string. simplified() then closes the gaps the removal left.
QString withoutParenthesised(const QString& s) {
    QString out;
    int depth = 0;
    for (const QChar c : s) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = qMax(0, depth - 1);
        else if (depth == 0)
            out += c;
    }
    return out.simplified();
}

// Produces upper-cased runs of ASCII letters and digits. Everything else, including hyphens and
// accented letters, separates words: "film-coated 5mg" -> {"FILM", "COATED", "5MG"}.
QStringList words(const QString& s) {
    static const QRegularExpression nonWord(QStringLiteral("[^A-Za-z0-9]+"));
    return s.toUpper().split(nonWord, Qt::SkipEmptyParts);
}

// One strength of one ingredient: "EQ 10MG BASE/5ML" -> "10mg/5ml".
QString compactStrengthItem(const QString& item) {
    // Matches a leading number (digits and dots, optionally a range such as "2.5-5", or a bare
    // ".5") followed by an optional unit made of letters or '%'. Anything after the unit falls
    // outside the match.
    static const QRegularExpression amount(
        QStringLiteral("^(\\d[\\d.]*(?:-\\d[\\d.]*)?|\\.\\d+)\\s*([A-Za-z%]+)?"));
    QString t = item.simplified();
    if (t.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0)
        return {};
    // A leading "EQ " is matched in any case and cut, so both "eq 10mg" and "EQ 10MG" start at the
    // number.
    if (t.startsWith(QLatin1String("EQ "), Qt::CaseInsensitive))
        t = t.mid(3);
    QStringList out;
    // Each '/' starts a per-what: "10MG BASE/5ML" splits into "10MG BASE" and "5ML". Empty pieces
    // from doubled or trailing slashes are skipped.
    const QStringList pieces = t.split(QLatin1Char('/'));
    for (int i = 0; i < pieces.size(); ++i) {
        const QString piece = pieces.at(i).trimmed();
        if (piece.isEmpty())
            continue;
        const QRegularExpressionMatch m = amount.match(piece);
        if (!m.hasMatch()) {
            // "/VIAL", "/ACTUATION": a per-what without a number
            out << unitText(piece);
            continue;
        }
        // Whatever follows number and unit names the salt the amount is expressed as
        // ("BASE", "TARTRATE") and is left out.
        QString number = compactNumber(m.captured(1));
        // Known units are mapped ("MG" -> "mg") and others lower-cased; a missing unit capture
        // gives an empty unit, so withUnit returns the bare number.
        const QString unit = unitText(m.captured(2));
        if (i > 0 && number == QLatin1String("1") && !unit.isEmpty())
            number.clear(); // "10mg/ml", not "10mg/1ml"
        out << withUnit(number, unit);
    }
    return out.join(QLatin1Char('/'));
}

// Salt in parentheses of the same base: "ALENDRONIC ACID (ALENDRONATE SODIUM)".
bool sameBase(const QString& base, const QString& inner) {
    const QStringList b = words(base);
    const QStringList in = words(inner);
    if (b.isEmpty() || in.isEmpty())
        return false;
    const QString& x = b.first();
    const QString& y = in.first();
    int common = 0;
    while (common < x.size() && common < y.size() && x.at(common) == y.at(common))
        ++common;
    if (!(x == y || common >= 5))
        return false;
    for (int i = 1; i < b.size(); ++i) {
        if (b.at(i) != QLatin1String("ACID") && !in.contains(b.at(i)))
            return false;
    }
    return true;
}

// True only when every word of the modifier is a known release or presentation word. "EXTENDED
// RELEASE" and "FILM-COATED" (split at the hyphen) qualify, while one unknown word, as in "KIT",
// disqualifies the whole modifier. An empty modifier is never an adjective.
bool isFormAdjective(const QString& modifier) {
    static const QSet<QString> known = {QStringLiteral("EXTENDED"),
                                        QStringLiteral("DELAYED"),
                                        QStringLiteral("IMMEDIATE"),
                                        QStringLiteral("CONTROLLED"),
                                        QStringLiteral("SUSTAINED"),
                                        QStringLiteral("MODIFIED"),
                                        QStringLiteral("COMBINED"),
                                        QStringLiteral("SLOW"),
                                        QStringLiteral("RELEASE"),
                                        QStringLiteral("DELIVERY"),
                                        QStringLiteral("AND"),
                                        QStringLiteral("ORALLY"),
                                        QStringLiteral("DISINTEGRATING"),
                                        QStringLiteral("CHEWABLE"),
                                        QStringLiteral("FILM"),
                                        QStringLiteral("COATED"),
                                        QStringLiteral("ENTERIC"),
                                        QStringLiteral("EFFERVESCENT"),
                                        QStringLiteral("DISPERSIBLE"),
                                        QStringLiteral("METERED"),
                                        QStringLiteral("DOSE"),
                                        QStringLiteral("LIPOSOMAL"),
                                        QStringLiteral("AUGMENTED"),
                                        QStringLiteral("FOAM"),
                                        QStringLiteral("SOLUBLE"),
                                        QStringLiteral("BAG"),
                                        QStringLiteral("ON"),
                                        QStringLiteral("VALVE"),
                                        QStringLiteral("CHEWING")};
    const QStringList w = words(modifier);
    if (w.isEmpty())
        return false;
    for (const QString& x : w) {
        if (!known.contains(x))
            return false;
    }
    return true;
}

// Routes that go without saying, or say nothing useful in a name.
bool isPlainRoute(const QString& route) {
    // Receives an upper-cased route, or an empty one when no routes, or several routes that are
    // not all injected, were given. Empty routes and any route containing '(' or '/' count as
    // plain, so they are never put in front of the form.
    return route.isEmpty() || route.startsWith(QLatin1String("ORAL")) ||
           route.startsWith(QLatin1String("TOPICAL")) || route.startsWith(QLatin1String("FOR ")) ||
           route == QLatin1String("N/A") || route == QLatin1String("IMPLANTATION") ||
           route.contains(QLatin1Char('(')) || route.contains(QLatin1Char('/'));
}

// Does an exact match against the simplified, upper-cased route. formText consults it only when
// there are several routes, and every one must be listed here for the form to read "for
// injection".
bool isInjectedRoute(const QString& route) {
    static const QSet<QString> injected = {QStringLiteral("INJECTION"),
                                           QStringLiteral("INTRAVENOUS"),
                                           QStringLiteral("INTRAMUSCULAR"),
                                           QStringLiteral("SUBCUTANEOUS"),
                                           QStringLiteral("IM-IV"),
                                           QStringLiteral("INTRADERMAL"),
                                           QStringLiteral("INTRACUTANEOUS"),
                                           QStringLiteral("INTRATHECAL"),
                                           QStringLiteral("EPIDURAL"),
                                           QStringLiteral("SPINAL"),
                                           QStringLiteral("INTRA-ARTICULAR"),
                                           QStringLiteral("INTRASYNOVIAL"),
                                           QStringLiteral("INTRAVITREAL"),
                                           QStringLiteral("INTRAOSSEOUS"),
                                           QStringLiteral("INTRA-ARTERIAL"),
                                           QStringLiteral("INTRAVASCULAR"),
                                           QStringLiteral("INTRALESIONAL"),
                                           QStringLiteral("INFILTRATION"),
                                           QStringLiteral("BLOCK/INFILTRATION"),
                                           QStringLiteral("IV (INFUSION)")};
    return injected.contains(route);
}

} // namespace

// Each side of a range is compacted separately: "10.0-20.50" -> "10-20.5". The search for '-'
// starts at index 1, so a leading minus sign is not taken for a range.
QString compactNumber(const QString& number) {
    static const QRegularExpression thousands(QStringLiteral("^\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    QString s = number.trimmed();
    const int dash = s.indexOf(QLatin1Char('-'), 1);
    if (dash > 0)
        return compactNumber(s.left(dash)) + QLatin1Char('-') + compactNumber(s.mid(dash + 1));
    // Commas are removed only from correctly grouped thousands, as in "12,500.0" -> "12500.0",
    // which becomes "12500" below. "1,00" is left as given.
    if (thousands.match(s).hasMatch())
        s.remove(QLatin1Char(','));
    // Trailing zeros are stripped only when there is a decimal point; otherwise "100" would shrink
    // to "1". ".0" strips to "." and then to "", and the empty result becomes "0".
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        if (s.startsWith(QLatin1Char('.')))
            s.prepend(QLatin1Char('0'));
        if (s.isEmpty())
            s = QStringLiteral("0");
    }
    return s;
}

// The lookup key is the unit with spaces collapsed and upper-cased, so "mg", "Mg" and "MG" all
// give "mg". An unknown unit comes back lower-cased ("VIAL" -> "vial"), and an empty unit stays
// empty.
QString unitText(const QString& unit) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("MG"), QStringLiteral("mg")},
        {QStringLiteral("GM"), QStringLiteral("g")},
        {QStringLiteral("G"), QStringLiteral("g")},
        {QStringLiteral("KG"), QStringLiteral("kg")},
        {QStringLiteral("MCG"), QStringLiteral("mcg")},
        {QStringLiteral("UG"), QStringLiteral("mcg")},
        {QStringLiteral("NG"), QStringLiteral("ng")},
        {QStringLiteral("ML"), QStringLiteral("ml")},
        {QStringLiteral("CC"), QStringLiteral("ml")},
        {QStringLiteral("L"), QStringLiteral("l")},
        {QStringLiteral("MEQ"), QStringLiteral("mEq")},
        {QStringLiteral("MMOL"), QStringLiteral("mmol")},
        {QStringLiteral("MCMOL"), QStringLiteral("micromol")},
        {QStringLiteral("UMOL"), QStringLiteral("micromol")},
        {QStringLiteral("IU"), QStringLiteral("IU")},
        {QStringLiteral("UNIT"), QStringLiteral("units")},
        {QStringLiteral("UNITS"), QStringLiteral("units")},
        {QStringLiteral("MCI"), QStringLiteral("mCi")},
        {QStringLiteral("UCI"), QStringLiteral("microCi")},
        {QStringLiteral("HR"), QStringLiteral("hr")},
        {QStringLiteral("HOUR"), QStringLiteral("hr")},
        {QStringLiteral("HOURS"), QStringLiteral("hr")},
        {QStringLiteral("ACT"), QStringLiteral("actuation")},
        {QStringLiteral("SYR"), QStringLiteral("syringe")},
        {QStringLiteral("AMP"), QStringLiteral("ampoule")},
        {QStringLiteral("CYLR"), QStringLiteral("cylinder")},
        {QStringLiteral("BOT"), QStringLiteral("bottle")}};
    const QString key = unit.simplified().toUpper();
    return names.value(key, key.toLower());
}

// The field is cleaned in order: everything from a "**" note onwards is cut, parenthesised text is
// dropped, and W/V-style qualifiers are removed before any '/' can be read as a per-what. Then ';'
// separates ingredients and ',' separates the phases of one ingredient. Every ';' part adds
// exactly one entry, which is empty when none of its items survive.
QStringList orangeBookStrengths(const QString& field) {
    static const QRegularExpression ratioQualifier(QStringLiteral("\\b[WV]/[WV]\\b"));
    static const QRegularExpression thousandsComma(QStringLiteral("(?<=\\d),(?=\\d{3}(?!\\d))"));
    QString s = field;
    const int note = s.indexOf(QLatin1String("**"));
    if (note >= 0)
        s.truncate(note);
    s = withoutParenthesised(s);
    s.remove(ratioQualifier);
    QStringList out;
    for (QString part : s.split(QLatin1Char(';'))) {
        // Removes a comma that sits between a digit and exactly three closing digits, so "1,000MG"
        // becomes one item rather than "1" and "000MG". This must happen before the split on ','
        // below.
        part.remove(thousandsComma);
        QStringList items;
        for (const QString& item : part.split(QLatin1Char(','))) {
            // Phases of the same strength read once: "0.035mg, 0.035mg, 0.035mg" -> "0.035mg"
            const QString t = compactStrengthItem(item);
            if (!t.isEmpty() && !items.contains(t))
                items << t;
        }
        out << items.join(QLatin1String(", "));
    }
    return out;
}

// A blank strength gives an empty result whatever the other columns hold. ("500", "MG", "1",
// "TAB") -> "500mg" because TAB is silent. ("2", "W/W", "100", "G") -> "2%" because a percentage
// never takes a per-what.
QString dpdStrength(const QString& strength, const QString& unit, const QString& dosageValue,
                    const QString& dosageUnit) {
    if (strength.trimmed().isEmpty())
        return {};
    QString u = unit.simplified().toUpper();
    if (u.startsWith(QLatin1Char('%')) || u == QLatin1String("W/W") || u == QLatin1String("W/V") ||
        u == QLatin1String("V/V"))
        u = QStringLiteral("%");
    const QString main = withUnit(compactNumber(strength), unitText(u));
    // Per-what units that add nothing to the name: the form already says tablet, and
    // w/w or w/v only qualify a percentage.
    static const QSet<QString> silent = {
        QStringLiteral("W/W"), QStringLiteral("W/V"), QStringLiteral("V/V"),
        QStringLiteral("%"),   QStringLiteral("TAB"), QStringLiteral("CAP"),
        QStringLiteral("SUP"), QStringLiteral("LOZ"), QStringLiteral("VTAB"),
        QStringLiteral("ECT"), QStringLiteral("SRT"), QStringLiteral("INSERT"),
        QStringLiteral("UNIT")};
    const QString per = dosageUnit.simplified().toUpper();
    // When the per-what is kept, a dosage value that compacts to "1" leaves only the unit: ("10",
    // "MG", "1.0", "ML") -> "10mg/ml".
    if (per.isEmpty() || silent.contains(per) || u == QLatin1String("%"))
        return main;
    QString number = compactNumber(dosageValue);
    if (number == QLatin1String("1"))
        number.clear();
    return main + QLatin1Char('/') + withUnit(number, unitText(per));
}

// Only a trailing group is considered, and only when something precedes it (open > 0). inner
// excludes both parentheses: for "AMLODIPINE (AMLODIPINE BESILATE)", open is 11, base is
// "AMLODIPINE" and inner is "AMLODIPINE BESILATE", so the group is dropped. The result is
// lower-case whether or not the group is kept.
QString ingredientText(const QString& name) {
    QString s = name.simplified();
    if (s.endsWith(QLatin1Char(')'))) {
        const int open = openingParenthesis(s);
        if (open > 0) {
            const QString base = s.left(open).trimmed();
            const QString inner = s.mid(open + 1, s.size() - open - 2);
            if (sameBase(base, inner))
                s = base;
        }
    }
    return s.toLower();
}

QString formText(const QString& form, const QStringList& routes) {
    // Splits forms written as "HEAD (MODIFIERS)". Forms without a final bracket are read as "HEAD,
    // MODIFIER, ..." instead.
    static const QRegularExpression bracketed(QStringLiteral("^(.*\\S)\\s*\\((.*)\\)$"));
    QString f = form.simplified().toUpper();
    // The Orange Book's capsules of delayed-release pellets are delayed-release capsules.
    f.replace(QLatin1String("DELAYED REL PELLETS"), QLatin1String("DELAYED RELEASE"));
    if (f.isEmpty() || f == QLatin1String("N/A"))
        return {};
    QString head;
    QStringList modifiers;
    const QRegularExpressionMatch m = bracketed.match(f);
    if (m.hasMatch()) {
        head = m.captured(1);
        modifiers = m.captured(2).split(QLatin1Char(','));
    } else {
        modifiers = f.split(QLatin1Char(','));
        head = modifiers.takeFirst();
    }
    head = head.trimmed();
    if (head.startsWith(QLatin1String("FOR ")))
        head.prepend(QLatin1String("POWDER ")); // "FOR SUSPENSION" is a powder to be mixed
    if (head == QLatin1String("INJECTABLE"))
        head = QStringLiteral("INJECTION");
    QStringList before;
    QStringList after;
    // A modifier that is neither a "FOR ..." phrase nor made wholly of known adjectives stops
    // reordering, and the whole upper-cased form is used as given. The POWDER and INJECTION
    // changes made to head above then do not appear in the text.
    bool reorder = true;
    for (const QString& raw : modifiers) {
        const QString mod = raw.trimmed();
        if (mod.startsWith(QLatin1String("FOR ")))
            after << mod;
        else if (isFormAdjective(mod))
            before << mod;
        else
            reorder = false;
    }
    QString text;
    if (reorder)
        text = (before + QStringList{head} + after).join(QLatin1Char(' '));
    else
        text = f; // kits and mixed forms read best as given
    text = text.toLower();

    // A single route is used as given. With several routes, route is "INJECTION" only when every
    // one is an injected route, and empty otherwise. No routes also leave it empty, which
    // isPlainRoute treats as plain.
    QString route;
    if (routes.size() == 1) {
        route = routes.first().simplified().toUpper();
    } else if (!routes.isEmpty()) {
        // Several injection routes ("INTRAMUSCULAR, INTRAVENOUS") say "for injection".
        route = QStringLiteral("INJECTION");
        for (const QString& r : routes) {
            if (!isInjectedRoute(r.simplified().toUpper()))
                route.clear();
        }
    }
    const QStringList formWords = words(text);
    // Injected forms get " for injection" unless a form word already says so: "SOLUTION" with
    // {"INTRAMUSCULAR", "INTRAVENOUS"} -> "solution for injection". Any other non-plain route goes
    // in front unless it is already one of the form's words, so a single "INTRAVENOUS" route gives
    // "intravenous solution".
    if (route == QLatin1String("INJECTION")) {
        if (!formWords.contains(QLatin1String("INJECTION")) &&
            !formWords.contains(QLatin1String("INJECTABLE")))
            text += QLatin1String(" for injection");
    } else if (!isPlainRoute(route) && !formWords.contains(route)) {
        text = route.toLower() + QLatin1Char(' ') + text;
    }
    return text;
}

// Collects every word of every ingredient name, parenthesised salts included, and requires each
// brand word to be one of them unless it is descriptive or all digits. "SIMVASTATIN TABLETS 20 MG"
// is generic for simvastatin. Written as "20MG", the strength is one word that is neither digits
// nor descriptive, so the brand is not generic. An empty brand has no words and counts as generic.
bool isGenericBrand(const QString& brand, const QList<Ingredient>& ingredients) {
    // Words a generic product's name adds to its ingredients: joiners, pharmacopoeia, form
    // and unit words ("CLINDAMYCIN INJECTION USP", "SIMVASTATIN TABLETS 20 MG").
    static const QSet<QString> descriptive = {
        QStringLiteral("AND"),        QStringLiteral("IN"),      QStringLiteral("W"),
        QStringLiteral("WITH"),       QStringLiteral("PLUS"),    QStringLiteral("USP"),
        QStringLiteral("BP"),         QStringLiteral("NF"),      QStringLiteral("INJECTION"),
        QStringLiteral("INJECTABLE"), QStringLiteral("INJ"),     QStringLiteral("FOR"),
        QStringLiteral("TABLET"),     QStringLiteral("TABLETS"), QStringLiteral("CAPSULE"),
        QStringLiteral("CAPSULES"),   QStringLiteral("ORAL"),    QStringLiteral("SOLUTION"),
        QStringLiteral("SUSPENSION"), QStringLiteral("CREAM"),   QStringLiteral("OINTMENT"),
        QStringLiteral("SYRUP"),      QStringLiteral("MG"),      QStringLiteral("MCG"),
        QStringLiteral("ML"),         QStringLiteral("G")};
    QSet<QString> known;
    for (const Ingredient& i : ingredients) {
        for (const QString& w : words(i.name))
            known.insert(w);
    }
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    for (const QString& w : words(brand)) {
        if (descriptive.contains(w) || digits.match(w).hasMatch())
            continue;
        if (!known.contains(w))
            return false;
    }
    return true;
}

QString drugName(const QString& brand, const QList<Ingredient>& ingredients, const QString& form) {
    const QString b = brand.simplified();
    // listed is false with no ingredients or more than kMaxListedIngredients. In that case no
    // ingredient text appears and the brand is always shown.
    const bool listed = !ingredients.isEmpty() && ingredients.size() <= kMaxListedIngredients;
    const bool showBrand = !listed || !isGenericBrand(b, ingredients);
    enum Detail { kFull, kNoStrengths, kBrandOnly };
    // Builds the name at one level of detail. kBrandOnly brings back a generic brand and drops the
    // ingredients, but a blank brand keeps them, without strengths, so the name is not just the
    // form. simplified() removes the double spaces that empty parts leave.
    auto compose = [&](Detail detail) {
        QStringList parts;
        if ((showBrand || detail == kBrandOnly) && !b.isEmpty())
            parts << b;
        if (listed && (detail != kBrandOnly || b.isEmpty())) {
            QStringList each;
            for (const Ingredient& i : ingredients) {
                QString t = ingredientText(i.name);
                if (detail == kFull && !i.strength.isEmpty())
                    t += QLatin1Char(' ') + i.strength;
                if (!t.isEmpty())
                    each << t;
            }
            parts << each.join(QLatin1String(" + "));
        }
        parts << form;
        return parts.join(QLatin1Char(' ')).simplified();
    };
    // Long lists of vaccine strains and the like lose strengths first, then ingredients.
    QString name = compose(kFull);
    if (name.size() > kMaxNameLength)
        name = compose(kNoStrengths);
    if (name.size() > kMaxNameLength)
        name = compose(kBrandOnly);
    // A name that is still too long is cut at a word boundary. Truncating to 256 first keeps a
    // word ending exactly at 255 when a space follows it. For example, with 300 characters and the
    // last space of the first 256 at index 240, the name becomes 240 characters. With no space
    // after the start, it is cut hard at 255.
    if (name.size() > kMaxNameLength) {
        name.truncate(kMaxNameLength + 1);
        const int space = name.lastIndexOf(QLatin1Char(' '));
        name.truncate(space > 0 ? space : kMaxNameLength);
    }
    return name;
}

} // namespace artg
