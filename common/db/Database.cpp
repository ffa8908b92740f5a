/*
 * Wraps one SQLite connection behind Jet-style calls: opening and creating files under the suite's
 * lock file, running Jet SQL through a translation cache and a pool of prepared statements,
 * transactions, and reading or changing the catalogue. A Statement borrows a prepared statement
 * and, on destruction, gives it back to the Database's cache keyed by its text. If the connection
 * was closed or reopened in between, which the generation counter shows, the statement is
 * finalized instead. Engine failures become Jet error numbers and texts in m_error. Each table
 * carries triggers named lm_...: rules stored in the file, and temporary conversion triggers that
 * live only on this connection. DDL, rebuilds and opening keep both sets in step.
 */
#include "Database.h"

#include "JetFunctions.h"
#include "JetSql.h"
#include "Recordset.h"
#include "SqlQuote.h"
#include "Values.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

namespace db {

namespace {

// Messages the layer's own rules raise start with these marks (see ensureTableRules and the
// translator's column checks).
struct RuleMark {
    const char* mark;
    int number;
};
// jetNumberFor checks these marks before any result code, so a rule's RAISE maps to its own number
// whatever code the engine gives it.
const RuleMark kRuleMarks[] = {
    {"lm_size", kFieldTooSmall},
    {"lm_type", kConversionError},
    {"lm_key", kKeyNull},
};

// Tries, in order: the rule marks, exact extended constraint codes, the primary code in the low
// byte, known message openings, and finally kEngineFailure.
int jetNumberFor(int extended, const QString& message) {
    for (const RuleMark& r : kRuleMarks)
        if (message.contains(QLatin1String(r.mark)))
            return r.number;
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return kDuplicateKey;
    case SQLITE_CONSTRAINT_NOTNULL:
        return kRequiredNull;
    case SQLITE_CONSTRAINT_CHECK:
        return 3317;
    default:
        break;
    }
    // Extended codes keep their primary code in the low eight bits. Masking therefore catches
    // every variant; for example, any SQLITE_READONLY_* code gives kReadOnly.
    switch (extended & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return kRowLocked;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return kNotADatabase;
    case SQLITE_CANTOPEN:
        return kCannotOpen;
    case SQLITE_READONLY:
        return kReadOnly;
    case SQLITE_FULL:
        return 3035;
    default:
        break;
    }
    if (message.startsWith(QLatin1String("no such table")))
        return 3078;
    if (message.startsWith(QLatin1String("no such column")))
        return 3061;
    if (message.startsWith(QLatin1String("no such index")))
        return kNoSuchItem;
    if (message.startsWith(QLatin1String("no such function")) ||
        message.startsWith(QLatin1String("wrong number of arguments to function")))
        return kUndefinedFunction;
    if (message.contains(QLatin1String("syntax error")))
        return kSyntaxError;
    if (message.contains(QLatin1String("already exists")) ||
        message.startsWith(QLatin1String("duplicate column")))
        return 3010;
    return kEngineFailure;
}

// The user-facing text of an error raised by one of the layer's rules: what follows its mark.
QString ruleText(const QString& message) {
    // Example: the message "lm_type: T.F holds -1 (Yes) or 0 (No)." yields "T.F holds -1 (Yes) or
    // 0 (No).". A message carrying no mark comes back unchanged.
    const int colon = message.indexOf(QLatin1String(": "));
    for (const RuleMark& r : kRuleMarks) {
        const int at = message.indexOf(QLatin1String(r.mark));
        if (at < 0)
            continue;
        // A size failure always reads as the standard sentence, followed by whatever comes after
        // the first colon past the mark, in parentheses.
        if (r.number == kFieldTooSmall) {
            const int field = message.indexOf(QLatin1Char(':'), at);
            return QStringLiteral("The field is too small to accept the amount of data you "
                                  "attempted to add. (%1)")
                .arg(field > 0 ? message.mid(field + 1) : QString());
        }
        const int text = message.indexOf(QLatin1String(": "), at);
        return text > 0 ? message.mid(text + 2) : message.mid(colon + 2);
    }
    return message;
}

// At most 200 statements wait in the cache across all texts; beyond that, given-back statements
// are finalized.
const int kStatementCacheLimit = 200;
// At this size the translation cache is emptied whole rather than trimmed.
const int kTranslationCacheLimit = 1000;

} // namespace

// Fixed texts for the numbers the layer raises itself; any other number reads "Database error N.".
QString errorText(int number) {
    switch (number) {
    case kUpdateWithoutEdit:
        return QStringLiteral("Update or CancelUpdate without AddNew or Edit.");
    case kNoCurrentRecord:
        return QStringLiteral("No current record.");
    case kNoSuchItem:
        return QStringLiteral("Item not found in this collection.");
    case kDuplicateKey:
        return QStringLiteral(
            "The changes you requested to the table were not successful because they would "
            "create duplicate values in the index, primary key, or relationship.");
    case kRequiredNull:
        return QStringLiteral("A required field cannot contain a Null value.");
    case kRecordDeleted:
        return QStringLiteral("Record is deleted.");
    case kDataChanged:
        return QStringLiteral("The record was changed by another user after you began editing "
                              "it; your changes were not saved.");
    case kFieldTooSmall:
        return QStringLiteral(
            "The field is too small to accept the amount of data you attempted to add.");
    case kConversionError:
        return QStringLiteral("Data type conversion error.");
    case kKeyNull:
        return QStringLiteral("Index or primary key cannot contain a Null value.");
    default:
        return QStringLiteral("Database error %1.").arg(number);
    }
}

// ---------------------------------------------------------------- statements

Statement::Statement(Database* db, sqlite3_stmt* stmt, const QString& key, quint64 generation)
    : m_db(db), m_stmt(stmt), m_key(key), m_generation(generation) {}

Statement::~Statement() {
    giveBack();
}

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_key(std::move(other.m_key)),
      m_generation(other.m_generation) {
    // A moved-from Statement holds nothing, so its destructor gives nothing back.
    other.m_stmt = nullptr;
    other.m_db = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement this one held goes back before the other's is taken over.
        giveBack();
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_key = std::move(other.m_key);
        m_generation = other.m_generation;
        other.m_stmt = nullptr;
        other.m_db = nullptr;
    }
    return *this;
}

int Statement::step() {
    // Stepping an empty Statement returns SQLITE_MISUSE, so loops waiting for SQLITE_ROW or
    // SQLITE_DONE end at once.
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
}

void Statement::reset() {
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

void Statement::giveBack() {
    if (!m_stmt)
        return;
    // Reset at once: a statement left stepping keeps a read open on the file.
    sqlite3_reset(m_stmt);
    // Cleared bindings mean the next borrower starts with every parameter null.
    sqlite3_clear_bindings(m_stmt);
    // Cached only while the same open connection is current (same generation), the text is known,
    // and the cache is under its limit. Otherwise the statement is finalized.
    if (m_db && m_db->m_handle && m_db->m_generation == m_generation && !m_key.isEmpty() &&
        m_db->m_cachedStatements < kStatementCacheLimit) {
        m_db->m_stmtCache[m_key].append(m_stmt);
        ++m_db->m_cachedStatements;
    } else {
        sqlite3_finalize(m_stmt);
    }
    m_stmt = nullptr;
    m_db = nullptr;
}

// ---------------------------------------------------------------- files

Database::Database() = default;

Database::~Database() {
    close();
}

// The URI is built from the absolute path so that the immutable query can be appended and the
// path's characters are encoded. NOMUTEX means SQLite does no locking of its own on this
// connection.
bool Database::openHandle(const QString& path, OpenMode mode, bool immutable) {
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    const bool readOnly = mode == OpenMode::ReadOnly || mode == OpenMode::Inspect;
    flags |= readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (immutable)
        uri.setQuery(QStringLiteral("immutable=1"));
    const QByteArray name = uri.toEncoded();
    sqlite3* h = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &h, flags, nullptr);
    // A failed open can still leave a handle carrying the message, so it is read and then closed;
    // closing a null handle does nothing.
    if (rc != SQLITE_OK) {
        const QString msg = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
        setError(jetNumberFor(rc, msg), QStringLiteral("Could not open '%1': %2").arg(path, msg));
        m_error.engineErrors = {EngineError{QStringLiteral("SQLite"), rc, msg}};
        sqlite3_close_v2(h);
        return false;
    }
    m_handle = h;
    // Extended codes are what jetNumberFor and setEngineError map. The busy timeout waits up to
    // ten seconds on another connection's lock before failing.
    sqlite3_extended_result_codes(m_handle, 1);
    sqlite3_busy_timeout(m_handle, 10000);
    JetFunctions::registerOn(m_handle);
    // Every row change on this connection now feeds m_changeCount and the per-table serials.
    sqlite3_update_hook(m_handle, &Database::updateHook, this);
    keepTemporariesInMemory();
    return true;
}

// Steps run in order: close anything open, check the file, take the lock, open the handle, then
// probe with a first read. Every failure after the lock goes through close(), which releases the
// lock again.
bool Database::open(const QString& path, OpenMode mode) {
    close();
    m_error.clear();
    m_path = path;
    m_mode = mode;
    const QFileInfo info(path);
    // A missing file fails before any lock is taken.
    if (!info.exists() || !info.isFile()) {
        setError(3024, QStringLiteral("Could not find file '%1'.").arg(path));
        return false;
    }
    // An empty file was not made by the suite: never turn it into a database.
    if (info.size() == 0) {
        setError(kNotADatabase, QStringLiteral("Unrecognized database format '%1'.").arg(path));
        return false;
    }
    Error lockError;
    // A lock failure is overlooked only in the read-only modes, and only when the file is not
    // reported in use; for example, when no lock file can be made beside the database.
    if (!m_lock.acquire(path, mode == OpenMode::Exclusive ? LockFile::Exclusive : LockFile::Shared,
                        &lockError)) {
        // Where nobody can write, nobody can change the file under a reader either.
        if (!isReadOnly() || lockError.number == kFileInUse) {
            m_error = lockError;
            return false;
        }
    }
    // A look before use needs no side files while no log holds work the file lacks; the
    // suite's lock keeps its writers away meanwhile.
    const bool immutable = mode == OpenMode::Inspect &&
                           !QFileInfo::exists(path + QStringLiteral("-wal")) &&
                           !QFileInfo::exists(path + QStringLiteral("-journal"));
    bool ok = openHandle(path, mode, immutable);
    const char* probe = "SELECT count(*) FROM sqlite_master";
    // For a read-only open that is not immutable, a failed probe leads to one more try as
    // immutable. The first error is kept unless the second try says the file is no database.
    if (ok && isReadOnly() && !immutable && !runNative(QLatin1String(probe))) {
        // A WAL file on media nobody writes cannot get its shared-memory file: read it as it is.
        const Error first = m_error;
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        ok = openHandle(path, mode, true) && runNative(QLatin1String(probe));
        if (!ok && m_error.number != kNotADatabase)
            m_error = first;
    } else if (ok && immutable) {
        ok = runNative(QLatin1String(probe));
    } else if (ok && !isReadOnly()) {
        // A file that is not a database only shows itself on the first read, before any write.
        // A page cache of 64 MB: one transaction of a large import or upgrade stays in memory
        // instead of spilling to the file before it commits.
        ok = runNative(QLatin1String(probe)) &&
             runNative(QStringLiteral("PRAGMA journal_mode=WAL")) &&
             runNative(QStringLiteral("PRAGMA synchronous=FULL")) &&
             runNative(QStringLiteral("PRAGMA cache_size=-65536")) && installConversions();
    }
    // close() may run statements that touch m_error, so the failure is saved and put back. Every
    // not-a-database failure ends with the same message.
    if (!ok) {
        const Error e = m_error;
        close();
        m_error = e;
        if (m_error.number == kNotADatabase)
            m_error.text = QStringLiteral("Unrecognized database format '%1'.").arg(path);
        return false;
    }
    return true;
}

bool Database::create(const QString& path) {
    close();
    m_error.clear();
    // Never overwrite a file that is already there.
    if (QFileInfo::exists(path)) {
        setError(3204, QStringLiteral("Database '%1' already exists.").arg(path));
        return false;
    }
    Error sideError;
    // Leftover side files beside the new path would otherwise be taken as the new file's log.
    if (!clearSideFiles(path, &sideError)) {
        m_error = sideError;
        return false;
    }
    m_path = path;
    m_mode = OpenMode::Shared;
    if (!m_lock.acquire(path, LockFile::Shared, &m_error))
        return false;
    const QByteArray name = QFile::encodeName(path);
    sqlite3* h = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &h,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                       SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXCLUSIVE,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
        sqlite3_close_v2(h);
        setError(kCannotOpen, QStringLiteral("Could not create '%1': %2").arg(path, msg));
        // Releases the lock taken above.
        close();
        return false;
    }
    // Private before anything is written; SQLite gives its side files the same mode.
    ::chmod(name.constData(), S_IRUSR | S_IWUSR);
    m_handle = h;
    sqlite3_extended_result_codes(m_handle, 1);
    sqlite3_busy_timeout(m_handle, 10000);
    JetFunctions::registerOn(m_handle);
    sqlite3_update_hook(m_handle, &Database::updateHook, this);
    keepTemporariesInMemory();
    // A new file has no tables, so unlike open no conversions are installed.
    if (!runNative(QStringLiteral("PRAGMA cache_size=-65536")) ||
        !runNative(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !runNative(QStringLiteral("PRAGMA synchronous=FULL"))) {
        const Error e = m_error;
        close();
        m_error = e;
        return false;
    }
    return true;
}

// Every write to a table with rules (triggers) keeps a statement journal of the pages it
// changes, so that a failing rule undoes only that statement. In a temporary file that costs a
// write call per page and made each insert several times slower; in memory it is a copy.
void Database::keepTemporariesInMemory() {
    sqlite3_exec(m_handle, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
}

void Database::finalizeCache() {
    for (auto it = m_stmtCache.begin(); it != m_stmtCache.end(); ++it)
        for (sqlite3_stmt* s : std::as_const(it.value()))
            sqlite3_finalize(s);
    m_stmtCache.clear();
    m_cachedStatements = 0;
}

void Database::close() {
    // Each Recordset::close must take itself out of m_recordsets, or this loop never ends.
    while (!m_recordsets.isEmpty())
        m_recordsets.last()->close();
    m_writeTransaction = false;
    // An open transaction is rolled back before the statements and the handle go.
    if (m_handle && !sqlite3_get_autocommit(m_handle))
        runNative(QStringLiteral("ROLLBACK"));
    finalizeCache();
    ++m_generation; // statements still borrowed are finalized when given back
    if (m_handle) {
        // The hook is removed before the handle closes.
        sqlite3_update_hook(m_handle, nullptr, nullptr);
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
    }
    // The lock goes only after the handle is closed. The per-table serials start again from
    // nothing on the next open.
    m_lock.release();
    m_tableSerials.clear();
}

// SQLite calls this for each row inserted, updated or deleted on this connection. The first change
// to a table adds its entry with serial 1; later ones raise that entry. Names are matched by their
// exact bytes.
void Database::updateHook(void* self, int, const char*, const char* table, long long) {
    auto* db = static_cast<Database*>(self);
    ++db->m_changeCount;
    for (TableCounter& t : db->m_tableSerials) {
        if (qstrcmp(t.name.constData(), table) == 0) {
            ++t.serial;
            return;
        }
    }
    db->m_tableSerials.append(TableCounter{QByteArray(table), QString::fromUtf8(table), 1});
}

quint64 Database::tableSerial(const QString& table) const {
    // Asked on every read of a recordset's row: compared without converting the name.
    quint64 n = 0;
    // Sums every entry whose name matches regardless of case; a table never changed on this
    // connection gives 0.
    for (const TableCounter& t : m_tableSerials)
        if (t.text.compare(table, Qt::CaseInsensitive) == 0)
            n += t.serial;
    return n;
}

quint64 Database::dataVersion() {
    Statement s = prepareNative(QStringLiteral("PRAGMA data_version"), {});
    if (!s || s.step() != SQLITE_ROW)
        return 0;
    return quint64(sqlite3_column_int64(s.get(), 0));
}

void Database::setError(int number, const QString& text) {
    m_error.number = number;
    m_error.text = text;
    // Errors set here carry no engine detail.
    m_error.engineErrors.clear();
}

namespace {
// One counter for the whole process, across every Database. It is atomic, so it can be read from
// any thread.
std::atomic<quint64> g_damageSeen{0};
} // namespace

quint64 Database::damageSeen() {
    return g_damageSeen.load();
}

// The fallback number replaces kEngineFailure only; any more specific mapping wins. Duplicate-key
// and required-null failures get the standard sentences, and an unknown function gets its name
// quoted.
void Database::setEngineError(int fallbackNumber, const QString& context) {
    const int code = m_handle ? sqlite3_extended_errcode(m_handle) : SQLITE_ERROR;
    if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB)
        ++g_damageSeen;
    const QString msg = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString();
    int number = jetNumberFor(code, msg);
    if (number == kEngineFailure && fallbackNumber)
        number = fallbackNumber;
    m_error.number = number;
    if (number == kDuplicateKey || number == kRequiredNull)
        m_error.text = errorText(number);
    else if (number == kUndefinedFunction && msg.startsWith(QLatin1String("no such function: ")))
        m_error.text = QStringLiteral("Undefined function '%1' in expression.").arg(msg.mid(18));
    else
        m_error.text = ruleText(msg);
    if (!context.isEmpty())
        m_error.text += QStringLiteral(" (") + context + QLatin1Char(')');
    m_error.engineErrors = {EngineError{QStringLiteral("SQLite"), code, msg}};
    // A full disk or an I/O error makes the engine roll the whole transaction back by itself.
    if (m_writeTransaction && m_handle && sqlite3_get_autocommit(m_handle)) {
        const Error e = m_error;
        rolledBack();
        m_error = e;
    }
}

Statement Database::prepareNative(const QString& sql, const QVariantList& params) {
    if (!m_handle) {
        setError(3420, QStringLiteral("Object invalid or no longer set."));
        return {};
    }
    sqlite3_stmt* stmt = nullptr;
    // The cache is keyed by the exact SQL text. A taken statement leaves the cache while borrowed,
    // so two Statements never share one.
    auto cached = m_stmtCache.find(sql);
    if (cached != m_stmtCache.end() && !cached->isEmpty()) {
        stmt = cached->takeLast();
        --m_cachedStatements;
    } else {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v3(m_handle, utf8.constData(), int(utf8.size()),
                               SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            setEngineError(kSyntaxError);
            sqlite3_finalize(stmt);
            return {};
        }
        if (!stmt) { // an empty text
            setError(kSyntaxError, QStringLiteral("Invalid SQL statement."));
            return {};
        }
    }
    const int n = sqlite3_bind_parameter_count(stmt);
    // Parameters bind by position. Extra values are ignored, and places with no value stay null.
    for (int i = 0; i < n && i < params.size(); ++i)
        bindValue(stmt, i + 1, params.at(i));
    // Stamped with the current generation so that giveBack can tell a reopen happened.
    return Statement(this, stmt, sql, m_generation);
}

Translation Database::translate(const QString& jetSql) {
    const auto it = m_translations.constFind(jetSql);
    if (it != m_translations.constEnd())
        return *it;
    // Failed translations are cached too, so the same bad text is not translated twice.
    Translation t = JetSql::translate(jetSql);
    if (m_translations.size() >= kTranslationCacheLimit)
        m_translations.clear();
    m_translations.insert(jetSql, t);
    return t;
}

Statement Database::prepareJet(const QString& jetSql, const QVariantList& params) {
    const Translation t = translate(jetSql);
    // Only a text that translates to exactly one statement can be prepared. A text of several
    // statements fails with kSyntaxError.
    if (!t.ok() || t.statements.size() != 1) {
        setError(t.ok() ? kSyntaxError : t.errorNumber,
                 t.ok() ? QStringLiteral("Expected one statement: %1").arg(jetSql) : t.error);
        return {};
    }
    return prepareNative(t.statements.first(), params);
}

bool Database::runNative(const QString& sql, const QVariantList& params) {
    Statement stmt = prepareNative(sql, params);
    if (!stmt)
        return false;
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(m_handle);
    int rc;
    // Result rows are stepped through and dropped.
    while ((rc = stmt.step()) == SQLITE_ROW) {
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        setEngineError(kEngineFailure);
    else
        // SQLite leaves the count of the last INSERT, UPDATE or DELETE in place after any
        // other statement (DDL): a statement that changed nothing changed no row.
        m_affected =
            sqlite3_total_changes64(m_handle) == changesBefore ? 0 : sqlite3_changes(m_handle);
    return ok;
}

// Always returns false, so callers can return its result directly.
bool Database::abandonSavepoint(const QString& name) {
    // Undo the work since the savepoint, keeping the error that made us give up.
    const Error e = m_error;
    runNative(QStringLiteral("ROLLBACK TO ") + name);
    runNative(QStringLiteral("RELEASE ") + name);
    m_error = e;
    return false;
}

bool Database::runStatements(const QStringList& statements, const QVariantList& params) {
    // A single statement runs without a savepoint.
    if (statements.size() == 1)
        return runNative(statements.first(), params);
    // Several statements from one text succeed or fail together.
    if (!runNative(QStringLiteral("SAVEPOINT lm_multi")))
        return false;
    QVariantList rest = params;
    int affected = 0;
    for (const QString& s : statements) {
        int n = 0;
        {
            // Preparing only to count placeholders. The statement goes back to the cache at the
            // end of the block, so runNative below takes the same one again. Example: two
            // statements with 2 and 1 placeholders and the values a, b, c: the first gets a and b,
            // the second gets c.
            Statement probe = prepareNative(s, {});
            if (!probe) {
                return abandonSavepoint(QStringLiteral("lm_multi"));
            }
            n = sqlite3_bind_parameter_count(probe.get());
        }
        const QVariantList mine = rest.mid(0, n);
        rest = rest.mid(n);
        if (!runNative(s, mine)) {
            return abandonSavepoint(QStringLiteral("lm_multi"));
        }
        // The sum over all statements replaces whatever RELEASE leaves.
        affected += m_affected;
    }
    const bool ok = runNative(QStringLiteral("RELEASE lm_multi"));
    m_affected = affected;
    return ok;
}

namespace {

// The table a CREATE TABLE or ALTER TABLE statement works on, as the translator writes it.
QString ddlTable(const QString& sql, bool* dropsColumn) {
    // Most texts are queries and row changes, run row after row: known by their first word.
    const QStringView head = QStringView(sql).trimmed();
    // Example: ALTER TABLE "My ""T""" DROP COLUMN x gives the name My "T" and sets the drop flag.
    // Once set, the flag stays set across calls.
    if (!head.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive) &&
        !head.startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive))
        return {};
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:CREATE|ALTER)\\s+TABLE\\s+(\"(?:[^\"]|\"\")*\"|[^\\s(]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return {};
    static const QRegularExpression drop(QStringLiteral("\\bDROP\\s+COLUMN\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    *dropsColumn = *dropsColumn || drop.match(sql, m.capturedEnd()).hasMatch();
    QString name = m.captured(1);
    if (name.startsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return name;
}

} // namespace

// Collects each table the DDL creates or alters, without duplicates. When there are none, the
// statements run as plain statements.
bool Database::runDdl(const QStringList& statements, const QVariantList& params) {
    QStringList tables;
    bool dropsColumn = false;
    for (const QString& s : statements) {
        const QString t = ddlTable(s, &dropsColumn);
        if (!t.isEmpty() && !tables.contains(t, Qt::CaseInsensitive))
            tables << t;
    }
    if (tables.isEmpty())
        return runStatements(statements, params);
    // The table's rules are part of its definition: they change with it or not at all.
    if (!runNative(QStringLiteral("SAVEPOINT lm_ddl")))
        return false;
    bool ok = true;
    int affected = 0;
    // When a column is dropped, the tables' rules go first; the loop below makes them again from
    // the new shape.
    if (dropsColumn)
        for (const QString& t : std::as_const(tables))
            ok = ok && dropTableRules(t);
    ok = ok && runStatements(statements, params);
    // Taken before the rule statements overwrite m_affected.
    affected = m_affected;
    for (const QString& t : std::as_const(tables))
        ok = ok && ensureTableRules(t);
    if (!ok) {
        return abandonSavepoint(QStringLiteral("lm_ddl"));
    }
    const bool released = runNative(QStringLiteral("RELEASE lm_ddl"));
    m_affected = affected;
    return released;
}

// Translation comes first, so a Jet syntax error is reported even without an open file.
bool Database::execute(const QString& jetSql, const QVariantList& params) {
    m_error.clear();
    m_affected = 0;
    const Translation t = translate(jetSql);
    if (!t.ok()) {
        setError(t.errorNumber, t.error);
        return false;
    }
    if (!m_handle) {
        setError(3420, QStringLiteral("Object invalid or no longer set."));
        return false;
    }
    // Rows the statements themselves changed, not what the table rules did besides.
    return runDdl(t.statements, params);
}

// Returns the first column of the first row. A null QVariant means either no row or a failure;
// lastError tells the two apart.
QVariant Database::scalar(const QString& jetSql, const QVariantList& params) {
    m_error.clear();
    Statement stmt = prepareJet(jetSql, params);
    if (!stmt)
        return {};
    QVariant v;
    const int rc = stmt.step();
    if (rc == SQLITE_ROW)
        v = columnValue(stmt.get(), 0);
    else if (rc != SQLITE_DONE)
        setEngineError(kEngineFailure);
    return v;
}

bool Database::inTransaction() const {
    return m_handle && !sqlite3_get_autocommit(m_handle);
}

bool Database::beginTrans() {
    m_error.clear();
    // Take the write lock now: a read that later upgrades can fail on a busy file.
    m_writeTransaction = runNative(QStringLiteral("BEGIN IMMEDIATE"));
    return m_writeTransaction;
}

// Looks at the engine's state, not m_writeTransaction, so a transaction begun by a ReadSnapshot
// counts as open too.
bool Database::transactionOpen() {
    m_error.clear();
    if (inTransaction())
        return true;
    setError(3034, QStringLiteral("You tried to commit or rollback without first beginning a "
                                  "transaction."));
    return false;
}

bool Database::commitTrans() {
    if (!transactionOpen() || !runNative(QStringLiteral("COMMIT")))
        return false;
    // When COMMIT fails, the flag stays set.
    m_writeTransaction = false;
    return true;
}

bool Database::rollback() {
    if (!transactionOpen())
        return false;
    // The flag is cleared, and recordsets are told, even when ROLLBACK itself fails.
    m_writeTransaction = false;
    const bool ok = runNative(QStringLiteral("ROLLBACK"));
    rolledBack();
    return ok;
}

void Database::rolledBack() {
    m_writeTransaction = false;
    // Raised on every rollback, including one the engine makes by itself.
    ++m_rollbackEpoch;
    // A recordset may close or reopen itself while told; walk a copy.
    const QList<Recordset*> open = m_recordsets;
    for (Recordset* rs : open)
        if (m_recordsets.contains(rs))
            rs->afterRollback();
}

ReadSnapshot::ReadSnapshot(Database& db) : m_db(db) {
    // Begins only when nothing is open, so an outer transaction is left alone. Any error the
    // caller already had survives.
    if (!m_db.isOpen() || m_db.inTransaction())
        return;
    const Error pending = m_db.lastError();
    m_began = m_db.runNative(QStringLiteral("BEGIN DEFERRED"));
    m_db.restoreError(pending);
}

ReadSnapshot::~ReadSnapshot() {
    // Ends only the transaction it began, and only if that transaction is still open.
    if (!m_began || !m_db.isOpen() || !m_db.inTransaction())
        return;
    const Error pending = m_db.lastError();
    // Only reads happened: ending it cannot lose anything, and a failure leaves it to the
    // next statement's own rules.
    if (!m_db.runNative(QStringLiteral("COMMIT")))
        m_db.runNative(QStringLiteral("ROLLBACK"));
    m_db.restoreError(pending);
}

void Database::idle() {
    // Borrowed statements are reset when given back, so outside a transaction no read is left
    // open; the next read starts a fresh snapshot.
    if (m_handle && sqlite3_get_autocommit(m_handle) && !isReadOnly())
        sqlite3_wal_checkpoint_v2(m_handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// ---------------------------------------------------------------- table rules

namespace {

// The layer's triggers on a table in one schema ("main" or "temp"): their names, or with
// sql set their texts.
QStringList ruleTriggers(Database& d, const char* schema, const QString& table, bool sql = false) {
    QStringList found;
    // The escaped LIKE makes the underscore literal, so only names beginning "lm_" match. The
    // table name compares ignoring case.
    Statement s =
        d.prepareNative(QStringLiteral("SELECT %1 FROM %2.sqlite_master WHERE "
                                       "type='trigger' AND tbl_name=? COLLATE NOCASE AND "
                                       "name LIKE 'lm\\_%' ESCAPE '\\' ORDER BY name")
                            .arg(QLatin1String(sql ? "sql" : "name"), QLatin1String(schema)),
                        {table});
    while (s && s.step() == SQLITE_ROW)
        found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    return found;
}

// Not yet in the stored form (common/db/Values.h) of its kind.
QString notStored(const FieldDef& f, const QString& value) {
    // NULL NOT IN (0, -1) is null, not true, so a null Yes/No value is never refused.
    if (f.type == dbBoolean)
        return QStringLiteral("%1 NOT IN (0, -1)").arg(value);
    // A date passes when it is null, or a 19-character text matching Values::kDateShapeGlob. A
    // number or a shorter text does not pass.
    return QStringLiteral("(%1 IS NOT NULL AND NOT (typeof(%1) = 'text' AND length(%1) = 19 AND "
                          "%1 GLOB '%2'))")
        .arg(value, QLatin1String(Values::kDateShapeGlob));
}

} // namespace

bool Database::dropTableRules(const QString& table) {
    // The file's own rules and this connection's conversions go together.
    for (const char* schema : {"main", "temp"})
        for (const QString& n : ruleTriggers(*this, schema, table))
            if (!runNative(
                    QStringLiteral("DROP TRIGGER %1.%2").arg(QLatin1String(schema), quoteName(n))))
                return false;
    return true;
}

// Trigger names take the form lm_<kind>:<table>, quoted, so ruleTriggers finds them by their
// prefix.
QStringList Database::tableRuleStatements(const TableDef& def) {
    const QString t = quoteName(def.name);
    const QString tn = quoteString(def.name);
    auto trigger = [&](const char* kind) {
        return quoteName(QStringLiteral("lm_%1:%2").arg(QLatin1String(kind), def.name));
    };
    QStringList ddl;

    // Rows never mistaken: SQLite gives a deleted highest rowid to the next row, so the highest
    // id ever deleted is kept, and a row that would get an id at or below it is moved past it.
    bool autoIncrement = false;
    for (const FieldDef& f : def.fields)
        autoIncrement = autoIncrement || (f.attributes & dbAutoIncrField);
    // Skipped when a field auto-increments. Example: rows 1 to 5, and row 5 is deleted. The
    // remaining maximum is 4, so HighId becomes 5. The next insert gets rowid 5; since 5 <= 5, it
    // is moved to max(5, 5) + 1 = 6.
    if (!autoIncrement) {
        ddl << QStringLiteral("CREATE TABLE IF NOT EXISTS MSysRowIds (Name VARCHAR(64) COLLATE "
                              "NOCASE PRIMARY KEY, HighId INTEGER NOT NULL)");
        ddl << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 WHEN old.rowid > "
                              "ifnull((SELECT max(rowid) FROM %2), 0) BEGIN INSERT INTO MSysRowIds "
                              "(Name, HighId) VALUES (%3, old.rowid) ON CONFLICT (Name) DO UPDATE "
                              "SET HighId = max(HighId, excluded.HighId); END")
                   .arg(trigger("rowid_del"), t, tn);
        ddl << QStringLiteral(
                   "CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN new.rowid <= "
                   "ifnull((SELECT HighId FROM MSysRowIds WHERE Name = %3), 0) BEGIN "
                   "UPDATE %2 SET rowid = max((SELECT HighId FROM MSysRowIds WHERE Name "
                   "= %3), (SELECT max(rowid) FROM %2)) + 1 WHERE rowid = new.rowid; END")
                   .arg(trigger("rowid_ins"), t, tn);
    }

    // Yes/No and dates: a value not in the stored form is refused where nothing converts it.
    // The rules in the file call none of this program's functions, so any SQLite tool can
    // write stored values; the program's connections convert the rest (conversionStatements).
    QStringList whenNew;
    QStringList refusals;
    QStringList columns;
    for (const FieldDef& f : def.fields) {
        if (f.type != dbBoolean && f.type != dbDate)
            continue;
        const QString c = quoteName(f.name);
        const QString test = notStored(f, QStringLiteral("new.") + c);
        const QString what = f.type == dbBoolean
                                 ? QStringLiteral("-1 (Yes) or 0 (No)")
                                 : QStringLiteral("a date as the text yyyy-mm-dd hh:mm:ss");
        whenNew << test;
        refusals << QStringLiteral("SELECT RAISE(ABORT, %1) WHERE %2;")
                        .arg(quoteString(QStringLiteral("lm_type: %1.%2 holds %3.")
                                             .arg(def.name, f.name, what)),
                             test);
        columns << c;
    }
    if (!refusals.isEmpty()) {
        // The rules act only when some value is not yet in stored form and the connection has no
        // lm_storedate function. On this program's connections, the temporary conversion triggers
        // rewrite the values instead.
        const QString when =
            QStringLiteral("(%1) AND NOT EXISTS (SELECT 1 FROM pragma_function_list WHERE name = "
                           "'lm_storedate')")
                .arg(whenNew.join(QLatin1String(" OR ")));
        const QString body = refusals.join(QLatin1Char(' '));
        ddl << QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN %3 BEGIN %4 END")
                   .arg(trigger("values_ins"), t, when, body);
        ddl << QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 WHEN %4 BEGIN %5 END")
                   .arg(trigger("values_upd"), columns.join(QLatin1String(", ")), t, when, body);
    }

    // A primary key makes its fields required (those declared so refuse Null themselves).
    QStringList declaredNotNull;
    {
        // Columns already declared NOT NULL refuse Null themselves. Auto-increment fields get
        // their value from the engine. Only the remaining primary-key fields get the key rules.
        Statement s = prepareNative(
            QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE \"notnull\""), {def.name});
        while (s && s.step() == SQLITE_ROW)
            declaredNotNull << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    }
    QStringList keyNull;
    QStringList keyColumns;
    for (const IndexDef& idx : def.indexes) {
        if (!idx.primary)
            continue;
        for (const QString& k : idx.fields) {
            const FieldDef* f = def.field(k);
            if (f && !(f->attributes & dbAutoIncrField) &&
                !declaredNotNull.contains(f->name, Qt::CaseInsensitive)) {
                keyNull << QStringLiteral("new.%1 IS NULL").arg(quoteName(f->name));
                keyColumns << quoteName(f->name);
            }
        }
    }
    if (!keyNull.isEmpty()) {
        const QString raise = QStringLiteral(
            "SELECT RAISE(ABORT, 'lm_key: Index or primary key cannot contain a Null value.');");
        ddl << QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN %3 BEGIN %4 END")
                   .arg(trigger("key_ins"), t, keyNull.join(QLatin1String(" OR ")), raise);
        // The update rule fires only when one of the key columns changes.
        ddl << QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 WHEN %4 BEGIN %5 END")
                   .arg(trigger("key_upd"), keyColumns.join(QLatin1String(", ")), t,
                        keyNull.join(QLatin1String(" OR ")), raise);
    }
    return ddl;
}

// Both triggers run after the row is written and rewrite it by rowid. Once the values are in
// stored form the WHEN clause is false, so the UPDATE inside does not start the update trigger
// over again.
QStringList Database::conversionStatements(const TableDef& def) {
    // Whatever a statement or a bound value wrote, one stored form. Temporary triggers: they
    // live in this connection only, where the functions they call are registered.
    const QString t = quoteName(def.name);
    QStringList whenNew;
    QStringList assign;
    QStringList columns;
    for (const FieldDef& f : def.fields) {
        const QString c = quoteName(f.name);
        if (f.type == dbBoolean)
            assign << QStringLiteral("%1 = lm_storeyesno(%1)").arg(c);
        else if (f.type == dbDate)
            assign << QStringLiteral("%1 = lm_storedate(%1)").arg(c);
        else
            continue;
        whenNew << notStored(f, QStringLiteral("new.") + c);
        columns << c;
    }
    if (assign.isEmpty())
        return {};
    auto trigger = [&](const char* kind) {
        return quoteName(QStringLiteral("lm_%1:%2").arg(QLatin1String(kind), def.name));
    };
    const QString when = whenNew.join(QLatin1String(" OR "));
    const QString body = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = new.rowid;")
                             .arg(t, assign.join(QLatin1String(", ")));
    // A temporary trigger on a file table must name the main schema.
    return {
        QStringLiteral("CREATE TEMP TRIGGER %1 AFTER INSERT ON main.%2 WHEN %3 BEGIN %4 END")
            .arg(trigger("convert_ins"), t, when, body),
        QStringLiteral("CREATE TEMP TRIGGER %1 AFTER UPDATE OF %2 ON main.%3 WHEN %4 BEGIN %5 END")
            .arg(trigger("convert_upd"), columns.join(QLatin1String(", ")), t, when, body)};
}

// Fails for an unknown table. The connection's old conversion triggers for the table are replaced,
// never added to.
bool Database::installConversions(const QString& table) {
    const TableDef def = tableDef(table);
    if (!def.isValid())
        return false;
    for (const QString& n : ruleTriggers(*this, "temp", def.name))
        if (!runNative(QStringLiteral("DROP TRIGGER temp.") + quoteName(n)))
            return false;
    for (const QString& s : conversionStatements(def))
        if (!runNative(s))
            return false;
    return true;
}

bool Database::installConversions() {
    // Only memory is written: the triggers are temporary.
    for (const QString& t : tableNames(false))
        if (!installConversions(t))
            return false;
    return true;
}

// Compares the generated trigger texts with those stored in the file, exactly as text, so any
// difference counts as out of date. The MSysRowIds statement is satisfied by that table existing.
// MSys tables carry no rules and always count as current.
bool Database::tableRulesCurrent(const QString& table) {
    const TableDef def = tableDef(table);
    if (!def.isValid())
        return false;
    if (def.name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
        return true;
    QStringList want = tableRuleStatements(def);
    QStringList have = ruleTriggers(*this, "main", def.name, true);
    // The statements besides the triggers only make the table the rules keep their ids in.
    for (auto it = want.begin(); it != want.end();) {
        if (it->startsWith(QLatin1String("CREATE TRIGGER"))) {
            ++it;
            continue;
        }
        if (!tableExists(QStringLiteral("MSysRowIds")))
            return false;
        it = want.erase(it);
    }
    want.sort();
    have.sort();
    return want == have;
}

// Removes both the file's rules and this connection's conversions, then makes both again from the
// current definition.
bool Database::ensureTableRules(const QString& table) {
    const TableDef def = tableDef(table);
    if (!def.isValid())
        return false;
    if (def.name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
        return true;
    if (!dropTableRules(def.name))
        return false;
    for (const QString& s : tableRuleStatements(def))
        if (!runNative(s))
            return false;
    for (const QString& s : conversionStatements(def))
        if (!runNative(s))
            return false;
    return true;
}

// ---------------------------------------------------------------- catalogue

QStringList Database::tableNames(bool includeSystem) {
    QStringList names;
    // Every sqlite_ table is left out; MSys tables only when includeSystem is false.
    Statement stmt = prepareNative(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                       "'sqlite\\_%' ESCAPE '\\' ORDER BY name"),
        {});
    if (!stmt)
        return names;
    while (stmt.step() == SQLITE_ROW) {
        const QString n =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
        if (includeSystem || !n.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
            names << n;
    }
    return names;
}

bool Database::tableExists(const QString& name) {
    // Reads sqlite_master on every call.
    for (const QString& t : tableNames(true))
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool Database::ensureFieldProps() {
    return runNative(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS MSysFieldProps (TableName VARCHAR(64) COLLATE NOCASE NOT NULL, "
        "FieldName VARCHAR(64) COLLATE NOCASE NOT NULL, Description LONGTEXT, "
        "AllowZeroLength BOOLEAN NOT NULL DEFAULT -1, PRIMARY KEY (TableName, FieldName))"));
}

// The stored name is found ignoring case and used from then on. An unknown table gives an invalid
// TableDef and kNoSuchItem.
TableDef Database::tableDef(const QString& name) {
    m_error.clear();
    TableDef def;
    QString actual;
    for (const QString& t : tableNames(true))
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            actual = t;
    if (actual.isEmpty()) {
        setError(kNoSuchItem, errorText(kNoSuchItem));
        return def;
    }
    def.name = actual;

    QString tableSql;
    if (Statement s = prepareNative(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"),
            {actual})) {
        if (s.step() == SQLITE_ROW)
            tableSql =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    }
    // AUTOINCREMENT anywhere in the table's text marks primary-key Long fields as counters.
    const bool autoinc = tableSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);

    if (Statement s = prepareNative(
            QStringLiteral("PRAGMA table_info(") + quoteName(actual) + QLatin1Char(')'), {})) {
        while (s.step() == SQLITE_ROW) {
            FieldDef f;
            // table_info columns: 0 position, 1 name, 2 declared type, 3 not null, 4 default, 5
            // primary key.
            f.ordinalPosition = sqlite3_column_int(s.get(), 0);
            f.name =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
            const QString declared =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2)));
            typeFromDeclared(declared, &f.type, &f.size);
            f.required = sqlite3_column_int(s.get(), 3) != 0;
            if (sqlite3_column_type(s.get(), 4) != SQLITE_NULL) {
                QString d = QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 4)));
                // A quoted SQL string default becomes a Jet string. Example: 'a"b' becomes "a""b",
                // and 'it''s' becomes "it's".
                if (d.startsWith(QLatin1Char('\'')) && d.endsWith(QLatin1Char('\'')) &&
                    d.size() >= 2) {
                    d = d.mid(1, d.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
                    d = QLatin1Char('"') + d.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                        QLatin1Char('"');
                }
                f.defaultValue = d;
            }
            const bool pk = sqlite3_column_int(s.get(), 5) != 0;
            f.attributes = (f.type == dbText || f.type == dbMemo) ? dbVariableField : dbFixedField;
            if (pk && autoinc && f.type == dbLong)
                f.attributes |= dbAutoIncrField;
            def.fields << f;
        }
    }

    // Descriptions and zero-length settings come from MSysFieldProps, when that table exists.
    if (tableExists(QStringLiteral("MSysFieldProps"))) {
        if (Statement s = prepareNative(
                QStringLiteral("SELECT FieldName, Description, AllowZeroLength FROM MSysFieldProps "
                               "WHERE TableName = ?"),
                {actual})) {
            while (s.step() == SQLITE_ROW) {
                const QString fn = QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
                for (FieldDef& f : def.fields) {
                    if (f.name.compare(fn, Qt::CaseInsensitive) != 0)
                        continue;
                    if (sqlite3_column_type(s.get(), 1) != SQLITE_NULL)
                        f.description = QString::fromUtf8(
                            reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
                    f.allowZeroLength = sqlite3_column_int(s.get(), 2) != 0;
                }
            }
        }
    }

    if (Statement s = prepareNative(
            QStringLiteral("PRAGMA index_list(") + quoteName(actual) + QLatin1Char(')'), {})) {
        while (s.step() == SQLITE_ROW) {
            const QString iname =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
            // Indexes the engine made itself are skipped.
            if (iname.startsWith(QLatin1String("sqlite_")))
                continue;
            IndexDef idx;
            const QString prefix = actual + QLatin1Char('.');
            // A stored name beginning with the table's name and a dot loses that prefix.
            idx.name =
                iname.startsWith(prefix, Qt::CaseInsensitive) ? iname.mid(prefix.size()) : iname;
            idx.unique = sqlite3_column_int(s.get(), 2) != 0;
            // Only the index named PrimaryKey, in any case, counts as primary.
            idx.primary = idx.name.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0;
            if (Statement c = prepareNative(QStringLiteral("PRAGMA index_info(") +
                                                quoteName(iname) + QLatin1Char(')'),
                                            {})) {
                while (c.step() == SQLITE_ROW)
                    idx.fields << QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(c.get(), 2)));
            }
            def.indexes << idx;
        }
    }
    // Sorted by name in the QString order, which is case-sensitive.
    std::sort(def.indexes.begin(), def.indexes.end(),
              [](const IndexDef& a, const IndexDef& b) { return a.name < b.name; });
    // A primary key makes its fields required, as the table rules enforce.
    for (const IndexDef& idx : std::as_const(def.indexes))
        if (idx.primary)
            for (FieldDef& f : def.fields)
                if (idx.fields.contains(f.name, Qt::CaseInsensitive))
                    f.required = true;
    return def;
}

bool Database::addField(const QString& table, const FieldDef& field) {
    // Goes through execute, so the statement is translated and the table's rules are renewed. The
    // properties are set only after the column exists.
    if (!execute(QStringLiteral("ALTER TABLE [") + table + QStringLiteral("] ADD COLUMN ") +
                 field.jetDdl()))
        return false;
    if (!field.description.isEmpty() && !setFieldDescription(table, field.name, field.description))
        return false;
    if (!field.allowZeroLength && !setAllowZeroLength(table, field.name, false))
        return false;
    return true;
}

bool Database::hasField(const TableDef& def, const QString& field) {
    if (def.isValid() && def.field(field))
        return true;
    setError(kNoSuchItem, errorText(kNoSuchItem));
    return false;
}

bool Database::dropField(const QString& table, const QString& field) {
    m_error.clear();
    const TableDef def = tableDef(table);
    if (!hasField(def, field))
        return false;
    // Done with the table's stored name and the field's stored name. Cleaning up MSysFieldProps
    // afterwards has no effect on the result.
    if (!runNative(QStringLiteral("ALTER TABLE ") + quoteName(def.name) +
                   QStringLiteral(" DROP COLUMN ") + quoteName(def.field(field)->name)))
        return false;
    if (tableExists(QStringLiteral("MSysFieldProps")))
        runNative(QStringLiteral("DELETE FROM MSysFieldProps WHERE TableName=? AND FieldName=?"),
                  {def.name, field});
    return true;
}

bool Database::renameField(const QString& table, const QString& from, const QString& to) {
    m_error.clear();
    const TableDef def = tableDef(table);
    if (!hasField(def, from))
        return false;
    if (!runNative(QStringLiteral("ALTER TABLE ") + quoteName(def.name) +
                   QStringLiteral(" RENAME COLUMN ") + quoteName(from) + QStringLiteral(" TO ") +
                   quoteName(to)))
        return false;
    if (tableExists(QStringLiteral("MSysFieldProps")))
        runNative(QStringLiteral("UPDATE MSysFieldProps SET FieldName=? WHERE TableName=? AND "
                                 "FieldName=?"),
                  {to, def.name, from});
    return true;
}

// The new definition replaces the whole field, its name included. The table is then rebuilt with
// the old name as the copy's source.
bool Database::alterField(const QString& table, const QString& field, const FieldDef& newDef) {
    m_error.clear();
    TableDef def = tableDef(table);
    if (!hasField(def, field))
        return false;
    for (FieldDef& f : def.fields) {
        if (f.name.compare(field, Qt::CaseInsensitive) == 0) {
            const QString oldName = f.name;
            f = newDef;
            return rebuildTable(def, oldName, newDef.name);
        }
    }
    return false;
}

bool Database::rebuildTable(const TableDef& def, const QString& renamedFrom,
                            const QString& renamedTo) {
    // SQLite cannot change a column's type or size in place: copy the rows into a new table
    // of the wanted shape, then put the indexes back.
    const QString temp = def.name + QStringLiteral("_lm_rebuild");
    QStringList cols;
    QStringList newCols;
    QStringList oldCols;
    for (const FieldDef& f : def.fields) {
        cols << f.jetDdl();
        newCols << quoteName(f.name);
        // A renamed field copies from its old column.
        const QString source =
            (!renamedTo.isEmpty() && f.name.compare(renamedTo, Qt::CaseInsensitive) == 0)
                ? renamedFrom
                : f.name;
        oldCols << quoteName(source);
    }
    if (!runNative(QStringLiteral("SAVEPOINT lm_rebuild")))
        return false;
    auto fail = [&]() { return abandonSavepoint(QStringLiteral("lm_rebuild")); };
    // Rows keep their ids, so nothing that holds one is mistaken after the rebuild.
    bool autoIncrement = false;
    for (const FieldDef& f : def.fields)
        autoIncrement = autoIncrement || (f.attributes & dbAutoIncrField) || f.type == 0;
    const QString idCol = autoIncrement ? QString() : QStringLiteral("rowid,");
    runNative(QStringLiteral("PRAGMA legacy_alter_table=ON"));
    // The CREATE goes through execute, which gives the new table rules. Those rules and the old
    // table's are dropped before the copy, so no rule fires on the copied rows. legacy_alter_table
    // is switched back off whatever the outcome.
    const bool ok = execute(QStringLiteral("CREATE TABLE [") + temp + QStringLiteral("] (") +
                            cols.join(QStringLiteral(", ")) + QLatin1Char(')')) &&
                    dropTableRules(temp) && dropTableRules(def.name) &&
                    runNative(QStringLiteral("INSERT INTO ") + quoteName(temp) +
                              QStringLiteral(" (") + idCol + newCols.join(QLatin1Char(',')) +
                              QStringLiteral(") SELECT ") + idCol + oldCols.join(QLatin1Char(',')) +
                              QStringLiteral(" FROM ") + quoteName(def.name)) &&
                    runNative(QStringLiteral("DROP TABLE ") + quoteName(def.name)) &&
                    runNative(QStringLiteral("ALTER TABLE ") + quoteName(temp) +
                              QStringLiteral(" RENAME TO ") + quoteName(def.name));
    runNative(QStringLiteral("PRAGMA legacy_alter_table=OFF"));
    if (!ok)
        return fail();
    // The old indexes went with DROP TABLE. They are made again, with a renamed column's new name.
    for (IndexDef idx : def.indexes) {
        for (QString& c : idx.fields)
            if (!renamedTo.isEmpty() && c.compare(renamedFrom, Qt::CaseInsensitive) == 0)
                c = renamedTo;
        if (!createIndex(def.name, idx))
            return fail();
    }
    if (!renamedTo.isEmpty() && renamedTo.compare(renamedFrom, Qt::CaseInsensitive) != 0 &&
        tableExists(QStringLiteral("MSysFieldProps")))
        runNative(QStringLiteral("UPDATE MSysFieldProps SET FieldName=? WHERE TableName=? AND "
                                 "FieldName=?"),
                  {renamedTo, def.name, renamedFrom});
    // The finished table gets its rules and conversions before the savepoint is released.
    if (!ensureTableRules(def.name))
        return fail();
    return runNative(QStringLiteral("RELEASE lm_rebuild"));
}

bool Database::setFieldDescription(const QString& table, const QString& field,
                                   const QString& text) {
    m_error.clear();
    const TableDef def = tableDef(table);
    if (!hasField(def, field))
        return false;
    // An upsert: the row is added or its Description replaced. Other properties already stored
    // stay as they are.
    return ensureFieldProps() &&
           runNative(
               QStringLiteral("INSERT INTO MSysFieldProps (TableName, FieldName, Description) "
                              "VALUES (?, ?, ?) ON CONFLICT (TableName, FieldName) DO UPDATE "
                              "SET Description = excluded.Description"),
               {def.name, def.field(field)->name, text});
}

bool Database::setAllowZeroLength(const QString& table, const QString& field, bool allow) {
    m_error.clear();
    const TableDef def = tableDef(table);
    if (!hasField(def, field))
        return false;
    return ensureFieldProps() &&
           runNative(QStringLiteral("INSERT INTO MSysFieldProps (TableName, FieldName, "
                                    "AllowZeroLength) VALUES (?, ?, ?) ON CONFLICT (TableName, "
                                    "FieldName) DO UPDATE SET AllowZeroLength = "
                                    "excluded.AllowZeroLength"),
                     {def.name, def.field(field)->name, allow});
}

bool Database::createIndex(const QString& table, const IndexDef& index) {
    m_error.clear();
    QStringList cols;
    for (const QString& c : index.fields)
        cols << quoteName(c);
    // A primary-key index is always made unique.
    return runNative(QStringLiteral("CREATE ") +
                     ((index.unique || index.primary) ? QStringLiteral("UNIQUE ") : QString()) +
                     QStringLiteral("INDEX ") + quoteName(JetSql::indexName(table, index.name)) +
                     QStringLiteral(" ON ") + quoteName(table) + QStringLiteral(" (") +
                     cols.join(QLatin1Char(',')) + QLatin1Char(')'));
}

bool Database::dropIndex(const QString& table, const QString& index) {
    m_error.clear();
    return runNative(QStringLiteral("DROP INDEX ") + quoteName(JetSql::indexName(table, index)));
}

bool Database::createQueryDef(const QString& name, const QString& jetSql) {
    m_error.clear();
    // Translated directly, without the translation cache; the single statement becomes the view's
    // body.
    const Translation t = JetSql::translate(jetSql);
    if (!t.ok() || t.statements.size() != 1) {
        setError(kSyntaxError, t.ok() ? QStringLiteral("Invalid query.") : t.error);
        return false;
    }
    return runNative(QStringLiteral("CREATE VIEW ") + quoteName(name) + QStringLiteral(" AS ") +
                     t.statements.first());
}

bool Database::deleteQueryDef(const QString& name) {
    m_error.clear();
    // Drops the view under its stored name, found ignoring case.
    for (const QString& q : queryDefNames())
        if (q.compare(name, Qt::CaseInsensitive) == 0)
            return runNative(QStringLiteral("DROP VIEW ") + quoteName(q));
    setError(kNoSuchItem, errorText(kNoSuchItem));
    return false;
}

QStringList Database::queryDefNames() {
    QStringList names;
    if (Statement s = prepareNative(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='view' ORDER BY name"), {})) {
        while (s.step() == SQLITE_ROW)
            names << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    }
    return names;
}

// Returns an empty text when nothing is wrong. Otherwise it returns one problem per line, and the
// process-wide damage counter goes up.
QString Database::quickCheck() {
    m_error.clear();
    QStringList problems;
    Statement s = prepareNative(QStringLiteral("PRAGMA quick_check"), {});
    if (!s)
        return m_error.text.isEmpty() ? QStringLiteral("unreadable") : m_error.text;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        const QString line =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        if (line != QLatin1String("ok"))
            problems << line;
    }
    if (rc != SQLITE_DONE) {
        setEngineError(kNotADatabase);
        problems << m_error.text;
    }
    // The engine reads a file shorter than one page as an empty database (and a connection
    // that writes makes a new one in it); no file of the suite is without a page.
    Statement pages = prepareNative(QStringLiteral("PRAGMA page_count"), {});
    if (problems.isEmpty() && pages && pages.step() == SQLITE_ROW &&
        sqlite3_column_int64(pages.get(), 0) == 0)
        problems
            << QStringLiteral("no database page in its %1 bytes").arg(QFileInfo(m_path).size());
    if (!problems.isEmpty())
        ++g_damageSeen;
    return problems.join(QLatin1Char('\n'));
}

bool clearSideFiles(const QString& path, Error* error) {
    Error local;
    Error* err = error ? error : &local;
    LockFile lock;
    // An exclusive lock: no connection of the suite may hold the file while its side files are
    // dealt with.
    if (!lock.acquire(path, LockFile::Exclusive, err)) {
        // A folder nobody can write holds no side files anyone could have left.
        if (err->number != kFileInUse && !QFileInfo(QFileInfo(path).absolutePath()).isWritable())
            return true;
        return false;
    }
    const QString wal = path + QStringLiteral("-wal");
    const QString journal = path + QStringLiteral("-journal");
    const QFileInfo info(path);
    if (info.exists() && info.size() > 0 &&
        (QFileInfo::exists(wal) || QFileInfo::exists(journal))) {
        // Committed work may still be in the log: let SQLite put it into the file first.
        sqlite3* h = nullptr;
        const QByteArray name = QFile::encodeName(path);
        // A separate plain connection reads the file once, then copies all of the log into it and
        // truncates the log.
        bool ok =
            sqlite3_open_v2(name.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
                SQLITE_OK &&
            sqlite3_exec(h, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) ==
                SQLITE_OK;
        const QString msg = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
        // A failed close counts as a failure too.
        ok = sqlite3_close(h) == SQLITE_OK && ok;
        if (!ok) {
            err->number = kNotADatabase;
            err->text =
                QStringLiteral("Could not bring '%1' up to date from its log: %2").arg(path, msg);
            err->engineErrors.clear();
            return false;
        }
    }
    // What is left belongs to no database: a log replayed into another file would damage it.
    for (const QString& side : {wal, path + QStringLiteral("-shm"), journal}) {
        if (QFileInfo::exists(side) && !QFile::remove(side)) {
            err->number = kFileInUse;
            err->text = QStringLiteral("Could not remove '%1'.").arg(side);
            err->engineErrors.clear();
            return false;
        }
    }
    return true;
}

bool Database::compactTo(const QString& destination) {
    m_error.clear();
    if (QFileInfo::exists(destination)) {
        setError(3204, QStringLiteral("Database '%1' already exists.").arg(destination));
        return false;
    }
    // The copy reads each page once: the large page cache the connection keeps for long
    // transactions only costs time here (the new file's cache takes the same size).
    sqlite3_exec(m_handle, "PRAGMA cache_size=-2000", nullptr, nullptr, nullptr);
    // The destination is bound as a parameter, so no quoting of the path is needed.
    const bool copied = runNative(QStringLiteral("VACUUM INTO ?"), {destination});
    sqlite3_exec(m_handle, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    if (!copied)
        return false;
    ::chmod(QFile::encodeName(destination).constData(), S_IRUSR | S_IWUSR);
    return true;
}

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    // Values::toStorage converts first. Whatever it returns that is neither a number nor bytes is
    // bound as UTF-8 text.
    const QVariant v = Values::toStorage(value);
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is gone when this function
        // returns.
        sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        sqlite3_bind_text(stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

QVariant columnValue(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return QVariant();
    // The declared type is null for an expression column, so the declared text is then empty.
    const char* decl = sqlite3_column_decltype(stmt, column);
    return columnValue(stmt, column, decl ? QByteArray(decl).toUpper() : QByteArray());
}

QVariant columnValue(sqlite3_stmt* stmt, int column, const QByteArray& declared) {
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL)
        return QVariant();
    // A BOOLEAN column gives a bool whatever its stored kind: false for 0, true for anything else.
    if (declared.startsWith("BOOLEAN"))
        return sqlite3_column_int64(stmt, column) != 0;
    switch (type) {
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_column_int64(stmt, column);
        // An integer that fits in an int comes back as int, a larger one as qint64.
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
        return n;
    }
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                          sqlite3_column_bytes(stmt, column));
    default: {
        const QString s =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                              sqlite3_column_bytes(stmt, column));
        // Dates, also from expressions such as Max(IVRDate), come back as dates.
        if (s.size() == 19 && (declared.isEmpty() || declared.startsWith("DATETIME"))) {
            const QDateTime dt = Values::dateFromStorage(s);
            if (dt.isValid())
                return dt;
        }
        return s;
    }
    }
}

} // namespace db
