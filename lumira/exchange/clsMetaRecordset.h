#pragma once

#include "ExchangeFormat.h"

#include "db/DbError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace db {
class Database;
}

namespace exchange {

// Identifiers of the rows an import loaded, in order, each once.
class LoadedIds {
public:
    void clear() {
        m_items.clear();
        m_keys.clear();
    }
    void add(const QString& id) {
        if (!m_keys.contains(id)) {
            m_keys.insert(id);
            m_items << id;
        }
    }
    bool contains(const QString& id) const { return m_keys.contains(id); }
    const QStringList& items() const { return m_items; }
    int size() const { return int(m_items.size()); }

private:
    QStringList m_items;
    QSet<QString> m_keys;
};

// Answers of the import-style question.
enum ImportStyleAnswer { kKeepNewest = 1, kKeepFromFile = 2, kKeepInLumira = 3 };

// A file's path as the exchange messages name it, in double quotes.
QString QuotedFilePath(const QString& path);

// Keys joined as the child deletions use them, "'id','id',...", in pieces that each end as
// soon as their text exceeds limit characters.
QList<QStringList> ChunkKeysForDeletion(const QStringList& keys, int limit = 1000);

// Source table and field of every column of a query, in the qualified form (a column that is
// no table's field gets an empty table).
QStringList SourceFieldNames(db::Database& database, const QString& jetSql, db::Error* error);

// The rows of queries written to an exchange file as sections of merged columns, and read back
// into the database. Every value from a file reaches the database as a bound parameter; the
// table and field names a file gives are checked against the tables the caller allows and the
// identifier shape before any statement names them, and key values must be identifier texts.
class clsMetaRecordset : public QObject {
    Q_OBJECT
public:
    enum Operation { kRead = 0, kWrite = 1 };

    explicit clsMetaRecordset(QObject* parent = nullptr);
    ~clsMetaRecordset() override;

    // Write: deletes any existing file, then writes the header. Read: the file must exist and
    // start with an exchange header. Failures are reported to the user here.
    bool OpenFile(const QString& sFileName, int eOperation);
    void CloseFile();
    bool isOpen() const { return m_file.isOpen(); }

    // Appends one section holding the rows of a query. With a key field, a joined table
    // whose row is missing from a row still carries the key in its own field of that name,
    // so the row is made again where the section is read.
    bool ExportToFile(db::Database& database, const QString& jetSql,
                      const QString& sKeyFieldName = QString());
    // Walks every section after the header before anything is merged: sectionTables lists,
    // in order, the tables each section may name, and the first requiredSections must be
    // there. False when the sections, their counts and the file's length do not account for
    // every byte, or a section names other tables; FaultySection() then says which section.
    bool CheckLayout(const QList<QStringList>& sectionTables, int requiredSections);
    int SectionsInFile() const { return m_sectionsInFile; }
    int FaultySection() const { return m_faultySection; }
    // Reads one section and merges its rows into the database; the identifiers of the rows
    // loaded go into cLoadedIDs. allowedTables are the only tables the section may name.
    bool ImportParentRecordsetFromFile(db::Database& database, const QString& sUniqueIDFieldName,
                                       const QString& sTimeStampFieldName, LoadedIds& cLoadedIDs,
                                       const QStringList& allowedTables);
    // Reads one section of rows that belong to parents: replaces the rows of the parents in
    // cIDsToLoad by the file's and skips the rest.
    bool ImportChildRecordsetFromFile(db::Database& database, const QString& sIDFieldName,
                                      const LoadedIds& cIDsToLoad,
                                      const QStringList& allowedTables);

    QString DateBeingRead;
    QString LumiraVersionBeingRead;
    // 0 until the import-style question has been answered in this import.
    int ImportStyle = 0;
    // Asks the import-style question (frmImportStyle in the program); none answers 3.
    std::function<int()> ImportStyleQuestion;
    // Window the messages of OpenFile belong to.
    QPointer<QWidget> MessageParent;

    // The error behind the last failure; not set for a cancel.
    const db::Error& lastError() const { return m_error; }

signals:
    // Raised at most once a second while rows are handled; set bCancel to stop.
    void Progress(double fPortionFinished, bool& bCancel);

private:
    struct Link;
    struct SectionTable;

    bool fail(int number, const QString& text);
    bool failFrom(const db::Error& error);
    bool cancelled(double portion);
    void startReports();
    bool checkNames(const clsMetaColumns& columns, const QStringList& allowedTables,
                    QStringList* named);
    bool openTables(db::Database& database, const clsMetaColumns& columns,
                    const QStringList& allowedTables, QList<SectionTable>* tables);
    bool insertRow(db::Database& database, const SectionTable& table);
    bool checkIdentifiers(const QList<std::shared_ptr<clsMetaColumn>>& columns);

    QFile m_file;
    QString m_fileName;
    int m_operation = kRead;
    std::unique_ptr<ExchangeWriter> m_writer;
    std::unique_ptr<ExchangeReader> m_reader;
    QByteArray m_readBuffer; // when the file cannot be mapped
    uchar* m_map = nullptr;
    db::Error m_error;
    int m_sectionsInFile = 0;
    int m_faultySection = 0;
    qint64 m_lastReportSecond = 0;
    QElapsedTimer m_sinceClockRead;
};

} // namespace exchange
