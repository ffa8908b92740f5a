/*
 * Groups the fields of a query into merged columns row by row. m_columnOf points each field index
 * to the column it shares, and m_link chains the fields of one column from the highest index down
 * to -1. Fields are set in increasing index order within a row, so a group's leader, whose link is
 * -1, comes first. AboutToCollateNewRow must run before each new row so that m_previousLink holds
 * the previous row's chains. Names are attached to the columns on the first MetaColumns call.
 */
#include "clsMetaColumnsCollator.h"

namespace exchange {

clsMetaColumnsCollator::clsMetaColumnsCollator() {
    // There are 51 places at first, and every link starts as -1, meaning no lower companion.
    m_names.reserve(51);
    for (int i = 0; i <= 50; ++i)
        m_names << QString();
    m_columnOf.resize(51);
    m_link.fill(-1, 51);
    m_previousLink.fill(-1, 51);
}

void clsMetaColumnsCollator::growTo(int iColumn) {
    if (iColumn < 0)
        throw MetaError(9, QStringLiteral("Subscript out of range"));
    if (iColumn >= m_columnOf.size()) {
        // Growth leaves room past the index: a field at index 51 grows the tables to 201 places.
        // Names grow separately in setColumnName.
        const int n = iColumn + 150;
        m_columnOf.resize(n);
        m_link.resize(n);
        m_previousLink.resize(n);
    }
}

QString clsMetaColumnsCollator::ColumnName(int iColumn) const {
    return iColumn >= 0 && iColumn < m_names.size() ? m_names.at(iColumn) : QString();
}

void clsMetaColumnsCollator::setColumnName(int iColumn, const QString& name) {
    if (iColumn < 0)
        throw MetaError(9, QStringLiteral("Subscript out of range"));
    if (iColumn >= m_names.size())
        m_names.resize(iColumn + 100);
    m_names[iColumn] = name;
}

void clsMetaColumnsCollator::AboutToCollateNewRow() {
    m_previousLink = m_link;
}

std::shared_ptr<clsMetaColumn> clsMetaColumnsCollator::columnOfField(int iColumn) const {
    return iColumn >= 0 && iColumn < m_columnOf.size() ? m_columnOf.at(iColumn) : nullptr;
}

void clsMetaColumnsCollator::setColumnValue(int iColumn, const QVariant& vValue) {
    setColumnValue(iColumn, NormaliseMetaValue(vValue));
}

void clsMetaColumnsCollator::setColumnValue(int i, const MetaValue& v) {
    growTo(i);
    std::shared_ptr<clsMetaColumn>& own = m_columnOf[i];

    // On the first row the field joins the first existing column with an equal value. For example,
    // values 5, 5 and "a" give fields 0 and 1 column A, with m_link[1] equal to 0, and field 2 a
    // new column B.
    if (!own) {
        // First row: join the first column made so far that holds the same value.
        for (int c = 0; c < m_metaColumns.Count(); ++c) {
            const auto column = m_metaColumns.MetaColumn(c);
            if (column->ValueEquals(v)) {
                own = column;
                m_link[i] = column->HighestColumnIndex;
                column->HighestColumnIndex = i;
                return;
            }
        }
        own = std::make_shared<clsMetaColumn>();
        own->AssignValueFromMetaValue(v);
        m_metaColumns.Add(own);
        m_link[i] = -1;
        own->HighestColumnIndex = i;
        return;
    }

    // This is the field's lower companion in the previous row, or -1 when the field led its group.
    const int previous = m_previousLink.at(i);
    if (previous == -1) {
        // A leader comes first in its group: its value is the group's value of this row.
        own->AssignValueFromMetaValue(v);
        m_link[i] = -1;
        own->HighestColumnIndex = i;
        return;
    }
    // The value still matches the value the group's leader set for this row, so the field stays in
    // the chain.
    if (own->ValueEquals(v)) {
        m_link[i] = own->HighestColumnIndex;
        own->HighestColumnIndex = i;
        return;
    }
    // The field leaves its group: try the groups its former companions went to.
    for (int k = previous; k != -1; k = m_previousLink.at(k)) {
        const auto& candidate = m_columnOf.at(k);
        if (candidate->ValueEquals(v)) {
            own = candidate;
            m_link[i] = k;
            candidate->HighestColumnIndex = i;
            return;
        }
    }
    // The split starts from the statistics that the nearest former companion's column had before
    // this row, because every earlier row held the same value.
    auto split = m_columnOf.at(previous)->ClonePrevious();
    split->AssignValueFromMetaValue(v);
    m_metaColumns.Add(split);
    own = split;
    m_link[i] = -1;
    split->HighestColumnIndex = i;
}

const clsMetaColumns& clsMetaColumnsCollator::MetaColumns() {
    // Names are gathered on the first call only: each column's list is cleared and refilled with
    // its fields' names in index order.
    if (!m_namesAssigned) {
        m_namesAssigned = true;
        for (int c = 0; c < m_metaColumns.Count(); ++c)
            m_metaColumns.MetaColumn(c)->ColumnNames.clear();
        for (int i = 0; i < m_columnOf.size(); ++i)
            if (m_columnOf.at(i))
                m_columnOf.at(i)->ColumnNames << ColumnName(i);
    }
    return m_metaColumns;
}

} // namespace exchange
