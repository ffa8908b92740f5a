/*
 * Decides whether a value typed into START or STOP is kept, rewritten or refused. A ditto mark is
 * first replaced by the cell above, walking further up while that cell is itself a ditto. A
 * leading comparison word then becomes the "post " or "pre " prefix, and the rest must parse as a
 * date, which is rewritten through FormatDate. A refusal carries a message unless the typed text
 * equals the cell's previous value.
 */
#include "DrugDateRule.h"

#include "helpers/DateEntry.h"

namespace lumira::drugs {

bool IsDittoMark(const QString& entry) {
    return entry == QLatin1String("''") || entry == QLatin1String("\"") ||
           entry == QLatin1String("\"\"") || entry == QLatin1String("' '") ||
           entry == QLatin1String("\" \"");
}

namespace {

// Cuts the first word of words that the entry starts with; true when one did.
bool cutWord(QString& entry, std::initializer_list<const char*> words) {
    // Words are tried in list order, so ">=", "prior to" and "pre-" are listed before ">", "prior"
    // and "pre", which would otherwise match first and leave "=", "to" or "-" behind. Only the
    // first match is cut, together with the spaces after it.
    for (const char* w : words) {
        const QLatin1String word(w);
        if (entry.startsWith(word)) {
            entry = entry.mid(word.size());
            while (!entry.isEmpty() && entry.at(0).isSpace())
                entry.remove(0, 1);
            return true;
        }
    }
    return false;
}

} // namespace

DateRuleResult ApplyDateRule(const QString& field, const QString& typed, const QVariant& previous,
                             const RowAbove& rowAbove) {
    DateRuleResult r;
    const QString start = typed.trimmed().toLower();
    QString entry = start;

    bool copied = false;
    // Example: typing "''" when the row above holds "' '" and the row two above holds "1/2/2020"
    // leaves entry as "1/2/2020". If no row above exists, or no rowAbove is given, the mark itself
    // is kept and handled as typed text.
    for (int n = 1; IsDittoMark(entry); ++n) {
        const std::optional<QString> above = rowAbove ? rowAbove(n) : std::nullopt;
        if (!above) {
            entry = start;
            copied = false;
            break;
        }
        entry = above->trimmed();
        copied = true;
    }

    QString prefix;
    if (cutWord(entry, {">=", ">", "post", "after", "since"}))
        prefix = QStringLiteral("post ");
    else if (cutWord(entry, {"<=", "<", "before", "prior to", "prior", "pre-", "pre"}))
        prefix = QStringLiteral("pre ");

    // An empty typed value, or a lone word such as "pre", stays Keep. A ditto of a cell holding
    // just "post" is rewritten to "post", and a ditto of an empty cell is rewritten to "".
    if (entry.isEmpty()) {
        // A ditto of an empty cell copies the empty cell, not the ditto mark.
        if (copied) {
            r.kind = DateRuleResult::Rewrite;
            r.value = prefix.trimmed();
        }
        return r;
    }

    // Example: "after 3/4/2021" is lower-cased, its word is cut to give the prefix "post ", and
    // the date is written as "post " followed by FormatDate of that date.
    const QDate date = ParseDateText(entry);
    if (date.isValid()) {
        r.kind = DateRuleResult::Rewrite;
        r.value = prefix + FormatDate(date);
        return r;
    }

    r.kind = DateRuleResult::Refuse;
    const QString before = previous.isNull() ? QString() : previous.toString();
    // Entering the old value again, in any case, is refused silently instead of raising the
    // message a second time.
    if (before.trimmed().compare(typed.trimmed(), Qt::CaseInsensitive) == 0)
        return r;
    r.message = QLatin1Char('"') + entry + QStringLiteral("\" is not a date value.\n") + field +
                QStringLiteral(" date will be reset to \"") + before +
                QStringLiteral("\"\n\nEnter a valid date for START or STOP.\n"
                               "You may also enter \"pre\" or \"post\" followed by a valid date, "
                               "or \" ' ' \" to copy the row above.");
    return r;
}

} // namespace lumira::drugs
