#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Database;
struct Error;
} // namespace db

namespace exchange {

// Texts an exchange file cannot carry as they are: characters its code page lacks, which it
// would write as "?". Found before a file is written, so that the user decides whether they may
// arrive changed.
class UncarriedTexts {
public:
    // The rows of one review (or facility, or doctor) that hold such texts.
    struct Owner {
        QString keyField; // the field that names it: "reviewid", "nhid" or "doctorid"
        QString key;      // its value
        QStringList fields;
        QString characters; // each once, in the order found
    };

    // Adds what the rows of a query hold; false, with error set, when they cannot be read.
    bool scan(db::Database& database, const QString& jetSql, db::Error* error);

    bool isEmpty() const { return m_owners.isEmpty(); }
    const QList<Owner>& owners() const { return m_owners; }

    // One line per owner as the user knows it ("Smith, Ann (review of 01/05/2023)") with its
    // fields and characters; past maxLines, one line saying how many more there are.
    QStringList describe(db::Database& database, int maxLines) const;

private:
    Owner& ownerOf(const QString& keyField, const QString& key);

    QList<Owner> m_owners;
    QHash<QString, qsizetype> m_index; // keyField + key -> position in m_owners
};

} // namespace exchange
