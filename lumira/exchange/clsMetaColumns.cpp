/*
 * Holds the ordered list of shared merged columns. Access by index outside 0 to Count()-1 throws
 * MetaError 9, and a field lookup walks the columns in index order.
 */
#include "clsMetaColumns.h"

#include "MetaFieldName.h"

namespace exchange {

void clsMetaColumns::setCount(int n) {
    // qMax keeps a negative count from reaching resize.
    m_columns.resize(qMax(0, n));
}

std::shared_ptr<clsMetaColumn> clsMetaColumns::MetaColumn(int iIndex) const {
    if (iIndex < 0 || iIndex >= m_columns.size())
        throw MetaError(9, QStringLiteral("Subscript out of range"));
    return m_columns.at(iIndex);
}

void clsMetaColumns::setMetaColumn(int iIndex, std::shared_ptr<clsMetaColumn> column) {
    if (iIndex < 0 || iIndex >= m_columns.size())
        throw MetaError(9, QStringLiteral("Subscript out of range"));
    m_columns[iIndex] = std::move(column);
}

void clsMetaColumns::Add(std::shared_ptr<clsMetaColumn> column) {
    m_columns.append(std::move(column));
}

std::shared_ptr<clsMetaColumn>
clsMetaColumns::MetaColumnContainingField(const QString& sFieldName) const {
    // The wanted name is qualified once, and each stored name is then compared through
    // QualifiedNamesMatch.
    const QString wanted = QualifyFieldName(sFieldName);
    for (const auto& column : m_columns) {
        // Places added by setCount hold no column and are skipped.
        if (!column)
            continue;
        for (const QString& name : column->ColumnNames)
            if (QualifiedNamesMatch(wanted, name))
                return column;
    }
    return nullptr;
}

} // namespace exchange
