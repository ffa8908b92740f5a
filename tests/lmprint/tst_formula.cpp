// Record selection formulas are parsed and evaluated in memory; values never reach SQL text.
#include "report/Formula.h"

#include <QDateTime>
#include <QtTest>
#include <sqlite3.h>

using report::Formula;
using report::RecordValues;

// Drives report::Formula through parse, matches, fields and narrowings against the one record from
// record(). Each test function builds its own Formula, so nothing carries over from one row to the
// next.
class tst_Formula : public QObject {
    Q_OBJECT

    static RecordValues record() {
        // Keys are lower-case "table.field", while the formulas below spell fields in mixed case
        // such as {Patient_Details.REVIEWID}. Rows that select this record therefore show that
        // field names are matched without regard to case. IVRDate is midnight and LstModDate is
        // 16:30 on the same day. DOB is a null QVariant for the rows about null fields.
        return {
            {"patient_details.reviewid", QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A")},
            {"patient_details.nhid", QStringLiteral("NH-1")},
            {"patient_details.surname", QStringLiteral("O'Brien")},
            {"patient_details.ivrdate", QDateTime(QDate(2004, 3, 5), QTime(0, 0))},
            {"patient_details.lstmoddate", QDateTime(QDate(2004, 3, 5), QTime(16, 30))},
            {"patient_details.deceased", false},
            {"patient_details.selected", true},
            {"patient_details.dispnum", 12},
            {"patient_details.dob", QVariant()}};
    }

private slots:
    // Each row pairs a formula with whether it should select record().
    void evaluate_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("selected");
        // The quotes are part of the string, so it can be pasted straight in as a text literal.
        const QString id = QStringLiteral("'0A1B2C3D-0000-4000-8000-00000000000A'");
        // An empty formula parses and selects every record.
        QTest::newRow("empty selects all") << "" << true;
        QTest::newRow("equal id") << "{patient_details.ReviewID} = " + id << true;
        // The literal is lower-cased while the stored id is upper-case, so text equality must be
        // case-blind for this row to select.
        QTest::newRow("id compares without case")
            << "{Patient_Details.REVIEWID} = " + id.toLower() << true;
        QTest::newRow("other id") << "{patient_details.ReviewID} = 'X'" << false;
        QTest::newRow("in list") << "{patient_details.ReviewID} in ['A', " + id + ", 'B']" << true;
        QTest::newRow("not in list") << "{patient_details.ReviewID} in ['A', 'B']" << false;
        // An empty list is allowed and matches nothing.
        QTest::newRow("empty list") << "{patient_details.ReviewID} in []" << false;
        QTest::newRow("date from") << "{patient_details.IVRDate} >= Date(2004,03,05)" << true;
        QTest::newRow("date to, same day")
            << "{patient_details.IVRDate} <= Date(2004,03,05)" << true;
        // LstModDate is 16:30 on 5 March, yet "<= Date(2004,3,5)" is expected to select it. A date
        // literal therefore compares by calendar day, not against midnight of that day.
        QTest::newRow("time of day still that day")
            << "{patient_details.LstModDate} <= Date(2004,3,5)" << true;
        QTest::newRow("date after") << "{patient_details.IVRDate} >= Date(2004,03,06)" << false;
        QTest::newRow("range") << "{patient_details.IVRDate} >= Date(2004,01,01) and "
                                  "{patient_details.IVRDate} <= Date(2004,12,31)"
                               << true;
        // A yes/no field standing alone is a whole condition, with no "= true" needed.
        QTest::newRow("yes/no field") << "{patient_details.Selected}" << true;
        QTest::newRow("not yes/no") << "NOT {patient_details.Deceased}" << true;
        QTest::newRow("deceased") << "{patient_details.Deceased}" << false;
        QTest::newRow("dialog filter")
            << "{patient_details.IVRDate} >= Date(2004,01,01) and {patient_details.NHID} = 'NH-1' "
               "and NOT {patient_details.Deceased} and {patient_details.Selected}"
            << true;
        // Inside single quotes a doubled apostrophe stands for one, so the literal reads O'Brien.
        QTest::newRow("doubled apostrophe") << "{patient_details.Surname} = 'O''Brien'" << true;
        // A double-quoted literal needs no doubling, and it compares case-blind like the rest.
        QTest::newRow("double quotes") << "{patient_details.Surname} = \"o'brien\"" << true;
        QTest::newRow("number") << "{patient_details.DispNum} = 12" << true;
        QTest::newRow("or") << "{patient_details.DispNum} = 1 or {patient_details.DispNum} = 12"
                            << true;
        QTest::newRow("parentheses")
            << "not ({patient_details.DispNum} = 1 or {patient_details.Deceased})" << true;
        // A null field fails the comparison, and "not" of that comparison fails too, so null
        // selects under neither.
        QTest::newRow("null never selects") << "{patient_details.DOB} <= Date(2000,1,1)" << false;
        QTest::newRow("not null never selects")
            << "not ({patient_details.DOB} <= Date(2000,1,1))" << false;
        // Comparing text with a date parses, and evaluates to false rather than raising an error.
        QTest::newRow("text against date is false")
            << "{patient_details.Surname} = Date(2004,3,5)" << false;
        // The whole quoted run reads as one text, x' or '1'='1, which is not the surname, so
        // nothing is selected.
        QTest::newRow("sql in a text is only text")
            << "{patient_details.Surname} = 'x'' or ''1''=''1'" << false;
    }

    // Parse must succeed for every row; on failure the parser's message is shown.
    void evaluate() {
        QFETCH(QString, formula);
        QFETCH(bool, selected);
        Formula f;
        QVERIFY2(f.parse(formula), qPrintable(f.error()));
        QCOMPARE(f.matches(record()), selected);
    }

    // Each row holds a formula that must be refused at parse time.
    void syntaxErrors_data() {
        QTest::addColumn<QString>("formula");
        QTest::newRow("unclosed text") << "{patient_details.ReviewID} = 'abc";
        QTest::newRow("unclosed list") << "{patient_details.ReviewID} in ['a', 'b'";
        QTest::newRow("no table") << "{ReviewID} = 'a'";
        // Month 13 is rejected by parse, not left to evaluation.
        QTest::newRow("bad date") << "{patient_details.IVRDate} >= Date(2004,13,1)";
        // Words left over after a complete condition are an error.
        QTest::newRow("trailing text") << "{patient_details.Deceased} drop table";
        QTest::newRow("dangling and") << "{patient_details.Deceased} and";
        // A list may hold only literals, not fields.
        QTest::newRow("field in a list") << "'a' in [{patient_details.ReviewID}]";
        QTest::newRow("semicolon") << "{patient_details.Deceased}; delete * from drugs";
    }

    // After a failed parse the error is set and matches() is false even for record(). A refused
    // formula thus selects nothing, unlike the empty formula, which selects everything.
    void syntaxErrors() {
        QFETCH(QString, formula);
        Formula f;
        QVERIFY(!f.parse(formula));
        QVERIFY(!f.error().isEmpty());
        QVERIFY(!f.matches(record()));
    }

    // Nesting past any real selection is refused with a message, never run the stack out;
    // what a selection needs still reads.
    void deepNesting_data() {
        // Depth counts more than parentheses. A chain of 1,000,000 "or" terms and 100,000 nested
        // "not"s are refused just as 100,000 parentheses are. A 150-term "and" chain and 50
        // parentheses around a "not" still parse.
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("reads");
        const QString field = QStringLiteral("{patient_details.Deceased}");
        QTest::newRow("parentheses")
            << QString(100000, u'(') + field + QString(100000, u')') << false;
        QTest::newRow("not") << QStringLiteral("not ").repeated(100000) + field << false;
        QTest::newRow("or chain") << QStringList(1000000, field).join(QStringLiteral(" or "))
                                  << false;
        QTest::newRow("and chain of 150")
            << QStringList(150, field).join(QStringLiteral(" and ")) << true;
        QTest::newRow("50 parentheses")
            << QString(50, u'(') + QStringLiteral("not ") + field + QString(50, u')') << true;
    }
    // On refusal the message must start with the fixed prefix, and the formula selects nothing. On
    // success fields() names the one field once and in lower case, even when the formula uses it
    // 150 times.
    void deepNesting() {
        QFETCH(QString, formula);
        QFETCH(bool, reads);
        Formula f;
        QCOMPARE(f.parse(formula), reads);
        if (!reads) {
            QVERIFY2(f.error().startsWith(QStringLiteral("formula nested too deeply")),
                     qPrintable(f.error()));
            QVERIFY(!f.matches(record()));
        } else {
            QCOMPARE(f.fields(), QStringList{QStringLiteral("patient_details.deceased")});
        }
    }

    // The dialog allows formulas up to 3000 characters: a list of identifiers that long.
    void formulaOf3000Characters() {
        // Grows the list one id at a time and stops before the text would pass 3000 characters.
        // The head is 31 characters and each quoted id is 38, with ", " between ids and a closing
        // "]". That gives 30 + 40k characters for k ids. So 74 ids give 2990, 75 would give 3030,
        // and the loop keeps 74.
        QStringList ids;
        QString text;
        const QString head = QStringLiteral("{patient_details.ReviewID} in [");
        for (int i = 0;; ++i) {
            // i is written as 8 upper-case hex digits, so i = 10 gives
            // '0000000A-0000-4000-8000-000000000000'.
            const QString id = QStringLiteral("'%1-0000-4000-8000-000000000000'")
                                   .arg(i, 8, 16, QLatin1Char('0'))
                                   .toUpper();
            const QString next = head + QStringList(ids + QStringList{id}).join(", ") + "]";
            if (next.size() > 3000)
                break;
            ids << id;
            text = next;
        }
        // Pads with spaces right after "[" to reach exactly 3000 characters. With 74 ids that is
        // 10 spaces, which the parser must skip as whitespace between tokens.
        text.insert(head.size(), QString(3000 - text.size(), QLatin1Char(' ')));
        QCOMPARE(text.size(), 3000);
        Formula f;
        QVERIFY2(f.parse(text), qPrintable(f.error()));
        RecordValues r = record();
        // Only the first and last ids are tried, each with its quotes stripped by mid(1, size -
        // 2).
        for (const QString& id : {ids.first(), ids.last()}) {
            r.insert("patient_details.reviewid", id.mid(1, id.size() - 2));
            QVERIFY(f.matches(r));
        }
        // An id outside the list must not match.
        r.insert("patient_details.reviewid",
                 QStringLiteral("FFFFFFFF-0000-4000-8000-000000000000"));
        QVERIFY(!f.matches(r));
        // The table name is given in other case and still yields one narrowing holding every id of
        // the list.
        const QList<Formula::Narrowing> n = f.narrowings("Patient_Details");
        QCOMPARE(n.size(), 1);
        QCOMPARE(n.first().values.size(), ids.size());
    }

    // Only plain key conditions joined by "and" narrow the query; anything under "or" or
    // "not" is left to the formula.
    void narrowings() {
        // Only the NHID condition should narrow. Deceased sits under "not" and the ReviewID tests
        // under "or". Name belongs to another table. The Surname literal is expected to produce no
        // narrowing either, since only one narrowing comes back.
        Formula f;
        QVERIFY(
            f.parse("{patient_details.NHID} = 'NH-1' and not {patient_details.Deceased} and "
                    "({patient_details.ReviewID} = 'A' or {patient_details.ReviewID} = 'B') "
                    "and {nursing_home.Name} = 'DMMR' and {patient_details.Surname} = 'Ébert'"));
        const QList<Formula::Narrowing> n = f.narrowings("patient_details");
        QCOMPARE(n.size(), 1);
        QCOMPARE(n.first().field, QStringLiteral("nhid"));
        QCOMPARE(n.first().values, QVariantList{QStringLiteral("NH-1")});
        // fields() lists every field the formula uses, across tables, lower-cased, in order of
        // first appearance.
        QCOMPARE(f.fields(), QStringList({"patient_details.nhid", "patient_details.deceased",
                                          "patient_details.reviewid", "nursing_home.name",
                                          "patient_details.surname"}));
    }

    // The reader binds the narrowings into "[field] IN (?, ...)" on a case-blind text column:
    // a record the formula selects must pass that query too, whatever letters its text holds.
    void narrowingsKeepEveryRecordTheFormulaSelects_data() {
        // Each row gives a formula, a stored surname the formula selects, and whether a narrowing
        // should come back. The formula folds case fully, so 'Kemp' matches a Kelvin sign followed
        // by "emp". SQLite NOCASE folds only ASCII letters, so an IN query on 'Kemp' would drop
        // that record. Any literal holding a letter that another character folds to, such as k or
        // s, is therefore expected to give no narrowing. The decision follows the literal, even
        // when the stored record is plain KEMP.
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<bool>("narrowed"); // whether the query is narrowed by the surname
        const QString kelvin = QString(QChar(0x212A)); // folds to k
        const QString longS = QString(QChar(0x017F));  // folds to s
        QTest::newRow("other case") << "{patient_details.Surname} = 'brown'"
                                    << "BROWN" << true;
        QTest::newRow("Kelvin sign")
            << "{patient_details.Surname} = 'Kemp'" << kelvin + "emp" << false;
        QTest::newRow("long s") << "{patient_details.Surname} = 'smith'" << longS + "mith" << false;
        QTest::newRow("long s in a list")
            << "{patient_details.Surname} in ['Jones', 'SMITH']" << longS + "mith" << false;
        QTest::newRow("a literal with the letter, a record without")
            << "{patient_details.Surname} = 'Kemp'"
            << "KEMP" << false;
        QTest::newRow("in a list, other case") << "{patient_details.Surname} in ['Ward', 'Brown']"
                                               << "WARD" << true;
    }
    // The record must match the formula first. Each narrowing is then run as a real IN query on a
    // NOCASE column holding the surname, and it must find that one row.
    void narrowingsKeepEveryRecordTheFormulaSelects() {
        QFETCH(QString, formula);
        QFETCH(QString, surname);
        QFETCH(bool, narrowed);
        Formula f;
        QVERIFY2(f.parse(formula), qPrintable(f.error()));
        RecordValues r = record();
        r.insert("patient_details.surname", surname);
        QVERIFY(f.matches(r));
        const QList<Formula::Narrowing> narrowings = f.narrowings("Patient_Details");
        QCOMPARE(!narrowings.isEmpty(), narrowed);

        sqlite3* h = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &h), SQLITE_OK);
        // The guard closes the database on every exit, including a QCOMPARE that returns early.
        auto closeDb = qScopeGuard([h] { sqlite3_close(h); });
        QCOMPARE(sqlite3_exec(h, "CREATE TABLE p (surname TEXT COLLATE NOCASE)", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        const QByteArray value = surname.toUtf8();
        sqlite3_stmt* s = nullptr;
        QCOMPARE(sqlite3_prepare_v2(h, "INSERT INTO p VALUES (?)", -1, &s, nullptr), SQLITE_OK);
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the bind.
        sqlite3_bind_text(s, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
        for (const Formula::Narrowing& n : narrowings) {
            QCOMPARE(n.field, QStringLiteral("surname"));
            QStringList marks;
            // One placeholder per value, so n values bind to ?1..?n.
            for (int i = 0; i < n.values.size(); ++i)
                marks << QStringLiteral("?");
            const QByteArray sql = QStringLiteral("SELECT count(*) FROM p WHERE surname IN (%1)")
                                       .arg(marks.join(QLatin1Char(',')))
                                       .toUtf8();
            QCOMPARE(sqlite3_prepare_v2(h, sql.constData(), -1, &s, nullptr), SQLITE_OK);
            // SQLITE_STATIC does not copy, so the UTF-8 texts are held in this list until the
            // statement is finalized.
            QList<QByteArray> texts;
            for (const QVariant& v : n.values)
                texts << v.toString().toUtf8();
            for (int i = 0; i < texts.size(); ++i)
                sqlite3_bind_text(s, i + 1, texts.at(i).constData(), int(texts.at(i).size()),
                                  SQLITE_STATIC);
            QCOMPARE(sqlite3_step(s), SQLITE_ROW);
            const int found = sqlite3_column_int(s, 0);
            sqlite3_finalize(s);
            // A count of 1 means the narrowed query keeps the record the formula selects.
            QCOMPARE(found, 1);
        }
    }
};

QTEST_GUILESS_MAIN(tst_Formula)
#include "tst_formula.moc"
