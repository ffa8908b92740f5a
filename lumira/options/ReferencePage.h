#pragma once

#include "OptionsPage.h"

#include <QHash>
#include <QList>
#include <QString>

class QGroupBox;

namespace bound {
class BoundLineEdit;
class BoundListBox;
class DataSource;
} // namespace bound

// What one reference tab shows: the list of rows on the left, the boxes of the current row on
// the right, both bound to one data source.
struct ReferencePageDef {
    struct Box {
        QString caption; // empty: a further line of the box above (the address lines)
        QString field;
    };
    QString name;          // names the panel, its data source and list ("Facilities")
    QString listCaption;   // "Current List of Facilities / Homes"
    QString source;        // "SELECT * FROM nursing_home ORDER BY name"
    QString listField;     // shown in the list
    QString keyField;      // the list's bound column: what a click finds
    QString newKeyField;   // set to a new identifier text on Add
    QString detailCaption; // "Facility / Nursing Home Details"
    QList<Box> boxes;
    QString editFocusField;   // the box Edit puts the focus into
    QString emptyNameMessage; // Save with an empty Name box
    QString saveFailureTitle; // a write the database refused
    QString saveFailureWhat;  // "the facility"
};

// A reference tab: list, browse, add, edit, save and cancel. Deleting differs by kind.
class ReferencePage : public OptionsPage {
    Q_OBJECT
public:
    ReferencePage(const ReferencePageDef& def, frmSysOpt* host, QWidget* parent);

    bool isReference() const override { return true; }
    void arrive() override;
    void add() override;
    void edit() override;
    void save() override;
    void cancel() override;

    bound::DataSource* data() const { return m_data; }
    bound::BoundListBox* list() const { return m_list; }
    bound::BoundLineEdit* box(const QString& field) const { return m_boxes.value(field); }
    QList<bound::BoundLineEdit*> boxes() const { return m_boxList; }

protected:
    // The list and the boxes for browsing (boxes disabled) or editing (list disabled).
    virtual void setEditing(bool editing);
    // After a row was written (the facility tab tells the main window).
    virtual void afterSave() {}
    // The key of the list's chosen row; empty when none is chosen.
    QString chosenKey() const;
    // List mode: nothing chosen in the list.
    void listMode();
    // Reads the rows again after they were changed outside the data source.
    void reload();
    const ReferencePageDef& def() const { return m_def; }

private:
    void listClicked();

    ReferencePageDef m_def;
    bound::DataSource* m_data;
    bound::BoundListBox* m_list;
    QHash<QString, bound::BoundLineEdit*> m_boxes;
    QList<bound::BoundLineEdit*> m_boxList;
};
