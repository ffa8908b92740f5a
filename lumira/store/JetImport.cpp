/*
 * Converts an Access file into a new database by running the mdbtools programs and parsing their
 * text output. convert first checks the file header and asks mdb-ver for the version, which also
 * shows whether the file can be read. readSchema then lists the tables with mdb-tables, reads each
 * table's columns from mdb-schema's access output, and finally reads all indexes from its mysql
 * output. readRows exports each table as CSV and types each cell by its field. The tables are then
 * created, filled and indexed inside one transaction on the target, and any failure removes the
 * target again, with a message for the user in m_error.
 */
#include "JetImport.h"

#include "db/Database.h"
#include "db/Values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace lumira {

namespace {

// Passed to mdb-export for both dates and times, so each date arrives as year-month-day
// hours:minutes:seconds, the shape typedValue parses back with its matching Qt pattern.
const char kDateFormat[] = "%Y-%m-%d %H:%M:%S";

// Names are written between brackets; one holding a bracket or a control character could
// end the name early, so such a file is refused rather than its names pasted into SQL.
bool bracketSafe(const QString& name) {
    // Empty names and names longer than 64 characters are refused as well.
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString bracket(const QString& name) {
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// Maps a field's type to its Jet DDL word; dbText and any type not listed become Text with the
// field's size, so size 50 gives Text(50).
QString typeDdl(const db::FieldDef& f) {
    switch (f.type) {
    case db::dbBoolean:
        return QStringLiteral("YesNo");
    case db::dbByte:
        return QStringLiteral("Byte");
    case db::dbInteger:
        return QStringLiteral("Short");
    case db::dbLong:
        return QStringLiteral("Long");
    case db::dbCurrency:
        return QStringLiteral("Currency");
    case db::dbSingle:
        return QStringLiteral("Single");
    case db::dbDouble:
        return QStringLiteral("Double");
    case db::dbDate:
        return QStringLiteral("Date");
    case db::dbMemo:
        return QStringLiteral("Memo");
    default:
        return QStringLiteral("Text(%1)").arg(f.size);
    }
}

// Turns one CSV cell into the value for field f; *ok goes false only when a number or date does
// not parse, and typedRows reports that cell.
QVariant typedValue(const db::FieldDef& f, const QVariant& raw, bool* ok) {
    *ok = true;
    if (!raw.isValid() || raw.isNull()) {
        // mdbtools reports an empty text as Null; a required text cannot hold Null, so it was
        // empty.
        if (f.required && (f.type == db::dbText || f.type == db::dbMemo))
            return QStringLiteral("");
        // Any other Null stays an invalid QVariant and is written as Null.
        return {};
    }
    const QString s = raw.toString();
    switch (f.type) {
    case db::dbBoolean:
        // Any text other than 0, after trimming, counts as true.
        return s.trimmed() != QLatin1String("0");
    case db::dbByte:
    case db::dbInteger:
    case db::dbLong:
        // All three integer sizes come back as a qint64; no range check against the field's size
        // happens here.
        return s.trimmed().toLongLong(ok);
    case db::dbCurrency:
    case db::dbSingle:
    case db::dbDouble:
        return s.trimmed().toDouble(ok);
    case db::dbDate: {
        // Gives an invalid date, and so ok false, for any text not exactly in kDateFormat's shape.
        const QDateTime dt =
            QDateTime::fromString(s.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        *ok = dt.isValid();
        return dt;
    }
    default:
        return s;
    }
}

} // namespace

// Reads the first 19 bytes: four fixed bytes, then one of two 15-character texts. A file that
// cannot be opened, or is shorter than that, is not a Jet file.
bool IsJetFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(19);
    return head.size() == 19 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4)) &&
           (head.mid(4) == "Standard Jet DB" || head.mid(4) == "Standard ACE DB");
}

JetImport::JetImport(QString toolFolder) : m_toolFolder(std::move(toolFolder)) {}

bool JetImport::runTool(const QString& program, const QStringList& arguments, QByteArray* out) {
    // With no tool folder the program is looked up on PATH; an empty result or a file that is not
    // executable both give the not-installed message.
    const QString exe = m_toolFolder.isEmpty() ? QStandardPaths::findExecutable(program)
                                               : QDir(m_toolFolder).filePath(program);
    if (exe.isEmpty() || !QFileInfo(exe).isExecutable()) {
        m_error = QStringLiteral("The program %1 (Debian package mdbtools) is not installed.")
                      .arg(program);
        return false;
    }
    QProcess process;
    process.setProgram(exe);
    process.setArguments(arguments);
    process.start();
    // Waits up to 30 seconds for the start and kToolSeconds for the run (300 × 1000 = 300000 ms).
    // On either timeout the process is killed and given 5 seconds to end before the error is
    // reported.
    if (!process.waitForStarted(30000) || !process.waitForFinished(kToolSeconds * 1000)) {
        process.kill();
        process.waitForFinished(5000);
        m_error = QStringLiteral("%1 did not finish reading the file.").arg(program);
        return false;
    }
    const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // The programs print nothing on their error stream for a sound file; a damaged one may
    // still end with exit code 0 after skipping what it could not read.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !err.isEmpty()) {
        // Only the first line of the error stream is shown; when that stream is empty, the exit
        // code is named instead.
        m_error =
            QStringLiteral("The file cannot be read as an Access database (%1: %2).")
                .arg(program, err.isEmpty() ? QStringLiteral("exit code %1").arg(process.exitCode())
                                            : err.section(QLatin1Char('\n'), 0, 0));
        return false;
    }
    *out = process.readAllStandardOutput();
    return true;
}

// convert treats an empty result as failure, relying on the m_error that runTool set.
QString JetImport::version(const QString& jetPath) {
    QByteArray out;
    if (!runTool(QStringLiteral("mdb-ver"), {jetPath}, &out))
        return {};
    return QString::fromUtf8(out).trimmed();
}

// Group 1 is the bracketed name; group 2 is the rest, with trailing spaces and one comma cut off.
// For example, [Name]  Text (50) NOT NULL DEFAULT "", gives Name and Text (50) NOT NULL DEFAULT
// "". A line without a leading bracketed name returns false, and parseTableSchema skips it.
bool JetImport::parseFieldLine(const QString& line, db::FieldDef* field, QString* error) {
    static const QRegularExpression re(QStringLiteral("^\\s*\\[([^\\]]+)\\]\\s+(.*?)\\s*,?\\s*$"));
    const auto m = re.match(line);
    if (!m.hasMatch())
        return false;
    db::FieldDef f;
    f.name = m.captured(1);
    QString rest = m.captured(2);
    // A plain literal default: a number or a quoted text, as Jet keeps it. mdbtools writes a
    // text default kept as "..." between single quotes, doubling the single quotes inside.
    static const QRegularExpression dflt(
        QStringLiteral(
            "\\s+DEFAULT\\s+=?\\s*(\"(?:[^\"]|\"\")*\"|'(?:[^']|'')*'|-?[0-9]+(?:\\.[0-9]+)?)"
            "\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto d = dflt.match(rest);
    if (d.hasMatch()) {
        // A double-quoted default is kept as written; a single-quoted one is rewritten between
        // double quotes, so 'it''s' becomes "it's".
        f.defaultValue = d.captured(1);
        if (f.defaultValue.startsWith(QLatin1Char('\''))) {
            QString inner = f.defaultValue.mid(1, f.defaultValue.size() - 2);
            inner.replace(QStringLiteral("''"), QStringLiteral("'"));
            f.defaultValue = QLatin1Char('"') + inner + QLatin1Char('"');
        }
        // The default is cut off first because NOT NULL is matched only at the very end of what
        // remains.
        rest = rest.left(d.capturedStart());
    } else {
        // Expressions such as Now() are not carried over.
        const int at = rest.indexOf(QStringLiteral(" DEFAULT "), 0, Qt::CaseInsensitive);
        if (at >= 0)
            rest = rest.left(at);
    }
    static const QRegularExpression notNull(QStringLiteral("\\s+NOT NULL$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (rest.contains(notNull)) {
        f.required = true;
        rest.remove(notNull);
    }
    rest = rest.trimmed();
    static const QRegularExpression text(QStringLiteral("^Text\\s*\\((\\d+)\\)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto t = text.match(rest);
    const QString type = rest.toLower();
    if (t.hasMatch()) {
        f.type = db::dbText;
        // Sizes are clamped to 1..255, so Text (300) becomes 255 and Text (0) becomes 1.
        f.size = qBound(1, t.captured(1).toInt(), 255);
    } else if (type.startsWith(QLatin1String("memo"))) {
        f.type = db::dbMemo;
    } else if (type == QLatin1String("boolean")) {
        f.type = db::dbBoolean;
    } else if (type == QLatin1String("byte")) {
        f.type = db::dbByte;
    } else if (type == QLatin1String("integer")) {
        f.type = db::dbInteger;
    } else if (type == QLatin1String("long integer")) {
        f.type = db::dbLong;
    } else if (type == QLatin1String("single")) {
        f.type = db::dbSingle;
    } else if (type == QLatin1String("double") || type.startsWith(QLatin1String("numeric"))) {
        f.type = db::dbDouble;
    } else if (type == QLatin1String("currency")) {
        f.type = db::dbCurrency;
    } else if (type == QLatin1String("datetime")) {
        f.type = db::dbDate;
    } else if (type == QLatin1String("replication id")) {
        // A GUID, exported as its text "{...}".
        f.type = db::dbText;
        f.size = 38;
    } else {
        // Pictures and other binary data have no place in our files: refusing keeps the user
        // from losing them without a word.
        if (error)
            *error = QStringLiteral("The column %1 has the type \"%2\", which Lumira cannot "
                                    "convert.")
                         .arg(f.name, rest);
        // Returning true with type 0 marks a field that parsed but cannot be converted;
        // parseTableSchema turns it into a failure carrying *error.
        f.type = 0;
    }
    // Every type other than text takes the size db::fixedSize gives for it, replacing any size set
    // above.
    if (f.type != db::dbText)
        f.size = db::fixedSize(f.type);
    // Booleans keep no default, and createTableText never marks them not null either.
    if (f.type == db::dbBoolean)
        f.defaultValue.clear();
    *field = f;
    return true;
}

// Only lines after the CREATE TABLE line and before the line starting with ); are read, and lines
// that are not fields are skipped.
bool JetImport::parseTableSchema(const QString& name, const QString& output, JetTable* table,
                                 QString* error) {
    table->name = name;
    table->fields.clear();
    table->indexes.clear();
    bool inTable = false;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("CREATE TABLE"))) {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        if (line.startsWith(QLatin1String(");")))
            break;
        db::FieldDef f;
        QString why;
        if (!parseFieldLine(line, &f, &why))
            continue;
        if (f.type == 0) {
            *error = QStringLiteral("Table %1: %2").arg(name, why);
            return false;
        }
        if (!bracketSafe(f.name)) {
            *error = QStringLiteral("The column name \"%1\" cannot be converted.").arg(f.name);
            return false;
        }
        // Positions follow the output order, which typedRows relies on, since it pairs CSV cells
        // with fields by position.
        f.ordinalPosition = int(table->fields.size());
        table->fields << f;
    }
    // A table with no readable field is an error, so convert never creates a table without
    // columns.
    if (table->fields.isEmpty()) {
        *error = QStringLiteral("The columns of table %1 cannot be read.").arg(name);
        return false;
    }
    return true;
}

// Each table gets its own mdb-schema run. The first failure stops the whole read with m_error set,
// and *tables then holds only the tables read so far.
bool JetImport::readSchema(const QString& jetPath, QList<JetTable>* tables) {
    tables->clear();
    QByteArray out;
    if (!runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), jetPath}, &out))
        return false;
    const QStringList names = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name.trimmed().isEmpty())
            continue;
        // Table names are checked here too, because they are pasted between brackets in every
        // statement of convert.
        if (!bracketSafe(name)) {
            m_error = QStringLiteral("The table name \"%1\" cannot be converted.").arg(name);
            return false;
        }
        QByteArray schema;
        // --not-null and --default-values produce the NOT NULL and DEFAULT clauses that
        // parseFieldLine reads; indexes and relations are left to readIndexes.
        if (!runTool(QStringLiteral("mdb-schema"),
                     {QStringLiteral("--no-indexes"), QStringLiteral("--no-relations"),
                      QStringLiteral("--not-null"), QStringLiteral("--default-values"),
                      QStringLiteral("--no-drop-table"), QStringLiteral("-T"), name, jetPath,
                      QStringLiteral("access")},
                     &schema))
            return false;
        JetTable table;
        if (!parseTableSchema(name, QString::fromUtf8(schema), &table, &m_error))
            return false;
        *tables << table;
    }
    // Indexes come last because parseIndexes checks each one against the fields already parsed.
    return readIndexes(jetPath, tables);
}

bool JetImport::readIndexes(const QString& jetPath, QList<JetTable>* tables) {
    // Only this back end keeps the indexes' own names, which the schema upgrade goes by.
    QByteArray out;
    if (!runTool(QStringLiteral("mdb-schema"),
                 {QStringLiteral("--indexes"), QStringLiteral("--no-relations"),
                  QStringLiteral("--no-drop-table"), jetPath, QStringLiteral("mysql")},
                 &out))
        return false;
    // Index lines that do not parse are dropped without a word, so this step fails only when the
    // program itself fails.
    parseIndexes(QString::fromUtf8(out), tables);
    return true;
}

void JetImport::parseIndexes(const QString& output, QList<JetTable>* tables) {
    // The groups are: 1 the table, 2 the kind, 3 a unique index's name, 4 a plain index's name, 5
    // the column list. For example, ALTER TABLE `T` ADD UNIQUE INDEX `K` (`A`, `B`); gives a
    // unique index K on A and B.
    static const QRegularExpression re(QStringLiteral(
        "^ALTER TABLE `([^`]+)` ADD (PRIMARY KEY|UNIQUE INDEX `([^`]+)`|INDEX `([^`]+)`) "
        "\\(([^)]*)\\);"));
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const auto m = re.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        JetTable* table = nullptr;
        // If two tables share a name the last match wins; an index on a table that was not read is
        // ignored.
        for (JetTable& t : *tables)
            if (t.name == m.captured(1))
                table = &t;
        if (!table)
            continue;
        db::IndexDef idx;
        const QString kind = m.captured(2);
        idx.primary = kind == QLatin1String("PRIMARY KEY");
        idx.unique = idx.primary || kind.startsWith(QLatin1String("UNIQUE"));
        // A primary key is always named PrimaryKey, the same name indexText uses in its
        // constraint.
        idx.name = idx.primary ? QStringLiteral("PrimaryKey")
                               : (m.captured(3).isEmpty() ? m.captured(4) : m.captured(3));
        for (QString c : m.captured(5).split(QLatin1Char(','))) {
            c = c.trimmed();
            c.remove(QLatin1Char('`'));
            idx.fields << c;
        }
        // An index is kept only when its name is bracket-safe and each of its columns matches a
        // converted field, compared case-insensitively.
        bool known = bracketSafe(idx.name);
        for (const QString& c : std::as_const(idx.fields)) {
            bool found = false;
            for (const db::FieldDef& f : std::as_const(table->fields))
                found = found || f.name.compare(c, Qt::CaseInsensitive) == 0;
            known = known && found;
        }
        // An index over something we did not convert is left out, not guessed.
        for (const db::IndexDef& other : std::as_const(table->indexes))
            known = known && other.name.compare(idx.name, Qt::CaseInsensitive) != 0;
        // An index whose name repeats an earlier one of the same table, in any letter case, is
        // dropped too, so the first one wins.
        if (known)
            table->indexes << idx;
    }
}

// Works as a small state machine. quoted says a quote is open, and a doubled quote inside it adds
// one quote character. Commas and newlines end fields only outside quotes, so a quoted cell may
// span lines. For example, a,,"" followed by a newline gives the row: the text a, Null, an empty
// text.
QList<QList<QVariant>> JetImport::parseCsv(const QString& text) {
    QList<QList<QVariant>> rows;
    QList<QVariant> row;
    QString field;
    bool quoted = false;    // inside quotes now
    bool wasQuoted = false; // this field had quotes
    auto endField = [&]() {
        row << (wasQuoted || !field.isEmpty() ? QVariant(field) : QVariant());
        field.clear();
        wasQuoted = false;
    };
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\n')) {
            endField();
            rows << row;
            row.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // A last line without a newline is still ended as a row, while text ending in a newline adds
    // no empty row.
    if (!field.isEmpty() || wasQuoted || !row.isEmpty()) {
        endField();
        rows << row;
    }
    return rows;
}

// The output must hold at least a header row, and the header and each row must have exactly one
// cell per field; cells are typed by position.
bool JetImport::typedRows(const JetTable& table, const QString& output, QList<QVariantList>* rows,
                          QString* error) {
    rows->clear();
    QList<QList<QVariant>> csv = parseCsv(output);
    if (csv.isEmpty()) {
        *error = QStringLiteral("The rows of table %1 cannot be read.").arg(table.name);
        return false;
    }
    // Only the header's width is checked, not its names.
    const QList<QVariant> header = csv.takeFirst();
    if (header.size() != table.fields.size()) {
        *error = QStringLiteral("The rows of table %1 do not match its columns.").arg(table.name);
        return false;
    }
    for (const QList<QVariant>& raw : std::as_const(csv)) {
        if (raw.size() != table.fields.size()) {
            *error = QStringLiteral("A row of table %1 cannot be read.").arg(table.name);
            return false;
        }
        QVariantList values;
        for (int c = 0; c < raw.size(); ++c) {
            bool ok = true;
            values << typedValue(table.fields.at(c), raw.at(c), &ok);
            // The first cell that cannot be typed fails the whole table, and the message quotes
            // its raw text.
            if (!ok) {
                *error = QStringLiteral("The value \"%1\" in column %2 of table %3 cannot be "
                                        "read.")
                             .arg(raw.at(c).toString(), table.fields.at(c).name, table.name);
                return false;
            }
        }
        *rows << values;
    }
    return true;
}

bool JetImport::readRows(const QString& jetPath, const JetTable& table, QList<QVariantList>* rows) {
    rows->clear();
    QByteArray out;
    // -D and -T give dates and times the kDateFormat shape that typedValue parses; -b strip is
    // passed for binary columns.
    if (!runTool(QStringLiteral("mdb-export"),
                 {QStringLiteral("-D"), QLatin1String(kDateFormat), QStringLiteral("-T"),
                  QLatin1String(kDateFormat), QStringLiteral("-b"), QStringLiteral("strip"),
                  jetPath, table.name},
                 &out))
        return false;
    return typedRows(table, QString::fromUtf8(out), rows, &m_error);
}

// For example, a required Text field Name of size 50 with the default "" gives [Name] Text(50) not
// null DEFAULT "". The default is pasted exactly as parseFieldLine kept it.
QString JetImport::createTableText(const JetTable& table) {
    QStringList columns;
    for (const db::FieldDef& f : table.fields) {
        QString c = bracket(f.name) + QLatin1Char(' ') + typeDdl(f);
        if (f.required && f.type != db::dbBoolean)
            c += QStringLiteral(" not null");
        if (!f.defaultValue.isEmpty())
            c += QStringLiteral(" DEFAULT ") + f.defaultValue;
        columns << c;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(bracket(table.name), columns.join(QStringLiteral(", ")));
}

// A primary key becomes an ALTER TABLE statement adding the constraint PrimaryKey; any other index
// becomes CREATE INDEX, or CREATE UNIQUE INDEX, on its bracketed columns.
QString JetImport::indexText(const JetTable& table, const db::IndexDef& idx) {
    QStringList cols;
    for (const QString& c : idx.fields)
        cols << bracket(c);
    return idx.primary
               ? QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT PrimaryKey PRIMARY KEY (%2)")
                     .arg(bracket(table.name), cols.join(QStringLiteral(", ")))
               : QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                     .arg(idx.unique ? QStringLiteral("UNIQUE ") : QString(), bracket(idx.name),
                          bracket(table.name), cols.join(QStringLiteral(", ")));
}

// The Jet file is fully checked and its schema read before the target is touched, so a refused
// file creates nothing.
bool JetImport::convert(const QString& jetPath, const QString& target, const Progress& progress) {
    m_error.clear();
    if (!IsJetFile(jetPath)) {
        m_error = QStringLiteral("The file is not an Access database.");
        return false;
    }
    if (version(jetPath).isEmpty())
        return false;
    QList<JetTable> tables;
    if (!readSchema(jetPath, &tables))
        return false;

    db::Error sideError;
    // The target must not exist, and only then are its side files cleared. If clearing them fails,
    // their error is reported instead of the exists message.
    if (QFileInfo::exists(target) || !db::clearSideFiles(target, &sideError)) {
        m_error =
            sideError.isSet() ? sideError.text : QStringLiteral("%1 exists already.").arg(target);
        return false;
    }
    db::Database out;
    // Closes the database, deletes the target and its side files, and yields false, so every
    // failure path after creation leaves nothing at target.
    auto abandon = [&]() {
        out.close();
        QFile::remove(target);
        db::clearSideFiles(target);
        return false;
    };
    if (!out.create(target)) {
        m_error = out.lastError().text;
        return abandon();
    }
    // One transaction covers all tables, so a failure in any table also rolls back every table
    // written before it.
    if (!out.beginTrans()) {
        m_error = out.lastError().text;
        return abandon();
    }
    int done = 0;
    for (const JetTable& table : std::as_const(tables)) {
        QStringList names;
        QStringList marks;
        for (const db::FieldDef& f : table.fields) {
            names << bracket(f.name);
            marks << QStringLiteral("?");
        }
        QList<QVariantList> rows;
        // Rows are exported table by table inside the transaction; a failing export rolls back the
        // tables already written.
        if (!readRows(jetPath, table, &rows)) {
            out.rollback();
            return abandon();
        }
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(bracket(table.name), names.join(QStringLiteral(", ")),
                                        marks.join(QStringLiteral(", ")));
        bool ok = out.execute(createTableText(table));
        // Each row is inserted with bound values rather than pasted into SQL, and the loop stops
        // at the first failing statement.
        for (int i = 0; ok && i < rows.size(); ++i)
            ok = out.execute(insert, rows.at(i));
        // Indexes after the rows: a key the rows break shows here, as a failure.
        for (int i = 0; ok && i < table.indexes.size(); ++i) {
            ok = out.execute(indexText(table, table.indexes.at(i)));
        }
        if (ok) {
            // The row count must equal the rows read. For example, with 10 rows read and 9
            // counted, the error becomes 9 of 10 rows were written, set as lastError so the
            // message below picks it up.
            const qint64 count =
                out.scalar(QStringLiteral("SELECT count(*) FROM ") + bracket(table.name))
                    .toLongLong();
            ok = count == rows.size();
            if (!ok)
                out.restoreError(
                    {db::kEngineFailure,
                     QStringLiteral("%1 of %2 rows were written.").arg(count).arg(rows.size()),
                     {}});
        }
        if (!ok) {
            m_error = QStringLiteral("Table %1: %2").arg(table.name, out.lastError().text);
            out.rollback();
            return abandon();
        }
        ++done;
        // Called after each finished table, e.g. (1, 3) after the first of three tables.
        if (progress)
            progress(done, int(tables.size()));
    }
    // Nothing reaches the file for good until this commit succeeds; if it fails, the target is
    // removed like any other failure.
    if (!out.commitTrans()) {
        m_error = out.lastError().text;
        return abandon();
    }
    out.close();
    return true;
}

} // namespace lumira
