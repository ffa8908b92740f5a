#pragma once

#include <QDialog>

class QPushButton;
class usrSortOrder;

// The medication sort criteria in a small window of their own over the editor, read from and
// saved to System_Parameters.DrugSortOrder.
class frmDrugSortOrder : public QDialog {
    Q_OBJECT
public:
    explicit frmDrugSortOrder(QWidget* owner);
    // Shows the window modally; true when the criteria were saved.
    static bool Show(QWidget* owner);
    // Writes the control's criteria; false (logged) when the row cannot be written.
    bool Save();

    usrSortOrder* sortOrder;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};
