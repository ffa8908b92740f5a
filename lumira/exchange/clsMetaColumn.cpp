/*
 * Holds one merged column's current value and running statistics as row values arrive, plus a copy
 * of the statistics from before the latest value, so a group that splits off can start from them.
 * Values compare by kind, and a whole and a real number compare within a tolerance. A whole-number
 * column becomes a real-number column when a real arrives; any other change of kind, once the
 * column has one, is a type mismatch. The setters keep the same rule and throw rather than change
 * what earlier values fixed.
 */
#include "clsMetaColumn.h"

#include <cmath>

namespace exchange {

bool MetaValuesEqual(const MetaValue& a, const MetaValue& b) {
    if (a.kind == b.kind) {
        switch (a.kind) {
        case kMetaEmpty:
            return true;
        case kMetaLong:
            return a.whole == b.whole;
        case kMetaDouble:
        case kMetaDate:
            return a.real == b.real;
        case kMetaText:
            return a.text == b.text;
        }
        // This is reached only for a kind code outside the cases above.
        return false;
    }
    if (a.kind == kMetaLong && b.kind == kMetaDouble)
        return std::fabs(double(a.whole) - b.real) < 0.000001;
    if (a.kind == kMetaDouble && b.kind == kMetaLong)
        return std::fabs(a.real - double(b.whole)) < 0.000001;
    return false;
}

void clsMetaColumn::setColumnValueType(int kind) {
    // Setting the kind the column already has is allowed, even when it holds values.
    if (kind == m_stats.ColumnValueType)
        return;
    if (!Value.isEmpty() || m_stats.HasMultipleDifferentValues)
        ThrowTypeMismatch();
    m_stats.ColumnValueType = kind;
}

void clsMetaColumn::setHasMultipleDifferentValues(bool b) {
    if (b == m_stats.HasMultipleDifferentValues)
        return;
    // This setter never clears the flag; ForceHasSingleValue is the only way to clear it.
    if (!b || m_stats.ColumnValueType == kMetaEmpty)
        ThrowTypeMismatch();
    m_stats.HasMultipleDifferentValues = true;
}

void clsMetaColumn::setMaxStringLength(qint32 n) {
    // The maximum can be set once only, and only while it is still 0 or less.
    if (m_stats.ColumnValueType != kMetaText || m_stats.MaxStringLength > 0)
        ThrowTypeMismatch();
    m_stats.MaxStringLength = n;
}

void clsMetaColumn::setMaxLong(qint32 n) {
    // On columns of any other kind the call is silently ignored.
    if (m_stats.ColumnValueType == kMetaLong)
        m_stats.MaxLong = n;
}

void clsMetaColumn::setMinLong(qint32 n) {
    if (m_stats.ColumnValueType == kMetaLong)
        m_stats.MinLong = n;
}

bool clsMetaColumn::ValueEquals(const MetaValue& v) const {
    return MetaValuesEqual(Value, v);
}

void clsMetaColumn::AssignValueFromMetaValue(const MetaValue& value) {
    // The statistics are saved before any change so that ClonePrevious sees the column as it was
    // before this row.
    m_previous = m_stats;
    Statistics& s = m_stats;
    if (value.isEmpty()) {
        // The current value becomes empty. The next non-empty value then compares unequal to it,
        // so a column that has had both empty and other values always counts as having several
        // values.
        s.HasMultipleDifferentValues = s.ColumnValueType != kMetaEmpty;
        s.HasEmptyValues = true;
        Value = MetaValue();
        return;
    }
    MetaValue v = value;
    // A whole number arriving in a real column is stored as a real. A real arriving in a
    // whole-number column changes the column's kind, while the stored whole is compared against
    // the real within the tolerance. For example, 2 followed by 2.5 gives a real column holding
    // 2.5 with several values, and MaxLong and MinLong keep their old numbers.
    if (v.kind == kMetaLong && s.ColumnValueType == kMetaDouble)
        v = MetaValue::Double(double(v.whole));
    else if (v.kind == kMetaDouble && s.ColumnValueType == kMetaLong)
        s.ColumnValueType = kMetaDouble;

    if (v.kind == s.ColumnValueType) {
        if (!MetaValuesEqual(v, Value)) {
            s.HasMultipleDifferentValues = true;
            Value = v;
        }
        if (v.kind == kMetaText) {
            if (v.text.size() > s.MaxStringLength)
                s.MaxStringLength = qint32(v.text.size());
        } else if (v.kind == kMetaLong) {
            // The else-if is enough because the minimum and the maximum both start at the first
            // value.
            if (v.whole > s.MaxLong)
                s.MaxLong = v.whole;
            else if (v.whole < s.MinLong)
                s.MinLong = v.whole;
        }
        return;
    }
    // A value of another kind, such as text arriving in a whole-number column, throws.
    if (s.ColumnValueType != kMetaEmpty)
        ThrowTypeMismatch();
    // The first value.
    s.HasMultipleDifferentValues = s.HasEmptyValues;
    s.ColumnValueType = v.kind;
    Value = v;
    if (v.kind == kMetaText)
        s.MaxStringLength = qint32(v.text.size());
    else if (v.kind == kMetaLong)
        s.MaxLong = s.MinLong = v.whole;
}

std::shared_ptr<clsMetaColumn> clsMetaColumn::ClonePrevious() const {
    // The clone has no value, no names and a HighestColumnIndex of 0. Its previous statistics
    // equal its current ones, so cloning the clone again gives the same start.
    auto c = std::make_shared<clsMetaColumn>();
    Statistics& s = c->m_stats;
    s.ColumnValueType = m_previous.ColumnValueType;
    s.HasEmptyValues = m_previous.HasEmptyValues;
    s.HasMultipleDifferentValues = m_previous.HasMultipleDifferentValues;
    if (s.ColumnValueType == kMetaText) {
        s.MaxStringLength = m_previous.MaxStringLength;
    } else if (s.ColumnValueType == kMetaLong) {
        s.MaxLong = m_previous.MaxLong;
        s.MinLong = m_previous.MinLong;
    }
    c->m_previous = s;
    return c;
}

} // namespace exchange
