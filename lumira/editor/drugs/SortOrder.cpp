/*
 * Holds the four medication sort fields, each with its option letters and contains-text, and the
 * order in which the fields are applied. setEncoded fills that order from a compact text and may
 * replace field options. encoded writes the same shape back, and orderBy builds a query's sort
 * expression from the same state with the query dialect's IsNull, IsDate, iif, instr and switch
 * functions. The remaining methods describe or edit that state for the options window between
 * decoding and encoding.
 */
#include "SortOrder.h"

namespace lumira::drugs {

SortOrder::SortOrder() {
    m_fields = {
        {QLatin1Char('F'), QStringLiteral("Stop date"), QStringLiteral("STOP"),
         QStringLiteral("bid"), QString(), true},
        {QLatin1Char('S'), QStringLiteral("Start date"), QStringLiteral("START"),
         QStringLiteral("bid"), QString(), true},
        {QLatin1Char('I'), QStringLiteral("IRF# / Order of data entry"), QStringLiteral("SeqAdd"),
         QStringLiteral("d"), QString(), false},
        {QLatin1Char('D'), QStringLiteral("Directions"), QStringLiteral("STRENGTH"),
         QStringLiteral("bcn"), QString(), false},
    };
}

void SortOrder::setEncoded(const QString& encoded) {
    m_order.clear();
    QString options;
    QString text;
    for (int i = 0; i < encoded.size(); ++i) {
        const QChar c = encoded.at(i);
        // A quoted run sets the text for the next field letter. A quote with no closing quote
        // stops decoding, and the fields read so far stay in the order.
        if (c == QLatin1Char('"')) {
            const int end = encoded.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                return;
            text = encoded.mid(i + 1, end - i - 1);
            i = end;
        } else if (QLatin1String(kOptionLetters).contains(c)) {
            options += c;
        } else if (const int f = int(QLatin1String(kFieldLetters).indexOf(c)); f >= 0) {
            // A repeated field letter keeps its first place in the order, but the options written
            // before it can still replace that field's options.
            if (!m_order.contains(f))
                m_order << f;
            // A field letter with no options before it keeps its current options and text, so
            // "FSID" on its own changes only the order.
            if (!options.isEmpty()) {
                m_fields[f].options = options;
                m_fields[f].text = text;
            }
            // A text belongs to the field it precedes only.
            options.clear();
            text.clear();
        }
    }
}

QString SortOrder::encoded() const {
    QString out;
    // Each field is written as its quoted text when it has one, then its options, then its letter,
    // which is the shape setEncoded reads. Quotes are removed from the text so that the output
    // decodes back to the same state.
    for (int f : m_order) {
        const Field& field = m_fields.at(f);
        QString text = field.text;
        text.remove(QLatin1Char('"'));
        if (!text.isEmpty())
            out += QLatin1Char('"') + text + QLatin1Char('"');
        out += field.options + field.letter;
    }
    return out;
}

QString SortOrder::orderBy() const {
    QStringList parts;
    for (int f : m_order) {
        const Field& field = m_fields.at(f);
        const QString& c = field.column;
        // blank matches a null or empty column. For a date field the value sorted on is the date
        // parsed out of the column's text, with 0 when no date can be parsed.
        const QString blank =
            QStringLiteral("IsNull(") + c + QStringLiteral(") or ") + c + QStringLiteral("=\"\"");
        QString invalid;
        QString value = c;
        if (field.isDate) {
            // The start of the date is instr of "e " plus instr of "t " plus 1. When only one of
            // them is found, that is the blank just after it, and when neither is found the whole
            // column is used.
            const QString date = QStringLiteral("Mid(") + c + QStringLiteral(",instr(") + c +
                                 QStringLiteral(",\"e \") + instr(") + c +
                                 QStringLiteral(",\"t \") + 1)");
            invalid = QStringLiteral("not IsDate(") + date + QLatin1Char(')');
            value = QStringLiteral("iif(IsDate(") + date + QStringLiteral("),DateValue(") + date +
                    QStringLiteral("),0)");
        }
        // Ranks number the groups in the order their options appear. With "bid" on a date field,
        // blanks get rank 1, invalid dates rank 2 and the rest rank 3, which gives
        // switch(blank,1,invalid,2,True,3) followed by the parsed date in descending order.
        int rank = 0;
        int blankRank = 0;
        int invalidRank = 0;
        int valueRank = 0;
        QString sortValue;
        for (QChar o : field.options) {
            switch (o.toLatin1()) {
            case 'b':
                if (!blankRank)
                    blankRank = ++rank;
                break;
            case 'i':
                // The "i" option takes a rank only on date fields; on other fields it is skipped.
                if (!invalidRank && field.isDate)
                    invalidRank = ++rank;
                break;
            case 'a':
            case 'd':
                // Only the first of a, d, c or n sets the value sort and its rank; any later one
                // is ignored.
                if (sortValue.isEmpty()) {
                    sortValue =
                        value + (o == QLatin1Char('d') ? QStringLiteral(" desc") : QString());
                    valueRank = ++rank;
                }
                break;
            case 'c':
            case 'n':
                if (sortValue.isEmpty()) {
                    // "c" sorts on whether the column contains the field's text, and "n" uses the
                    // same test in descending order.
                    sortValue = QStringLiteral("instr(") + c + QStringLiteral(",\"") + field.text +
                                QStringLiteral("\")>0") +
                                (o == QLatin1Char('n') ? QStringLiteral(" desc") : QString());
                    valueRank = ++rank;
                }
                break;
            default:
                break;
            }
        }
        if (blankRank || invalidRank) {
            QString s = QStringLiteral("switch(");
            if (blankRank)
                s += blank + QLatin1Char(',') + QString::number(blankRank) + QLatin1Char(',');
            if (invalidRank)
                s += invalid + QLatin1Char(',') + QString::number(invalidRank) + QLatin1Char(',');
            s += QStringLiteral("True,") + QString::number(valueRank) + QLatin1Char(')');
            parts << s;
        }
        if (!sortValue.isEmpty())
            parts << sortValue;
        if (field.letter == QLatin1Char('I'))
            break;
    }
    return parts.join(QLatin1Char(','));
}

QString SortOrder::listCaption(int position) const {
    const Field& field = m_fields.at(m_order.at(position));
    for (int p = 0; p < position; ++p)
        if (m_fields.at(m_order.at(p)).letter == QLatin1Char('I'))
            return field.caption + QStringLiteral(" (currently not sorted)");
    return field.caption;
}

QString SortOrder::optionCaption(QChar letter, const QString& text) {
    switch (letter.toLatin1()) {
    case 'b':
        return QStringLiteral("Blank");
    case 'i':
        return QStringLiteral("Invalid value");
    case 'a':
        return QStringLiteral("Ascending values");
    case 'd':
        return QStringLiteral("Descending values");
    case 'c':
        return QStringLiteral("Contains \"") + text + QLatin1Char('"');
    case 'n':
        return QStringLiteral("Not containing \"") + text + QLatin1Char('"');
    default:
        return QString();
    }
}

QStringList SortOrder::optionCaptions(int index) const {
    QStringList out;
    const Field& field = m_fields.at(index);
    for (QChar o : field.options)
        out << optionCaption(o, field.text);
    return out;
}

bool SortOrder::moveField(int position, int direction) {
    const int other = position + direction;
    // Both positions must lie inside the order, so -1 at the top or +1 at the bottom returns false
    // and leaves the order unchanged.
    if (position < 0 || position >= m_order.size() || other < 0 || other >= m_order.size())
        return false;
    std::swap(m_order[position], m_order[other]);
    return true;
}

bool SortOrder::moveOption(int index, int optionPosition, int direction) {
    if (index < 0 || index >= m_fields.size())
        return false;
    QString& o = m_fields[index].options;
    const int other = optionPosition + direction;
    if (optionPosition < 0 || optionPosition >= o.size() || other < 0 || other >= o.size())
        return false;
    const QChar c = o.at(optionPosition);
    o[optionPosition] = o.at(other);
    o[other] = c;
    return true;
}

void SortOrder::toggleAscDesc(int index) {
    QString& o = m_fields[index].options;
    if (const int a = int(o.indexOf(QLatin1Char('a'))); a >= 0)
        o[a] = QLatin1Char('d');
    else if (const int d = int(o.indexOf(QLatin1Char('d'))); d >= 0)
        o[d] = QLatin1Char('a');
}

void SortOrder::setText(int index, const QString& text) {
    QString t = text;
    t.remove(QLatin1Char('"'));
    m_fields[index].text = t;
}

} // namespace lumira::drugs
