#pragma once

#include <QWidget>

class QPushButton;
class QTimer;
class frmPMP;

// The editor's toolbar: Viewport, Tabs, Multi-Form and the three form buttons. It floats at the
// right end of the editor's menu bar; a press toggles a button as the mouse goes down.
class frmPMPMenu : public QWidget {
    Q_OBJECT
public:
    explicit frmPMPMenu(frmPMP* editor);
    ~frmPMPMenu() override;

    bool Viewport() const;
    void setViewport(bool on);
    bool Tabs() const;
    void setTabs(bool on);
    bool AddForm() const;
    void setAddForm(bool on);
    bool PMP() const;
    void setPMP(bool on);
    bool IRF() const;
    void setIRF(bool on);
    bool CMR() const;
    void setCMR(bool on);

    // A press of each button (the mouse, or the editor's keys).
    void ViewportClick();
    void TabsClick();
    void AddFormClick();
    void PMPClick();
    void IRFClick();
    void CMRClick();

    // Keeps Viewport and Tabs for the next run (errors ignored).
    void StoreSettings();

    QPushButton* button(const char* name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPushButton* addButton(const char* name, const QString& caption, const QString& tip);
    frmPMP* m_editor;
    QPushButton* m_viewport;
    QPushButton* m_tabs;
    QPushButton* m_addForm;
    QPushButton* m_pmp;
    QPushButton* m_irf;
    QPushButton* m_cmr;
    QTimer* m_focusBack;
};
