#pragma once

#include "IrfLists.h"

#include "bound/DataSource.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QTableView;

namespace bound {
class BoundPlainTextEdit;
class RecordsetModel;
} // namespace bound

namespace editor {

// The intervention record's drug strip and its thirteen lists: the pharmacist picks a drug of
// the review and ticks what applies to it. Each item's field of the intervention record row
// holds the numbers of the drugs it applies to; the ticks are written into that row when the
// grid leaves the drug and when the review is saved (the drugs source's validation step).
class IrfSheet : public QWidget {
    Q_OBJECT
public:
    // drugs: the review's drug rows (datIRFDrugs); record: the intervention record row (datIVR).
    IrfSheet(bound::DataSource* drugs, bound::DataSource* record, QWidget* parent = nullptr);

    // Opens the current review's drugs, in the PMP's order when "(Sort as per PMP" is ticked.
    void OpenDrugList();
    // Re-reads the drugs after the PMP grid changed them.
    void RefreshIRFDrugs();
    // Hides the comments box unless it has the focus (when asked), and places it at the next tick.
    void PositionIRFDrugsComments(bool bWithoutFocus);
    // The editor's focus timer tick.
    void PlaceCommentsIfPending();

    QListWidget* list(const QString& code) const { return m_lists.value(code); }
    bool listsChanged() const { return m_listsChanged; }
    bool drugSelected() const;
    const ExistingDrugNumbers& existingDrugNumbers() const { return m_existing; }
    bound::RecordsetModel* drugModel() const { return m_model; }

    QCheckBox* chkSortDrugs;
    QTableView* dbgIRFDrugs;
    bound::BoundPlainTextEdit* txtDrugComments;
    QLabel* lblIRFWithInterventions;
    QLabel* lblSelectedDrug;
    QLabel* lblDrugInterventions; // its access key (Alt+G) goes to the grid

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildDrugStrip();
    QWidget* buildLists();
    QListWidget* newList(const IrfListDef& def, QWidget* parent);
    void fitColumns();
    // Reads the drugs again; comments that cannot be written first are reported and dropped.
    void readDrugs(const QString& step);
    void readExistingNumbers();
    void drugChanged();
    // The validation step of the drugs source.
    void StoreSelections();
    void itemsSelected(const QString& code, const QList<int>& items);
    int fieldSize(const QString& field) const;
    int currentDrugNumber() const;
    bool listKey(QListWidget* list, int key);
    void placeComments(bool grown);
    void gridFocus(bool in);

    bound::DataSource* m_drugs;
    bound::DataSource* m_record;
    bound::RecordsetModel* m_model = nullptr;
    QWidget* m_strip = nullptr;
    QHash<QString, QListWidget*> m_lists;
    ExistingDrugNumbers m_existing;
    bool m_listsChanged = false;
    bool m_loading = false;
    bool m_filling = false; // the lists are being set from the record, not by the user
    bool m_commentsPending = false;
};

} // namespace editor
