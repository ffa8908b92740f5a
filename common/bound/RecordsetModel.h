#pragma once

#include "DataSource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

class QAbstractItemView;

namespace bound {

// A table model over a data source's recordset, for QTableView grids. Values follow the
// storage rules (bound/FieldText.h): a YesNo column is a check box, dates show in DateFormat,
// Null is an empty cell; a typed text is read as the bound text boxes read it.
//
// Like the data-bound grids of old, a row's cell edits collect in the recordset's edit of that
// row and the row is written when the grid leaves it (setCurrentRow, or updateRow()); an
// untouched new row is dropped, not written. Below the rows is an empty add-new row: typing
// into it starts a new row (AddNew) and a new empty row appears under it. Rows are deleted
// with removeRows() (the "before delete" signal may cancel). The grid's current row is the
// data source's current row (bindView keeps the two together); on the add-new row the source
// stays where it was until typing starts. Escape handling is the window's: cancelRow().
class RecordsetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Column {
        QString field;
        QString caption;
    };
    // The most characters a cell of the column takes (its declared size; 0: no limit).
    enum Role { MaxLengthRole = Qt::UserRole + 1 };

    explicit RecordsetModel(DataSource* source, QObject* parent = nullptr);
    // A grid over a recordset the caller keeps open (through a data source of the model's own).
    explicit RecordsetModel(db::Recordset* recordset, QObject* parent = nullptr);

    DataSource* dataSource() const { return m_ds.data(); }

    // The grid's columns by field name, with their headings; empty: every field under its
    // name. False (lastError 3265) when a field is not in the recordset: its column stays empty.
    bool setColumns(const QList<Column>& columns);
    QList<Column> columns() const { return m_columns; }
    // Column of a field, compared without regard to case; -1 when none.
    int columnOf(const QString& field) const;
    QString fieldOf(int column) const;

    void setAllowAddNew(bool allow);
    bool allowAddNew() const { return m_allowAddNew; }
    void setAllowDelete(bool allow) { m_allowDelete = allow; }
    bool allowDelete() const { return m_allowDelete; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // The empty row at the end.
    bool isAddNewRow(int row) const;
    // The row whose edit is not yet written (a new row or a changed one); -1 when none.
    int pendingRow() const;
    bool hasPendingChanges() const { return pendingRow() >= 0 && m_rowDirty; }
    // Bookmark of a stored row in the recordset; invalid for the new and add-new rows.
    QVariant bookmarkAt(int row) const;
    int rowOfBookmark(const QVariant& bookmark) const;
    // The value a row holds (the pending one while it is being edited); Null when none.
    QVariant valueAt(int row, const QString& field) const;

    // The row of the data source's current row; the new row while one is being added; -1 when
    // none.
    int currentRow() const;
    // Writes the pending row when another row is chosen, then makes the row current in the
    // data source. False (with lastError) when the pending row could not be written or a
    // Validate handler refused.
    bool setCurrentRow(int row);
    // Writes the pending row ("before update" may cancel: 3426).
    bool updateRow();
    // Drops the pending row's changes; a new row disappears.
    void cancelRow();

    // Sets the model on the view and keeps the view's current row and the data source's
    // current row together; a refused move puts the view back on the row it left. Cell
    // editors take no more than their column holds (a CellDelegate, unless the view has one).
    void bindView(QAbstractItemView* view);

    const db::Error& lastError() const { return m_error; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

signals:
    // Signals with pointers need direct connections; set *cancel to refuse.
    // Before a cell's value goes into the row: *newValue (already read by the storage rules)
    // may be changed; cancelling keeps the cell's previous value.
    void beforeColUpdate(int row, int column, const QVariant& oldValue, QVariant* newValue,
                         bool* cancel);
    void afterColUpdate(int row, int column);
    // A new row was started; the recordset is in AddNew, so handlers may set its defaults.
    void newRowStarted(int row);
    // Before the pending row is written; the recordset is in its edit, so handlers may set
    // fields (through Recordset::setValue).
    void beforeUpdate(int row, bool* cancel);
    void afterUpdate(int row);
    void afterInsert(int row);
    void beforeDelete(int row, bool* cancel);
    void afterDelete(int row);
    void currentRowChanged(int row);
    void errorOccurred(const db::Error& error);

private:
    struct Row {
        QVariant bookmark;
        QVector<QVariant> values; // by field of the recordset
    };

    void connectSource();
    void reload();
    void resolveColumns();
    QVector<QVariant> readCurrent() const;
    const QVector<QVariant>* rowValues(int row) const;
    bool editable(int field) const;
    bool isYesNo(int field) const;
    bool hasAddNewRow() const;
    bool beginRowEdit(int row);
    void refreshPending();
    bool fail(const db::Error& error);
    bool failFromSource();
    void syncView(QAbstractItemView* view, int row, int column);

    void onRefreshed();
    void onReposition();
    void onRowWritten(const QVariant& bookmark, bool added);
    void onRowDeleted(const QVariant& bookmark);
    void onEditCancelled();
    void onValidate(DataSource::Action action, bool* save, bool* cancel);

    QPointer<DataSource> m_ds;
    QList<Column> m_columns;
    QStringList m_fields;
    QVector<db::FieldDef> m_defs;
    QVector<int> m_columnField; // column -> field, -1 when unknown
    QVector<Row> m_rows;
    QVector<QVariant> m_newValues;
    bool m_adding = false; // a new row (at m_rows.size()) is being edited
    int m_editRow = -1;    // a stored row being edited
    QVector<QVariant> m_editOriginal;
    bool m_rowDirty = false; // a cell of the pending row was changed through the grid
    bool m_inUpdate = false;
    bool m_viewMoving = false;
    bool m_allowAddNew = true;
    bool m_allowDelete = true;
    bool m_readOnly = false;
    db::Error m_error;
};

} // namespace bound
