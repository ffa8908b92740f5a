#pragma once

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/RowStream.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace dict {

// Who gives out the ID of a new phrase.
enum class IdKind { Database = 0, Object = 1, Client = 2 };

// The phrase table of one dictionary in its own connection: read once while loading, then
// positioned on single phrases by ID to show, edit or delete them. Table and field names come
// from the program; they are checked as identifiers and quoted, never taken from the user.
class PhraseTable {
public:
    PhraseTable();
    ~PhraseTable();

    bool open(const QString& dbPath, const QString& table, const QString& indexName,
              const QString& idField, const QString& keywordsField, const QString& textField,
              bool readOnly);
    bool isOpen() const { return m_opened; }
    void close();
    db::Error error() const { return m_error; }

    IdKind idKind() const { return m_idKind; }
    bool separateKeywords() const { return m_keywordsField != m_textField; }
    bool isReadOnly() const { return m_readOnly; }

    // Reading every row in index order, once, as it goes: the rows are not held in memory.
    bool startReading();
    // Rows to read, counted when reading started.
    int rowCount() const;
    bool atEnd() const;
    // The current row's ID and keywords text (Null read as empty); moves on. False when the
    // next row could not be read: error() says why and reading ends.
    bool readRow(QVariant* id, QString* keywords);
    // Gives back the page cache the loading pass filled; the lookups read single rows.
    void releaseReadMemory();

    // Positions on the row with this ID; false when there is none.
    bool seekPhrase(const QVariant& id);
    // The keywords and phrase text of the row seekPhrase would find, read in one statement
    // without moving the cursor; false when there is none.
    bool readPhrase(const QVariant& id, QString* keywords, QString* text);
    QString keywordsText();
    QString phraseText();

    // The first row whose keywords equal text (the database's comparison, ignoring case): its ID
    // and phrase text. The text is a bound parameter, so any character in it is harmless.
    bool uniqueMatch(const QString& text, QVariant* id, QString* phrase);

    // Writes a new row; askId gets the proposed ID and returns the one to store (kinds 1 and 2).
    // highestId is the highest ID of kind 1. newId is the ID the row got.
    bool addPhrase(const QString& keywords, const QString& text, qint32 highestId,
                   const std::function<QVariant(const QVariant&)>& askId, QVariant* newId);
    // found is false when the row is gone; the return is false on a failed write.
    bool editPhrase(const QVariant& id, const QString& keywords, const QString& text, bool* found);
    bool deletePhrase(const QVariant& id, bool* found);

    db::Database& database() { return m_db; }

private:
    // The table cursor, opened at first use.
    bool openCursor();
    bool fail(const db::Error& e);
    bool fail(int number, const QString& text);

    db::Database m_db;
    std::unique_ptr<db::Recordset> m_rs;     // table recordset on the index
    std::unique_ptr<db::RowStream> m_reader; // the loading pass
    int m_rowCount = 0;
    bool m_opened = false;
    QString m_table, m_index, m_idField, m_keywordsField, m_textField;
    QStringList m_indexFields;
    QString m_readPhraseSql;
    IdKind m_idKind = IdKind::Client;
    bool m_readOnly = false;
    db::Error m_error;
};

} // namespace dict
