/*
 * Holds the numbered schema patches that bring an older reviews database to the current revision,
 * and the helpers they share. ApplyPatch dispatches by number and returns -1 when the patch is
 * done, 0 when it failed with the cause in m_pending, and 1 when no patch has that number. Many
 * steps tolerate a rerun over a half-patched file: columns are added only when missing, and failed
 * statements are often recorded and passed over. Patches that alter System_Parameters close the
 * shared recordset m_params first and reopen it afterwards, because the caller then edits that
 * same recordset to store the revision.
 */
#include "SchemaPatches.h"

#include "db/Catalog.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "db/Values.h"
#include "helpers/DrugLookupKey.h"
#include "helpers/SqlText.h"
#include "sys/Clock.h"
#include "workflow/WorkflowCore.h"

#include <QThread>

namespace lumira {

namespace {

// The table behind m_params; reopen opens it again by this name.
const QString kParams = QStringLiteral("System_Parameters");

// Returns true for a valid QDateTime or QDate. Null and invalid values are false, and values of
// any other type count only when db::Values::dateFromStorage gives a valid date.
bool isDate(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return false;
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().isValid();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().isValid();
    return db::Values::dateFromStorage(v).isValid();
}

// A ReportSections row as patch4 inserts it, before the Workflow column existed.
struct OldSection {
    const char* report;
    int seq;
    const char* title;
    bool optional;
    bool print;
};

// The report layouts as the first revision with layouts had them (no workflow bits yet).
const OldSection kOldSections[] = {
    {"PMP", 1, "Resident Details", false, true},
    {"PMP", 2, "Relevant Social History", true, true},
    {"PMP", 3, "Health and Medical History", false, true},
    {"PMP", 4, "    Smoking History", true, true},
    {"PMP", 5, "    Caffeine History", true, true},
    {"PMP", 6, "    Alcohol History", true, true},
    {"PMP", 7, "    Dietary History", true, true},
    {"PMP", 8, "    Significant Medical History", true, true},
    {"PMP", 9, "    Significant Surgical History", true, true},
    {"PMP", 10, "Existing Conditions", true, true},
    {"PMP", 11, "Medical Problems Checklist", true, true},
    {"PMP", 12, "Relevant Laboratory Tests", true, true},
    {"PMP", 13, "Theraputic Information", false, true},
    {"PMP", 14, "    Allergies", true, true},
    {"PMP", 15, "    Current Medications", false, true},
    {"PMP", 16, "Other Information / Comments", true, true},
    {"CMR", 1, "Resident Details", false, true},
    {"CMR", 2, "Relevant Social History", true, true},
    {"CMR", 3, "Existing Conditions", true, true},
    {"CMR", 4, "Relevant Laboratory Tests", true, true},
    {"CMR", 5, "Current Medications", false, true},
    {"CMR", 6, "Review Findings", true, true},
    {"CMR", 7, "Actions and Interventions", true, true},
    {"CMR", 8, "Recommendations", true, true},
    {"CMR", 9, "Summary of Results / Outcomes", true, true},
    {"CMR", 10, "Pharmacist's Declaration", false, true},
    {"CMR", 11, "Doctor's Declaration", true, false},
};

// Gives Jet's boolean words for the SecOptional and SecPrint values that patch4 inserts.
QString yesNo(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// advance is stored for calls between long steps. It may be empty, which advance() checks before
// calling it.
SchemaPatches::SchemaPatches(db::Database& database, db::Recordset& systemParameters,
                             std::function<void()> advance)
    : m_db(database), m_params(systemParameters), m_advance(std::move(advance)) {}

// Executes one statement with optional bound values. On failure the error is kept in m_pending and
// false is returned. Many patches ignore the result, so a statement whose change already exists
// does not stop them, though its error stays in m_pending until it is cleared or overwritten.
bool SchemaPatches::run(const QString& jetSql, const QVariantList& params) {
    if (m_db.execute(jetSql, params))
        return true;
    m_pending = m_db.lastError();
    return false;
}

// Returns false when the table is missing as well as when the column is. The engine error from
// looking up a missing table is cleared, so it does not show as the patch's error.
bool SchemaPatches::hasField(const QString& table, const QString& column) {
    const db::TableDef def = m_db.tableDef(table);
    m_db.clearError();
    return def.isValid() && def.field(column);
}

bool SchemaPatches::hasIndex(const QString& table, const QString& index) {
    const db::TableDef def = m_db.tableDef(table);
    m_db.clearError();
    return def.isValid() && def.index(index);
}

// Does nothing and reports success when the column exists, which makes reruns harmless. jetType
// may carry modifiers, as in "LONG not null".
bool SchemaPatches::addColumn(const QString& table, const QString& column, const QString& jetType) {
    if (hasField(table, column))
        return true;
    return run(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column +
               QLatin1Char(' ') + jetType);
}

// Removes a column's default once the column has been filled. A missing table or column is a
// failure. A column without a default is left alone and counts as success.
bool SchemaPatches::dropFillDefault(const QString& table, const QString& column) {
    const db::TableDef def = m_db.tableDef(table);
    const db::FieldDef* field = def.isValid() ? def.field(column) : nullptr;
    if (!field) {
        m_pending = m_db.lastError();
        return false;
    }
    if (field->defaultValue.isEmpty())
        return true;
    // alterField takes a whole field definition, so the current one is copied with only its
    // default cleared, keeping type, size and flags.
    db::FieldDef changed = *field;
    changed.defaultValue.clear();
    if (m_db.alterField(def.name, field->name, changed))
        return true;
    m_pending = m_db.lastError();
    return false;
}

// No error is checked here; the reopen that follows reports whether the table can be opened again.
void SchemaPatches::closeParams() {
    m_params.close();
}

// Clears m_pending before opening, so errors left by run() calls since the last closeParams are
// dropped once the table opens again. Only a failed open is kept.
bool SchemaPatches::reopen() {
    m_params.close();
    m_pending.clear();
    if (m_params.openTable(kParams))
        return true;
    m_pending = m_params.lastError();
    return false;
}

void SchemaPatches::advance() {
    if (m_advance)
        m_advance();
}

// Lets a step record an error and report failure in a single return statement.
int SchemaPatches::failWith(const db::Error& error) {
    m_pending = error;
    return 0;
}

// Calls step until it succeeds, at most kConvertAttempts times, waiting 200 ms between tries. The
// step must leave its error in m_db.lastError, because that is what is tested; this is why the
// recordset steps copy their error there with restoreError. Any error other than kRowLocked or
// kFileInUse ends the loop at once with false.
bool SchemaPatches::retried(const std::function<bool()>& step) {
    // Only a busy file is worth another try; the connection's busy timeout already waited
    // before each failure, so a few tries bound the wait without hanging the start-up.
    for (int attempt = 1;; ++attempt) {
        if (step())
            return true;
        const int n = m_db.lastError().number;
        if (attempt >= kConvertAttempts || (n != db::kRowLocked && n != db::kFileInUse))
            return false;
        QThread::msleep(200);
    }
}

// Runs walk inside a transaction and returns its result. walk reports failure by returning 0 after
// failWith, and everything it did is then rolled back; any other value commits. A failed begin or
// commit also gives 0, with the engine error in m_pending.
int SchemaPatches::inOneTransaction(const std::function<int()>& walk) {
    if (!m_db.beginTrans())
        return failWith(m_db.lastError());
    const int r = walk();
    if (r == 0) {
        m_db.rollback();
        return 0;
    }
    if (!m_db.commitTrans()) {
        // Copied before the rollback, so the error kept is the commit's own.
        const db::Error e = m_db.lastError();
        m_db.rollback();
        return failWith(e);
    }
    return r;
}

// Drops the index named after the column, then the column itself. Both results are ignored and the
// error cleared, so a column or index already gone is not a failure. Only an index with exactly
// the column's name is removed this way.
void SchemaPatches::DropColumnAndIndex(const QString& table, const QString& column) {
    m_db.execute(QStringLiteral("DROP INDEX [") + column + QStringLiteral("] ON [") + table +
                 QLatin1Char(']'));
    m_db.execute(QStringLiteral("ALTER TABLE [") + table + QStringLiteral("] DROP COLUMN [") +
                 column + QLatin1Char(']'));
    m_db.clearError();
}

// Adds a required text column that holds the empty string in place of a value. allowZeroLength
// permits that value, and the default supplies it to rows that do not set it. An existing column
// is left untouched.
bool SchemaPatches::AddTextColumn(const QString& table, const QString& column, int size) {
    if (hasField(table, column))
        return true;
    db::FieldDef field = db::FieldDef::text(column, size);
    field.defaultValue = QStringLiteral("=\"\"");
    field.required = true;
    field.allowZeroLength = true;
    if (m_db.addField(table, field))
        return true;
    m_pending = m_db.lastError();
    return false;
}

// Returns -1 when the column already has the size or was changed, and 0 with m_pending set when
// the table or column is missing or the change fails. Example: a NAME already at Text(255) gives
// -1 without touching the table, which lets patch18 repeat patch11's change.
int SchemaPatches::ResizeTextColumn(const QString& table, const QString& column, int size) {
    const db::TableDef def = m_db.tableDef(table);
    const db::FieldDef* field = def.isValid() ? def.field(column) : nullptr;
    if (!field) {
        m_pending = m_db.lastError();
        return 0;
    }
    if (field->size == size)
        return -1;
    // One rebuild of the table: the column keeps its place, type, default, required and
    // empty-text settings and its description, and a row too long for the new size leaves
    // the table as it was.
    db::FieldDef resized = *field;
    resized.size = size;
    if (m_db.alterField(def.name, field->name, resized))
        return -1;
    m_pending = m_db.lastError();
    return 0;
}

// Replaces a table's old keys with text identifiers. reviewKey, when given, is the column whose
// values become ReviewID; ownKey is the column whose values become newKey. Each value passes
// through MapOldKey together with the target column name. The new columns are added, every row is
// filled in one transaction, the old columns and their indexes are dropped, and a key or index is
// built on each new column. Returns -1 after calling advance, or 0 with m_pending set.
int SchemaPatches::ConvertKeyColumns(const QString& table, bool primaryKey,
                                     const QString& reviewKey, const QString& ownKey,
                                     const QString& newKey) {
    const db::TableDef before = m_db.tableDef(table);
    if (!before.isValid())
        return failWith(m_db.lastError());
    // A table an earlier, interrupted run converted already keeps the identifiers it got.
    const bool walkReview = !reviewKey.isEmpty() && before.field(reviewKey);
    const bool walkOwn = !newKey.isEmpty() && before.field(ownKey);

    // Column additions are retried, but their results are ignored; the check of the finished table
    // further down decides success.
    if (!reviewKey.isEmpty() && !before.field(QStringLiteral("ReviewID")))
        retried([&] {
            return m_db.execute(QStringLiteral("ALTER TABLE [") + table +
                                QStringLiteral("] ADD COLUMN ReviewID Text(40)"));
        });
    if (!newKey.isEmpty() && !before.field(newKey))
        retried([&] {
            return m_db.execute(QStringLiteral("ALTER TABLE [") + table +
                                QStringLiteral("] ADD COLUMN [") + newKey +
                                QStringLiteral("] Text(40)"));
        });

    // The rows are walked only while an old key column is still present. If the table cannot be
    // opened or a row cannot be written, everything the walk did is rolled back.
    if ((walkReview || walkOwn) && !inOneTransaction([&] {
            db::Recordset rs(m_db);
            if (!retried([&] {
                    // openTable's error is moved into m_db so that retried can judge it.
                    return rs.openTable(table) || (m_db.restoreError(rs.lastError()), false);
                }))
                return failWith(rs.lastError());
            while (!rs.eof()) {
                bool ok = retried([&] {
                    if (!rs.edit())
                        return m_db.restoreError(rs.lastError()), false;
                    if (walkReview)
                        rs.setValue(QStringLiteral("ReviewID"),
                                    MapOldKey(rs.value(reviewKey), QStringLiteral("ReviewID")));
                    if (walkOwn)
                        rs.setValue(newKey, MapOldKey(rs.value(ownKey), newKey));
                    if (rs.update())
                        return true;
                    const db::Error e = rs.lastError();
                    rs.cancelUpdate();
                    m_db.restoreError(e);
                    return false;
                });
                if (!ok)
                    return failWith(m_db.lastError());
                rs.moveNext();
            }
            rs.close();
            // -1 tells inOneTransaction to commit.
            return -1;
        }))
        return 0;

    // The old primary key is dropped whatever it covered. A failure, as on a table without one, is
    // cleared.
    m_db.execute(QStringLiteral("DROP INDEX PrimaryKey ON [") + table + QLatin1Char(']'));
    m_db.clearError();
    if (!reviewKey.isEmpty()) {
        DropColumnAndIndex(table, reviewKey);
        retried([&] {
            return m_db.execute(
                primaryKey
                    ? QStringLiteral("ALTER TABLE [") + table +
                          QStringLiteral("] ADD CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID)")
                    : QStringLiteral("CREATE INDEX ReviewID ON [") + table +
                          QStringLiteral("](ReviewID)"));
        });
    }
    if (!newKey.isEmpty()) {
        DropColumnAndIndex(table, ownKey);
        // The new own key becomes primary only when no review key is converted. Doctor, with only
        // key to DoctorID, gets PRIMARY KEY (DoctorID), while Patient_Details keeps ReviewID as
        // primary and gets a plain index on NHID.
        const bool newIsKey = reviewKey.isEmpty() && primaryKey;
        retried([&] {
            return m_db.execute(
                newIsKey ? QStringLiteral("ALTER TABLE [") + table +
                               QStringLiteral("] ADD CONSTRAINT PrimaryKey "
                                              "PRIMARY KEY ([") +
                               newKey + QStringLiteral("])")
                         : QStringLiteral("CREATE INDEX [") + newKey + QStringLiteral("] ON [") +
                               table + QStringLiteral("]([") + newKey + QStringLiteral("])"));
        });
    }

    // Judged by what the table looks like now, not by each statement: a statement that
    // failed because an earlier run made its change is fine, a key that is missing is not.
    const db::TableDef after = m_db.tableDef(table);
    auto keyOn = [&after](const QString& column, bool primary) {
        for (const db::IndexDef& idx : after.indexes)
            if (idx.fields.size() == 1 &&
                idx.fields.first().compare(column, Qt::CaseInsensitive) == 0 &&
                (!primary || idx.primary))
                return true;
        return false;
    };
    // Example for DRUGS, which is not primary and converts PatientKey to ReviewID: done needs
    // ReviewID present, PatientKey gone, and a one-column index on ReviewID, primary or not.
    bool done = after.isValid();
    if (done && !reviewKey.isEmpty())
        done = after.field(QStringLiteral("ReviewID")) && !after.field(reviewKey) &&
               keyOn(QStringLiteral("ReviewID"), primaryKey);
    if (done && !newKey.isEmpty())
        done = after.field(newKey) && !after.field(ownKey) &&
               keyOn(newKey, reviewKey.isEmpty() && primaryKey);
    if (!done) {
        // When no engine error explains the wrong shape, an error naming the table is built
        // instead.
        m_pending =
            m_db.lastError().isSet()
                ? m_db.lastError()
                : db::Error{
                      db::kEngineFailure,
                      QStringLiteral("The keys of table %1 could not be converted.").arg(table),
                      {}};
        return 0;
    }
    m_db.clearError();
    advance();
    return -1;
}

// Each patch starts with no pending or engine error, so m_pending afterwards belongs to this patch
// alone. Any number without a case returns 1, which ends ReviseDatabase's loop.
int SchemaPatches::ApplyPatch(int number) {
    m_pending.clear();
    m_db.clearError();
    switch (number) {
    case 1:
        return patch1();
    case 2:
        return patch2();
    case 3:
        return patch3();
    case 4:
        return patch4();
    case 5:
        // Returns -1 even when the index already exists; the statement's error is only kept in
        // m_pending.
        run(QStringLiteral("CREATE INDEX LstModDate ON Patient_Details(lstmoddate)"));
        return -1;
    case 6:
        // The engine checks every stored query whenever a column of any table changes, so a
        // query naming a column the table does not have yet (NHID arrives with the key
        // conversion, which also removes this query; nothing reads it) would block every later
        // patch: it is only stored where it can run.
        if (hasField(QStringLiteral("Patient_Details"), QStringLiteral("NHID")) &&
            !m_db.createQueryDef(QStringLiteral("qryMostRecentReviews"),
                                 QStringLiteral("SELECT Surname, Name, NHID, Max(IVRDate) AS "
                                                "MostRecentDate FROM Patient_Details GROUP BY "
                                                "Surname, Name, NHID")))
            m_pending = m_db.lastError();
        // m_pending may be set by a failed createQueryDef, but the patch still counts as done.
        return -1;
    case 7:
        return patch7();
    case 8:
        // Builds OnePatient on the old NHKey column; patch13 drops it and makes it again on NHID.
        run(QStringLiteral("CREATE INDEX OnePatient ON Patient_Details(Surname,Name,NHKey)"));
        return -1;
    case 9:
        return patch9();
    case 10:
        return patch10();
    case 11:
        return patch11();
    case 12:
        return patch12();
    case 13:
        return patch13();
    case 14:
        return patch14();
    case 15:
        return patch15();
    case 16:
        return patch16();
    case 17:
        return patch17();
    case 18:
        return patch18();
    case 19:
        return patch19();
    case 20:
        return patch20();
    default:
        return 1;
    }
}

// Adds DBRevision set to 0 and proves it readable through the reopened recordset. It then drops
// DBVersion and succeeds only once reading DBVersion fails with kNoSuchItem.
int SchemaPatches::patch1() {
    closeParams();
    addColumn(kParams, QStringLiteral("DBRevision"), QStringLiteral("LONG"));
    run(QStringLiteral("UPDATE System_Parameters SET DBRevision = 0"));
    if (!reopen())
        return 0;
    // The value is read only for its error: an unknown field leaves lastError set.
    m_params.value(QStringLiteral("DBRevision"));
    if (m_params.lastError().isSet())
        return failWith(m_params.lastError());
    closeParams();
    run(QStringLiteral("ALTER TABLE System_Parameters DROP COLUMN DBVersion"));
    if (!reopen())
        return 0;
    m_params.value(QStringLiteral("DBVersion"));
    if (m_params.lastError().number == db::kNoSuchItem) {
        m_params.clearError();
        return -1;
    }
    // Reading DBVersion worked, so the column survived the drop; that is reported as a failure of
    // its own.
    if (!m_params.lastError().isSet())
        m_pending = {db::kEngineFailure,
                     QStringLiteral("System_Parameters still has the field DBVersion."),
                     {}};
    else
        m_pending = m_params.lastError();
    return 0;
}

// Numbers each patient's drugs 1, 2, 3 and so on in both SeqAdd and SeqDisplay, restarting at each
// new PatientKey: keys 7, 7, 9 get 1, 2, 1.
int SchemaPatches::patch2() {
    addColumn(QStringLiteral("Drugs"), QStringLiteral("SeqDisplay"), QStringLiteral("DOUBLE"));
    addColumn(QStringLiteral("Drugs"), QStringLiteral("SeqAdd"), QStringLiteral("LONG"));
    db::Recordset rs(m_db);
    if (!rs.open(QStringLiteral("select * from Drugs order by PatientKey")))
        return failWith(rs.lastError());
    // The columns may still be missing if addColumn failed, so their presence is checked before
    // any row is touched.
    if (!rs.hasField(QStringLiteral("SeqDisplay")) || !rs.hasField(QStringLiteral("SeqAdd")))
        return failWith({db::kNoSuchItem, db::errorText(db::kNoSuchItem), {}});
    // Every row is written in one transaction, so a failure leaves no row renumbered.
    return inOneTransaction([&] {
        QVariant previous = 0;
        int counter = 0;
        while (!rs.eof()) {
            const QVariant key = rs.value(QStringLiteral("PatientKey"));
            // A change in nullness also counts as a new patient, so null keys form their own
            // group. previous starts as 0, and a first key of 0 still gets counter 1.
            if (key.isNull() != previous.isNull() || key.toLongLong() != previous.toLongLong())
                counter = 0;
            previous = key;
            ++counter;
            // A moveNext that fails without an error is the normal end of the rows; only a set
            // error stops the walk.
            if (!rs.edit() || !rs.setValue(QStringLiteral("SeqAdd"), counter) ||
                !rs.setValue(QStringLiteral("SeqDisplay"), double(counter)) || !rs.update() ||
                (!rs.moveNext() && rs.lastError().isSet()))
                return failWith(rs.lastError());
        }
        return -1;
    });
}

// Skips when the index exists. The index is created on the table name as tableDef reports it, and
// the result comes from check().
int SchemaPatches::patch3() {
    const db::TableDef drugs = m_db.tableDef(QStringLiteral("Drugs"));
    if (!drugs.isValid())
        return failWith(m_db.lastError());
    if (drugs.index(QStringLiteral("DrugDisplayOrder")))
        return -1;
    db::IndexDef idx;
    idx.name = QStringLiteral("DrugDisplayOrder");
    idx.fields = {QStringLiteral("PatientKey"), QStringLiteral("SeqDisplay")};
    if (!m_db.createIndex(drugs.name, idx))
        m_pending = m_db.lastError();
    return check() ? -1 : 0;
}

// Creates ReportSections and fills it from kOldSections. It also adds the Viewport and Tabs
// settings and the Deceased column, and gives every DMMR text and memo column an empty-string
// default.
int SchemaPatches::patch4() {
    run(QStringLiteral("CREATE TABLE ReportSections (ReportName Text(3) not null, SecSeq Long not "
                       "null, SecTitle Text(50) not null, SecOptional YesNo not null, SecPrint "
                       "YesNo not null, CONSTRAINT PrimaryKey PRIMARY KEY (ReportName, SecSeq))"));
    // On a rerun the table exists, and each insert breaks the (ReportName, SecSeq) key; those
    // failures are passed over.
    for (const OldSection& s : kOldSections)
        run(QStringLiteral("INSERT INTO ReportSections (ReportName, SecSeq, SecTitle, "
                           "SecOptional, SecPrint) VALUES (\"%1\", %2, \"%3\", %4, %5)")
                .arg(QLatin1String(s.report))
                .arg(s.seq)
                .arg(QString::fromUtf8(s.title), yesNo(s.optional), yesNo(s.print)));
    {
        db::Recordset rs(m_db);
        if (!rs.openTable(QStringLiteral("ReportSections")) || !rs.moveLast())
            return failWith(rs.lastError());
        // kOldSections has 27 rows; fewer than 20 rows in the table stops the patch.
        if (rs.recordCount() < 20)
            return failWith(
                {db::kEngineFailure, QStringLiteral("ReportSections holds too few rows."), {}});
    }
    closeParams();
    addColumn(kParams, QStringLiteral("Viewport"), QStringLiteral("YesNo"));
    addColumn(kParams, QStringLiteral("Tabs"), QStringLiteral("YesNo"));
    if (!reopen())
        return 0;
    run(QStringLiteral("UPDATE Nursing_home SET Name = \"Example Nursing Home\" WHERE Name = "
                       "\"Greenhill Retirement Village\""));
    addColumn(QStringLiteral("Patient_Details"), QStringLiteral("Deceased"),
              QStringLiteral("YesNo not null"));
    // DMMR is made only when missing, keyed on PatientKey; patch13 later moves that key to
    // ReviewID.
    if (!m_db.tableExists(QStringLiteral("DMMR"))) {
        run(QStringLiteral(
            "CREATE TABLE DMMR (PatientKey Long not null, Addr1 Text(40) not null, Addr2 "
            "Text(40) not null, Addr3 Text(40) not null, Suburb Text(25) not null, State "
            "Text(17) not null, PostCode Text(6) not null, Medicare Text(20) not null, DVA "
            "Text(20) not null, IssueVision YesNo not null, IssueHearing YesNo not null, "
            "IssueLiteracy YesNo not null, IssueSwallowing YesNo not null, IssueCognition YesNo "
            "not null, IssueDexterity YesNo not null, IssueOther Memo not null, VaccTetanus "
            "YesNo not null, VaccRubella YesNo not null, VaccHepA YesNo not null, VaccHepB "
            "YesNo not null, VaccFlu YesNo not null, VaccOther Memo not null, SelfMedicated "
            "YesNo not null, AidsEquip Memo not null, ReportMethod Memo not null, "
            "HandlingAndExpiry Memo not null, CONSTRAINT PrimaryKey PRIMARY KEY (PatientKey))"));
    }
    const db::TableDef dmmr = m_db.tableDef(QStringLiteral("DMMR"));
    // Every text and memo column of DMMR, made here or earlier, is allowed the empty string and is
    // given an empty default unless its default already reads "". Errors of these steps are
    // cleared, and the patch returns -1 regardless.
    for (const db::FieldDef& f : dmmr.fields) {
        if (f.type != db::dbText && f.type != db::dbMemo)
            continue;
        m_db.setAllowZeroLength(dmmr.name, f.name, true);
        if (f.defaultValue != QLatin1String("\"\"")) {
            db::FieldDef changed = f;
            changed.defaultValue = QStringLiteral("=\"\"");
            m_db.alterField(dmmr.name, f.name, changed);
        }
    }
    m_db.clearError();
    return -1;
}

// Adds PrintSynch while m_params is closed. The outcome comes from check() after reopening.
int SchemaPatches::patch7() {
    closeParams();
    addColumn(kParams, QStringLiteral("PrintSynch"), QStringLiteral("LONG"));
    advance();
    reopen();
    return check() ? -1 : 0;
}

// Drops the old DRUG table, makes Abbreviations and its indexes where missing, and adds the CMR
// Nurse's Notes section.
int SchemaPatches::patch9() {
    run(QStringLiteral("DROP TABLE DRUG"));
    if (!m_db.tableExists(QStringLiteral("Abbreviations")))
        run(QStringLiteral("CREATE TABLE Abbreviations (AbbreviationID Long not null, Keyword "
                           "Text(20) not null, FullText Text(255) not null, CONSTRAINT PrimaryKey "
                           "PRIMARY KEY (AbbreviationID))"));
    run(QStringLiteral("CREATE INDEX AbbreviationID ON Abbreviations (AbbreviationID)"));
    run(QStringLiteral("CREATE INDEX AbbreviationKeyword ON Abbreviations (Keyword)"));
    // Run again over a half-patched database, the row is not moved or added twice.
    if (m_db.scalar(QStringLiteral("SELECT count(*) FROM ReportSections WHERE ReportName = "
                                   "\"CMR\" AND SecTitle = \"Nurse's Notes\""))
            .toInt() == 0) {
        // Rows from 11 on move up first, so position 11 is free under the (ReportName, SecSeq)
        // key. Doctor's Declaration goes from 11 to 12, matching kSections.
        run(QStringLiteral("UPDATE ReportSections SET SecSeq = SecSeq + 1 WHERE ReportName = "
                           "\"CMR\" AND SecSeq >= 11"));
        run(QStringLiteral("INSERT INTO ReportSections (ReportName, SecSeq, SecTitle, SecOptional, "
                           "SecPrint) VALUES (\"CMR\", 11, \"Nurse's Notes\", True, False)"));
    }
    return -1;
}

// Only the DMMR column must succeed; the two print settings rest on check().
int SchemaPatches::patch10() {
    if (!addColumn(QStringLiteral("DMMR"), QStringLiteral("VaccPneumococcal"),
                   QStringLiteral("YesNo NOT NULL")))
        return 0;
    closeParams();
    addColumn(kParams, QStringLiteral("PrintFont"), QStringLiteral("Text(100)"));
    addColumn(kParams, QStringLiteral("PrintFontSize"), QStringLiteral("Text(3)"));
    advance();
    reopen();
    return check() ? -1 : 0;
}

int SchemaPatches::patch11() {
    // Any ResizeTextColumn returning 0 stops the patch. The -1 it returns on success or when
    // nothing changes is true, so the chain goes on.
    if (!ResizeTextColumn(QStringLiteral("DRUGS"), QStringLiteral("NAME"), 255) ||
        !ResizeTextColumn(QStringLiteral("Patient_History"), QStringLiteral("PackPerDay"), 12) ||
        !ResizeTextColumn(QStringLiteral("Patient_History"), QStringLiteral("CafPerDay"), 12) ||
        !ResizeTextColumn(QStringLiteral("Patient_History"), QStringLiteral("AlcoPerDay"), 12))
        return 0;
    return -1;
}

// Removes the fields new, mod, modified and locked from every table, then drops the old numeric
// key columns, their indexes and the Help, Purpose and Result tables.
int SchemaPatches::patch12() {
    // The files hold no relations and no table properties such as OrderBy: a Jet file's are
    // not carried over when it is converted, so only the fields are left to remove.
    for (const QString& table : m_db.tableNames()) {
        // Names starting with MSys are the engine's system tables and are left alone.
        if (table.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
            continue;
        for (const char* field : {"new", "mod", "modified", "locked"})
            if (hasField(table, QLatin1String(field)))
                m_db.execute(QStringLiteral("ALTER TABLE [") + table +
                             QStringLiteral("] DROP COLUMN [") + QLatin1String(field) +
                             QLatin1Char(']'));
    }
    // Drop failures from the loop are cleared. Those of the run() calls below stay in m_pending
    // but do not change the -1 result.
    m_db.clearError();
    const QString cmr = QStringLiteral("Comprehensive_Med_Review");
    const QString drugs = QStringLiteral("DRUGS");
    const QString irf = QStringLiteral("Intervention_Record_Form");
    const QString tests = QStringLiteral("Test_Results");
    // Indexes with their own names go before DropColumnAndIndex removes their columns, since that
    // helper only drops the index called after the column.
    run(QStringLiteral("DROP INDEX PatientKey ON Comprehensive_Med_Review"));
    run(QStringLiteral("DROP INDEX PatientKey1 ON Comprehensive_Med_Review"));
    DropColumnAndIndex(cmr, QStringLiteral("key"));
    DropColumnAndIndex(cmr, QStringLiteral("IVRKey"));
    run(QStringLiteral("DROP INDEX DrugDisplayOrder ON DRUGS"));
    DropColumnAndIndex(drugs, QStringLiteral("interventionKey"));
    DropColumnAndIndex(drugs, QStringLiteral("key"));
    run(QStringLiteral("DROP INDEX idnumber ON Intervention_Record_Form"));
    run(QStringLiteral("DROP INDEX patientkey ON Intervention_Record_Form"));
    DropColumnAndIndex(irf, QStringLiteral("key"));
    DropColumnAndIndex(irf, QStringLiteral("idnumber"));
    run(QStringLiteral("DROP INDEX idnumber ON Test_Results"));
    DropColumnAndIndex(tests, QStringLiteral("key"));
    DropColumnAndIndex(tests, QStringLiteral("IVRkey"));
    DropColumnAndIndex(QStringLiteral("Medical_Problems"), QStringLiteral("key"));
    DropColumnAndIndex(QStringLiteral("Patient_History"), QStringLiteral("key"));
    DropColumnAndIndex(QStringLiteral("therapy"), QStringLiteral("key"));
    run(QStringLiteral("DROP TABLE Help"));
    run(QStringLiteral("DROP TABLE Purpose"));
    run(QStringLiteral("DROP TABLE Result"));
    return -1;
}

// Converts each table's keys in turn with ConvertKeyColumns and stops at the first failure. Tables
// done earlier keep their new identifiers when the patch runs again.
int SchemaPatches::patch13() {
    // Removed first rather than last: every stored query is checked when a column is dropped.
    m_db.deleteQueryDef(QStringLiteral("qryMostRecentReviews"));
    m_db.clearError();
    // The empty string here means the table has no such column for that argument.
    const QString none;
    const QString patientKey = QStringLiteral("PatientKey");
    const QString key = QStringLiteral("key");
    // convert is true for the -1 success result and false for 0.
    auto convert = [&](const char* table, bool pk, const QString& rk, const QString& ok,
                       const QString& nk) {
        return ConvertKeyColumns(QLatin1String(table), pk, rk, ok, nk) != 0;
    };
    if (!convert("Comprehensive_Med_Review", true, patientKey, none, none) ||
        !convert("DMMR", true, patientKey, none, none))
        return 0;
    // Each doctor gets an identifier of its own. The old key is unique, so its index goes
    // first (the conversion drops it anyway) or no row could be set to 0.
    if (hasField(QStringLiteral("Doctor"), key)) {
        run(QStringLiteral("DROP INDEX PrimaryKey ON Doctor"));
        run(QStringLiteral("UPDATE Doctor SET key=0"));
    }
    if (!convert("Doctor", true, none, key, QStringLiteral("DoctorID")))
        return 0;
    // DrugDisplayOrder names PatientKey, so it is dropped before the conversion and built again on
    // ReviewID after it. OnePatient and the Patient_Key indexes are handled the same way.
    run(QStringLiteral("DROP INDEX DrugDisplayOrder ON DRUGS"));
    if (!convert("DRUGS", false, patientKey, none, none))
        return 0;
    run(QStringLiteral("CREATE INDEX DrugDisplayOrder ON DRUGS(ReviewID, SeqDisplay)"));
    if (!convert("Intervention_Record_Form", true, patientKey, none, none))
        return 0;
    run(QStringLiteral("DROP INDEX Patient_Key ON Medical_Problems"));
    if (!convert("Medical_Problems", true, patientKey, none, none) ||
        !convert("Nursing_home", true, none, key, QStringLiteral("NHID")))
        return 0;
    run(QStringLiteral("DROP INDEX OnePatient ON Patient_Details"));
    // One call converts key to ReviewID and NHKey to NHID.
    if (!convert("Patient_Details", true, key, QStringLiteral("NHKey"), QStringLiteral("NHID")))
        return 0;
    run(QStringLiteral("CREATE INDEX OnePatient ON Patient_Details(Surname, Name, NHID)"));
    run(QStringLiteral("DROP INDEX Patient_Key ON Patient_History"));
    if (!convert("Patient_History", true, patientKey, none, none) ||
        !convert("Test_Results", false, patientKey, none, none) ||
        !convert("therapy", true, patientKey, none, none) ||
        !convert("User_Details", true, none, key, QStringLiteral("UserID")))
        return 0;
    return -1;
}

// Adds the workflow columns and settings and writes each report section's Workflow value. It then
// derives the default workflow mask, fills it into every review, and drops the fill defaults of
// the new required columns.
int SchemaPatches::patch14() {
    const QString pd = QStringLiteral("Patient_Details");
    for (const char* column : {"WorkflowRequired", "WorkflowComplete", "WorkflowManual"})
        addColumn(pd, QLatin1String(column), QStringLiteral("LONG not null"));
    addColumn(pd, QStringLiteral("Sent"), QStringLiteral("Date"));
    addColumn(pd, QStringLiteral("Billed"), QStringLiteral("Date"));
    addColumn(QStringLiteral("ReportSections"), QStringLiteral("Workflow"),
              QStringLiteral("LONG not null"));
    const struct {
        int workflow;
        const char* where;
    } sections[] = {
        {1, " where SecSeq=1"},
        {2, " where ReportName='CMR' and SecSeq=2"},
        {8, " where ReportName='CMR' and SecSeq=3"},
        {16, " where ReportName='CMR' and SecSeq=4"},
        {32, " where ReportName='CMR' and SecSeq=5"},
        {256, " where ReportName='CMR' and SecSeq=6"},
        {512, " where ReportName='CMR' and SecSeq=7"},
        {512, " where ReportName='CMR' and SecSeq=8"},
        {67108864, " where ReportName='CMR' and SecSeq=9"},
        {2, " where ReportName='PMP' and SecSeq=2"},
        {4, " where ReportName='PMP' and SecSeq=8"},
        {4, " where ReportName='PMP' and SecSeq=9"},
        {8, " where ReportName='PMP' and SecSeq=10"},
        {8, " where ReportName='PMP' and SecSeq=11"},
        {16, " where ReportName='PMP' and SecSeq=12"},
        {32, " where ReportName='PMP' and SecSeq=15"},
    };
    // The values match the Workflow column of kSections; the first entry sets SecSeq 1 of both
    // reports to 1.
    for (const auto& s : sections)
        run(QStringLiteral("UPDATE ReportSections set Workflow = ") + QString::number(s.workflow) +
            QLatin1String(s.where));
    // The workflow bits of sections that are not printed are not required by default.
    qint64 unprinted = 0;
    {
        db::Recordset rs(m_db);
        // Groups the rows by Workflow and keeps a group when any row in it has SecPrint false;
        // each kept value is ORed into unprinted.
        if (rs.open(QStringLiteral("select Workflow from ReportSections group by Workflow "
                                   "having min(SecPrint)=0"),
                    db::RecordsetType::Snapshot)) {
            for (; !rs.eof(); rs.moveNext())
                unprinted |= rs.value(0).toLongLong();
        } else {
            m_pending = rs.lastError();
        }
    }
    closeParams();
    for (const char* column : {"WarnReviewDaysOld", "FollowUpDaysOld", "WorkflowDefault"})
        addColumn(kParams, QLatin1String(column), QStringLiteral("LONG not null"));
    // Worked example: with unprinted 0, m = 234885951 | 16777216. The two share no bits, so m =
    // 251663167, the WorkflowDefault a new file is created with. Any unprinted bit inside
    // 234885951 is removed from m.
    const qint64 m = (~unprinted & 234885951) | 16777216;
    // 180 and 14 are also the values a new file is given.
    run(QStringLiteral("UPDATE System_Parameters SET WarnReviewDaysOld = 180, FollowUpDaysOld = "
                       "14, WorkflowDefault = ") +
        QString::number(m));
    run(QStringLiteral("UPDATE Patient_Details SET WorkflowRequired = ") + QString::number(m) +
        QStringLiteral(", WorkflowManual = ") + QString::number(201326592));
    // The rows are filled: the columns lose the default that adding them needed.
    bool shaped = true;
    for (const char* column : {"WorkflowRequired", "WorkflowComplete", "WorkflowManual"})
        shaped = dropFillDefault(pd, QLatin1String(column)) && shaped;
    shaped =
        dropFillDefault(QStringLiteral("ReportSections"), QStringLiteral("Workflow")) && shaped;
    for (const char* column : {"WarnReviewDaysOld", "FollowUpDaysOld", "WorkflowDefault"})
        shaped = dropFillDefault(kParams, QLatin1String(column)) && shaped;
    // Kept aside because reopen clears m_pending.
    const db::Error shapeError = m_pending;
    if (!reopen())
        return 0;
    if (!shaped)
        return failWith(shapeError);
    const QVariant warn = m_params.value(QStringLiteral("WarnReviewDaysOld"));
    if (m_params.lastError().isSet())
        return failWith(m_params.lastError());
    // A WarnReviewDaysOld still 0 after the update means the update did not take, and that is a
    // failure.
    return warn.toLongLong() != 0 ? -1 : 0;
}

int SchemaPatches::patch15() {
    closeParams();
    addColumn(kParams, QStringLiteral("DrugSortOrder"), QStringLiteral("Text(50)"));
    // FSID is also the value a new file starts with.
    run(QStringLiteral("UPDATE System_Parameters SET DrugSortOrder = \"FSID\""));
    advance();
    reopen();
    return check() ? -1 : 0;
}

// Drops revdate and adds DrugLookup. In one transaction it gives each drug its lookup key and,
// where ModDate is not a date, the IVRDate of its review. It then builds the two lookup indexes
// and adds the LookupPurpose setting.
int SchemaPatches::patch16() {
    DropColumnAndIndex(QStringLiteral("DRUGS"), QStringLiteral("revdate"));
    addColumn(QStringLiteral("DRUGS"), QStringLiteral("DrugLookup"), QStringLiteral("Text(50)"));
    {
        db::Recordset reviews(m_db);
        db::Recordset drugs(m_db);
        // Patient_Details is opened on its primary key, so seek can find a review by ReviewID.
        if (!reviews.openTable(QStringLiteral("Patient_Details")) ||
            !reviews.setIndex(QStringLiteral("PrimaryKey")))
            return failWith(reviews.lastError());
        if (!drugs.openTable(QStringLiteral("DRUGS")))
            return failWith(drugs.lastError());
        if (!inOneTransaction([&] {
                for (; !drugs.eof(); drugs.moveNext()) {
                    if (!drugs.edit())
                        return failWith(drugs.lastError());
                    if (!isDate(drugs.value(QStringLiteral("ModDate")))) {
                        // A drug whose review is not found keeps the ModDate it had.
                        reviews.seek(QStringLiteral("="),
                                     {drugs.value(QStringLiteral("ReviewID"))});
                        if (!reviews.noMatch())
                            drugs.setValue(QStringLiteral("ModDate"),
                                           reviews.value(QStringLiteral("IVRDate")));
                    }
                    // Every row gets DrugLookupKey of its NAME, whether or not its date changed.
                    drugs.setValue(QStringLiteral("DrugLookup"),
                                   DrugLookupKey(drugs.value(QStringLiteral("NAME")).toString()));
                    if (!drugs.update())
                        return failWith(drugs.lastError());
                }
                return -1;
            }))
            return 0;
    }
    run(QStringLiteral("CREATE INDEX DrugLookupExact ON DRUGS(Name, ModDate)"));
    run(QStringLiteral("CREATE INDEX DrugLookup ON DRUGS(DrugLookup, ModDate)"));
    closeParams();
    addColumn(kParams, QStringLiteral("LookupPurpose"), QStringLiteral("YesNo"));
    // LookupPurpose True is also what a new file starts with.
    run(QStringLiteral("UPDATE System_Parameters SET LookupPurpose = True"));
    advance();
    reopen();
    return check() ? -1 : 0;
}

// Sets WorkflowComplete for existing reviews. Those older than 60 days get a fixed value and
// placeholder Sent and Billed dates. Newer ones start at 0 and are then scored from their data.
int SchemaPatches::patch17() {
    const QString d = DateLiteral(sys::Now().addDays(-60));
    // Reviews older than 60 days count as done, posted and billed.
    run(QStringLiteral("UPDATE Patient_Details SET WorkflowComplete = 234885951, Billed = "
                       "#1/1/1900#, Sent = #1/1/1900# WHERE IVRDate < ") +
        d);
    run(QStringLiteral("UPDATE Patient_Details SET WorkflowComplete = 0 WHERE IVRDate >= ") + d);
    {
        db::Recordset rs(m_db);
        // The inner join picks only reviews that have rows in all five tables and a
        // WorkflowComplete of 0 or null. Other reviews keep the value the updates above gave them.
        if (rs.open(QStringLiteral(
                        "select WorkflowComplete, Patient_Details.ReviewID, DocKey, RelSocHist, "
                        "SigMedHist, SigSurgHist, ExistingProb, Findings, Actions_interventions, "
                        "Recommendations, ClinSig, PatOutcome, REC from Patient_Details, "
                        "Patient_History, Medical_Problems, Comprehensive_Med_Review, "
                        "Intervention_Record_Form where Patient_History.ReviewID = "
                        "Patient_Details.ReviewID   and Medical_Problems.ReviewID = "
                        "Patient_Details.ReviewID   and Comprehensive_Med_Review.ReviewID = "
                        "Patient_Details.ReviewID   and Intervention_Record_Form.ReviewID = "
                        "Patient_Details.ReviewID   and (WorkflowComplete is Null or "
                        "WorkflowComplete = 0)"),
                    db::RecordsetType::Snapshot)) {
            // The per-review updates are grouped in one transaction, and the patch returns -1
            // whatever its result.
            inOneTransaction([&] {
                for (; !rs.eof(); rs.moveNext()) {
                    // Patient details and medications were recorded by every earlier version.
                    WorkflowMask o = ComputeWorkflowComplete(rs, rs, rs, &rs, &rs) | 48;
                    // The extra bits are set only when all bits of 63 are present and either both
                    // bits of 768 or the bit 4096 are present; for example, o = 63 | 4096 gains
                    // 167772160.
                    if ((o & 63) == 63 && ((o & 768) == 768 || (o & 4096) != 0))
                        o |= 167772160;
                    // The identifier comes from the file: bound, never pasted into the text.
                    run(QStringLiteral("UPDATE Patient_Details set WorkflowComplete = ? where "
                                       "ReviewID = ?"),
                        {MaskToLong(o), rs.value(QStringLiteral("ReviewID"))});
                }
                return -1;
            });
        } else {
            m_pending = rs.lastError();
        }
    }
    // Selected and its index are added last, outside the transaction.
    addColumn(QStringLiteral("Patient_Details"), QStringLiteral("Selected"),
              QStringLiteral("YesNo"));
    run(QStringLiteral("CREATE INDEX Selected ON Patient_Details(Selected)"));
    return -1;
}

// The index covering NAME is dropped around the resize and built again afterwards.
// ResizeTextColumn returns -1 at once when NAME already holds 255.
int SchemaPatches::patch18() {
    run(QStringLiteral("DROP INDEX DrugLookupExact ON DRUGS"));
    if (!ResizeTextColumn(QStringLiteral("DRUGS"), QStringLiteral("NAME"), 255))
        return 0;
    run(QStringLiteral("CREATE INDEX DrugLookupExact ON DRUGS(Name, ModDate)"));
    return -1;
}

// Results are not checked: each AddTextColumn skips an existing column, and the patch always
// returns -1.
int SchemaPatches::patch19() {
    AddTextColumn(QStringLiteral("Nursing_home"), QStringLiteral("EMail"), 50);
    AddTextColumn(QStringLiteral("Doctor"), QStringLiteral("EMail"), 50);
    AddTextColumn(QStringLiteral("User_Details"), QStringLiteral("EMail"), 50);
    AddTextColumn(QStringLiteral("User_Details"), QStringLiteral("Fax"), 20);
    AddTextColumn(QStringLiteral("User_Details"), QStringLiteral("Addr3"), 40);
    AddTextColumn(QStringLiteral("User_Details"), QStringLiteral("State"), 17);
    return -1;
}

// Every existing doctor row is stamped with the current time as its LstModDate.
int SchemaPatches::patch20() {
    addColumn(QStringLiteral("Doctor"), QStringLiteral("LstModDate"), QStringLiteral("Date"));
    run(QStringLiteral("UPDATE Doctor SET LstModDate = ") + DateLiteral(sys::Now()));
    return -1;
}

} // namespace lumira
