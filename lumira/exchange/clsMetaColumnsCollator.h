#pragma once

#include "clsMetaColumns.h"

#include <QStringList>
#include <QVector>
#include <memory>

namespace exchange {

// Finds, row by row, which fields of a query hold equal values in every row and merges them
// into merged columns. The caller names every field, then for each row calls
// AboutToCollateNewRow and gives every field's value in increasing field order.
//
// Each field links to an earlier field of its group in the current and the previous row (-1
// for the group's leader, its lowest field). A field is compared with its own group and, only
// when it leaves it, with the groups along its previous links, so a row costs little more
// than one comparison per field.
class clsMetaColumnsCollator {
public:
    clsMetaColumnsCollator();

    QString ColumnName(int iColumn) const;
    void setColumnName(int iColumn, const QString& name);
    void AboutToCollateNewRow();
    // Throws MetaError (type mismatch) for a value that cannot be normalised or does not fit
    // the kind of the field's column.
    void setColumnValue(int iColumn, const QVariant& vValue);
    void setColumnValue(int iColumn, const MetaValue& normalised);
    // Read after the rows: every merged column with the names of its fields, in field order.
    const clsMetaColumns& MetaColumns();

    // The merged column a field belongs to now (null before its first value).
    std::shared_ptr<clsMetaColumn> columnOfField(int iColumn) const;

private:
    void growTo(int iColumn);

    QStringList m_names;
    QVector<std::shared_ptr<clsMetaColumn>> m_columnOf;
    QVector<int> m_link;
    QVector<int> m_previousLink;
    clsMetaColumns m_metaColumns;
    bool m_namesAssigned = false;
};

} // namespace exchange
