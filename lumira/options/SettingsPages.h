#pragma once

#include "OptionsPage.h"

#include <QList>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class usrSortOrder;
class usrWorkflow;

// Which report sections print: one box per section of each report; the required ones cannot be
// cleared.
class ReportSectionsPage : public OptionsPage {
    Q_OBJECT
public:
    ReportSectionsPage(frmSysOpt* host, QWidget* parent);
    void arrive() override;
    void edit() override;
    void save() override;
    void cancel() override;

    // The box of each ReportSectionList entry, in the list's order.
    QList<QCheckBox*> sectionBoxes() const { return m_boxes; }

private:
    void showSections();
    void setEditing(bool editing);

    QGroupBox* m_pmp;
    QGroupBox* m_cmr;
    QList<QCheckBox*> m_boxes;
};

// The pharmacy name.
class SystemOptionsPage : public OptionsPage {
    Q_OBJECT
public:
    SystemOptionsPage(frmSysOpt* host, QWidget* parent);
    void arrive() override;
    void edit() override;
    void save() override;
    void cancel() override;

    QLineEdit* txtPharmacy;

private:
    void reload();
};

// The tasks new reviews require, and after how many days the follow-up and next-review tasks
// show.
class WorkflowPage : public OptionsPage {
    Q_OBJECT
public:
    WorkflowPage(frmSysOpt* host, QWidget* parent);
    void arrive() override;
    void edit() override;
    void save() override;
    void cancel() override;

    usrWorkflow* usrWorkflow1;
    QLineEdit* txtDaysUntilFollowUp;
    QLineEdit* txtDaysUntilNextReview;

private:
    void setEditing(bool editing);
};

// The medication sort order and the purpose lookup of the editor.
class MedicationsPage : public OptionsPage {
    Q_OBJECT
public:
    MedicationsPage(frmSysOpt* host, QWidget* parent);
    void arrive() override;
    void edit() override;
    void save() override;
    void cancel() override;

    usrSortOrder* usrSortOrder1;
    QCheckBox* chkLookupPurpose;

private:
    void setEditing(bool editing);
};

// A day box's text as a whole number of days: anything that is not a number, and any negative
// number, is 0 (no warning).
int DaysFromText(const QString& text);
