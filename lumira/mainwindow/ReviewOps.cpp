/*
 * Carries out the review commands as SQL and recordset work on a given database. Create, copy
 * forward, delete, deceased and move each run inside inTransaction, so a failure rolls back every
 * row they wrote. New reviews get identifiers from NewGuidText and their rows from AddReviewRows;
 * CopyReviewForward then fills those rows from the old review with CopyFieldsExceptReviewID and
 * recomputes the workflow mask. Patient-wide updates and lookups build their WHERE clauses with
 * matchClause.
 */
#include "ReviewOps.h"

#include "db/Database.h"
#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "helpers/NewGuidText.h"
#include "sys/Clock.h"

namespace lumira {

namespace {

const QString kReviewId = QStringLiteral("ReviewID");

// Runs the work in a transaction; rolls back, keeping the first error, when it fails.
template <typename Work> bool inTransaction(db::Database& database, db::Error* error, Work work) {
    // A failed begin returns at once, with nothing to roll back.
    if (!database.beginTrans()) {
        if (error)
            *error = database.lastError();
        return false;
    }
    db::Error failure;
    // The commit is tried only when the work succeeded; a failed commit also falls through to the
    // rollback.
    if (work(failure) && database.commitTrans())
        return true;
    // Work that failed without filling in an error, or a failed commit, is reported with the
    // database's last error instead.
    if (failure.number == 0)
        failure = database.lastError();
    // The rollback runs before the error is handed out, and its own result is not checked.
    database.rollback();
    if (error)
        *error = failure;
    return false;
}

// Lets a step record its error and return false in one expression.
bool fail(db::Error& out, const db::Error& e) {
    out = e;
    return false;
}

// "Field = ?" for a value, "Field Is Null" for a Null, so a patient without a name or date of
// birth is still found.
QString matchClause(const char* field, const QVariant& value, QVariantList& params) {
    // A Null adds no parameter, so the list holds exactly one value for each '?'.
    if (value.isNull())
        return QLatin1String(field) + QStringLiteral(" Is Null");
    params << value;
    return QLatin1String(field) + QStringLiteral(" = ?");
}

bool openRows(db::Recordset& rs, const char* table, const QString& id, db::RecordsetType type) {
    // The table name is spliced in as text while the identifier is bound.
    return rs.open(QStringLiteral("SELECT * FROM %1 WHERE ReviewID = ?").arg(QLatin1String(table)),
                   type, {id});
}

} // namespace

bool CopyFieldsExceptReviewID(db::Recordset& source, db::Recordset& target) {
    for (const QString& field : source.fieldNames()) {
        // The name test ignores case, so a field named "reviewid" is skipped too.
        if (field.compare(kReviewId, Qt::CaseInsensitive) == 0 || !target.hasField(field))
            continue;
        QVariant v = source.value(field);
        if (v.isNull()) {
            const db::FieldDef* def = target.fieldDef(field);
            if (def && def->required) {
                const QVariant current = target.value(field);
                // The replacement follows the type of the target's current value, not the field
                // definition: a text value gives the empty text, anything else gives 0.
                v = current.metaType().id() == QMetaType::QString ? QVariant(QString())
                                                                  : QVariant(0);
            }
        }
        // The first field that cannot be set stops the copy, and the fields before it stay written
        // in the edit buffer.
        if (!target.setValue(field, v))
            return false;
    }
    return true;
}

QString FacilityForNewReview(db::Database& database, const QString& nhid) {
    db::Recordset rs(database);
    // Facilities are ordered by name, so findFirst and moveFirst below pick them in name order. A
    // failed open and an empty table both give the empty text.
    if (!rs.open(QStringLiteral("select NHID, Name from Nursing_Home order by Name"),
                 db::RecordsetType::Snapshot) ||
        rs.eof())
        return QString();
    // Column 0 is NHID, so a match returns the given identifier itself, confirming that it exists.
    if (!nhid.isEmpty() && rs.findFirst(QStringLiteral("NHID = ?"), {nhid}) && !rs.noMatch())
        return rs.value(0).toString();
    if (rs.findFirst(QStringLiteral("Name not like \"*DMMR*\"")) && !rs.noMatch())
        return rs.value(0).toString();
    // Here every facility has DMMR in its name, so the first by name is taken.
    rs.moveFirst();
    return rs.value(0).toString();
}

bool AddReviewRows(db::Database& database, const QString& reviewId, const QString& nhid,
                   db::Error* error) {
    db::Error local;
    // err refers to the caller's error when one is given, else to a local one, so the add lambda
    // can always write to it.
    db::Error& err = error ? *error : local;
    const QDate today = sys::Today();
    const QDateTime now = sys::Now();
    // Each table gets one new row: open, add, set ReviewID, let fill set the rest, then update. On
    // failure the recordset's error is used when it has a number, else the database's.
    auto add = [&](const char* table, auto fill) {
        db::Recordset rs(database);
        if (!rs.openTable(QLatin1String(table)) || !rs.addNew() ||
            !rs.setValue(kReviewId, reviewId) || !fill(rs) || !rs.update())
            return fail(err, rs.lastError().number ? rs.lastError() : database.lastError());
        return true;
    };
    auto none = [](db::Recordset&) { return true; };
    // The && chain stops at the first table that fails; rows already added stay until the caller's
    // transaction is rolled back.
    return add("Patient_Details",
               [&](db::Recordset& rs) {
                   // An empty nhid is stored as Null, not as the empty text.
                   return rs.setValue(QStringLiteral("NHID"),
                                      nhid.isEmpty() ? QVariant() : QVariant(nhid)) &&
                          rs.setValue(QStringLiteral("FstRevDate"), today) &&
                          rs.setValue(QStringLiteral("LstRevDate"), today) &&
                          rs.setValue(QStringLiteral("IVRDate"), today) &&
                          rs.setValue(QStringLiteral("LstModDate"), now) &&
                          rs.setValue(QStringLiteral("Deceased"), false) &&
                          ApplyNewReviewWorkflow(rs);
               }) &&
           add("Patient_History", none) && add("Medical_Problems", none) && add("Therapy", none) &&
           add("Intervention_Record_Form",
               [&](db::Recordset& rs) {
                   return rs.setValue(QStringLiteral("REVIEWDATE"), today);
               }) &&
           add("Comprehensive_Med_Review",
               [&](db::Recordset& rs) { return rs.setValue(QStringLiteral("CMR_date"), today); });
}

bool CreateReviewRecord(db::Database& database, QString* nhid, QString* reviewId,
                        db::Error* error) {
    // An unknown or empty nhid is replaced by the chosen facility; *nhid stays as given only when
    // no facility exists.
    const QString facility = FacilityForNewReview(database, *nhid);
    if (!facility.isEmpty())
        *nhid = facility;
    const QString id = NewGuidText();
    const bool ok = inTransaction(
        database, error, [&](db::Error& e) { return AddReviewRows(database, id, *nhid, &e); });
    // The identifier is handed out only after the commit, so on failure *reviewId is untouched.
    if (ok)
        *reviewId = id;
    return ok;
}

bool CopyReviewForward(db::Database& database, const QString& oldId, QString* newId,
                       db::Error* error) {
    const QString id = NewGuidText();
    const bool ok = inTransaction(database, error, [&](db::Error& e) {
        db::Recordset oldPat(database);
        if (!openRows(oldPat, "Patient_Details", oldId, db::RecordsetType::Snapshot))
            return fail(e, oldPat.lastError());
        // The old review must have a Patient_Details row. Otherwise the work fails with the error
        // built here, which inTransaction passes on because its number is not 0.
        if (oldPat.eof()) {
            db::Error gone;
            gone.number = 3021;
            gone.text = QStringLiteral("No current record.");
            return fail(e, gone);
        }
        // The new review goes into the old one's facility; FacilityForNewReview is not consulted.
        const QString nhid = oldPat.value(QStringLiteral("NHID")).toString();
        if (!AddReviewRows(database, id, nhid, &e))
            return false;
        const QDate today = sys::Today();

        // The rows CreateReview just made, filled from the old review.
        db::Recordset pat(database), hist(database), prob(database), ther(database);
        struct Pair {
            const char* table;
            db::Recordset* target;
        };
        // The Patient_Details pass never skips, because the old row was checked above, so pat
        // holds the old values when the dates below are set over them.
        for (const Pair& p : {Pair{"Patient_Details", &pat}, Pair{"Patient_History", &hist},
                              Pair{"Medical_Problems", &prob}, Pair{"therapy", &ther}}) {
            db::Recordset old(database);
            // The new rows open as a Dynaset so they can be edited; the old rows only need to be
            // read.
            if (!openRows(*p.target, p.table, id, db::RecordsetType::Dynaset) ||
                !openRows(old, p.table, oldId, db::RecordsetType::Snapshot))
                return fail(e,
                            p.target->lastError().number ? p.target->lastError() : old.lastError());
            if (old.eof())
                continue; // nothing to carry
            // The copies stay in the edit buffers, and nothing is saved until the update loop at
            // the end.
            if (!db::EnsureEditing(*p.target) || !CopyFieldsExceptReviewID(old, *p.target))
                return fail(e, p.target->lastError());
        }
        if (!pat.setValue(QStringLiteral("LstRevDate"), today) ||
            !pat.setValue(QStringLiteral("LstModDate"), sys::Now()) ||
            !pat.setValue(QStringLiteral("IVRDate"), today) || !ApplyNewReviewWorkflow(pat))
            return fail(e, pat.lastError().number ? pat.lastError() : database.lastError());

        // Tests and drugs: every row, numbers and dates as they were.
        for (const char* table : {"Test_Results", "DRUGS"}) {
            // These tables can hold many rows per review, so each old row becomes a new appended
            // row. ReviewID is set after the copy, because the copy skips it.
            db::Recordset old(database), target(database);
            if (!openRows(old, table, oldId, db::RecordsetType::Snapshot) ||
                !target.openTable(QLatin1String(table)))
                return fail(e, old.lastError().number ? old.lastError() : target.lastError());
            for (; !old.eof(); old.moveNext()) {
                if (!target.addNew() || !CopyFieldsExceptReviewID(old, target) ||
                    !target.setValue(kReviewId, id) || !target.update())
                    return fail(e, target.lastError());
            }
        }
        {
            db::Recordset old(database), target(database);
            if (!openRows(old, "DMMR", oldId, db::RecordsetType::Snapshot) ||
                !openRows(target, "DMMR", id, db::RecordsetType::Dynaset))
                return fail(e, old.lastError().number ? old.lastError() : target.lastError());
            // AddReviewRows makes no DMMR row, so one is added; when the new review already has
            // one, that row is edited instead.
            if (!old.eof()) {
                const bool ok = (target.eof() ? target.addNew() : target.edit()) &&
                                CopyFieldsExceptReviewID(old, target) &&
                                target.setValue(kReviewId, id) && target.update();
                if (!ok)
                    return fail(e, target.lastError());
            }
        }
        // Only what the copied fields show is done; the rest starts again.
        const WorkflowMask done = ComputeWorkflowComplete(pat, hist, prob, nullptr, nullptr);
        if (!pat.setValue(QStringLiteral("WorkflowComplete"), MaskToLong(done)))
            return fail(e, pat.lastError());
        for (db::Recordset* rs : {&pat, &hist, &prob, &ther}) {
            // Only rows still being edited are saved; a table whose old row was missing was never
            // put into editing and is skipped.
            if (rs->editMode() != db::EditMode::None && !rs->update())
                return fail(e, rs->lastError());
        }
        return true;
    });
    // As in CreateReviewRecord, *newId is set only after a commit.
    if (ok)
        *newId = id;
    return ok;
}

QStringList ReviewTables() {
    // Delete follows this order, and each name is put in brackets in the DELETE text.
    return {QStringLiteral("Patient_Details"),
            QStringLiteral("Patient_History"),
            QStringLiteral("Medical_Problems"),
            QStringLiteral("Test_Results"),
            QStringLiteral("therapy"),
            QStringLiteral("Intervention_Record_Form"),
            QStringLiteral("Comprehensive_Med_Review"),
            QStringLiteral("drugs"),
            QStringLiteral("DMMR")};
}

bool DeleteReviewRecord(db::Database& database, const QString& reviewId, db::Error* error) {
    return inTransaction(database, error, [&](db::Error& e) {
        for (const QString& table : ReviewTables()) {
            // Any failed DELETE rolls back the ones before it, so a review is not left half
            // deleted.
            if (!database.execute(QStringLiteral("DELETE FROM [%1] WHERE ReviewID = ?").arg(table),
                                  {reviewId}))
                return fail(e, database.lastError());
        }
        return true;
    });
}

bool SetPatientDeceased(db::Database& database, const QVariant& surname, const QVariant& name,
                        const QString& nhid, bool deceased, int* changed, db::Error* error) {
    // The clauses add their values in order, so each is made in its own statement.
    QVariantList params{deceased, sys::Now()};
    // For surname "Smith" and a Null name, the finished text ends "WHERE Surname = ? AND Name Is
    // Null AND NHID = ?" with params {deceased, now, "Smith", nhid}.
    QString sql = QStringLiteral("UPDATE Patient_Details SET Deceased = ?, LstModDate = ? WHERE ");
    sql += matchClause("Surname", surname, params);
    sql += QStringLiteral(" AND ");
    sql += matchClause("Name", name, params);
    sql += QStringLiteral(" AND NHID = ?");
    params << nhid;
    return inTransaction(database, error, [&](db::Error& e) {
        if (!database.execute(sql, params))
            return fail(e, database.lastError());
        if (changed)
            *changed = database.recordsAffected();
        return true;
    });
}

bool MovePatientReviews(db::Database& database, const QVariant& surname, const QVariant& name,
                        const QVariant& dob, const QString& nhid, int* moved, db::Error* error) {
    // The new facility is the first bound value, for the SET clause. Unlike SetPatientDeceased,
    // the WHERE has no NHID test, so matching reviews move from any facility.
    QVariantList params{nhid};
    QString sql = QStringLiteral("UPDATE Patient_Details SET NHID = ? WHERE ");
    sql += matchClause("Surname", surname, params);
    sql += QStringLiteral(" AND ");
    sql += matchClause("Name", name, params);
    sql += QStringLiteral(" AND ");
    sql += matchClause("DOB", dob, params);
    return inTransaction(database, error, [&](db::Error& e) {
        if (!database.execute(sql, params))
            return fail(e, database.lastError());
        if (moved)
            *moved = database.recordsAffected();
        return true;
    });
}

QStringList PatientReviewIds(db::Database& database, const QVariant& surname, const QVariant& name,
                             const std::optional<QVariant>& dob, const QString& nhid) {
    QVariantList params;
    QString sql = QStringLiteral("SELECT ReviewID FROM Patient_Details WHERE ");
    sql += matchClause("Surname", surname, params);
    sql += QStringLiteral(" AND ");
    sql += matchClause("Name", name, params);
    if (dob) {
        sql += QStringLiteral(" AND ");
        sql += matchClause("DOB", *dob, params);
    }
    if (!nhid.isEmpty()) {
        sql += QStringLiteral(" AND NHID = ?");
        params << nhid;
    }
    QStringList ids;
    db::Recordset rs(database);
    // Forward-only is enough for one pass. A failed open gives the same empty list as no match.
    if (rs.open(sql, db::RecordsetType::ForwardOnly, params))
        for (; !rs.eof(); rs.moveNext())
            ids << rs.value(0).toString();
    return ids;
}

qint32 NextPrintSynch(const QVariant& stored) {
    if (stored.isNull())
        return 1;
    // Only the low 24 bits are kept before adding 1: 16777215 gives 16777216, and 16777216 wraps
    // to 1.
    return qint32((stored.toLongLong() & 16777215) + 1);
}

bool ReviewExists(db::Database& database, const QString& reviewId) {
    // The review counts as present when the lookup returns a valid value.
    return database
        .scalar(QStringLiteral("SELECT ReviewID FROM Patient_Details WHERE ReviewID = ?"),
                {reviewId})
        .isValid();
}

} // namespace lumira
