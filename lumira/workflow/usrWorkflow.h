#pragma once

#include "WorkflowCore.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

// The workflow tasks of one review (or the defaults for new reviews) as a check-box tree:
// the Required tab shows which tasks a review needs, the Completed tab which are done, the
// tasks set by hand in red. Placed on the main window and on the options window.
class usrWorkflow : public QWidget {
    Q_OBJECT
public:
    enum EditMode { DefaultsMode = 1, ReviewMode = 2 };
    enum Tab { RequiredTab = 0, CompletedTab = 1 };
    // Item data: the task's bits and its current image key.
    static constexpr int kBitsRole = Qt::UserRole + 1;
    static constexpr int kImageKeyRole = Qt::UserRole + 2;

    explicit usrWorkflow(QWidget* parent = nullptr);

    void Populate(lumira::WorkflowMask eRequired, lumira::WorkflowMask eValue,
                  lumira::WorkflowMask eManuallySet, int eEditMode, const QString& vKey);
    // Collects the ticks as final: Change is raised when anything differs from what was shown.
    void Commit();
    // Forgets the review and unticks every task.
    void Clear();
    // Redraws the ticks and styles from the masks.
    void Refresh();

    // Reading them collects the current ticks first (not final).
    lumira::WorkflowMask Required();
    lumira::WorkflowMask Completed();
    lumira::WorkflowMask ManuallySet() const { return m_manual; }
    QString Key() const { return m_key; }
    bool isPopulated() const { return m_populated; }
    bool defaultsMode() const { return m_defaultsMode; }

signals:
    void Change(const QString& vKey, lumira::WorkflowMask eNewRequirements,
                lumira::WorkflowMask eNewValue, lumira::WorkflowMask eNewManuallySet, bool bFinal);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTasks();
    void fitTasks();
    void buildLegend();
    void rebuildTabs();
    void collect(bool final, QTreeWidgetItem* ticked = nullptr);
    void restyle();
    void retickGroup(QTreeWidgetItem* group);
    bool groupTicked(lumira::WorkflowMask bits) const;
    void onItemChanged(QTreeWidgetItem* item);
    void onFocusChanged(QWidget* old, QWidget* now);
    QList<QTreeWidgetItem*> leaves() const;
    bool onCompletedTab() const;

    QLabel* m_title = nullptr;
    QTabBar* m_tabs = nullptr;
    QTreeWidget* m_tree = nullptr;
    QCheckBox* m_either = nullptr;
    QTreeWidget* m_legend = nullptr;

    lumira::WorkflowMask m_required = 0;
    lumira::WorkflowMask m_completed = 0;
    lumira::WorkflowMask m_manual = 0;
    lumira::WorkflowMask m_lastValue = 0;
    lumira::WorkflowMask m_lastRequired = 0;
    QString m_key;
    bool m_defaultsMode = false;
    bool m_populated = false;
    bool m_updating = false; // ticks set by the control itself, not by the user
};
