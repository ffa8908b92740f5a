#pragma once

#include "db/DbError.h"
#include "helpers/FormLinks.h"
#include "mainwindow/ReviewTree.h"
#include "workflow/WorkflowCore.h"

#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <utility>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class usrWorkflow;

// The main window: facilities, patients and reviews in a tree, with the review commands.
class frmMain : public QMainWindow, public lumira::MainWindowLink {
    Q_OBJECT
public:
    // Item data of the tree's nodes.
    static constexpr int kKeyRole = Qt::UserRole;
    static constexpr int kTagRole = Qt::UserRole + 1;
    static constexpr int kImageRole = Qt::UserRole + 2;
    // Facilities and patient nodes: their place among their siblings (TreeSortKey).
    static constexpr int kSortRole = Qt::UserRole + 4;

    // fill false leaves the tree and the panes empty for the caller to fill
    // (RefreshMainWindow(true)) before it shows the window.
    explicit frmMain(QWidget* parent = nullptr, bool fill = true);
    ~frmMain() override;

    // MainWindowLink
    void SetUpdate() override;
    void ReviewsChanged(const QStringList& reviewIds) override;
    void ShowMainWindow() override;
    QWidget* window() override { return this; }
    // Shows the options window on the tab; when a backup or compress was chosen there, the
    // program shuts down so that Dbwarden can work.
    void ShowOptions(int tab) override;

    // Run when the window loads (first) and whenever it is shown again.
    void RefreshMainWindow(bool first);
    // Rebuilds the tree when an update was asked for; otherwise shows the reviews that changed.
    void UpdateTree();
    // Enables or disables the commands that act on the selected review.
    void EnableReviewCommands(bool enabled);
    bool needsUpdate() const { return m_needsUpdate; }
    bool reviewSelected() const { return m_reviewSelected; }

    // Commands (buttons and menus run the same code).
    bool CreateReview();
    void NewReview();
    void EditReview();
    void NextReview();
    void DeleteReview();
    void PatientDeceasedClicked();
    void MovePatient();
    void ImportReviews();
    void ExportReviews();
    void UpdateDrugList();
    void ShowAbout();
    void OpenManual();
    void SendSupportEmail();
    // The printing server's hand-shake before it prints: saves the open review and returns the
    // new synch number (0 with *cancelPrint set when the save failed).
    qint32 RequestUpdateBeforePrint(bool* cancelPrint);
    // Shows the printing server's dialog with the current review (the button: only while a
    // review is selected).
    void PrintReview(bool withReview);

    QTreeWidget* tree() const { return m_tree; }
    usrWorkflow* workflow() const { return m_workflow; }
    // The node of a key (a review, a facility, "root"); a facility not opened yet, or the
    // facility of such a review, has its patients read first.
    QTreeWidgetItem* node(const QString& key);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(const char* name, const QString& caption);
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption);
    void buildMenus();
    void buildTree();
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text,
                             const QString& image, const QString& tag);
    void setNodeImage(QTreeWidgetItem* item, const QString& image);
    void rebuildTree();
    void applyReviewChanges();
    QList<QTreeWidgetItem*> blockNodes(const lumira::TreeBlock& block);
    void addBlock(QTreeWidgetItem* parent, int index, const lumira::TreeBlock& block);
    // Reads the patients of a facility shown without them so far.
    void readFacility(QTreeWidgetItem* facility, lumira::ReviewTreeReader& reader,
                      db::Error* failure);
    void readFacility(QTreeWidgetItem* facility);
    // The first and past-the-last child of parent in the block with that key.
    std::pair<int, int> blockRange(QTreeWidgetItem* parent, const QByteArray& sortKey) const;
    QTreeWidgetItem* facilityNode(const QString& nhid, lumira::ReviewTreeReader& reader,
                                  db::Error* failure);
    // Where the selection goes should its node disappear, best first.
    QStringList selectionFallbacks() const;
    void selectNode(QTreeWidgetItem* item, bool expand);
    void showTreeFailure(const db::Error& failure);
    // Selects the first of select that exists (opening it when asked), gives the tree back its
    // updates and says what failed.
    void finishTreeUpdate(const QStringList& select, bool expandFirst, const db::Error& failure);
    void nodeClick(QTreeWidgetItem* item);
    void reviewClick(QTreeWidgetItem* item);
    void onCollapsed(QTreeWidgetItem* item);
    void onExpanded(QTreeWidgetItem* item);
    void onWorkflowChange(const QString& key, lumira::WorkflowMask required,
                          lumira::WorkflowMask value, lumira::WorkflowMask manual, bool final);
    // Back in the window: when another program (the printing server ticks "Posted / sent")
    // changed the selected review's tasks, the review is shown again as stored.
    void checkSelectedTasks();
    void pharmacistLostFocus();
    void loadPharmacists();
    void ensureDmmrFacility();
    // A review gone from under the tree (another copy of the program deleted it): says so and
    // rebuilds. True while the review is still there.
    bool checkReviewStillThere();
    void reportFailure(const QString& what, const db::Error& error);
    void handOverToEditor(bool newReview, bool home);
    void requestQuit();
    // The welcome window of a first start: no pharmacy name and no pharmacist yet.
    void showFirstTime();
    void firstTimeDone(const QString& pharmacist);

    QTreeWidget* m_tree = nullptr;
    usrWorkflow* m_workflow = nullptr;
    QComboBox* m_dbcUser = nullptr;
    QLabel* m_lblPharmacy = nullptr;
    QLabel* m_lblSurname = nullptr;
    QLabel* m_lblName = nullptr;
    QLabel* m_lblDOB = nullptr;
    QLabel* m_lblDOR = nullptr;
    QLabel* m_lblLastMod = nullptr;
    QLabel* m_lblDOFR = nullptr;
    QPushButton* m_cmdNew = nullptr;
    QPushButton* m_cmdEdit = nullptr;
    QPushButton* m_cmdNxt = nullptr;
    QPushButton* m_cmdDel = nullptr;
    QPushButton* m_chkPatientDeceased = nullptr;
    QPushButton* m_chkShowDeceased = nullptr;
    QAction* m_mnuNew = nullptr;
    QAction* m_mnuEdit = nullptr;
    QAction* m_mnuNext = nullptr;
    QAction* m_mnuDelete = nullptr;
    QAction* m_mnuMovePatient = nullptr;
    QList<QLabel*> m_detailLabels;
    QHash<QString, QTreeWidgetItem*> m_nodes;
    // Facilities with reviews whose patients are read when the facility is first opened (or
    // one of its reviews is looked for): the tree starts with the facilities alone.
    QSet<QString> m_unread;

    bool m_needsUpdate = true;
    bool m_reviewSelected = false;
    bool m_justLoaded = false;
    bool m_building = false;
    bool m_inPharmacist = false;
    QString m_reviewToSelect;
    QStringList m_changedReviews;
    QString m_selectedReviewDateText;
    // The selected review's tasks as its list shows them: a change in the list writes the
    // tasks the user changed and keeps the others as they are stored.
    struct ShownTasks {
        QString key;
        lumira::WorkflowMask required = 0;
        lumira::WorkflowMask complete = 0;
        lumira::WorkflowMask manual = 0;
    };
    ShownTasks m_shownTasks;
};
