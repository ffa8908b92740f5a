#pragma once

#include <QObject>

class QGroupBox;

namespace bound {
class BoundCheckBox;
class BoundLineEdit;
class BoundPlainTextEdit;
class DataSource;
} // namespace bound

namespace editor {

class HabitHistoryGroup;

// The history groups of the history sheet over the review's Patient_History record: smoking,
// caffeine and alcohol with their summaries, and the dietary history.
class HistorySheet : public QObject {
    Q_OBJECT
public:
    HistorySheet(QGroupBox* smoking, QGroupBox* caffeine, QGroupBox* alcohol, QGroupBox* diet,
                 bound::DataSource* history);

    // The choices from the record (each time a review opens).
    void Restore();
    // Save step: flags, summaries and the alcohol period into the record. Without a record to
    // write it gives up silently (false).
    bool Validate();

    HabitHistoryGroup* smoking = nullptr;
    HabitHistoryGroup* caffeine = nullptr;
    HabitHistoryGroup* alcohol = nullptr;
    bound::BoundCheckBox* chkNADiet = nullptr;
    bound::BoundLineEdit* txtNumMeal = nullptr;
    bound::BoundPlainTextEdit* txtFoodRest = nullptr;

private:
    void dietNotApplicable(bool on);
};

} // namespace editor
