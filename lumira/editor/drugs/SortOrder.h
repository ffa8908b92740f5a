#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace lumira::drugs {

// The medication sort criteria: the sort fields in order, each with its option letters and a
// text for the contains options; encoded as a short text ("FSID" style) and turned into the
// sort expression of a query.
class SortOrder {
public:
    struct Field {
        QChar letter;
        QString caption;
        QString column;
        QString options; // "b", "i", "a", "d", "c", "n" in their significant order
        QString text;    // for "c" and "n"; never holds a double quote
        bool isDate = false;
    };

    SortOrder();

    // Decoding clears the list; fields keep their options and text unless the text sets them.
    void setEncoded(const QString& encoded);
    QString encoded() const;
    // The expression after ORDER BY (without it).
    QString orderBy() const;

    // Fields in sort order, as indexes into field().
    const QVector<int>& order() const { return m_order; }
    const Field& field(int index) const { return m_fields.at(index); }
    int fieldCount() const { return int(m_fields.size()); }
    // Caption in the list: fields after the IRF# field are not used for sorting.
    QString listCaption(int position) const;

    // Captions of a field's options in order ("c"/"n" name the field's text).
    QStringList optionCaptions(int index) const;
    static QString optionCaption(QChar letter, const QString& text);

    // Swap with the neighbour (direction -1 or +1); false at the ends (the control beeps).
    bool moveField(int position, int direction);
    bool moveOption(int index, int optionPosition, int direction);
    // The first "a" becomes "d", or else the first "d" becomes "a".
    void toggleAscDesc(int index);
    // Double quotes are dropped.
    void setText(int index, const QString& text);

    static constexpr char kFieldLetters[] = "FSID";
    static constexpr char kOptionLetters[] = "biadcn";

private:
    QVector<Field> m_fields;
    QVector<int> m_order;
};

} // namespace lumira::drugs
