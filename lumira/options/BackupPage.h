#pragma once

#include "BackupLaunch.h"
#include "OptionsPage.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeView;

// Compress, backup and restore: which database, which action and where; the button composes
// Dbwarden's command line for the shut-down and closes the options window.
class BackupPage : public OptionsPage {
    Q_OBJECT
public:
    BackupPage(frmSysOpt* host, QWidget* parent);
    // Arriving leaves the shared buttons as they were; they do nothing here.
    void arrive() override {}

    // Chooses the drive (mounted file system) holding the folder and highlights the folder.
    void setBackupFolder(const QString& folder);
    lumira::BackupAction action() const;
    void doBackup();

    QRadioButton* optReviews;
    QRadioButton* optNotes;
    QRadioButton* optCompress;
    QRadioButton* optBackup;
    QRadioButton* optRestore;
    QComboBox* drvBackup;
    QTreeView* dirBackup;
    QLabel* lblBackupPath;
    QPushButton* cmdBackup;

private:
    void actionChosen();
    void driveChosen();
    void updatePath();

    QFileSystemModel* m_folders;
};
