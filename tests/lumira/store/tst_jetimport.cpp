// Reading Access (Jet 3 and Jet 4) files with mdbtools into databases of ours.
#include "../../support/SharedFiles.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "store/JetImport.h"
#include "store/ReviewSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumira;

namespace {

using support::fileHash;
using support::sharedMdb;

// What mdbtools itself says, for comparison.
QStringList toolLines(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // Waits up to 60 seconds. A program that does not start, times out or exits non-zero gives an
    // empty list, so callers see the same result as a tool that printed nothing.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // Empty lines are dropped, so a trailing newline adds no entry. Carriage returns stay in each
    // line, which is why the count check below trims its line.
    return QString::fromUtf8(p.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// QtTest runs each private slot as a test. A slot named X_data supplies the rows that slot X reads
// with QFETCH.
class tst_JetImport : public QObject {
    Q_OBJECT

private slots:
    // Each row is one field line in the form mdb-schema prints, with the field that parsing should
    // give. Sizes are the declared length for text, 0 for memo, and the byte width for numbers,
    // e.g. Long 4, Integer 2, Double 8.
    void parseFieldLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("defaultValue");
        QTest::newRow("text") << "\t[Surname]\t\t\tText (50), "
                              << "Surname" << int(db::dbText) << 50 << false << QString();
        QTest::newRow("name with space, last line")
            << "\t[Vit A]\t\t\tLong Integer"
            << "Vit A" << int(db::dbLong) << 4 << false << QString();
        QTest::newRow("memo") << "\t[FoodRest]\t\t\tMemo/Hyperlink (255), "
                              << "FoodRest" << int(db::dbMemo) << 0 << false << QString();
        QTest::newRow("yes/no") << "\t[I]\t\t\tBoolean NOT NULL"
                                << "I" << int(db::dbBoolean) << 1 << true << QString();
        // These rows have no tabs and end with a bare comma, so the parser must accept both
        // layouts.
        QTest::newRow("byte") << "[C] Byte,"
                              << "C" << int(db::dbByte) << 1 << false << QString();
        QTest::newRow("integer") << "[D] Integer,"
                                 << "D" << int(db::dbInteger) << 2 << false << QString();
        QTest::newRow("double") << "[F] Double,"
                                << "F" << int(db::dbDouble) << 8 << false << QString();
        QTest::newRow("date") << "[G] DateTime,"
                              << "G" << int(db::dbDate) << 8 << false << QString();
        QTest::newRow("currency") << "[H] Currency,"
                                  << "H" << int(db::dbCurrency) << 8 << false << QString();
        QTest::newRow("numeric default") << "\t[CD_AGENTE]\t\t\tLong Integer DEFAULT 0, "
                                         << "CD_AGENTE" << int(db::dbLong) << 4 << false << "0";
        // A required field keeps an empty default as two double quotes, not as a missing default.
        QTest::newRow("required text with empty default")
            << "[EMail] Text (50) NOT NULL DEFAULT \"\","
            << "EMail" << int(db::dbText) << 50 << true << "\"\"";
        // mdbtools writes a default kept as "" between single quotes.
        QTest::newRow("required memo with empty default, single quotes")
            << "[IssueOther] Memo/Hyperlink (255) NOT NULL DEFAULT '',"
            << "IssueOther" << int(db::dbMemo) << 0 << true << "\"\"";
        // Inside single quotes the doubled single quote collapses to one. The doubled double
        // quotes pass through unchanged, and the whole value is rewrapped in double quotes.
        QTest::newRow("text default with quotes, single quotes")
            << "[Title] Text (20) DEFAULT 'it''s \"\"new\"\"',"
            << "Title" << int(db::dbText) << 20 << false << "\"it's \"\"new\"\"\"";
        // A default that is a function call is dropped, leaving the default empty while the field
        // itself is still accepted.
        QTest::newRow("expression default left out")
            << "[Made] DateTime DEFAULT Now(),"
            << "Made" << int(db::dbDate) << 8 << false << QString();
        // A replication ID becomes text of 38 characters, the length of a braced GUID: 32 hex
        // digits, 4 dashes and 2 braces.
        QTest::newRow("GUID as text") << "[data] Replication ID"
                                      << "data" << int(db::dbText) << 38 << false << QString();
        // Type 0 marks a refused field. Parsing still returns true, but it reports a reason
        // instead of a type.
        QTest::newRow("binary refused") << "[Picture] OLE,"
                                        << "Picture" << 0 << 0 << false << QString();
    }
    void parseFieldLine() {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(bool, required);
        QFETCH(QString, defaultValue);
        db::FieldDef f;
        QString why;
        QVERIFY(JetImport::parseFieldLine(line, &f, &why));
        QCOMPARE(f.name, name);
        QCOMPARE(f.type, type);
        // A refused field must say why, and an accepted one must leave the reason empty.
        QCOMPARE(why.isEmpty(), type != 0);
        // Size, required flag and default are not checked for refused fields.
        if (type == 0)
            return;
        QCOMPARE(f.size, size);
        QCOMPARE(f.required, required);
        QCOMPARE(f.defaultValue, defaultValue);
    }

    void parseCsv() {
        // Traced: a header row; "x", an unquoted empty and a quoted empty; escaped quotes with a
        // newline inside quotes, ended by CRLF; then a quoted comma. Four rows in all proves that
        // the quoted newline does not split a record and that CRLF does end one.
        const QList<QList<QVariant>> rows = JetImport::parseCsv(QStringLiteral(
            "A,B,C\n\"x\",,\"\"\n\"say \"\"hi\"\"\",1,\"two\nlines\"\r\n\"a,b\",2.5,0\n"));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], (QList<QVariant>{"A", "B", "C"}));
        // Unquoted and empty is Null; quoted and empty is an empty text.
        QCOMPARE(rows[1].size(), 3);
        QVERIFY(rows[1][1].isNull());
        QVERIFY(!rows[1][2].isNull());
        QCOMPARE(rows[1][2].toString(), QString());
        QCOMPARE(rows[2][0].toString(), QStringLiteral("say \"hi\""));
        QCOMPARE(rows[2][2].toString(), QStringLiteral("two\nlines"));
        QCOMPARE(rows[3][0].toString(), QStringLiteral("a,b"));
    }

    // Our own database with a .mdb extension must be rejected, so the check cannot go by the file
    // name. A zero-byte file and a missing file must also give false.
    void isJetFile() {
        QTemporaryDir dir;
        const QString sqlite = dir.filePath(QStringLiteral("ours.mdb"));
        QString why;
        QVERIFY2(ReviewSchema::CreateDatabaseFile(sqlite, ReviewSchema::Kind::Notes, &why),
                 qPrintable(why));
        QVERIFY(!IsJetFile(sqlite));
        QFile empty(dir.filePath(QStringLiteral("empty.mdb")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(!IsJetFile(empty.fileName()));
        QVERIFY(!IsJetFile(dir.filePath(QStringLiteral("missing.mdb"))));
        if (!QFile::exists(sharedMdb(QStringLiteral("testV1997.mdb"))))
            QSKIP("The Access test files are not on this machine.");
        // This empty.mdb is the shared Access file with no tables, not the zero-byte local file
        // above.
        for (const char* name : {"testV1997.mdb", "testV2003.mdb", "empty.mdb"})
            QVERIFY2(IsJetFile(sharedMdb(QLatin1String(name))), name);
    }

    // Every table of every test file, with its row count and column types as mdbtools reads
    // them; the original is byte for byte what it was.
    void convert_data() {
        // The version column is the exact string version() must return for the file.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("version");
        QTest::newRow("Jet 3") << "testV1997.mdb"
                               << "JET3";
        QTest::newRow("Jet 3, compound indexes") << "compIndexTestV1997.mdb"
                                                 << "JET3";
        QTest::newRow("Jet 3, stored queries") << "queryTestV1997.mdb"
                                               << "JET3";
        QTest::newRow("no tables") << "empty.mdb"
                                   << "JET4";
        QTest::newRow("Jet 4 (2000)") << "testV2000.mdb"
                                      << "JET4";
        QTest::newRow("Jet 4 (2003)") << "testV2003.mdb"
                                      << "JET4";
        QTest::newRow("Jet 4, names with spaces") << "fruit.mdb"
                                                  << "JET4";
        QTest::newRow("Jet 4, database password") << "password_V2003_with-password.mdb"
                                                  << "JET4";
    }
    void convert() {
        QFETCH(QString, file);
        QFETCH(QString, version);
        const QString source = sharedMdb(file);
        if (!QFile::exists(source))
            QSKIP("The Access test files are not on this machine.");
        // The hash is taken before converting, to prove the conversion never writes to the source.
        const QByteArray before = fileHash(source);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("converted.mdb"));
        JetImport import;
        QCOMPARE(import.version(source), version);
        // -1 stays if the progress callback is never called. That is what is expected for a file
        // without tables.
        int lastDone = -1;
        int lastTotal = -1;
        QVERIFY2(import.convert(source, target,
                                [&](int done, int total) {
                                    lastDone = done;
                                    lastTotal = total;
                                }),
                 qPrintable(import.error()));
        QCOMPARE(fileHash(source), before);

        db::Database out;
        QVERIFY(out.open(target));
        // -1 makes mdb-tables print one table name per line.
        const QStringList tables = toolLines(QStringLiteral("mdb-tables"), {"-1", source});
        // The last progress call must report done equal to total, both equal to the number of
        // tables mdbtools lists.
        QCOMPARE(lastDone, int(tables.size()) > 0 ? int(tables.size()) : -1);
        QCOMPARE(lastTotal, int(tables.size()) > 0 ? int(tables.size()) : -1);
        QStringList ours = out.tableNames();
        // Names beginning with MSys are set aside so that only the tables mdb-tables lists are
        // compared.
        ours.removeIf([](const QString& t) { return t.startsWith(QLatin1String("MSys")); });
        ours.sort();
        QStringList theirs = tables;
        theirs.sort();
        QCOMPARE(ours, theirs);
        for (const QString& table : tables) {
            const QStringList count = toolLines(QStringLiteral("mdb-count"), {source, table});
            QVERIFY(!count.isEmpty());
            // Counts are compared as text, and the tool's line is trimmed of spaces and a trailing
            // carriage return.
            QCOMPARE(out.scalar(QStringLiteral("SELECT count(*) FROM [%1]").arg(table)).toString(),
                     count.first().trimmed());
            // Column names in order, as mdb-export heads its output.
            const QStringList header =
                toolLines(QStringLiteral("mdb-export"), {source, table}).mid(0, 1);
            QStringList names;
            for (const db::FieldDef& f : out.tableDef(table).fields)
                names << f.name;
            // The field names are joined with commas to match the form of the exported header
            // line.
            QCOMPARE(names.join(QLatin1Char(',')), header.value(0));
        }
    }

    // The column types and values of the test files' typed table, in both Jet versions.
    void typesAndValues_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("Jet 3") << "testV1997.mdb";
        QTest::newRow("Jet 4") << "testV2003.mdb";
    }
    void typesAndValues() {
        QFETCH(QString, file);
        const QString source = sharedMdb(file);
        if (!QFile::exists(source))
            QSKIP("The Access test files are not on this machine.");
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("converted.mdb"));
        JetImport import;
        QVERIFY2(import.convert(source, target), qPrintable(import.error()));
        db::Database out;
        QVERIFY(out.open(target));
        const db::TableDef def = out.tableDef(QStringLiteral("Table1"));
        QStringList types;
        for (const db::FieldDef& f : def.fields)
            types << QStringLiteral("%1:%2:%3%4")
                         .arg(f.name)
                         .arg(f.type)
                         .arg(f.size)
                         .arg(f.required ? QStringLiteral(":required") : QString());
        // Each entry is name:type:size, with :required added only for required fields. The type is
        // the numeric value of the db type constant, and the sizes follow the same widths as in
        // parseFieldLine_data.
        QCOMPARE(types, (QStringList{"A:10:50:required", "B:10:100", "C:2:1", "D:3:2", "E:4:4",
                                     "F:7:8", "G:8:8", "H:5:8", "I:1:1:required"}));
        db::Recordset rs(out);
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM Table1 WHERE A = 'abcdefg'")));
        QVERIFY(!rs.eof());
        QCOMPARE(rs.value(QStringLiteral("B")).toString(), QStringLiteral("hijklmnop"));
        QCOMPARE(rs.value(QStringLiteral("C")).toInt(), 2);
        QCOMPARE(rs.value(QStringLiteral("D")).toInt(), 222);
        QCOMPARE(rs.value(QStringLiteral("E")).toInt(), 333333333);
        // An exact comparison of doubles, so the value must come through without rounding.
        QCOMPARE(rs.value(QStringLiteral("F")).toDouble(), 444.555);
        // Only the date is compared, so a time part written by the conversion does not matter.
        QCOMPARE(rs.value(QStringLiteral("G")).toDateTime().date(), QDate(1974, 9, 21));
        QCOMPARE(rs.value(QStringLiteral("H")).toDouble(), 3.5);
        QCOMPARE(rs.value(QStringLiteral("I")).toBool(), true);
        // Yes/No is stored one way whatever wrote it.
        QCOMPARE(out.scalar(QStringLiteral("SELECT count(*) FROM Table1 WHERE I = True")).toInt(),
                 1);
        // The primary key and the index mdbtools reports keep their names.
        QVERIFY(def.index(QStringLiteral("PrimaryKey")));
    }

    // A file that cannot be read leaves nothing behind and says why.
    void unreadable_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("fromShared");
        QTest::newRow("not an Access file") << QByteArray("hello, world\n") << false;
        // The empty content is a placeholder. Below it becomes a real Jet 4 header followed by
        // 4096 bytes of 0xff.
        QTest::newRow("header only, then damage") << QByteArray() << true;
    }
    void unreadable() {
        QFETCH(QByteArray, content);
        QFETCH(bool, fromShared);
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("bad.mdb"));
        if (fromShared) {
            QFile src(sharedMdb(QStringLiteral("testV2003.mdb")));
            if (!src.open(QIODevice::ReadOnly))
                QSKIP("The Access test files are not on this machine.");
            // The first 4096 bytes of a valid file, then damage, so the file passes a header check
            // and fails later in reading.
            content = src.read(4096) + QByteArray(4096, '\xff');
        }
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const QByteArray before = fileHash(bad);
        const QString target = dir.filePath(QStringLiteral("converted.mdb"));
        JetImport import;
        // Failure must come with a message, leave no target file and leave the bad source as it
        // was.
        QVERIFY(!import.convert(bad, target));
        QVERIFY(!import.error().isEmpty());
        QVERIFY(!QFile::exists(target));
        QCOMPARE(fileHash(bad), before);
    }

    void missingTools() {
        QTemporaryDir dir;
        // The tools are looked up in an empty temporary directory, which the test expects to make
        // mdb-ver not found.
        JetImport import(dir.path());
        // version() gives an empty string on failure and puts the reason in error().
        QVERIFY(import.version(sharedMdb(QStringLiteral("testV1997.mdb"))).isEmpty());
        QCOMPARE(import.error(),
                 QStringLiteral("The program mdb-ver (Debian package mdbtools) is not installed."));
    }
};

// The tests run under a core application without a GUI. The moc include below is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_JetImport)
#include "tst_jetimport.moc"
