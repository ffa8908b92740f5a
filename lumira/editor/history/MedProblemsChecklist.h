#pragma once

#include "editor/history/MultiColumnList.h"
#include "review/MedicalProblems.h"

#include <QStringList>

namespace bound {
class DataSource;
}

namespace editor {

// The 36 texts of the medical problems checklist; items 1 to 34 are Medical_Problems.Prob1 to
// Prob34, the last two are blank fillers that are never selected.
QStringList MedicalProblemItems();

// lstMedProb: the medical problems checklist over the review's Medical_Problems record.
class MedProblemsChecklist : public MultiColumnList {
    Q_OBJECT
public:
    static constexpr int kProblems = review::kMedicalProblemCount;

    MedProblemsChecklist(bound::DataSource* source, QWidget* parent = nullptr);
    // Selects each item from its field (on repositioning the record source).
    void Restore();
    // Save step: writes every item whose selection differs from its field.
    bool Validate();

private:
    void clicked();
    bound::DataSource* m_source;
};

} // namespace editor
