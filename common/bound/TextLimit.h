#pragma once

#include "db/Catalog.h"

#include <QStyledItemDelegate>

class QWidget;

// How many characters a box may take: a Text(n) column holds n, so a box or grid cell that
// edits one takes no more, and a write never fails with 3163 after the user typed. The size
// comes from the column's declaration in the catalogue.
namespace bound {

// The declared size of a Text column; 0 (no limit) for a memo or any other kind.
int maxTextLength(const db::FieldDef* def);

// Limits typing into a text box (a line edit, an editable combo box, a plain or rich text
// box) to limit characters; 0 lifts the limit. Never below the text the box holds now, so
// nothing shown is cut off.
void limitTextLength(QWidget* box, int limit);

// The box edits the field: limitTextLength with its declared size. Without a field, nothing
// changes.
void limitToField(QWidget* box, const db::FieldDef* def);

// Grid cell editors limited to their column's size (RecordsetModel's MaxLengthRole).
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
};

} // namespace bound
