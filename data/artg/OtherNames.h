#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Other international names of ingredients (paracetamol and acetaminophen), added to a
// product's name so that a lookup for either finds it.
namespace artg {

struct NamePair {
    QString name;
    QString other;
    QString source;
};

// The tab-separated table: name, other name, source; "#" starts a comment line. A line that is
// not three fields is reported in *errors by its number.
QList<NamePair> parseNamePairs(const QByteArray& table, QStringList* errors = nullptr);
// The table kept with the drug list's sources (international-names.tsv), built into the code.
const QList<NamePair>& shippedNamePairs();

// The name with, after the first whole-word occurrence of one name of a pair, the other in
// parentheses, when the other is not there already: "TYLENOL acetaminophen 500mg tablet" ->
// "TYLENOL acetaminophen (paracetamol) 500mg tablet". Only lower-case words are matched, so a
// brand (upper-case as given) is left alone. A name that would grow past maxLength is kept.
QString withOtherNames(const QString& name, const QList<NamePair>& pairs, int maxLength);

} // namespace artg
