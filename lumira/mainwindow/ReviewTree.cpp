/*
 * Reads what the main window's review tree shows, straight from the reviews database and without
 * any widget. A ReviewTreeReader fixes one deceased filter, the workflow settings and the current
 * time when it is made. It can list the facilities, stream one facility's reviews as blocks of
 * patients that share a folded surname, reread a single block, or find where a review hangs now.
 * readBlocks is the one loop that turns sorted rows into blocks, patients and review nodes; blocks
 * and block only build its SQL. TouchedBlocks pairs the tree's old places with placeOf, and
 * SelectionFallbacks ranks the nodes to select after a change.
 */
#include "ReviewTree.h"

#include "db/Database.h"
#include "db/RowStream.h"
#include "db/Values.h"
#include "helpers/DateEntry.h"
#include "sys/Clock.h"

#include <QSet>

namespace lumira {

namespace {

// The columns the tree needs, nothing more: the rows' memos stay in the file.
const QString kColumns = QStringLiteral(
    "pd.ReviewID, pd.Surname, pd.Name, pd.DOB, pd.IVRDate, pd.Deceased, pd.WorkflowRequired, "
    "pd.WorkflowComplete, pd.Sent, pd.Billed");
// Indexes into kColumns, in the same order; the two lists must change together, or readBlocks
// reads the wrong fields.
enum Column { kId, kSurname, kName, kDob, kIvr, kDeceased, kRequired, kComplete, kSent, kBilled };

// Newest review first within a patient; of two reviews of one day the one created later (the
// rows are never rewritten in place, so the row number is the order of creation).
const QString kOrder =
    QStringLiteral(" ORDER BY pd.Surname, pd.Name, pd.DOB, pd.IVRDate DESC, pd.rowid DESC");

// Reviews of one facility on one side of the deceased filter. The parameters are the NHID, then
// the deceased flag; callers append further AND conditions and kOrder.
QString facilitySelect() {
    return QStringLiteral("SELECT ") + kColumns +
           QStringLiteral(" FROM Patient_Details pd WHERE pd.NHID = ? AND pd.Deceased = ?");
}

// Reviews whose NHID matches no Nursing_Home row, a Null NHID included, since the left join then
// finds no facility. The only parameter is the deceased flag.
QString orphanSelect() {
    return QStringLiteral("SELECT ") + kColumns +
           QStringLiteral(" FROM Patient_Details pd LEFT JOIN Nursing_Home nh ON nh.NHID = "
                          "pd.NHID WHERE nh.NHID Is Null AND pd.Deceased = ?");
}

} // namespace

// A Null text and an empty text both give an empty key, so they sort first and fall into the same
// block.
QByteArray TreeSortKey(const QVariant& text) {
    if (text.isNull())
        return {};
    // NOCASE folds A-Z only and compares the UTF-8 bytes.
    QByteArray bytes = text.toString().toUtf8();
    // Only ASCII capitals are lowered and other bytes stay as they are: "McKay" and "MCKAY" both
    // give "mckay" and so share one block, while an accented capital keeps its own bytes.
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return bytes;
}

// The settings and the clock are read once, so every icon one reader works out is judged against
// the same moment; a reader kept for a later pass keeps the time it was made with.
ReviewTreeReader::ReviewTreeReader(db::Database& database, bool deceased)
    : m_db(database), m_deceased(deceased), m_settings(ReadWorkflowSettings(database)),
      m_now(sys::Now()) {}

// Facilities with no review on this side of the filter still come back, with the EXISTS flag
// false; the tree uses that flag to decide whether a facility gets an expand indicator and is read
// later.
bool ReviewTreeReader::facilities(QList<TreeFacility>* out) {
    out->clear();
    db::RowStream rs(m_db);
    // The first review of each facility is found through its NHID index: the reviews
    // themselves are read when the facility is opened.
    if (!rs.open(QStringLiteral("SELECT nh.NHID, nh.Name, EXISTS (SELECT 1 FROM Patient_Details "
                                "pd WHERE pd.NHID = nh.NHID AND pd.Deceased = ?) FROM "
                                "Nursing_Home nh ORDER BY nh.Name"),
                 {m_deceased})) {
        m_error = rs.lastError();
        return false;
    }
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant name = rs.value(1);
        out->append(
            {rs.value(0).toString(), name.toString(), TreeSortKey(name), rs.value(2).toBool()});
    }
    // A stream that fails part-way leaves the rows already appended in *out; the caller gets false
    // and that partial list.
    m_error = rs.lastError();
    return !m_error.isSet();
}

// A missing facility is not an error: the method returns true with *found false and *out
// untouched. hasReviews is left false, because only the name and its key are read.
bool ReviewTreeReader::facility(const QString& nhid, TreeFacility* out, bool* found) {
    *found = false;
    db::RowStream rs(m_db);
    if (!rs.open(QStringLiteral("SELECT NHID, Name FROM Nursing_Home WHERE NHID = ?"), {nhid})) {
        m_error = rs.lastError();
        return false;
    }
    if (!rs.eof()) {
        const QVariant name = rs.value(1);
        *out = {rs.value(0).toString(), name.toString(), TreeSortKey(name)};
        *found = true;
    }
    return true;
}

// Groups rows, already sorted by kOrder, into blocks. A new block starts whenever the folded
// surname changes, and the finished block goes to each before the next one starts. The same
// TreeBlock object is reused, so the callback must copy or move what it keeps. Within a block,
// consecutive rows of one patient become one TreePatient, newest review first.
bool ReviewTreeReader::readBlocks(const QString& sql, const QVariantList& params,
                                  const std::function<void(TreeBlock&)>& each,
                                  const QString& nhid) {
    db::RowStream rs(m_db);
    if (!rs.open(sql, params)) {
        m_error = rs.lastError();
        return false;
    }
    TreeBlock block;
    block.nhid = nhid;
    // Marks the first row apart from a row whose key is empty: an empty key is a real block, made
    // of Null and empty surnames.
    bool inBlock = false;
    QString lastNames;
    QVariant lastDob;
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant surname = rs.value(kSurname);
        const QByteArray key = TreeSortKey(surname);
        // The first row, and every change of key, flushes the block in hand (unless this is the
        // first row) and starts an empty one.
        if (!inBlock || key != block.sortKey) {
            if (inBlock)
                each(block);
            block.sortKey = key;
            block.patients.clear();
            inBlock = true;
        }
        const bool deceased = rs.value(kDeceased).toBool();
        QString given = rs.value(kName).toString();
        // An empty given name shows as "<No Name>", so two nameless rows with one surname and one
        // date of birth merge into one patient node.
        if (given.isEmpty())
            given = QStringLiteral("<No Name>");
        // Every row of one query has the same deceased flag, so the prefix is the same for all of
        // them and never splits a patient.
        const QString names = (deceased ? kDeceasedNodePrefix : QString()) + surname.toString() +
                              QStringLiteral(", ") + given;
        const QVariant dob = rs.value(kDob);
        // Same names and the same date of birth, or both without one: the same patient.
        const bool samePatient = !block.patients.isEmpty() && names == lastNames &&
                                 dob.isNull() == lastDob.isNull() &&
                                 (dob.isNull() || dob == lastDob);
        // The workflow facts come from the same row; billed counts any non-Null Billed value as
        // billed.
        ReviewWorkflowFacts facts;
        facts.deceased = deceased;
        facts.reviewDate = db::Values::dateFromStorage(rs.value(kIvr));
        facts.sent = db::Values::dateFromStorage(rs.value(kSent));
        facts.billed = !rs.value(kBilled).isNull();
        TreeReview review;
        review.id = rs.value(kId).toString();
        // Reviews share few dates: each is formatted once.
        const QDate day = facts.reviewDate.date();
        auto shown = m_dateTexts.constFind(day.toJulianDay());
        if (shown == m_dateTexts.constEnd())
            shown = m_dateTexts.insert(day.toJulianDay(), FormatDate(day));
        review.text = names + QStringLiteral(" - ") + *shown;
        // samePatient is false only for the first row of a patient, its newest review. Every older
        // review under it is drawn with the flag set.
        review.image =
            WorkflowIconKey(MaskFromValue(rs.value(kRequired)), MaskFromValue(rs.value(kComplete)),
                            facts, samePatient, m_settings, m_now);
        // The row is compared only with the last patient appended. This works because kOrder sorts
        // by surname, name and date of birth before the review date. Example: two rows Smith, Ann
        // with one date of birth become one patient with two reviews, and a third row with a Null
        // date of birth starts a new patient.
        if (samePatient) {
            block.patients.last().append(std::move(review));
        } else {
            block.patients.append(TreePatient{std::move(review)});
            lastNames = names;
            lastDob = dob;
        }
    }
    // On a read error the block in hand is not handed over; blocks already passed to each stay
    // with the caller.
    if (rs.lastError().isSet()) {
        m_error = rs.lastError();
        return false;
    }
    // The last block is flushed only here, after the loop. A query with no rows calls each not at
    // all.
    if (inBlock)
        each(block);
    return true;
}

// Lists the NHIDs that reviews name but the Nursing_Home table lacks. They are compared by folded
// keys, so an NHID that differs from a facility's only in A-Z case is not reported. Null NHIDs are
// excluded, because blocks adds them with its own Is Null test.
bool ReviewTreeReader::missingFacilities(QVariantList* out) {
    out->clear();
    QSet<QByteArray> known;
    db::RowStream facilities(m_db);
    if (!facilities.open(QStringLiteral("SELECT NHID FROM Nursing_Home"))) {
        m_error = facilities.lastError();
        return false;
    }
    for (; !facilities.eof(); facilities.moveNext())
        known.insert(TreeSortKey(facilities.value(0)));
    // Read from the NHID index alone, not from the reviews' rows.
    db::RowStream named(m_db);
    if (!named.open(
            QStringLiteral("SELECT DISTINCT NHID FROM Patient_Details WHERE NHID Is Not Null"))) {
        m_error = named.lastError();
        return false;
    }
    // The stored value is appended, not its folded key, so that the IN list matches the text as
    // stored.
    for (; !named.eof(); named.moveNext())
        if (!known.contains(TreeSortKey(named.value(0))))
            out->append(named.value(0));
    m_error = named.lastError();
    return !m_error.isSet();
}

// With an NHID, reads one facility's reviews in tree order. With an empty NHID, reads the reviews
// that hang under the root.
bool ReviewTreeReader::blocks(const QString& nhid, const std::function<void(TreeBlock&)>& each) {
    if (!nhid.isEmpty())
        return readBlocks(facilitySelect() + kOrder, {nhid, m_deceased}, each, nhid);
    // The reviews of no known facility: those without one and those of facilities that are
    // gone, found through the NHID index instead of reading every review.
    QVariantList missing;
    if (!missingFacilities(&missing))
        return false;
    // Example: with two missing NHIDs the condition reads "pd.Deceased = ? AND (pd.NHID Is Null OR
    // pd.NHID IN (?,?))", and the parameters are the deceased flag followed by the two NHIDs in
    // that order.
    QString sql = QStringLiteral("SELECT ") + kColumns +
                  QStringLiteral(" FROM Patient_Details pd WHERE pd.Deceased = ? AND (pd.NHID "
                                 "Is Null");
    if (!missing.isEmpty()) {
        QStringList marks;
        for (qsizetype i = 0; i < missing.size(); ++i)
            marks << QStringLiteral("?");
        sql += QStringLiteral(" OR pd.NHID IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // The bracket opened before "pd.NHID Is Null" is closed in both cases.
    sql += QLatin1Char(')');
    return readBlocks(sql + kOrder, QVariantList{m_deceased} + missing, each, nhid);
}

// Rereads one block under its facility, or under the root for an empty NHID, keeping the caller's
// NHID and key in *out.
bool ReviewTreeReader::block(const QString& nhid, const QByteArray& sortKey, TreeBlock* out) {
    out->nhid = nhid;
    out->sortKey = sortKey;
    out->patients.clear();
    QVariantList params;
    QString sql = nhid.isEmpty() ? orphanSelect() : facilitySelect();
    if (!nhid.isEmpty())
        params << nhid;
    params << m_deceased;
    // The surname as the database compares it: the folded text finds every case of it.
    if (sortKey.isEmpty()) {
        sql += QStringLiteral(" AND (pd.Surname Is Null OR pd.Surname = ?)");
        params << QString();
    } else {
        sql += QStringLiteral(" AND pd.Surname = ?");
        params << QString::fromUtf8(sortKey);
    }
    // Only the patients are copied. When no row matches, the callback never runs and out->patients
    // stays empty, which callers take as a block with nobody left in it.
    return readBlocks(
        sql + kOrder, params, [out](TreeBlock& b) { out->patients = b.patients; }, nhid);
}

// A review that is not found, or is on the other side of the filter, gives true with shown false.
// When the facility row is gone, the left join yields a Null nh.NHID, so the review reports an
// empty nhid, the root, just like a review without a facility.
bool ReviewTreeReader::placeOf(const QString& reviewId, TreePlace* out) {
    *out = TreePlace();
    db::RowStream rs(m_db);
    if (!rs.open(QStringLiteral("SELECT pd.Surname, pd.Deceased, nh.NHID FROM Patient_Details pd "
                                "LEFT JOIN Nursing_Home nh ON nh.NHID = pd.NHID WHERE "
                                "pd.ReviewID = ?"),
                 {reviewId})) {
        m_error = rs.lastError();
        return false;
    }
    if (rs.eof() || rs.value(1).toBool() != m_deceased)
        return true;
    out->shown = true;
    out->sortKey = TreeSortKey(rs.value(0));
    out->nhid = rs.value(2).toString();
    return true;
}

// For each changed ID, adds the block the tree shows it in and the block it belongs to now. A
// review moved to another surname or facility touches two blocks, a deleted one only its old block
// and a new one only its new block. The loop stops at the first database error and returns false,
// with *out holding the blocks found so far.
bool TouchedBlocks(ReviewTreeReader& reader, const QStringList& changedIds,
                   const std::function<bool(const QString& id, TreeBlockRef*)>& shownPlace,
                   QList<TreeBlockRef>* out) {
    out->clear();
    auto add = [out](const TreeBlockRef& ref) {
        // Repeats are found by a linear search, which stays cheap while a change touches few
        // blocks.
        if (!out->contains(ref))
            out->append(ref);
    };
    for (const QString& id : changedIds) {
        TreeBlockRef before;
        if (shownPlace(id, &before))
            add(before);
        TreePlace now;
        if (!reader.placeOf(id, &now))
            return false;
        if (now.shown)
            add({now.nhid, now.sortKey});
    }
    return true;
}

// Example: with patient = [r1, r2, r3] (r1 the patient node) and r2 selected, the result is r2,
// r3, r1, then the facility and "root".
QStringList SelectionFallbacks(const QString& selected, const QStringList& patient,
                               const QString& facility) {
    QStringList out{selected};
    // A selected key that is not in the patient's list skips the patient's reviews altogether.
    const qsizetype at = patient.indexOf(selected);
    if (at >= 0) {
        out << patient.mid(at + 1);
        for (qsizetype i = 0; i < at; ++i)
            out << patient.at(i);
    }
    if (!facility.isEmpty())
        out << facility;
    out << QStringLiteral("root");
    // removeDuplicates keeps first occurrences. If selected is the facility or "root" itself, it
    // stays first and is not repeated.
    out.removeDuplicates();
    return out;
}

} // namespace lumira
