#pragma once

#include "db/Recordset.h"

#include <QVariant>

namespace bound {

// Calls perRow on every row of the recordset in order, then puts the cursor back where it was
// (a row, BOF or EOF). Refuses (false, nothing read) while a row is being edited: moving would
// drop the edit.
template <typename PerRow> bool walkRows(db::Recordset& rs, PerRow perRow) {
    if (!rs.isOpen() || rs.editMode() != db::EditMode::None)
        return false;
    const QVariant here = rs.bookmark();
    const bool atEnd = !here.isValid() && rs.eof() && !rs.bof();
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        perRow();
    if (here.isValid()) {
        rs.setBookmark(here);
    } else if (!atEnd && rs.moveFirst()) {
        rs.movePrevious();
    }
    rs.clearError();
    return true;
}

} // namespace bound
