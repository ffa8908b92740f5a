#pragma once

#include "editor/history/HabitRules.h"

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace bound {
class BoundCheckBox;
class BoundLineEdit;
class DataSource;
} // namespace bound

namespace editor {

// The controls of one smoking, caffeine or alcohol history, laid into its frame: the three
// choices, the amounts, "Stopped" and how long ago, and for alcohol the period. The choices
// enable and empty the fields (HabitRules); the flags and the summary are written at save.
class HabitHistoryGroup : public QObject {
    Q_OBJECT
public:
    HabitHistoryGroup(Habit habit, QGroupBox* frame, bound::DataSource* source);

    Habit habit() const { return m_habit; }
    // Chooses and enables from the current history record (when a review opens).
    void Restore();
    // Writes the flags, the summary and the alcohol period into the history record. False when
    // the record cannot be written; nothing is written then.
    bool WriteSummary();

    HabitEntry entry() const;
    HabitView view() const { return m_view; }

    QRadioButton* optUnknown = nullptr;
    QRadioButton* optNever = nullptr;
    QRadioButton* optYes = nullptr;
    bound::BoundLineEdit* txtAmount = nullptr;
    bound::BoundLineEdit* txtYears = nullptr; // smoking only
    bound::BoundCheckBox* chkStop = nullptr;
    bound::BoundLineEdit* txtStop = nullptr;
    QRadioButton* optDay = nullptr;  // alcohol only
    QRadioButton* optWeek = nullptr; // alcohol only

private:
    void apply(const HabitView& v);
    void chosen(HabitChoice choice);
    void periodChosen(bool week);

    Habit m_habit;
    bound::DataSource* m_source;
    QButtonGroup* m_choices = nullptr;
    HabitView m_view;
    bool m_applying = false;
};

} // namespace editor
