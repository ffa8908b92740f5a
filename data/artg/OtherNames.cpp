/*
 * Adds the missing member of an ingredient name pair to a product name. parseNamePairs turns
 * tab-separated text into lower-cased pairs, and shippedNamePairs parses the resource table once,
 * on first use. withOtherNames applies every pair in turn to a growing copy of the name, and
 * findWord makes sure only whole words match.
 */
#include "OtherNames.h"

#include <QFile>

namespace artg {

namespace {

bool isWordChar(QChar c) {
    // Letters and digits count as word characters, so spaces, hyphens and parentheses all act as
    // word boundaries.
    return c.isLetterOrNumber();
}

// Where the whole word (or words) stands in text, or -1.
qsizetype findWord(const QString& text, const QString& word) {
    // indexOf is case-sensitive. Each hit is tried in turn, searching again from one character
    // later: in "paracetamolx paracetamol" the first hit is rejected because of the "x", and 13 is
    // returned.
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !isWordChar(text.at(at - 1))) &&
            (end == text.size() || !isWordChar(text.at(end))))
            return at;
    }
    return -1;
}

} // namespace

QList<NamePair> parseNamePairs(const QByteArray& table, QStringList* errors) {
    QList<NamePair> pairs;
    const QList<QByteArray> lines = table.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        // i counts every line, comments and blanks included, so an error names the line as it
        // stands in the table.
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 3 || fields.at(0).trimmed().isEmpty() ||
            fields.at(1).trimmed().isEmpty()) {
            if (errors)
                *errors << QStringLiteral("line %1: not a name, its other name and a source")
                               .arg(i + 1);
            continue;
        }
        // Both names are lower-cased so they match the lower-case words of a product name; the
        // source is kept as written.
        pairs << NamePair{fields.at(0).trimmed().toLower(), fields.at(1).trimmed().toLower(),
                          fields.at(2).trimmed()};
    }
    return pairs;
}

const QList<NamePair>& shippedNamePairs() {
    // The static initialiser runs once. A resource that fails to open gives an empty list, and
    // parse errors are not collected.
    static const QList<NamePair> pairs = [] {
        QFile table(QStringLiteral(":/artg/international-names.tsv"));
        return table.open(QIODevice::ReadOnly) ? parseNamePairs(table.readAll())
                                               : QList<NamePair>();
    }();
    return pairs;
}

QString withOtherNames(const QString& name, const QList<NamePair>& pairs, int maxLength) {
    QString out = name;
    for (const NamePair& p : pairs) {
        const qsizetype a = findWord(out, p.name);
        const qsizetype b = findWord(out, p.other);
        // For "TYLENOL acetaminophen 500mg" and the pair (paracetamol, acetaminophen), a is -1 and
        // b is 8, so the pair applies. The text goes in at 8 + 13 = 21, which gives "TYLENOL
        // acetaminophen (paracetamol) 500mg".
        if ((a < 0) == (b < 0))
            continue; // neither, or both already
        const QString& found = a >= 0 ? p.name : p.other;
        const QString& added = a >= 0 ? p.other : p.name;
        const QString longer = QString(out).insert((a >= 0 ? a : b) + found.size(),
                                                   QStringLiteral(" (") + added + QLatin1Char(')'));
        // A pair that would overflow maxLength is skipped, but later pairs are still tried. Later
        // pairs also see the words already added.
        if (longer.size() <= maxLength)
            out = longer;
    }
    return out;
}

} // namespace artg
