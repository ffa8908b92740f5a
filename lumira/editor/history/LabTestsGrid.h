#pragma once

#include <QTableView>
#include <functional>

namespace bound {
class DataSource;
class RecordsetModel;
} // namespace bound

namespace editor {

// dbgTestRes: the review's laboratory tests (DATE, TEST, RESULT) over datTstRes. Any edit sets
// the tests task of the review's workflow; a written row stamps the review's modification time;
// after a cell is written the cursor moves on to the next cell.
class LabTestsGrid : public QTableView {
    Q_OBJECT
public:
    LabTestsGrid(bound::DataSource* tests, bound::DataSource* patient, QWidget* parent = nullptr);

    bound::RecordsetModel* recordsetModel() const { return m_model; }
    // Writes a row still being edited and reads the rows again; false (logged) when the row
    // could not be written.
    bool WritePending();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void testsTouched();
    void rowWritten();
    void askAdvance(int row, int column);
    void advance();
    void setLook(bool focused);

    bound::DataSource* m_tests;
    bound::DataSource* m_patient;
    bound::RecordsetModel* m_model;
    int m_advanceRow = -1;
    int m_advanceColumn = -1;
};

} // namespace editor
