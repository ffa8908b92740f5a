// The test files' Access writer, read back by mdbtools field by field, and the same files
// converted into our format with every value, Null and type kept.
#include "../../support/JetWriter.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "store/JetImport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace jetwriter;

namespace {

// The nine columns of the Readings table, in the order row() fills each record; the third value of
// Name is its size of 60 characters, which conversionKeepsEveryValue checks is kept after
// conversion.
const QList<Column> kColumns{
    {QStringLiteral("Name"), Type::Text, 60},  {QStringLiteral("Note"), Type::Memo},
    {QStringLiteral("Count"), Type::Long},     {QStringLiteral("Small"), Type::Integer},
    {QStringLiteral("Tiny"), Type::Byte},      {QStringLiteral("Ratio"), Type::Double},
    {QStringLiteral("Price"), Type::Currency}, {QStringLiteral("Taken"), Type::DateTime},
    {QStringLiteral("Done"), Type::YesNo}};

// A memo of n characters, ending with text outside ASCII.
QString memo(int n) {
    // Built up in pieces of the form "dose k; " until it holds at least n - 8 characters, then cut
    // to exactly n - 8, so that the 8-character suffix brings the total to n; memo(1200), for
    // example, is 1200 characters long.
    QString s;
    while (s.size() < n - 8)
        s += QStringLiteral("dose %1; ").arg(s.size());
    return s.left(n - 8) + QStringLiteral(" é ü µ °");
}

// Row i of the table: every kind of value, some Null, memos kept in the row, on a long-value
// page of their own, and over several such pages.
QVariantList row(int i) {
    // The tests are checked in this order, so a row that is both a multiple of 40 and of 7 gets
    // the long memo (row 0 gets memo(9000)). Rows 7, 14, 21 and so on get a null QString, and rows
    // 40, 80 up to 240 get seven memos of over 9000 characters.
    const QString note = i % 40 == 0   ? memo(9000 + i)
                         : i % 40 == 1 ? memo(1200)
                         : i % 7 == 0  ? QString()
                                       : QStringLiteral("note µ %1").arg(i);
    // Name, Note, Count and Taken are Null in different residue classes, so the Nulls fall in
    // different rows. Count runs from -2000000 at row 0 to 23900777 at row 259, and Small runs
    // from -150 to 109. Ratio steps by 1/8, so it stays exact in binary. Price is built as text
    // with four decimals (row 7 gives "7.0007"). Taken's day stays between 1 and 28, so every
    // generated date is valid.
    return {i % 11 == 5 ? QVariant() : QVariant(QStringLiteral("Café ü° “%1”").arg(i)),
            i % 13 == 6 ? QVariant() : QVariant(note),
            i % 17 == 3 ? QVariant() : QVariant(i * 100003 - 2000000),
            i - 150,
            i % 256,
            i / 8.0 - 3,
            QStringLiteral("%1.%2").arg(i).arg(i % 10000, 4, 10, QLatin1Char('0')).toDouble(),
            i % 19 == 4 ? QVariant()
                        : QVariant(QDateTime(QDate(1990 + i % 30, 1 + i % 12, 1 + i % 28),
                                             QTime(i % 24, i % 60, (i * 7) % 60))),
            i % 3 == 0};
}

// Rows 0 to 259, so Tiny (i % 256) reaches 255 and then wraps to 0 through 3 in the last four
// rows.
const int kRows = 260;

// Turns an expected value into the text mdb-export prints for it. A Null becomes an empty string,
// YesNo becomes 1 or 0, a date uses the pattern passed with -D and -T, Currency gets four
// decimals, and Double gets up to 16 significant digits (row 1's Ratio of -2.875 prints as
// "-2.875").
QString mdbText(const QVariant& v, Type t) {
    if (v.isNull())
        return QString();
    switch (t) {
    case Type::YesNo:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Type::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Type::Currency:
        return QString::number(v.toDouble(), 'f', 4);
    case Type::Double:
        return QString::number(v.toDouble(), 'g', 16);
    default:
        return v.toString();
    }
}

} // namespace

// QtTest runs initTestCase before the other slots, so every test slot reads the file it writes to
// m_path. m_dir removes that file and the converted copies when the object is destroyed.
class tst_JetWriter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

private slots:
    // The Readings table is built from row(i), the same source the checks use later. The Empty
    // table has no rows at all, so a table with zero rows goes through the writer too.
    void initTestCase() {
        Table t{QStringLiteral("Readings"), kColumns, {}};
        for (int i = 0; i < kRows; ++i)
            t.rows << row(i);
        Table empty{QStringLiteral("Empty"), {{QStringLiteral("Only"), Type::Text, 10}}, {}};
        m_path = m_dir.filePath(QStringLiteral("w.mdb"));
        QString why;
        QVERIFY2(writeFile(m_path, {t, empty}, &why), qPrintable(why));
        // JET4 pages are 4096 bytes, so a file over 20 pages shows that the data and the long
        // memos were spread over many pages.
        QVERIFY(QFileInfo(m_path).size() > 20 * 4096); // several data and long-value pages
    }

    void mdbtoolsReadsEveryField() {
        lumira::JetImport import;
        // Checks the header version before mdbtools reads the file.
        QCOMPARE(import.version(m_path), QStringLiteral("JET4"));
        QProcess p;
        // mdb-export must be on the PATH; if it fails to start, waitForFinished returns false and
        // the test fails.
        p.start(QStringLiteral("mdb-export"),
                {QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-T"),
                 QStringLiteral("%Y-%m-%d %H:%M:%S"), m_path, QStringLiteral("Readings")});
        QVERIFY(p.waitForFinished(60000));
        // Any warning on stderr fails the test, even when the exit code is 0.
        QCOMPARE(p.readAllStandardError(), QByteArray());
        QCOMPARE(p.exitCode(), 0);
        QList<QList<QVariant>> csv =
            lumira::JetImport::parseCsv(QString::fromUtf8(p.readAllStandardOutput()));
        // One header line plus one line for each row written.
        QCOMPARE(csv.size(), kRows + 1);
        QStringList header;
        for (const Column& c : kColumns)
            header << c.name;
        // takeFirst removes the header, so csv.at(i) lines up with row(i) in the loop below.
        QCOMPARE(QVariant(csv.takeFirst()).toStringList(), header);
        for (int i = 0; i < kRows; ++i) {
            const QVariantList expected = row(i);
            for (int c = 0; c < kColumns.size(); ++c)
                QVERIFY2(csv.at(i).at(c).toString() == mdbText(expected.at(c), kColumns.at(c).type),
                         qPrintable(QStringLiteral("row %1 %2: %3")
                                        .arg(i)
                                        .arg(kColumns.at(c).name, csv.at(i).at(c).toString())));
        }
    }

    // Converted into our format, each value comes back with its type; an empty memo only as
    // Null, since mdbtools reports no difference between the two.
    void conversionKeepsEveryValue() {
        // Written next to w.mdb in the same temporary directory.
        const QString target = m_dir.filePath(QStringLiteral("converted.mdb"));
        lumira::JetImport import;
        QVERIFY2(import.convert(m_path, target), qPrintable(import.error()));
        db::Database d;
        QVERIFY(d.open(target));
        // The table with no rows must still exist after conversion.
        QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM Empty")).toInt(), 0);
        const db::TableDef def = d.tableDef(QStringLiteral("Readings"));
        QCOMPARE(def.fields.size(), kColumns.size());
        QCOMPARE(def.field(QStringLiteral("Name"))->size, 60);
        QCOMPARE(def.field(QStringLiteral("Price"))->type, int(db::dbCurrency));
        QCOMPARE(def.field(QStringLiteral("Tiny"))->type, int(db::dbByte));
        db::Recordset rs(d);
        // No ORDER BY is given, so pairing the i-th record with row(i) relies on the converted
        // table returning rows in the order they were written.
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM Readings"), db::RecordsetType::Snapshot));
        int i = 0;
        for (; !rs.eof(); rs.moveNext(), ++i) {
            const QVariantList expected = row(i);
            for (int c = 0; c < kColumns.size(); ++c) {
                const QVariant want = expected.at(c);
                const QVariant got = rs.value(kColumns.at(c).name);
                // First the Null state has to match; the values are compared only when both sides
                // hold one.
                bool same = want.isNull() ? got.isNull() : !got.isNull();
                if (same && !want.isNull()) {
                    switch (kColumns.at(c).type) {
                    case Type::DateTime:
                        same = got.toDateTime() == want.toDateTime();
                        break;
                    case Type::YesNo:
                        same = got.toBool() == want.toBool();
                        break;
                    case Type::Double:
                    case Type::Currency:
                        // Compared exactly, which holds because Ratio steps by eighths and Price
                        // has four decimals, as in 7.0007.
                        same = got.toDouble() == want.toDouble();
                        break;
                    default:
                        // Text, Memo, Long, Integer and Byte are compared as text, so a Count of
                        // -2000000 must read back as "-2000000".
                        same = got.toString() == want.toString();
                    }
                }
                // Overrides the result above: an expected empty note passes only if it came back
                // as Null.
                if (kColumns.at(c).type == Type::Memo && want == QString())
                    same = got.isNull();
                QVERIFY2(same, qPrintable(
                                   QStringLiteral("row %1 %2: %3 for %4")
                                       .arg(i)
                                       .arg(kColumns.at(c).name, got.toString(), want.toString())));
            }
        }
        // Also catches records that were lost or added, which the loop alone would not notice.
        QCOMPARE(i, kRows);
    }

    // Access keeps required texts (a home review's address, an e-mail) empty rather than Null,
    // with an empty default; mdbtools reports such a text as Null and writes the default
    // between single quotes.
    void requiredEmptyTextsConvert() {
        // The fourth and fifth values of a column mark it required and give its default, here a
        // quoted empty string. The first row has empty Addr1 and Other and a Null Free; the second
        // row fills all three.
        Table t{
            QStringLiteral("Home"),
            {{QStringLiteral("Addr1"), Type::Text, 40, true, QStringLiteral("\"\"")},
             {QStringLiteral("Other"), Type::Memo, 0, true, QStringLiteral("\"\"")},
             {QStringLiteral("Free"), Type::Text, 10}},
            {{QStringLiteral(""), QStringLiteral(""), QVariant()},
             {QStringLiteral("12 Elm St"), QStringLiteral("Hearing aid"), QStringLiteral("x")}}};
        const QString jet = m_dir.filePath(QStringLiteral("home.mdb"));
        const QString target = m_dir.filePath(QStringLiteral("home.converted.mdb"));
        QString why;
        QVERIFY2(writeFile(jet, {t}, &why), qPrintable(why));
        lumira::JetImport import;
        QVERIFY2(import.convert(jet, target), qPrintable(import.error()));
        db::Database d;
        QVERIFY(d.open(target));
        const db::TableDef def = d.tableDef(QStringLiteral("Home"));
        // Both required columns must keep their required flag and their default text exactly as
        // written.
        for (const char* name : {"Addr1", "Other"}) {
            QVERIFY(def.field(QLatin1String(name))->required);
            QCOMPARE(def.field(QLatin1String(name))->defaultValue, QStringLiteral("\"\""));
        }
        // Exactly one row must hold empty strings rather than Null in the required columns, while
        // its Null in Free stays Null.
        QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM Home WHERE Addr1 = '' AND Other = "
                                         "'' AND Free IS NULL"))
                     .toInt(),
                 1);
        // The default fills a row added later without them.
        QVERIFY(d.execute(QStringLiteral("INSERT INTO Home (Free) VALUES ('y')")));
        // Addr1 and Other were left out of the insert, so they match only if the converted default
        // supplied ''.
        QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM Home WHERE Free = 'y' AND Addr1 = "
                                         "'' AND Other = ''"))
                     .toInt(),
                 1);
    }

    // write() builds the file in memory and, for a value that does not fit, returns an empty
    // result and sets the reason.
    void valueTooLongIsRefused() {
        Table t{QStringLiteral("T"),
                {{QStringLiteral("Code"), Type::Text, 3}},
                {{QStringLiteral("abcd")}}};
        QString why;
        QVERIFY(write({t}, &why).isEmpty());
        // The reason names table.column, quotes the value and gives the limit.
        QCOMPARE(why, QStringLiteral("T.Code: \"abcd\" is longer than 3 characters"));
    }
};

// A GUI-less main is used, and the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_GUILESS_MAIN(tst_JetWriter)
#include "tst_jetwriter.moc"
