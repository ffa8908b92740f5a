#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QThread;

// Brings the drug list up to date from product files the user downloaded: builds a new list
// beside the one in use with its progress shown, checks it, and hands it to the installer,
// which puts it in place once no dictionary holds the old one. A refused file or a failed
// check leaves the list in use as it was, and says why.
class frmDrugListUpdate : public QDialog {
    Q_OBJECT
public:
    // Puts the checked new list at newPath in place of the one in use; false with *why.
    using Installer = std::function<bool(const QString& newPath, QString* why)>;
    // The files the user picks (tests answer without a dialog); empty: none picked.
    using FilesChooser = std::function<QStringList(QWidget* parent)>;
    static void setFilesChooser(FilesChooser chooser);
    // The program's own installer, which restarts the drugs dictionary (set at start-up).
    static Installer& programInstaller();

    // listPath: where the new list goes; its new file is built beside it.
    frmDrugListUpdate(QString listPath, Installer installer, QWidget* parent = nullptr);
    ~frmDrugListUpdate() override;

    void chooseFiles();
    void update();
    bool isBusy() const { return m_worker != nullptr; }

    QLabel* lblCurrent;
    QListWidget* lstFiles;
    QPushButton* cmdChoose;
    QPushButton* cmdUpdate;
    QPushButton* cmdClose;
    QProgressBar* prgUpdate;
    QLabel* lblStep;

signals:
    // The update is over: true when the new list is in use.
    void finished(bool updated);

protected:
    void reject() override;

private:
    void showCurrent();
    void progress(int percent, const QString& step);
    void built(bool ok, const QString& error, int rows);
    void setBusy(bool busy);

    QString m_listPath;
    Installer m_installer;
    QThread* m_worker = nullptr;
};
