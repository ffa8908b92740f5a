/*
 * A dialog builds a new drug list from the product files the user picks, then installs it.
 * chooseFiles fills the file list. update starts a worker thread that builds the list at the list
 * path with ".new" added. The worker posts its progress and its final result back to the dialog's
 * thread through queued calls. built then joins the thread, runs the installer after a successful
 * build and reports the outcome, removing the new file on failure. While a build runs, the buttons
 * are disabled and the dialog will not close.
 */
#include "frmDrugListUpdate.h"

#include "ListUpdate.h"
#include "db/DrugListSource.h"
#include "helpers/DrugListFile.h"
#include "ui/MsgBox.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Update Drug List");

// Holds the chooser set by setFilesChooser; while it is empty, the standard open-files dialog is
// used.
frmDrugListUpdate::FilesChooser& chooser() {
    static frmDrugListUpdate::FilesChooser c;
    return c;
}

QStringList dialogFiles(QWidget* parent) {
    return QFileDialog::getOpenFileNames(
        parent, QStringLiteral("Choose the Product Files"), QString(),
        QStringLiteral("Product files (fda-orange-book-*.zip health-canada-dpd-*.zip);;"
                       "All Files (*)"));
}

} // namespace

void frmDrugListUpdate::setFilesChooser(FilesChooser c) {
    chooser() = std::move(c);
}

// One installer shared by the whole program, empty until something assigns it.
frmDrugListUpdate::Installer& frmDrugListUpdate::programInstaller() {
    static Installer installer;
    return installer;
}

frmDrugListUpdate::frmDrugListUpdate(QString listPath, Installer installer, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_listPath(std::move(listPath)), m_installer(std::move(installer)) {
    setObjectName(QStringLiteral("frmDrugListUpdate"));
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    lblCurrent = new QLabel(this);
    lblCurrent->setObjectName(QStringLiteral("lblCurrent"));
    lblCurrent->setWordWrap(true);
    layout->addWidget(lblCurrent);
    auto* help = new QLabel(
        QStringLiteral("Download the newest product files, then choose them here:\n"
                       "- the US FDA Orange Book data files, saved as "
                       "fda-orange-book-YYYY-MM.zip;\n"
                       "- Health Canada's Drug Product Database extracts, saved as "
                       "health-canada-dpd-marketed-YYYY-MM.zip (and -approved-, -dormant-).\n"
                       "The new list replaces the one in use only once it has been checked; "
                       "your own drug names are kept."),
        this);
    help->setObjectName(QStringLiteral("lblHelp"));
    help->setWordWrap(true);
    layout->addWidget(help);
    lstFiles = new QListWidget(this);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    layout->addWidget(lstFiles);
    prgUpdate = new QProgressBar(this);
    prgUpdate->setObjectName(QStringLiteral("prgUpdate"));
    prgUpdate->setRange(0, 100);
    prgUpdate->setValue(0);
    layout->addWidget(prgUpdate);
    lblStep = new QLabel(this);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    layout->addWidget(lblStep);
    auto* buttons = new QHBoxLayout;
    cmdChoose = new QPushButton(QStringLiteral("&Choose Files..."), this);
    cmdChoose->setObjectName(QStringLiteral("cmdChoose"));
    cmdUpdate = new QPushButton(QStringLiteral("&Update"), this);
    cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));
    cmdUpdate->setEnabled(false);
    cmdClose = new QPushButton(QStringLiteral("C&lose"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(cmdChoose);
    buttons->addStretch();
    buttons->addWidget(cmdUpdate);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    connect(cmdChoose, &QPushButton::clicked, this, &frmDrugListUpdate::chooseFiles);
    connect(cmdUpdate, &QPushButton::clicked, this, &frmDrugListUpdate::update);
    connect(cmdClose, &QPushButton::clicked, this, &frmDrugListUpdate::reject);
    resize(560, 420);
    showCurrent();
}

// The worker's lambda uses this, so the dialog waits for a running build to end before its members
// are destroyed.
frmDrugListUpdate::~frmDrugListUpdate() {
    if (m_worker)
        m_worker->wait();
}

void frmDrugListUpdate::showCurrent() {
    const QString line = db::DrugListSourceLine(lumira::DrugListPath());
    lblCurrent->setText(line.isEmpty() ? QStringLiteral("No drug list is installed.") : line);
}

void frmDrugListUpdate::chooseFiles() {
    // An empty pick, including a cancelled dialog, keeps the files that were chosen before.
    const QStringList files = chooser() ? chooser()(this) : dialogFiles(this);
    if (files.isEmpty())
        return;
    lstFiles->clear();
    for (const QString& f : files) {
        auto* item = new QListWidgetItem(QFileInfo(f).fileName(), lstFiles);
        // The item shows only the file name; the full path is kept in UserRole, which is what
        // update reads back.
        item->setData(Qt::UserRole, f);
        item->setToolTip(f);
    }
    cmdUpdate->setEnabled(true);
    prgUpdate->setValue(0);
    lblStep->clear();
}

void frmDrugListUpdate::setBusy(bool busy) {
    cmdChoose->setEnabled(!busy);
    // Update stays disabled when no files are listed, even when nothing is running.
    cmdUpdate->setEnabled(!busy && lstFiles->count() > 0);
    cmdClose->setEnabled(!busy);
}

void frmDrugListUpdate::update() {
    // A second click while a build runs, or a click with an empty list, does nothing.
    if (m_worker || lstFiles->count() == 0)
        return;
    QStringList files;
    for (int i = 0; i < lstFiles->count(); ++i)
        files << lstFiles->item(i)->data(Qt::UserRole).toString();
    setBusy(true);
    progress(0, QStringLiteral("Starting"));
    // For example, a list path of drugs.db builds drugs.db.new. built derives the same name again
    // to install or remove it.
    const QString newPath = m_listPath + QStringLiteral(".new");
    // The build reads megabytes of product files: off the window's thread, which shows progress.
    m_worker = QThread::create([this, files, newPath] {
        artg::ListUpdate job;
        // This callback runs on the worker thread, so each report is queued to the dialog's thread
        // instead of touching the widgets directly.
        const bool ok = job.build(files, newPath, [this](int percent, const QString& step) {
            QMetaObject::invokeMethod(
                this, [this, percent, step] { progress(percent, step); }, Qt::QueuedConnection);
        });
        const QString error = job.errorText();
        const int rows = job.rowCount();
        QMetaObject::invokeMethod(
            this, [this, ok, error, rows] { built(ok, error, rows); }, Qt::QueuedConnection);
    });
    m_worker->start();
}

void frmDrugListUpdate::progress(int percent, const QString& step) {
    prgUpdate->setValue(percent);
    lblStep->setText(step);
}

void frmDrugListUpdate::built(bool ok, const QString& error, int rows) {
    // The result is posted as the worker's last act, so this wait only lets the thread finish
    // returning. After it, the thread is deleted later and the dialog is free for another update.
    m_worker->wait();
    m_worker->deleteLater();
    m_worker = nullptr;
    const QString newPath = m_listPath + QStringLiteral(".new");
    QString why = error;
    // The installer runs only after a successful build. why starts as the build's error text, and
    // the installer may replace it with its own reason.
    if (ok && !m_installer(newPath, &why))
        ok = false;
    setBusy(false);
    if (!ok) {
        // A failed build or install leaves the list in use untouched and removes the new file.
        QFile::remove(newPath);
        prgUpdate->setValue(0);
        lblStep->setText(QStringLiteral("Not updated."));
        ui::MsgBox(QStringLiteral("The drug list was not updated:\n%1\n\nThe drug list in use has "
                                  "not been changed.")
                       .arg(why),
                   ui::Icon::Warning, ui::Buttons::Ok, kTitle, this);
        emit finished(false);
        return;
    }
    // rows is the build's row count, as in "Updated: 12345 drugs.". The current line is then read
    // again from the list in use.
    lblStep->setText(QStringLiteral("Updated: %1 drugs.").arg(rows));
    showCurrent();
    emit finished(true);
}

void frmDrugListUpdate::reject() {
    // The build runs to its end: the files it writes are its own until then.
    if (!m_worker)
        QDialog::reject();
}
