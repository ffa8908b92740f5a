/*
 * Caps how much users can type into line edits at the declared size of the text column each one
 * shows. That size comes from the open recordset's field definitions, or from a table's catalogue
 * entry for an unbound box.
 */
#include "ColumnLimits.h"

#include "bound/BoundTextBox.h"
#include "bound/DataSource.h"
#include "db/Catalog.h"
#include "db/Database.h"

namespace lumira {

void LimitBoxesToColumns(bound::DataSource& source) {
    db::Recordset* rs = source.recordset();
    if (!rs || !rs->isOpen())
        return;
    for (bound::BoundControl* control : source.boundControls()) {
        auto* box = dynamic_cast<bound::BoundLineEdit*>(control);
        const db::FieldDef* def = box ? rs->fieldDef(control->dataField()) : nullptr;
        // Only text columns with a positive size set a cap. Other kinds and zero sizes leave the
        // box's current limit alone.
        if (def && def->type == db::dbText && def->size > 0)
            box->setMaxLength(def->size);
    }
}

void LimitBoxToColumn(QLineEdit* box, db::Database& database, const QString& table,
                      const QString& field) {
    const db::TableDef def = database.tableDef(table);
    const db::FieldDef* f = def.field(field);
    if (f && f->type == db::dbText && f->size > 0)
        box->setMaxLength(f->size);
}

} // namespace lumira
