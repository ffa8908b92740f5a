#pragma once

#include "db/Database.h"

#include <QHash>
#include <QString>

namespace dict {

// The rows of the phrases a lookup checked, kept while the phrase file is as it was: typing
// on shows mostly the same phrases, so the file is asked about a phrase again only after
// this connection or another one changed it.
class CheckedPhrases {
public:
    struct Row {
        bool exists = false;
        QString keywords;
        QString text;
    };

    // Forgets every row when the file changed since the last call. Call it inside the read
    // transaction the checks use, so the mark and the rows read belong to one state.
    void begin(db::Database& database);
    const Row* find(qint32 phrase) const;
    void store(qint32 phrase, const Row& row);
    void clear();

private:
    QHash<qint32, Row> m_rows;
    quint64 m_version = 0;
    quint64 m_changes = 0;
    bool m_marked = false;
};

} // namespace dict
