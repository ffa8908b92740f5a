#pragma once

#include "MetaValue.h"

#include <QStringList>
#include <memory>

namespace exchange {

// One merged column: the fields of a query whose values were equal in every row so far, with
// statistics over those values. The statistics as they were before the latest assignment are
// kept too, so a group that splits off can start from the rows it shared.
class clsMetaColumn {
public:
    struct Statistics {
        int ColumnValueType = kMetaEmpty; // kind code; 0 until the first non-empty value
        bool HasEmptyValues = false;
        bool HasMultipleDifferentValues = false;
        qint32 MaxStringLength = 0; // text columns only
        qint32 MaxLong = 0;         // whole-number columns only
        qint32 MinLong = 0;
    };

    QStringList ColumnNames; // qualified names of the fields merged here
    MetaValue Value;         // the current row's value
    int HighestColumnIndex = 0;

    int ColumnValueType() const { return m_stats.ColumnValueType; }
    // Throws a type mismatch when the column already holds a value or has several.
    void setColumnValueType(int kind);
    bool HasEmptyValues() const { return m_stats.HasEmptyValues; }
    void setHasEmptyValues(bool b) { m_stats.HasEmptyValues = b; }
    bool HasMultipleDifferentValues() const { return m_stats.HasMultipleDifferentValues; }
    // Only true, and only on a column with a kind; any other change is a type mismatch.
    void setHasMultipleDifferentValues(bool b);
    void ForceHasSingleValue() { m_stats.HasMultipleDifferentValues = false; }
    qint32 MaxStringLength() const { return m_stats.MaxStringLength; }
    // Only on a text column whose maximum is still 0 or less.
    void setMaxStringLength(qint32 n);
    qint32 MaxLong() const { return m_stats.MaxLong; }
    qint32 MinLong() const { return m_stats.MinLong; }
    // Ignored unless the column holds whole numbers.
    void setMaxLong(qint32 n);
    void setMinLong(qint32 n);

    const Statistics& statistics() const { return m_stats; }
    const Statistics& previousStatistics() const { return m_previous; }

    // Same kinds compare as values (texts exactly); a whole and a real number are equal when
    // less than 0.000001 apart; other mixed kinds are unequal.
    bool ValueEquals(const MetaValue& v) const;
    // Takes the value of a new row (already normalised) into the value and the statistics.
    void AssignValueFromMetaValue(const MetaValue& v);
    // A new column with the previous statistics of this one, no value and no names.
    std::shared_ptr<clsMetaColumn> ClonePrevious() const;

private:
    Statistics m_stats;
    Statistics m_previous;
};

bool MetaValuesEqual(const MetaValue& a, const MetaValue& b);

} // namespace exchange
