#pragma once

#include "ReferencePage.h"

class QPushButton;

// Facilities: deleting one takes its reviews with it, after two questions.
class FacilitiesPage : public ReferencePage {
    Q_OBJECT
public:
    FacilitiesPage(frmSysOpt* host, QWidget* parent);
    void remove() override;

protected:
    void afterSave() override;
};

// Doctors, with their exchange files. Editing them marks the doctors changed.
class DoctorsPage : public ReferencePage {
    Q_OBJECT
public:
    DoctorsPage(frmSysOpt* host, QWidget* parent);
    void add() override;
    void edit() override;
    void remove() override;
    void exportDoctors();
    void importDoctors();

    QPushButton* cmdExportDoctors;
    QPushButton* cmdImportDoctors;

protected:
    void setEditing(bool editing) override;
};

class PharmacistsPage : public ReferencePage {
    Q_OBJECT
public:
    PharmacistsPage(frmSysOpt* host, QWidget* parent);
    void remove() override;
};
