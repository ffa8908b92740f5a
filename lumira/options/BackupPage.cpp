/*
 * The options page for compressing, backing up or restoring the reviews or the notes database at
 * shut-down. The action buttons drive actionChosen, which for backup or restore runs driveChosen,
 * which roots the folder tree on the drive and runs updatePath. The path label is what doBackup
 * takes as the folder, so it must hold the chosen folder whenever the action needs one. doBackup
 * stores the command in the program's state and closes the options window.
 */
#include "BackupPage.h"

#include "frmSysOpt.h"

#include "helpers/AppState.h"
#include "ui/MsgBox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

using namespace lumira;

namespace {

// The slash makes prefix tests match whole folder names: "/mnt/" is no prefix of "/mnt2/x", though
// "/mnt" would be.
QString withSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

BackupPage::BackupPage(frmSysOpt* host, QWidget* parent) : OptionsPage(host, parent) {
    setObjectName(QStringLiteral("fraBackup"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();

    auto* which = new QGroupBox(QStringLiteral("Which Lumira Data"), this);
    auto* whichLayout = new QVBoxLayout(which);
    optReviews = new QRadioButton(QStringLiteral("Lumira Reviews"), which);
    optReviews->setObjectName(QStringLiteral("optReviews"));
    optNotes = new QRadioButton(QStringLiteral("Your Notes/Clinical Statements Dictionary"), which);
    optNotes->setObjectName(QStringLiteral("optNotes"));
    optReviews->setChecked(true);
    whichLayout->addWidget(optReviews);
    whichLayout->addWidget(optNotes);
    left->addWidget(which);

    auto* what = new QGroupBox(QStringLiteral("What Action"), this);
    auto* whatLayout = new QVBoxLayout(what);
    optCompress = new QRadioButton(QStringLiteral("Compress Only"), what);
    optCompress->setObjectName(QStringLiteral("optCompress"));
    optBackup = new QRadioButton(QStringLiteral("Compress and Backup"), what);
    optBackup->setObjectName(QStringLiteral("optBackup"));
    optRestore = new QRadioButton(QStringLiteral("Restore"), what);
    optRestore->setObjectName(QStringLiteral("optRestore"));
    optCompress->setChecked(true);
    // toggled fires for the button being turned off as well; only the one turning on reacts, so
    // one change of action runs actionChosen once.
    for (QRadioButton* b : {optCompress, optBackup, optRestore}) {
        whatLayout->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                actionChosen();
        });
    }
    left->addWidget(what);
    cmdBackup = new QPushButton(this);
    cmdBackup->setObjectName(QStringLiteral("cmdBackup"));
    cmdBackup->setMinimumHeight(36);
    left->addWidget(cmdBackup);
    left->addStretch();
    layout->addLayout(left);

    auto* where = new QGroupBox(QStringLiteral("Location of Backup File"), this);
    auto* whereLayout = new QVBoxLayout(where);
    drvBackup = new QComboBox(where);
    drvBackup->setObjectName(QStringLiteral("drvBackup"));
    // The drives are the mounted file systems; a removable medium is one of them.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            drvBackup->addItem(volume.rootPath());
    whereLayout->addWidget(drvBackup);
    m_folders = new QFileSystemModel(this);
    // Folders only, without "." and "..".
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    dirBackup = new QTreeView(where);
    dirBackup->setObjectName(QStringLiteral("dirBackup"));
    dirBackup->setModel(m_folders);
    dirBackup->setHeaderHidden(true);
    // Only the name column stays visible.
    for (int c = 1; c < m_folders->columnCount(); ++c)
        dirBackup->hideColumn(c);
    dirBackup->setMinimumSize(300, 220);
    whereLayout->addWidget(dirBackup, 1);
    lblBackupPath = new QLabel(where);
    lblBackupPath->setObjectName(QStringLiteral("lblBackupPath"));
    lblBackupPath->setWordWrap(true);
    whereLayout->addWidget(lblBackupPath);
    layout->addWidget(where, 1);

    // The label follows the tree's current folder whether it moves by keyboard or by click.
    connect(drvBackup, &QComboBox::currentIndexChanged, this, &BackupPage::driveChosen);
    connect(dirBackup->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &BackupPage::updatePath);
    connect(dirBackup, &QTreeView::clicked, this, &BackupPage::updatePath);
    connect(cmdBackup, &QPushButton::clicked, this, &BackupPage::doBackup);
    // The user's own folder is offered first, not the root of the file system.
    setBackupFolder(QDir::homePath());
    // Run last, this sets the button's caption; as Compress starts checked, it disables the
    // location and clears the label.
    actionChosen();
}

BackupAction BackupPage::action() const {
    if (optBackup->isChecked())
        return BackupAction::Backup;
    if (optRestore->isChecked())
        return BackupAction::Restore;
    return BackupAction::Compress;
}

void BackupPage::actionChosen() {
    cmdBackup->setText(BackupButtonCaption(action()));
    const bool compress = action() == BackupAction::Compress;
    drvBackup->setEnabled(!compress);
    dirBackup->setEnabled(!compress);
    if (compress)
        lblBackupPath->clear();
    else
        driveChosen();
}

void BackupPage::driveChosen() {
    if (action() == BackupAction::Compress)
        return;
    const QString drive = drvBackup->currentText();
    const QDir root(drive);
    // An unreadable or absent drive disables the tree and clears the label, so doBackup then asks
    // for a folder.
    if (drive.isEmpty() || !root.exists() || !root.isReadable()) {
        dirBackup->setEnabled(false);
        ui::MsgBox(QStringLiteral("An error occurred attempting to view the drive.") +
                       QLatin1Char('\n') + drive + QStringLiteral(" cannot be read.") +
                       QStringLiteral("\n\n") + QStringLiteral("Please select a different drive."),
                   ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira Backup Destination"),
                   this);
        lblBackupPath->clear();
        return;
    }
    dirBackup->setEnabled(true);
    // A current folder outside the new drive is dropped, so the label falls back to the drive:
    // current "/home/u/b" with drive "/mnt/usb" gives "/mnt/usb/".
    const QModelIndex rootIndex = m_folders->setRootPath(drive);
    dirBackup->setRootIndex(rootIndex);
    const QModelIndex current = dirBackup->currentIndex();
    if (current.isValid() && !m_folders->filePath(current).startsWith(withSlash(drive)) &&
        m_folders->filePath(current) != drive)
        dirBackup->setCurrentIndex(QModelIndex());
    updatePath();
}

void BackupPage::setBackupFolder(const QString& folder) {
    const QString path = QDir(folder).absolutePath();
    // The drive is the mounted file system whose root is the longest start of the path.
    int best = -1;
    // Path "/home/u" with roots "/" and "/home" picks "/home": both start the path and it is
    // longer.
    for (int i = 0; i < drvBackup->count(); ++i) {
        const QString root = drvBackup->itemText(i);
        if ((path == root || path.startsWith(withSlash(root))) &&
            (best < 0 || root.size() > drvBackup->itemText(best).size()))
            best = i;
    }
    if (best >= 0)
        drvBackup->setCurrentIndex(best);
    driveChosen();
    const QModelIndex index = m_folders->index(path);
    if (index.isValid()) {
        dirBackup->setCurrentIndex(index);
        dirBackup->scrollTo(index);
    }
    updatePath();
}

// The label shows the current folder, else the drive's root, always ending in a slash.
void BackupPage::updatePath() {
    if (action() == BackupAction::Compress)
        return;
    const QModelIndex current = dirBackup->currentIndex();
    const QString folder = current.isValid() ? m_folders->filePath(current) : m_folders->rootPath();
    lblBackupPath->setText(folder.isEmpty() ? QString() : withSlash(folder));
}

// Checks in order that data was chosen, that backup or restore has a folder, and that a restore
// has something to restore; only then is the command stored.
void BackupPage::doBackup() {
    const AppState& s = state();
    QString database;
    if (optReviews->isChecked())
        database = s.ReviewsDbPath;
    else if (optNotes->isChecked())
        database = s.NotesDbPath;
    if (database.isEmpty()) {
        ui::MsgBox(QStringLiteral("Please choose which Lumira data to backup/restore"),
                   ui::Icon::Information, ui::Buttons::Ok,
                   QStringLiteral("Backup/Restore Database"), this);
        return;
    }
    const BackupAction act = action();
    const QString folder = lblBackupPath->text();
    if (act != BackupAction::Compress && folder.isEmpty()) {
        ui::MsgBox(QStringLiteral("Please choose the folder of the backup."), ui::Icon::Information,
                   ui::Buttons::Ok, QStringLiteral("Backup/Restore Database"), this);
        return;
    }
    if (act == BackupAction::Restore && !BackupExistsIn(folder, database)) {
        ui::MsgBox(QStringLiteral("No backup file found to restore") + QLatin1Char('\n') +
                       QStringLiteral("from the specified folder"),
                   ui::Icon::Information, ui::Buttons::Ok, QStringLiteral("Restore Database"),
                   this);
        return;
    }
    state().ShutdownCommand = BuildShutdownCommand(s.ProgramDir, act, database, folder);
    // Closing the options window returns to the main window, which shuts the program down so that
    // Dbwarden can run the stored command.
    host()->close();
}
