#pragma once

#include "clsMetaColumn.h"

#include <QVector>
#include <memory>

namespace exchange {

// The merged columns of one section, in order.
class clsMetaColumns {
public:
    int Count() const { return int(m_columns.size()); }
    // Resizes; 0 or less empties. New places hold no column.
    void setCount(int n);
    std::shared_ptr<clsMetaColumn> MetaColumn(int iIndex) const;
    void setMetaColumn(int iIndex, std::shared_ptr<clsMetaColumn> column);
    void Add(std::shared_ptr<clsMetaColumn> column);

    qint32 NumberOfRows = 0; // filled by the file reader

    // The first column, in index order, one of whose names is the field (qualified first; a
    // table "*" matches any table). Null when none.
    std::shared_ptr<clsMetaColumn> MetaColumnContainingField(const QString& sFieldName) const;

private:
    QVector<std::shared_ptr<clsMetaColumn>> m_columns;
};

} // namespace exchange
