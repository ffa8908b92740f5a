#pragma once

#include <QMainWindow>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// The main window: facilities, patients and reviews in a tree, with the review commands.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);

    // Enables or disables the commands that act on the selected review.
    void EnableReviewCommands(bool enabled);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPushButton* addButton(const char* name, const QString& caption);
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption);
    void buildMenus();

    QPushButton* m_cmdNew = nullptr;
    QPushButton* m_cmdEdit = nullptr;
    QPushButton* m_cmdNxt = nullptr;
    QPushButton* m_cmdDel = nullptr;
    QPushButton* m_chkPatientDeceased = nullptr;
    QAction* m_mnuNew = nullptr;
    QAction* m_mnuEdit = nullptr;
    QAction* m_mnuNext = nullptr;
    QAction* m_mnuDelete = nullptr;
    QAction* m_mnuMovePatient = nullptr;
    QList<QLabel*> m_detailLabels;
};
