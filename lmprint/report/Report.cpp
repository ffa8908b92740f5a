/*
 * Implements the report model: field display text, section and object lookup, parameters, errors,
 * database connections and record reading. Subreports point upward through m_parent. Errors and
 * database connections are kept on the root, and parameter values are taken from the root, so the
 * whole tree shares them. readRecords queries the first table with the formula's key conditions
 * bound, merges linked tables with one lookup per distinct key, checks the formula's fields, then
 * filters and stable-sorts. readSubreportRows reads the main-table rows that match a link value
 * and caches them per field and key. layout prompts for parameters, reads records, attaches
 * subreports and hands the report to Composer.
 */
#include "Report.h"

#include "Layout.h"

#include "db/Catalog.h"
#include "db/Database.h"
#include "db/Recordset.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace report {

// ---- objects and sections ---------------------------------------------------------------

QString FieldObject::valueText() const {
    // Null or invalid values print as empty text. Whole doubles print without a fraction: 3.0
    // gives "3", while 2.5 gives "2.5", with up to 12 significant digits.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(dateFormat);
    case QMetaType::QDate:
        return value.toDate().toString(dateFormat);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 12);
    }
    default:
        return value.toString();
    }
}

bool FieldObject::isEmptyValue() const {
    // Whitespace-only text counts as empty, so displayText shows emptyText without the prefix.
    return valueText().trimmed().isEmpty();
}

QString FieldObject::displayText() const {
    if (isEmptyValue())
        return emptyText;
    return prefix + valueText();
}

SubreportObject::SubreportObject() : ReportObject(ObjectKind::Subreport) {}
SubreportObject::~SubreportObject() = default;

void SubreportObject::setSubreport(std::unique_ptr<Report> subreport) {
    m_subreport = std::move(subreport);
}

Section::Section(Report* report, const QString& name, SectionKind kind)
    : m_report(report), m_name(name), m_kind(kind) {}
Section::~Section() = default;

ReportObject* Section::object(const QString& objectName) const {
    // Names match case-insensitively, and the first match wins.
    for (const auto& o : m_objects)
        if (o->name.compare(objectName, Qt::CaseInsensitive) == 0)
            return o.get();
    return nullptr;
}

FieldObject* Section::field(const QString& objectName) const {
    ReportObject* o = object(objectName);
    return o && o->kind() == ObjectKind::Field ? static_cast<FieldObject*>(o) : nullptr;
}

void Section::raiseFormat() {
    // Runs each registered handler on this section, in the order they were added.
    for (const auto& h : m_handlers)
        h(*this);
}

// ---- report -----------------------------------------------------------------------------

namespace {

// One printer name shared by every report in the process; empty means QPrinter's default.
QString currentPrinter;

// A parameter name may carry a leading '?'. It is stripped, so "?Year" and "Year" name the same
// parameter.
QString bareName(const QString& name) {
    return name.startsWith(QLatin1Char('?')) ? name.mid(1) : name;
}

// Three-way comparison for sorting. Null or invalid values sort first. If either side is a string,
// both compare as case-insensitive text. Otherwise they compare as date-times if either is one,
// else as numbers. Null against 5 gives -1, and "abc" against "ABD" gives a negative result.
int compareForSort(const QVariant& a, const QVariant& b) {
    const bool na = a.isNull() || !a.isValid(), nb = b.isNull() || !b.isValid();
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

void setCurrentPrinterName(const QString& name) {
    currentPrinter = name;
}

QString currentPrinterName() {
    return currentPrinter;
}

Report::Report(const QString& title) : m_title(title) {}
Report::~Report() = default;

Section* Report::addSection(const QString& name, SectionKind kind) {
    m_sections.push_back(std::make_unique<Section>(this, name, kind));
    return m_sections.back().get();
}

Section* Report::section(const QString& name) const {
    for (const auto& s : m_sections)
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

QList<SubreportObject*> Report::subreportObjects() const {
    QList<SubreportObject*> out;
    for (const auto& s : m_sections)
        for (const auto& o : s->objects())
            if (o->kind() == ObjectKind::Subreport)
                out << static_cast<SubreportObject*>(o.get());
    return out;
}

void Report::addParameter(const QString& name) {
    // A name already present, ignoring case and any '?', is not added again. New parameters start
    // without a value, so promptForParameters asks for them.
    if (!parameter(name))
        m_parameters.append(Parameter{bareName(name), QString(), false});
}

Parameter* Report::parameter(const QString& name) {
    const QString bare = bareName(name);
    for (Parameter& p : m_parameters)
        if (p.name.compare(bare, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

bool Report::setRecordSelectionFormula(const QString& text) {
    // A new formula forces the records to be reread. A parse failure is remembered, so readRecords
    // later fails with the same message.
    m_haveRecords = false;
    m_formulaOk = m_formula.parse(text);
    m_formulaError = m_formula.error();
    if (!m_formulaOk) {
        setError(
            kErrFormula,
            QStringLiteral("The record selection formula cannot be read: %1.").arg(m_formulaError));
        return false;
    }
    return true;
}

void Report::setError(int number, const QString& description, int systemError) {
    // The error is stored on the root, so a caller of the top report sees a subreport's failure;
    // the subreport keeps a copy too.
    Report* r = root();
    r->m_error = EngineError{number, description, systemError};
    if (r != this)
        m_error = r->m_error;
}

// Points every opened subreport, at any depth, at its parent, so root() reaches the top report.
void Report::adoptSubreports() {
    for (SubreportObject* s : subreportObjects())
        if (Report* sub = s->openSubreport()) {
            sub->m_parent = this;
            sub->adoptSubreports();
        }
}

Report* Report::root() {
    Report* r = this;
    while (r->m_parent)
        r = r->m_parent;
    return r;
}

void Report::refresh() {
    // Drops the read records and the subreport row cache and calls idle on each connection held
    // here, then does the same through the subreports, so the next read queries again.
    m_records.clear();
    m_haveRecords = false;
    m_rowCache.clear();
    for (auto& c : m_connections)
        c.second->idle();
    for (SubreportObject* s : subreportObjects())
        if (Report* sub = s->openSubreport()) {
            sub->m_parent = this;
            sub->refresh();
        }
}

db::Database* Report::connection(const QString& location) {
    // Connections are kept only on the root, so subreports delegate upward. They are keyed by
    // absolute path, so two spellings of one file share a connection. New ones are opened in
    // shared mode.
    Report* r = root();
    if (r != this)
        return r->connection(location);
    const QString key = QFileInfo(location).absoluteFilePath();
    auto it = m_connections.find(key);
    if (it != m_connections.end())
        return it->second.get();
    if (location.isEmpty() || !QFileInfo::exists(location)) {
        setError(kErrDatabase, QStringLiteral("The database '%1' cannot be found.").arg(location));
        return nullptr;
    }
    auto database = std::make_unique<db::Database>();
    if (!database->open(location, db::OpenMode::Shared)) {
        setError(kErrDatabase, QStringLiteral("The database '%1' cannot be opened: %2")
                                   .arg(location, database->lastError().text));
        return nullptr;
    }
    db::Database* raw = database.get();
    m_connections.emplace(key, std::move(database));
    return raw;
}

bool Report::fieldsOf(const TableLocation& table, QStringList* fields) {
    db::Database* database = connection(table.location);
    if (!database)
        return false;
    // subLocation, when set, is the table's name in the database, while name is the report's
    // alias. The identifier check runs before the name is put into SQL. fields is cleared only on
    // success.
    const QString name = table.subLocation.isEmpty() ? table.name : table.subLocation;
    if (!db::isValidIdentifier(name) || !database->tableExists(name)) {
        setError(kErrDatabase,
                 QStringLiteral("The table '%1' is not in '%2'.").arg(name, table.location));
        return false;
    }
    fields->clear();
    for (const db::FieldDef& f : database->tableDef(name).fields)
        *fields << f.name;
    return true;
}

bool Report::verifyDatabase() {
    QStringList fields;
    for (const TableLocation& t : m_tables)
        if (!fieldsOf(t, &fields))
            return false;
    for (SubreportObject* s : subreportObjects())
        if (Report* sub = s->openSubreport()) {
            sub->m_parent = this;
            if (!sub->verifyDatabase())
                return false;
        }
    return true;
}

bool Report::readTable(db::Database& database, const QString& table, const QString& where,
                       const QVariantList& params, const QString& orderBy,
                       std::vector<RecordValues>* rows, const QString& prefix) {
    db::Recordset rs(database);
    // The table name is bracketed, WHERE and ORDER BY are optional, and params bind to the ?
    // marks. Each row becomes a map keyed by prefix plus the lower-cased field name: prefix
    // "orders." and field CustID give "orders.custid". Rows are appended to whatever rows already
    // holds.
    QString sql = QStringLiteral("SELECT * FROM [%1]").arg(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    if (!rs.open(sql, db::RecordsetType::ForwardOnly, params)) {
        setError(
            kErrDatabase,
            QStringLiteral("The table '%1' cannot be read: %2").arg(table, rs.lastError().text));
        return false;
    }
    const QStringList names = rs.fieldNames();
    QStringList keys;
    for (const QString& n : names)
        keys << prefix + n.toLower();
    for (; !rs.eof(); rs.moveNext()) {
        RecordValues r;
        r.reserve(keys.size());
        for (int i = 0; i < keys.size(); ++i)
            r.insert(keys.at(i), rs.value(i));
        rows->push_back(std::move(r));
    }
    return true;
}

namespace {

// The catalogue's spelling of a field the design or the formula names; empty when none.
QString catalogueName(const QStringList& fields, const QString& name) {
    for (const QString& f : fields)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return QString();
}

} // namespace

bool Report::readRecords() {
    clearError();
    // Returns at once while the records are already read; with no tables it succeeds with zero
    // records.
    if (m_haveRecords)
        return true;
    m_records.clear();
    if (!m_formulaOk) {
        setError(
            kErrFormula,
            QStringLiteral("The record selection formula cannot be read: %1.").arg(m_formulaError));
        return false;
    }
    if (m_tables.isEmpty()) {
        m_haveRecords = true;
        return true;
    }
    const TableLocation& main = m_tables.first();
    QStringList mainFields;
    if (!fieldsOf(main, &mainFields))
        return false;
    db::Database* database = connection(main.location);
    const QString mainName = main.subLocation.isEmpty() ? main.name : main.subLocation;

    // Narrow the query by the formula's plain key conditions, values bound, never pasted.
    QStringList conditions;
    QVariantList params;
    // Each narrowing becomes [field] IN (?,?,...) with its values bound. Values 1 and 2 on CustID
    // give [CustID] IN (?,?). Narrowings on fields the table lacks, or with no values, are
    // skipped, because matches() still filters every row below.
    for (const Formula::Narrowing& n : m_formula.narrowings(main.name)) {
        const QString field = catalogueName(mainFields, n.field);
        if (field.isEmpty() || n.values.isEmpty())
            continue;
        QStringList marks;
        for (const QVariant& v : n.values) {
            marks << QStringLiteral("?");
            params << v;
        }
        conditions << QStringLiteral("[%1] IN (%2)").arg(field, marks.join(QLatin1Char(',')));
    }
    std::vector<RecordValues> rows;
    if (!readTable(*database, mainName, conditions.join(QStringLiteral(" AND ")), params, QString(),
                   &rows, main.name.toLower() + QLatin1Char('.')))
        return false;

    // Every field a record can hold, so the formula is checked against the design's tables.
    QSet<QString> known;
    for (const QString& f : mainFields)
        known.insert(main.name.toLower() + QLatin1Char('.') + f.toLower());

    // Each link finds its target table by alias, taking the last match if the alias repeats, and
    // checks the target field. It then looks up each distinct from-key once.
    for (const TableLink& link : m_links) {
        const TableLocation* target = nullptr;
        for (const TableLocation& t : m_tables)
            if (t.name.compare(link.table, Qt::CaseInsensitive) == 0)
                target = &t;
        if (!target) {
            setError(kErrDatabase,
                     QStringLiteral("The table '%1' is not in the report.").arg(link.table));
            return false;
        }
        QStringList fields;
        if (!fieldsOf(*target, &fields))
            return false;
        const QString toField = catalogueName(fields, link.toField);
        if (toField.isEmpty()) {
            setError(
                kErrDatabase,
                QStringLiteral("The field '%1.%2' does not exist.").arg(link.table, link.toField));
            return false;
        }
        db::Database* linkDb = connection(target->location);
        const QString prefix = link.table.toLower() + QLatin1Char('.');
        const QString fromKey =
            link.fromTable.toLower() + QLatin1Char('.') + link.fromField.toLower();
        const QString targetName =
            target->subLocation.isEmpty() ? target->name : target->subLocation;
        for (const QString& f : fields)
            known.insert(prefix + f.toLower());
        QHash<QString, RecordValues> byKey;
        for (RecordValues& r : rows) {
            const QVariant key = r.value(fromKey);
            // Lookups are cached by upper-cased key text, so "ab" and "AB" share one query. A null
            // key, or no matching row, gives every target field a null value, so each record holds
            // the same keys. Only the first matching row is used.
            const QString cacheKey = key.toString().toUpper();
            auto it = byKey.find(cacheKey);
            if (it == byKey.end()) {
                std::vector<RecordValues> found;
                if (!key.isNull() &&
                    !readTable(*linkDb, targetName, QStringLiteral("[%1] = ?").arg(toField), {key},
                               QString(), &found, prefix))
                    return false;
                RecordValues values;
                if (!found.empty())
                    values = std::move(found.front());
                else
                    for (const QString& f : fields)
                        values.insert(prefix + f.toLower(), QVariant());
                it = byKey.insert(cacheKey, values);
            }
            // Linked values are merged into the record and overwrite any key of the same name.
            for (auto v = it->cbegin(); v != it->cend(); ++v)
                r.insert(v.key(), v.value());
        }
    }

    // Each formula field must belong to the main table or a linked table; otherwise the whole read
    // fails before any filtering.
    for (const QString& f : m_formula.fields())
        if (!known.contains(f)) {
            setError(kErrFormula,
                     QStringLiteral("The field {%1} in the record selection formula is not known.")
                         .arg(f));
            return false;
        }

    for (RecordValues& r : rows)
        if (m_formula.matches(r))
            m_records.push_back(std::move(r));

    QStringList sortKeys;
    for (const QString& s : sortFields)
        sortKeys << s.toLower();
    // The stable sort keeps database order among equal records. sortFields are compared in turn
    // until one differs. A missing key reads as an invalid QVariant and sorts first.
    std::stable_sort(m_records.begin(), m_records.end(),
                     [&sortKeys](const RecordValues& a, const RecordValues& b) {
                         for (const QString& k : sortKeys) {
                             const int c = compareForSort(a.value(k), b.value(k));
                             if (c != 0)
                                 return c < 0;
                         }
                         return false;
                     });
    m_haveRecords = true;
    return true;
}

bool Report::readSubreportRows(const QString& linkTo, const QVariant& key,
                               std::vector<RecordValues>* rows) {
    rows->clear();
    if (m_tables.isEmpty())
        return true;
    const QString cacheKey = linkTo.toLower() + QLatin1Char('\x1f') + key.toString().toUpper();
    auto it = m_rowCache.find(cacheKey);
    if (it != m_rowCache.end()) {
        *rows = *it;
        return true;
    }
    const TableLocation& main = m_tables.first();
    QStringList fields;
    if (!fieldsOf(main, &fields))
        return false;
    const QString field = catalogueName(fields, linkTo);
    if (field.isEmpty()) {
        setError(kErrDatabase,
                 QStringLiteral("The field '%1.%2' does not exist.").arg(main.name, linkTo));
        return false;
    }
    QStringList order;
    for (const QString& o : rowOrder) {
        const QString f = catalogueName(fields, o);
        if (!f.isEmpty())
            order << QStringLiteral("[%1]").arg(f);
    }
    if (!key.isNull() && key.isValid()) {
        db::Database* database = connection(main.location);
        if (!database ||
            !readTable(*database, main.subLocation.isEmpty() ? main.name : main.subLocation,
                       QStringLiteral("[%1] = ?").arg(field), {key},
                       order.join(QStringLiteral(", ")), rows,
                       main.name.toLower() + QLatin1Char('.')))
            return false;
    }
    m_rowCache.insert(cacheKey, *rows);
    return true;
}

void Report::assignValues(const RecordValues& record, SectionKind kind) {
    // When kind is a page band, only page header and footer sections are filled; otherwise only
    // the other sections. Database fields look up their lower-cased reference in the record.
    // Parameters come from the root. A Special field is set only for RecordCount, which takes the
    // root's count; other specials keep their previous value.
    for (const auto& s : m_sections) {
        const bool page =
            s->kind() == SectionKind::PageHeader || s->kind() == SectionKind::PageFooter;
        if (page != (kind == SectionKind::PageHeader || kind == SectionKind::PageFooter))
            continue;
        for (const auto& o : s->objects()) {
            if (o->kind() != ObjectKind::Field)
                continue;
            auto* f = static_cast<FieldObject*>(o.get());
            switch (f->source) {
            case FieldObject::Source::Database:
                f->value = record.value(f->reference.toLower());
                break;
            case FieldObject::Source::Parameter: {
                Report* r = root();
                Parameter* p = r->parameter(f->reference);
                f->value = p ? QVariant(p->value) : QVariant();
                break;
            }
            case FieldObject::Source::Formula:
                f->value = f->formula ? f->formula(record) : QVariant();
                break;
            case FieldObject::Source::Special:
                if (f->special == Special::RecordCount)
                    f->value = root()->recordCount();
                break;
            }
        }
    }
}

void Report::yieldNow() {
    if (m_yield)
        m_yield();
}

void Report::setStatus(int done, int total, bool completed) {
    m_status = PrintingStatus{done, total, completed};
}

bool Report::promptForParameters() {
    // Only while prompting is on: each parameter without a value is asked for. With no prompter,
    // the first such parameter is an error, and a declined prompt counts as cancelling. Answers
    // stay set, so later prints do not ask again.
    if (!m_prompting)
        return true;
    for (Parameter& p : m_parameters) {
        if (p.hasValue)
            continue;
        QString value;
        if (!m_prompter) {
            setError(kErrParameter,
                     QStringLiteral("The parameter '%1' needs a value.").arg(p.name));
            return false;
        }
        if (!m_prompter(p.name, &value)) {
            setError(kErrCancelled, QStringLiteral("Printing was cancelled."));
            return false;
        }
        p.value = value;
        p.hasValue = true;
    }
    return true;
}

std::unique_ptr<Document> Report::layout() {
    // The error and the cancel flag are reset first. Subreports are adopted after the read, so
    // their parents are set before Composer runs.
    clearError();
    m_cancel = false;
    if (!promptForParameters() || !readRecords())
        return nullptr;
    adoptSubreports();
    Composer composer(*this);
    return composer.compose();
}

} // namespace report
