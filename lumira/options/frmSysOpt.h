#pragma once

#include <QDialog>
#include <QList>

class OptionsPage;
class QPushButton;
class QTabWidget;

// The options window: maintenance of facilities, doctors and pharmacists, which report
// sections print, the pharmacy name, backups, the workflow defaults and the medication options,
// one tab each, with six shared buttons whose mode follows what the current tab is doing.
class frmSysOpt : public QDialog {
    Q_OBJECT
public:
    enum Tab {
        ReportSectionsTab = 0,
        DoctorsTab = 1,
        FacilitiesTab = 2,
        SystemOptionsTab = 3,
        PharmacistsTab = 4,
        DispensaryLinkTab = 5,
        BackupTab = 6,
        WorkflowTab = 7,
        MedicationsTab = 8
    };
    // List: a reference list without a chosen row; Browse: a row (or a settings tab) shown;
    // Edit: changes pending, only Save or Cancel leave it.
    enum class Mode { List, Browse, Edit };

    explicit frmSysOpt(QWidget* owner = nullptr);
    ~frmSysOpt() override;

    // Makes the tab current and puts it in its arrival state.
    void selectTab(int index);
    int currentTabIndex() const;
    OptionsPage* tab(int index) const { return m_tabs.value(index); }
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // Set when doctors are edited; the review editor's doctors list is rebuilt at unload.
    void setDoctorsChanged() { m_doctorsChanged = true; }
    bool doctorsChanged() const { return m_doctorsChanged; }

    QTabWidget* SSTabSysOpt;
    QPushButton* cmdAdd;
    QPushButton* cmdEdit;
    QPushButton* cmdSave;
    QPushButton* cmdDelete;
    QPushButton* cmdClose;
    QPushButton* cmdCancel;

public slots:
    void done(int result) override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void tabChanged(int index);
    OptionsPage* currentTab() const;
    QPushButton* addButton(const char* name, const QString& caption);

    QList<OptionsPage*> m_tabs; // by tab index; null for the hidden tab
    Mode m_mode = Mode::List;
    bool m_doctorsChanged = false;
    bool m_unloaded = false;
};
