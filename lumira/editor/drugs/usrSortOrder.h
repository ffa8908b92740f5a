#pragma once

#include "SortOrder.h"

#include <QListWidget>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Edits the medication sort criteria: the sort fields in order, each field's options in order,
// ascending or descending, and the text the contains options look for.
class usrSortOrder : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Encoded READ Encoded WRITE setEncoded)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledControls)
public:
    explicit usrSortOrder(QWidget* parent = nullptr);

    QString Encoded() const { return m_sort.encoded(); }
    void setEncoded(const QString& encoded);
    QString OrderBy() const { return m_sort.orderBy(); }
    bool Enabled() const { return m_enabled; }
    void setEnabledControls(bool enabled);
    void setListFont(const QFont& font);

    const lumira::drugs::SortOrder& sortOrder() const { return m_sort; }

    QListWidget* lstSortFields;
    QListWidget* lstSortOptions;
    QPushButton* cmdSortMoveUp;
    QPushButton* cmdSortMoveDown;
    QPushButton* cmdSortOptionsUp;
    QPushButton* cmdSortOptionsDn;
    QPushButton* cmdAscDesc;
    QLabel* lblSortOptionsField;
    QWidget* fraContains;
    QLabel* lblContainsField;
    QLineEdit* txtContains;

private:
    int selectedField() const; // index into the fields, -1 when none
    void fillFields(int selectRow);
    void showOptions();
    void moveField(int direction);
    void moveOption(int direction);
    void containsEdited(const QString& text);

    lumira::drugs::SortOrder m_sort;
    bool m_enabled = true;
    bool m_filling = false;
};
