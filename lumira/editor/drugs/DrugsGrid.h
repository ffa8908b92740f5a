#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace bound {
class DataSource;
class RecordsetModel;
} // namespace bound

namespace lumira {
class DictionaryClient;
}

namespace lumira::drugs {

class DrugCellDelegate;

// The review's medication list: a grid over the editor's drugs source with its numbering,
// START/STOP entry rules, lookups, Move Row and Re-sort, and the clean-up of the intervention
// lists when a drug is deleted.
class DrugsGrid : public QWidget {
    Q_OBJECT
public:
    // Which dictionary a lookup goes to.
    enum class Dictionary { Drugs, Doctors };
    // Runs a lookup; true with *picked set when the user chose a phrase. Tests replace it.
    using LookupFn = std::function<bool(Dictionary which, const QString& text, int selStart,
                                        int selLength, QWidget* owner, QString* picked)>;
    static void setLookup(LookupFn lookup);
    // The dictionaries the default lookup uses (set at start-up and by the editor).
    static void setDictionary(Dictionary which, DictionaryClient* client);
    // Opens the purpose window; tests replace it. Same contract as frmPurpose::GetPurpose.
    using PurposeFn = std::function<bool(QWidget* owner, QString& name, QString& purpose)>;
    static void setPurposeWindow(PurposeFn fn);

    // highestDrugNumber and highestDisplayPosition are the editor's, read when a review opens.
    DrugsGrid(bound::DataSource* drugs, bound::DataSource* patient,
              bound::DataSource* interventions, qint32& highestDrugNumber,
              double& highestDisplayPosition, QWidget* parent = nullptr);
    ~DrugsGrid() override;

    // A review was opened (its drugs are in the source).
    void reviewOpened();
    // Writes the row still being edited (the editor's save). False with the source's error.
    bool writePendingRow();
    // The row beside the buttons, for the editor's hint picture.
    QBoxLayout* buttonRow() const { return m_buttons; }

    bound::RecordsetModel* model() const { return m_model; }
    int storedRowCount() const;

    // Runs the lookup of the current cell (cell button, F4, Alt+Down).
    void LookupCell();
    void ReSort();
    void ShowSortOptions();

    QTableView* dbgDrugs;
    QPushButton* chkChangeOrder;
    QPushButton* cmdDrugReSort;
    QPushButton* cmdDrugReSortOptions;

signals:
    // The drug list changed (a row written, added or deleted): the intervention record's drug
    // list follows.
    void drugListChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DrugCellDelegate;
    void buildColumns();
    void fitColumns();
    void markWorkedOn();
    void beforeColUpdate(int row, int column, const QVariant& oldValue, QVariant* newValue,
                         bool* cancel);
    void afterColUpdate(int row, int column);
    void advanceCell();
    void newRowStarted(int row);
    void beforeUpdate(int row, bool* cancel);
    void afterUpdate(int row);
    void beforeDelete(int row, bool* cancel);
    bool cleanInterventionLinks(qint32 seqAdd);
    void currentCellChanged(const QModelIndex& current);
    void openPurpose(int row);
    void setCell(int row, const QString& field, const QVariant& value);
    void changeOrderToggled(bool pressed);
    void selectionChanged();
    void decideMove();
    void releaseMoveRow();
    void moveTo(double position);
    void deleteSelectedRows();
    void focusChanged(QWidget* old, QWidget* now);
    void setFocusLook(bool focused);
    bool insideGrid(QWidget* w) const;

    bound::DataSource* m_drugs;
    bound::DataSource* m_patient;
    bound::DataSource* m_interventions;
    qint32& m_highestDrugNumber;
    double& m_highestDisplayPosition;
    bound::RecordsetModel* m_model;
    DrugCellDelegate* m_delegate;
    QBoxLayout* m_buttons;
    int m_rememberedRow = -1;
    int m_rememberedColumn = -1;
    bool m_advancePending = false;
    QVariant m_moveBookmark;
    bool m_inMove = false;
    bool m_moveQueued = false;
};

} // namespace lumira::drugs
