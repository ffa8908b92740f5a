#pragma once

#include "db/Database.h"
#include "db/Recordset.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace bound {

class BoundControl;

// A window's data source: one recordset over a database, whose current row the bound controls
// show and edit. Move through the source (not through recordset() directly) so that the row
// left is validated and written and the controls follow; after moving or changing the recordset
// directly, call updateControls().
//
// Every operation returns false on failure, with lastError() set and errorOccurred emitted;
// error 3426 means a Validate handler cancelled it.
class DataSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ databaseName WRITE setDatabaseName)
    Q_PROPERTY(QString RecordSource READ recordSource WRITE setRecordSource)

public:
    // Why a row is about to be left or written (the Validate event's action).
    enum class Action {
        Cancel,
        MoveFirst,
        MovePrevious,
        MoveNext,
        MoveLast,
        AddNew,
        Update,
        Delete,
        Find,
        Bookmark,
        Close,
        Unload,
        Refresh
    };
    Q_ENUM(Action)

    explicit DataSource(QObject* parent = nullptr);
    DataSource(db::Database& database, const QString& recordSource, QObject* parent = nullptr);
    ~DataSource() override;

    // The database: one the program keeps open (not owned), or a path this source opens
    // itself (shared) at the next refresh().
    void setDatabase(db::Database& database);
    void setDatabaseName(const QString& path);
    QString databaseName() const;
    // How a path is opened (shared unless set; ReadOnly for the drug list and read-only media).
    void setOpenMode(db::OpenMode mode) { m_openMode = mode; }
    db::OpenMode openMode() const { return m_openMode; }
    db::Database* database() const;

    // A table name (a table recordset when recordsetType() is Table, else every row of it) or
    // a Jet select. Values from people or files go in params, bound to its "?" marks.
    // Takes effect at the next refresh().
    void setRecordSource(const QString& text, const QVariantList& params = {});
    QString recordSource() const { return m_source; }
    QVariantList recordSourceParams() const { return m_params; }
    void setRecordsetType(db::RecordsetType type) { m_type = type; }
    db::RecordsetType recordsetType() const { return m_type; }

    // Opens the record source, or re-reads it when it is already open with the same text and
    // parameters; then the first row is current. Validate(Refresh) comes first and pending
    // changes are written (into the row they belong to) unless a handler sets save to false.
    // When they cannot be written, nothing is read: false, and the controls keep their text.
    bool refresh();
    // Hands over a recordset the caller opened (not owned; it must outlive its use here).
    // refresh() then re-reads it, until another record source or database is set.
    void setRecordset(db::Recordset* recordset);
    // Null before the first refresh() or setRecordset().
    db::Recordset* recordset() const { return m_rs; }
    bool isOpen() const { return m_rs && m_rs->isOpen(); }

    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrevious();
    bool setBookmark(const QVariant& bookmark);
    bool setAbsolutePosition(int position);
    // A criteria text in the Jet dialect; noMatch() afterwards. Without a match the current
    // row stays.
    bool findFirst(const QString& criteria, const QVariantList& params = {});
    bool findLast(const QString& criteria, const QVariantList& params = {});
    bool findNext(const QString& criteria, const QVariantList& params = {});
    bool findPrevious(const QString& criteria, const QVariantList& params = {});
    bool noMatch() const { return m_rs && m_rs->noMatch(); }

    // Starts a new row (the controls show its defaults). Writing it makes it the current row.
    bool addNew();
    // Deletes the current row, then the next row (else the last) becomes current. A new row
    // not yet written is dropped instead.
    bool deleteRow();
    // Drops the changes of the controls and of the recordset's edit; after a dropped new row
    // the row current before it is current again.
    void cancelUpdate();

    // Writes the current row: each changed control's value, by the storage rules, through
    // Recordset edit/setValue/update, together with any edit already open on the recordset.
    // Validate(Update) comes first. Nothing changed: nothing is written, and true.
    bool updateRecord();
    // Loads every control from the current row (blank when there is none).
    void updateControls();
    // The window is closing (action Close or Unload): Validate, write what changed (unless a
    // handler says not to save), then close the recordset. False when a handler cancelled.
    bool close(Action action = Action::Close);

    // A control changed, or the recordset is in an edit.
    bool dataChanged() const;
    const db::Error& lastError() const { return m_error; }
    // After a failed write: the control whose value could not be stored, or, when the row
    // as a whole was refused, the first control it wrote; null when no control was involved.
    BoundControl* errorControl() const { return m_errorControl; }
    QList<BoundControl*> boundControls() const { return m_controls; }

signals:
    // Before the current row is left or written. Direct connections only: set *cancel to
    // stop the operation (it then fails with 3426), *save to false to drop the changes.
    // *save starts as dataChanged() (false for Delete).
    void validate(bound::DataSource::Action action, bool* save, bool* cancel);
    // After another row (or a new row, or none) became current and the controls were loaded.
    void reposition();
    // The recordset was opened or re-read.
    void refreshed();
    // A row was written; the recordset is positioned on it while this is emitted.
    void rowWritten(const QVariant& bookmark, bool added);
    void rowDeleted(const QVariant& bookmark);
    // An edit of the current row was dropped (cancelUpdate or a Validate handler).
    void editCancelled();
    void errorOccurred(const db::Error& error);

private:
    friend class BoundControl;
    void attach(BoundControl* control);
    void detach(BoundControl* control);
    void updateControl(BoundControl* control);

    bool fail(const db::Error& error);
    bool failFromRecordset();
    bool cancelled();
    bool notOpen();
    // Validate, then write or drop the changes. False when cancelled or the write failed.
    bool leaveRow(Action action, bool saveByDefault);
    bool writeRow();
    void dropChanges();
    template <typename Move> bool moveWith(Action action, Move move, bool onlyIfFound = false);
    void repositioned();
    void closeOwnRecordset();

    QString m_databaseName;
    db::OpenMode m_openMode = db::OpenMode::Shared;
    db::Database* m_db = nullptr;
    QString m_source;
    QVariantList m_params;
    db::RecordsetType m_type = db::RecordsetType::Dynaset;
    // What the recordset was opened with, to re-read instead of reopening.
    QString m_openSource;
    QVariantList m_openParams;
    db::RecordsetType m_openType = db::RecordsetType::Dynaset;
    std::unique_ptr<db::Database> m_ownDb;
    std::unique_ptr<db::Recordset> m_ownRs;
    db::Recordset* m_rs = nullptr;
    bool m_handedOver = false; // m_rs is the caller's
    QList<BoundControl*> m_controls;
    db::Error m_error;
    BoundControl* m_errorControl = nullptr;
};

} // namespace bound
