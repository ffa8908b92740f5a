/*
 * Holds the fixed definitions of the intervention lists, the table of where each arrow key leads
 * from each list, and the operations on an item's field value, which is a comma-separated list of
 * drug numbers. Add, remove and tidy all parse with numbersOf and go through rebuild. rebuild
 * drops the numbers of drugs absent from ExistingDrugNumbers and returns the rest in ascending
 * order without repeats. IrfMoveFor combines the neighbour table with the target list's items to
 * choose the item the focus lands on.
 */
#include "IrfLists.h"

#include <algorithm>
#include <array>
#include <map>

namespace editor {

namespace {

// The impact lists use the same word on each of their three rows, paired with rowCaptions.
QStringList three(const char* word) {
    const QString w = QLatin1String(word);
    return {w, w, w};
}

QVector<IrfListDef> buildDefs() {
    const QStringList clinical = {QStringLiteral("symptoms or side effects"),
                                  QStringLiteral("cognitive/physical abilities"),
                                  QStringLiteral("complexity of regimen")};
    const QStringList cost = {QStringLiteral("medication costs"), QStringLiteral("pathology costs"),
                              QStringLiteral("medical costs")};
    // Item order fixes the field names through IrfFieldName: "dosing interval", index 1 of DR, is
    // field DR2, so reordering items moves data between fields.
    return {
        {QStringLiteral("PS"),
         QStringLiteral("Product Selection"),
         {QStringLiteral("product availability"), QStringLiteral("new drug required"),
          QStringLiteral("prescribed drug not required"), QStringLiteral("different drug required"),
          QStringLiteral("different form required"),
          QStringLiteral("therapeutic/drug duplication")},
         {}},
        {QStringLiteral("DR"),
         QStringLiteral("Dosing Regimen"),
         {QStringLiteral("dose"), QStringLiteral("dosing interval"),
          QStringLiteral("duration of treatment"), QStringLiteral("route of administration"),
          QStringLiteral("timing of dose"), QStringLiteral("prescribers intended regimen")},
         {}},
        {QStringLiteral("CP"),
         QStringLiteral("Contraindication/ Precaution"),
         {QStringLiteral("condition"), QStringLiteral("disease"), QStringLiteral("age"),
          QStringLiteral("allergy"), QStringLiteral("sensitivity")},
         {}},
        {QStringLiteral("PU"),
         QStringLiteral("Product Use"),
         {QStringLiteral("drug information"), QStringLiteral("administration techniques"),
          QStringLiteral("product storage"), QStringLiteral("indication for use")},
         {}},
        {QStringLiteral("AEI"),
         QStringLiteral("Adverse Effects/ Interactions"),
         {QStringLiteral("adverse reaction/toxicity"), QStringLiteral("drug/drug"),
          QStringLiteral("drug/food"), QStringLiteral("drug/laboratory")},
         {}},
        {QStringLiteral("AI"),
         QStringLiteral("SECTION B: ACTIONS AND INTERVENTIONS"),
         {QStringLiteral("verbal recommendation"), QStringLiteral("annotate medication file"),
          QStringLiteral("Entry in resident file"), QStringLiteral("written report to prescriber"),
          QStringLiteral("provide counselling"), QStringLiteral("provide drug information"),
          QStringLiteral("provide CPI"), QStringLiteral("clarify with prescriber"),
          QStringLiteral("provide education session"), QStringLiteral("demonstrate technique")},
         {}},
        {QStringLiteral("R"),
         QStringLiteral("SECTION C: RECOMMENDATIONS"),
         {QStringLiteral("add drug"), QStringLiteral("discontinue drug"),
          QStringLiteral("change drug"), QStringLiteral("change dosage"),
          QStringLiteral("change dosage form"), QStringLiteral("change route"),
          QStringLiteral("change schedule"), QStringLiteral("change duration"),
          QStringLiteral("change timing"), QStringLiteral("additional monitoring *")},
         {}},
        {QStringLiteral("RR"),
         QStringLiteral("SECT D: RESULT OF RECOMMENDATIONS"),
         {QStringLiteral("no response"), QStringLiteral("accepted"),
          QStringLiteral("not accepted")},
         {}},
        {QStringLiteral("OEI"), QStringLiteral(" Clinical Impact"), three("incr"), clinical},
        {QStringLiteral("OED"), QStringLiteral(" Clinical Impact"), three("decr"), clinical},
        {QStringLiteral("API"), QStringLiteral(" Cost Impact"), three("incr"), cost},
        {QStringLiteral("APD"), QStringLiteral(" Cost Impact"), three("decr"), cost},
        {QStringLiteral("CS"),
         QStringLiteral(" Clinical Significance"),
         {QStringLiteral("potential life-saving"),
          QStringLiteral("preventing major toxicity or end organ damage"),
          QStringLiteral("optimising therapy"), QStringLiteral("minor significance")},
         {}},
    };
}

// Up, Down, Left, Right of each list.
const std::map<QString, std::array<const char*, 4>>& neighbours() {
    // Each entry is indexed by size_t(IrfMove), so its order must stay Up, Down, Left, Right as in
    // the enum; a code missing from this table has no neighbours.
    static const std::map<QString, std::array<const char*, 4>> table = {
        {QStringLiteral("PS"), {"CS", "AI", "CS", "DR"}},
        {QStringLiteral("DR"), {"AI", "R", "PS", "CP"}},
        {QStringLiteral("CP"), {"R", "RR", "DR", "PU"}},
        {QStringLiteral("PU"), {"RR", "OEI", "CP", "AEI"}},
        {QStringLiteral("AEI"), {"CS", "API", "PU", "AI"}},
        {QStringLiteral("AI"), {"PS", "DR", "AEI", "R"}},
        {QStringLiteral("R"), {"DR", "CP", "AI", "RR"}},
        {QStringLiteral("RR"), {"CP", "PU", "R", "OEI"}},
        {QStringLiteral("OEI"), {"PU", "CS", "RR", "OED"}},
        {QStringLiteral("OED"), {"PU", "CS", "OEI", "API"}},
        {QStringLiteral("API"), {"AEI", "CS", "OED", "APD"}},
        {QStringLiteral("APD"), {"AEI", "CS", "API", "CS"}},
        {QStringLiteral("CS"), {"OEI", "AEI", "APD", "PS"}},
    };
    return table;
}

// Whole numbers of a value, in the order written; other parts dropped.
QVector<int> numbersOf(const QString& value) {
    QVector<int> out;
    const QStringList parts = value.split(QLatin1Char(','));
    for (const QString& p : parts) {
        bool ok = false;
        // Blanks around a part are ignored, and non-numbers and empty parts are dropped: "3,
        // x,5,,3" gives 3, 5, 3.
        const int n = p.trimmed().toInt(&ok);
        if (ok)
            out << n;
    }
    return out;
}

// n is kept only when keepN is set, and any other number only when it is an existing drug. With
// value "7,2,x,9", existing drugs 2 and 7, n 9 and keepN set, the numbers 7, 2 and 9 pass and 9 is
// appended; sort and unique then give "2,7,9".
QString rebuild(const QString& value, const ExistingDrugNumbers& existing, int n, bool keepN) {
    QVector<int> kept;
    for (int k : numbersOf(value))
        if (k == n ? keepN : existing.contains(k))
            kept << k;
    // Appended after the filter so that n survives even when it is not an existing drug number;
    // unique removes the copy when n was already there.
    if (keepN)
        kept << n;
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    QStringList texts;
    for (int k : kept)
        texts << QString::number(k);
    return texts.join(QLatin1Char(','));
}

QString textOf(const QVariant& value) {
    // Null and invalid values both read as empty, which Add and Remove treat as holding no
    // numbers.
    return value.isNull() || !value.isValid() ? QString() : value.toString();
}

} // namespace

const QVector<IrfListDef>& IrfListDefs() {
    static const QVector<IrfListDef> defs = buildDefs();
    return defs;
}

const IrfListDef* FindIrfList(const QString& code) {
    for (const IrfListDef& d : IrfListDefs())
        if (d.code == code)
            return &d;
    return nullptr;
}

QString IrfFieldName(const QString& code, int itemIndex) {
    return code + QString::number(itemIndex + 1);
}

void ExistingDrugNumbers::clear() {
    m_flags.clear();
}

void ExistingDrugNumbers::reset(const QVector<int>& numbers) {
    const int highest = numbers.isEmpty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
    // There are twenty spare flags above the highest number; with no numbers, or only negative
    // ones, the table still has 20.
    m_flags = QVector<bool>(qMax(0, highest) + 20, false);
    for (int n : numbers)
        set(n);
}

void ExistingDrugNumbers::set(int number) {
    // Zero and negative numbers never count as drugs, so set leaves them out.
    if (number <= 0)
        return;
    // Grows to the number plus 20, as reset does, so that the index number is valid.
    if (number >= m_flags.size())
        m_flags.resize(number + 20);
    m_flags[number] = true;
}

bool ExistingDrugNumbers::contains(int number) const {
    return number > 0 && number < m_flags.size() && m_flags.at(number);
}

bool IrfListContains(const QVariant& value, int n) {
    return numbersOf(textOf(value)).contains(n);
}

IrfListResult IrfListAdd(const QVariant& value, int n, const ExistingDrugNumbers& existing) {
    const QString text = textOf(value);
    IrfListResult r;
    // An empty value takes n alone, without checking the existing drugs.
    if (text.isEmpty()) {
        r.value = QString::number(n);
        r.changed = true;
        return r;
    }
    r.value = text;
    r.present = IrfListContains(text, n);
    if (r.present)
        return r;
    // Rebuilding also drops stale numbers and stray text and reorders the rest, so it does more
    // than insert n.
    r.value = rebuild(text, existing, n, true);
    r.changed = r.value != text;
    return r;
}

IrfListResult IrfListRemove(const QVariant& value, int n, const ExistingDrugNumbers& existing) {
    IrfListResult r;
    r.value = textOf(value);
    // An empty value holds nothing, so nothing is removed and present stays false.
    r.present = !r.value.isEmpty() && IrfListContains(r.value, n);
    if (!r.present)
        return r;
    const QString before = r.value;
    r.value = rebuild(before, existing, n, false);
    r.changed = r.value != before;
    return r;
}

QString IrfListTidy(const QString& value, const ExistingDrugNumbers& existing) {
    // n is 0, which is never an existing drug, so with keepN false only the filtering and the
    // ordering take effect.
    return rebuild(value, existing, 0, false);
}

QString IrfNeighbour(const QString& code, IrfMove key) {
    const auto& t = neighbours();
    const auto it = t.find(code);
    if (it == t.end())
        return QString();
    return QLatin1String(it->second.at(size_t(key)));
}

IrfMoveTarget IrfMoveFor(const QString& code, IrfMove key, int item, int itemCount) {
    IrfMoveTarget t;
    const QString to = IrfNeighbour(code, key);
    const IrfListDef* target = FindIrfList(to);
    // When there is no neighbour in that direction, or the target code is unknown, the key stays
    // with the list: the code is empty and the item is -1.
    if (!target)
        return t;
    const int last = int(target->items.size()) - 1;
    switch (key) {
    // Up leaves only from the first item and lands on the target's last; Down leaves only from the
    // last item, judged by itemCount, and lands on the target's first.
    case IrfMove::Up:
        if (item != 0)
            return t;
        t.item = last;
        break;
    case IrfMove::Down:
        if (item != itemCount - 1)
            return t;
        t.item = 0;
        break;
    case IrfMove::Left:
    case IrfMove::Right: {
        // Left and Right keep the row: item 3 of one list goes to item 3 of the next, clamped to
        // the target's last item.
        int at = item;
        // The lists right of the dosing list start one row lower.
        if (key == IrfMove::Left && to == QLatin1String("DR"))
            ++at;
        // Right from item 3 of DR lands on item 2 of CP, and Left from item 2 of CP lands on item
        // 3 of DR.
        if (key == IrfMove::Right && code == QLatin1String("DR"))
            --at;
        t.item = qBound(0, at, last);
        break;
    }
    }
    t.code = to;
    return t;
}

} // namespace editor
