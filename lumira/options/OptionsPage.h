#pragma once

#include <QWidget>

class frmSysOpt;

// One panel of the options window. The window's shared buttons act on the current panel; a
// panel puts the buttons in the mode its state needs through the window. What a panel does
// not offer (Add on a settings panel, anything on the backup panel) does nothing there.
class OptionsPage : public QWidget {
    Q_OBJECT
public:
    OptionsPage(frmSysOpt* host, QWidget* parent);

    // Facilities, doctors and pharmacists: a list and the detail boxes of its current row.
    virtual bool isReference() const { return false; }
    // The panel as it is when the tab is chosen.
    virtual void arrive() = 0;
    virtual void add() {}
    virtual void edit() {}
    virtual void save() {}
    virtual void cancel() {}
    virtual void remove() {}

protected:
    frmSysOpt* host() const { return m_host; }

private:
    frmSysOpt* m_host;
};
