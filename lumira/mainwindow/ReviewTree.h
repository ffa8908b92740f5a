#pragma once

#include "db/DbError.h"
#include "workflow/WorkflowCore.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace db {
class Database;
class RowStream;
} // namespace db

// What the main window's tree shows, read from the reviews database without any widget: the
// whole tree at start-up, and the few nodes a change touches afterwards.
namespace lumira {

// The start of a deceased patient's node text.
inline const QString kDeceasedNodePrefix = QStringLiteral("(dec) ");

// One review node.
struct TreeReview {
    QString id;
    QString text;  // "(dec) Surname, Given - review date"
    QString image; // WorkflowIconKey
};

// A patient node and the older reviews beneath it: the newest review first.
using TreePatient = QList<TreeReview>;

// The patients of one facility (or of the reviews whose facility is missing) that share a
// surname as the database compares it (A-Z case-blind, Null as empty). They lie next to each
// other in the tree, so the tree replaces them in one piece when one of their reviews changes.
struct TreeBlock {
    QString nhid;       // the facility node they hang under; empty: under the root
    QByteArray sortKey; // TreeSortKey of the surname
    QList<TreePatient> patients;
};

struct TreeFacility {
    QString nhid;
    QString name;
    QByteArray sortKey;      // TreeSortKey of the name
    bool hasReviews = false; // any review on this side of the deceased filter
};

// Where a review hangs now: its facility node (empty: the root) and its block.
struct TreePlace {
    bool shown = false; // false: gone, or on the other side of the deceased filter
    QString nhid;
    QByteArray sortKey;
};

// The order the database sorts a text in (COLLATE NOCASE, Null and empty first), as bytes that
// compare the same way.
QByteArray TreeSortKey(const QVariant& text);

// Reads the tree's nodes with one deceased filter: the tree shows living or deceased patients.
class ReviewTreeReader {
public:
    ReviewTreeReader(db::Database& database, bool deceased);

    // Every facility, by name, and whether it has reviews to show.
    bool facilities(QList<TreeFacility>* out);
    // One facility; *found false when there is no such facility.
    bool facility(const QString& nhid, TreeFacility* out, bool* found);
    // The blocks of a facility (empty nhid: of the reviews without a facility), in the tree's
    // order; each is handed over as soon as it is read.
    bool blocks(const QString& nhid, const std::function<void(TreeBlock&)>& each);
    // One block read again; it comes back without patients when none is left.
    bool block(const QString& nhid, const QByteArray& sortKey, TreeBlock* out);
    // Where the review hangs now.
    bool placeOf(const QString& reviewId, TreePlace* out);

    const db::Error& lastError() const { return m_error; }

private:
    // The facilities reviews name that are not in the facilities' table.
    bool missingFacilities(QVariantList* out);
    bool readBlocks(const QString& sql, const QVariantList& params,
                    const std::function<void(TreeBlock&)>& each, const QString& nhid);

    db::Database& m_db;
    bool m_deceased;
    WorkflowSettings m_settings;
    QDateTime m_now;
    QHash<qint64, QString> m_dateTexts;
    db::Error m_error;
};

// The blocks a change of these reviews touches: where each hung in the tree before
// (shownPlace, from the tree itself) and where it hangs now, each block once.
struct TreeBlockRef {
    QString nhid;
    QByteArray sortKey;
    bool operator==(const TreeBlockRef& o) const { return nhid == o.nhid && sortKey == o.sortKey; }
};
bool TouchedBlocks(ReviewTreeReader& reader, const QStringList& changedIds,
                   const std::function<bool(const QString& id, TreeBlockRef*)>& shownPlace,
                   QList<TreeBlockRef>* out);

// The nodes to select after a change, best first, when the selected review may be gone: the
// review itself, the next (older) reviews of its patient, its patient, the patient's other
// reviews, then the facility and the root. patient: the patient's reviews as the tree showed
// them, newest first.
QStringList SelectionFallbacks(const QString& selected, const QStringList& patient,
                               const QString& facility);

} // namespace lumira
