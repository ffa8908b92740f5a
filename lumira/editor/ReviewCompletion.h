#pragma once

#include <QVariant>
#include <functional>

namespace editor {

// Workflow tasks the editor ticks from what a review holds; bits only ever get added.
// field(table, column) reads the current value of a review row ("Patient_Details",
// "Patient_History", "Medical_Problems", "Comprehensive_Med_Review",
// "Intervention_Record_Form"); withCmr / withIrf say whether those two rows take part.
using ReviewField = std::function<QVariant(const char* table, const char* column)>;
qint64 CompletedTasks(qint64 start, const ReviewField& field, bool withCmr, bool withIrf);

} // namespace editor
