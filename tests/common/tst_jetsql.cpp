/*
 * Checks how Jet SQL is translated into SQLite statements and how the translated SQL behaves on a
 * live database. Text-only cases call db::JetSql::translate and compare statement lists or error
 * messages. The other cases run statements through a JetDb fixture and compare rows flattened to
 * text, with fields joined by a bar and Null shown as <null>. The short-date order and the clock
 * are process-wide settings, so init and cleanup reset both around every test function, and each
 * function gets a fresh database. programStatements first loads the shared schema and rows, while
 * the other tests build their own tables.
 */
#include "db/JetFunctions.h"
#include "db/JetSql.h"
#include "sys/Clock.h"

#include "jetsql_fixture.h"

#include <QtTest>
#include <memory>

using jetfixture::JetDb;
using jetfixture::withIds;

namespace {

// The medication sort expression as the sort-order control builds it for a date column.
QString dateText(const QString& col) {
    // Starts the text after an "e " or "t " mark; instr gives 0 for a mark that is absent, so the
    // start is the sum plus one. For "pre 5/3/2004" that is 3 + 0 + 1 = 4, giving " 5/3/2004"; for
    // a plain "5/3/2004" it is 0 + 0 + 1 = 1, the whole text.
    return QStringLiteral(R"(Mid(%1,instr(%1,"e ") + instr(%1,"t ") + 1))").arg(col);
}

QString dateSortValue(const QString& col) {
    // Non-dates get 0 so the expression always has a value; within the date group, desc on this
    // value puts the newest date first.
    return QStringLiteral("iif(IsDate(%1),DateValue(%1),0)").arg(dateText(col));
}

QString dateSortGroups(const QString& col) {
    // Groups for ascending order: 1 for Null or empty, 2 for text that is not a date once the
    // leading word is skipped, 3 for dates, so blanks come first, then words, then dates.
    return QStringLiteral(R"(switch(IsNull(%1) or %1="",1,not IsDate(%2),2,True,3))")
        .arg(col, dateText(col));
}

// OrderBy of the default encoding "FSID": stop date, start date, then IRF# descending.
QString defaultSortOrder() {
    // Each date column contributes its group and then its value descending, stop before start,
    // with SeqAdd descending breaking the ties that remain.
    return dateSortGroups("STOP") + "," + dateSortValue("STOP") + " desc," +
           dateSortGroups("START") + "," + dateSortValue("START") + " desc,SeqAdd desc";
}

// The select-list condition of the review chooser (patient's "latest" review).
const char* const kChooserNotExists =
    "Not Exists (select * from Patient_Details pd where Patient_Details.Surname = pd.Surname "
    "and Patient_Details.Name = pd.Name and Patient_Details.NHID = pd.NHID and "
    "Patient_Details.IVRDate > pd.IVRDate)";

// The print dialog's latest-review condition.
const char* const kPrintLatest =
    "Not Exists (select * from Patient_Details where Surname = pd.Surname and Name = pd.Name "
    "and NHID = pd.NHID and IVRDate > pd.IVRDate)";

} // namespace

// Test functions fall into text-only translation, the program's own statements, awkward names and
// values, and functions and operators; the database ones all work through m_db.
class TestJetSql : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void translate_data();
    void translate();
    void rejected_data();
    void rejected();
    void nestingStatementsNeed();
    void indexName();

    void programStatements_data();
    void programStatements();
    void schemaPatches_data();
    void schemaPatches();

    void awkwardText_data();
    void awkwardText();
    void likeOnWildcardCharacters_data();
    void likeOnWildcardCharacters();

    void expressions_data();
    void expressions();
    void dateReading_data();
    void dateReading();
    void clockFunctions();
    void nullIsNotEmpty();
    void unknownNameIsAnError();
    void storageConstraints_data();
    void storageConstraints();

private:
    bool loadFixture();
    // Created in init and released in cleanup, so no table or row survives into the next test
    // function.
    std::unique_ptr<JetDb> m_db;
};

void TestJetSql::init() {
    // DateValue and IsDate read this order when they run, so a row that changes it must not leak
    // into the next test.
    db::JetFunctions::setShortDateOrder("DMY");
    // An empty clock function is passed here and in cleanup so every test function starts from the
    // same clock setting, whatever clockFunctions installed.
    sys::setClock({});
    m_db = std::make_unique<JetDb>();
    QVERIFY2(m_db->openError().isEmpty(), qPrintable(m_db->openError()));
}

void TestJetSql::cleanup() {
    // QtTest runs cleanup even after a failed check, so the database is released and the globals
    // are reset here as well as in init.
    m_db.reset();
    db::JetFunctions::setShortDateOrder("DMY");
    sys::setClock({});
}

bool TestJetSql::loadFixture() {
    QString error;
    // The schema runs before the rows, and the rows are skipped if the schema fails; the error
    // goes to the log and callers wrap the result in QVERIFY.
    if (!m_db->execAll(jetfixture::schema(), &error) ||
        !m_db->execAll(jetfixture::rows(), &error)) {
        qWarning("fixture: %s", qPrintable(error));
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ text to text

void TestJetSql::translate_data() {
    // Each row pairs a Jet statement with the SQLite statements it must become, in order; a DDL
    // statement may expand into several, such as a table plus its key indexes.
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QStringList>("sqlite");

    // literals and names
    QTest::newRow("double-quoted text")
        << R"(select * from t where a = "x ""y"" 'z'")"
        << QStringList{R"(select * from t where a = 'x "y" ''z''')"};
    // Text in either quote kind comes out single-quoted: doubled double quotes collapse to one and
    // apostrophes are doubled, while text already in apostrophes passes through unchanged.
    QTest::newRow("apostrophe text")
        << "select * from t where a = 'it''s'" << QStringList{"select * from t where a = 'it''s'"};
    // Yes/no constants become -1 and 0, the values Jet stores for them.
    QTest::newRow("true false") << "update t set a = True, b = false"
                                << QStringList{"update t set a = -1, b = 0"};
    // Bracketed names become double-quoted identifiers with inner double quotes doubled, so
    // characters such as ; -- * and % stay inside the name.
    QTest::newRow("bracketed names")
        << R"(select [a b], [x"y] from [t;--*%] where [c].[d] = 1)"
        << QStringList{R"(select "a b", "x""y" from "t;--*%" where "c"."d" = 1)"};
    // Jet's ! between table and column becomes a dot.
    QTest::newRow("bang qualifier") << "select t!a from t" << QStringList{"select t.a from t"};
    // key comes out quoted while date in the next row stays bare; the spacing around = is also
    // normalised.
    QTest::newRow("keyword as column")
        << "UPDATE Doctor SET key=0" << QStringList{R"(UPDATE Doctor SET "key" = 0)"};
    QTest::newRow("column named date") << "SELECT * FROM Test_Results ORDER BY date"
                                       << QStringList{"SELECT * FROM Test_Results ORDER BY date"};
    // Named and positional placeholders pass through unchanged; only a LIKE whose pattern is a
    // placeholder changes, into an lm_like call.
    QTest::newRow("placeholders") << "select * from t where a = ? and b like :pat"
                                  << QStringList{
                                         "select * from t where a = ? and lm_like(b, :pat)"};
    // One trailing semicolon is dropped; a statement after it is refused, as a rejected case
    // shows.
    QTest::newRow("trailing semicolon") << "select * from t;" << QStringList{"select * from t"};

    // dates
    QTest::newRow("date d mmm yyyy")
        << "select * from t where d = #5 Mar 2004#"
        << QStringList{"select * from t where d = '2004-03-05 00:00:00'"};
    // Date literals become text in the stored shape YYYY-MM-DD HH:MM:SS, midnight when no time is
    // given. Slashed literals are read month first whatever the short-date order, so 1/2/1900 is 2
    // January.
    QTest::newRow("date slashes are m/d/y")
        << "select #1/2/1900#" << QStringList{"select '1900-01-02 00:00:00'"};
    QTest::newRow("date iso") << "select #2004-03-05#"
                              << QStringList{"select '2004-03-05 00:00:00'"};
    // A time in the literal is kept to the second.
    QTest::newRow("date and time")
        << "select #05 Mar 2004 14:03:59#" << QStringList{"select '2004-03-05 14:03:59'"};
    // PM adds twelve hours: 2:30 PM becomes 14:30:00.
    QTest::newRow("date pm") << "select #3/5/2004 2:30 PM#"
                             << QStringList{"select '2004-03-05 14:30:00'"};

    // like patterns
    QTest::newRow("like stars")
        << R"(select * from t where Name not like "*DMMR*")"
        << QStringList{R"(select * from t where Name not like '%DMMR%' ESCAPE '\')"};
    // A literal LIKE pattern is rewritten for SQLite: * becomes %, ? becomes _, and ESCAPE '\' is
    // added so characters that are literal in Jet can be escaped.
    QTest::newRow("like question mark")
        << R"(a like "b?c")" << QStringList{R"(a like 'b_c' ESCAPE '\')"};
    // Single bracketed characters are Jet's escapes and come out bare, with [[] as a literal
    // bracket, so [*]5[?][#][[]* becomes *5?#[ followed by %.
    QTest::newRow("like escapes") << R"(a like "[*]5[?][#][[]*")"
                                  << QStringList{R"(a like '*5?#[%' ESCAPE '\')"};
    QTest::newRow("like percent underscore backslash")
        << R"(a like "100%_a\b")" << QStringList{R"(a like '100\%\_a\\b' ESCAPE '\')"};
    // # passes through as a plain character in the LIKE pattern.
    QTest::newRow("like hash is literal")
        << R"(a like "IRF#*")" << QStringList{R"(a like 'IRF#%' ESCAPE '\')"};
    // A character list has no LIKE form, so the pattern becomes GLOB; GLOB is case-sensitive, so
    // each letter is widened to both cases, [a-c] to [a-cA-C] and x to [xX].
    QTest::newRow("like character list")
        << R"(a like "[a-c]x*")" << QStringList{"a GLOB '[a-cA-C][xX]*'"};
    // Jet's negated list [! becomes GLOB's [^, and NOT LIKE becomes NOT GLOB.
    QTest::newRow("not like negated list")
        << R"(a not like "[!0-9]")" << QStringList{"a NOT GLOB '[^0-9]'"};
    // A pattern that is bound at run time still gets Jet's wildcards.
    QTest::newRow("like parameter") << "a like ?" << QStringList{"lm_like(a, ?)"};
    QTest::newRow("not like parameter") << "a not like ?" << QStringList{"NOT lm_like(a, ?)"};
    // Literal pieces joined with & are folded into one pattern before rewriting: "*" & "x" & "*"
    // gives %x%.
    QTest::newRow("like concatenated literal")
        << R"(a like "*" & "x" & "*")" << QStringList{R"(a like '%x%' ESCAPE '\')"};

    // statements
    QTest::newRow("top")
        << R"(select top 10 Purpose from drugs where Trim$(Purpose) <> "" order by ModDate desc)"
        << QStringList{"select Purpose from drugs where Trim(Purpose) COLLATE NOCASE <> '' order "
                       "by ModDate desc limit 10"};
    // TOP n becomes LIMIT n at the end of its own SELECT, after DISTINCT and inside a subquery
    // too. Comparisons on a text function's result, as Trim in the row above, gain COLLATE NOCASE,
    // since in SQLite a function's result does not carry the column's collation.
    QTest::newRow("distinct top") << "select distinct top 3 a from t"
                                  << QStringList{"select distinct a from t limit 3"};
    QTest::newRow("top in subquery")
        << "select a from t where b in (select top 1 b from u order by c)"
        << QStringList{"select a from t where b in (select b from u order by c limit 1)"};
    // DELETE * and DELETE t.* lose the star, which SQLite's DELETE does not take.
    QTest::newRow("delete star") << "delete * from [drugs] where ReviewID = 'x'"
                                 << QStringList{R"(delete from "drugs" where ReviewID = 'x')"};
    QTest::newRow("delete table star") << "DELETE t.* FROM t" << QStringList{"DELETE FROM t"};
    QTest::newRow("delete plain") << "DELETE FROM [DMMR] WHERE ReviewID = 'x'"
                                  << QStringList{R"(DELETE FROM "DMMR" WHERE ReviewID = 'x')"};
    // An alias right after the UPDATE target gets an explicit AS, and a set column qualified by
    // that alias loses the qualifier, as the next row shows.
    QTest::newRow("update alias")
        << "update Patient_Details pd set Selected = True where pd.a = 1"
        << QStringList{"update Patient_Details AS pd set Selected = -1 where pd.a = 1"};
    QTest::newRow("update qualified target")
        << "update t as x set x.a = 1" << QStringList{"update t AS x set a = 1"};
    QTest::newRow("insert")
        << R"(INSERT INTO [My T] (a, [b c]) VALUES ("x", #1/1/1900#, True))"
        << QStringList{R"(INSERT INTO "My T" (a, "b c") VALUES ('x', '1900-01-01 00:00:00', -1))"};
    // DISTINCTROW is removed with nothing in its place.
    QTest::newRow("distinctrow dropped")
        << "select distinctrow a from t" << QStringList{"select a from t"};
    QTest::newRow("join in brackets")
        << "select * from (a inner join b on a.x = b.x) left join c on c.y = b.y"
        << QStringList{"select * from (a inner join b on a.x = b.x) left join c on c.y = b.y"};

    // operators and functions
    QTest::newRow("switch") << R"(select switch(a = 1, "one", a = 2, "two", True, "many") from t)"
                            << QStringList{"select CASE WHEN a = 1 THEN 'one' WHEN a = 2 THEN "
                                           "'two' WHEN -1 THEN 'many' END from t"};
    // switch becomes CASE with one WHEN per pair, its final True reading WHEN -1; iif stays a
    // function with its condition as written.
    QTest::newRow("iif keeps its condition")
        << "select iif(a > 1, b, c) from t" << QStringList{"select iif(a > 1, b, c) from t"};
    // & reads Null as empty text, so each operand is wrapped in coalesce before SQLite's ||.
    QTest::newRow("concatenation")
        << R"(select a & " " & b from t)"
        << QStringList{"select coalesce(a, '') || ' ' || coalesce(b, '') from t"};
    // + binds tighter than &; with a column operand it becomes lm_plus, while between two number
    // literals it stays +, as the next row shows.
    QTest::newRow("concatenation binds after plus")
        << "select a + 1 & b from t"
        << QStringList{"select coalesce(lm_plus(a, 1), '') || coalesce(b, '') from t"};
    QTest::newRow("plus of numbers")
        << "select 1 + 2.5 from t" << QStringList{"select 1 + 2.5 from t"};
    QTest::newRow("mod") << "select a Mod 7 from t" << QStringList{"select a % 7 from t"};
    // The divisor is cast to REAL so integer operands still divide exactly: 7 / 2 is 3.5, not 3.
    QTest::newRow("real division")
        << "select a / b from t" << QStringList{"select a / CAST(b AS REAL) from t"};
    // A comparison used as a value is negated so SQLite's 1 for true reads as Jet's -1.
    QTest::newRow("comparison as value")
        << "select (a = b) as same from t" << QStringList{"select -(a = b) as same from t"};
    // And and Or between numbers become bitwise & and |, so a mask test such as (m And 63) = 63
    // keeps its meaning.
    QTest::newRow("and of masks is bitwise") << "select * from t where (m And 63) = 63"
                                             << QStringList{"select * from t where (m & 63) = 63"};
    QTest::newRow("or of masks is bitwise")
        << "update t set m = m Or 32" << QStringList{"update t set m = m | 32"};
    // Not of a bare operand becomes bitwise ~, which maps -1 to 0 and 0 to -1; Not of a bracketed
    // condition stays logical, as the next row shows.
    QTest::newRow("and of conditions is logical")
        << "select * from t where a = 1 and not b"
        << QStringList{"select * from t where a = 1 and ~b"};
    QTest::newRow("not of condition")
        << "select * from t where not (a = 1 or b is null)"
        << QStringList{"select * from t where not (a = 1 or b is null)"};
    // IsNull(x) becomes x IS NULL; the empty text is a separate value, compared on its own.
    QTest::newRow("isnull") << R"(select * from t where IsNull(a) or a = "")"
                            << QStringList{"select * from t where a IS NULL or a = ''"};
    // Functions that differ in SQLite are renamed or rewritten: the $ forms lose the $, Nz without
    // a default falls back to the empty text, and CStr and CDbl become casts.
    QTest::newRow("renamed functions")
        << "select Left$(a, 2), Right(a, 1), Date(), Nz(a), Nz(a, 0), CStr(n), CDbl(n) from t"
        << QStringList{"select JetLeft(a, 2), JetRight(a, 1), JetDate(), ifnull(a, ''), "
                       "ifnull(a, 0), CAST(n AS TEXT), CAST(n AS REAL) from t"};
    // These keep their names, dropping only a $ suffix, because the database provides functions
    // under those names.
    QTest::newRow("registered functions keep their names")
        << "select Mid$(a, 2, 1), UCase(a), instr(1, a, 'x'), IsDate(a), DateValue(a), Val(a) from "
           "t"
        << QStringList{"select Mid(a, 2, 1), UCase(a), instr(1, a, 'x'), IsDate(a), DateValue(a), "
                       "Val(a) from t"};
    QTest::newRow("count star") << "select count(*) from (select a from t)"
                                << QStringList{"select count(*) from (select a from t)"};
    // A double minus is split with a space so it can never start an SQLite line comment; b - - 2
    // comes out as b - -2.
    QTest::newRow("minus minus stays arithmetic")
        << "select a--1, b - - 2 from t" << QStringList{"select a - -1, b - -2 from t"};
    QTest::newRow("comment marks never survive")
        << "select a, --, b from t" << QStringList{"select a, - -, b from t"};
    QTest::newRow("block comment marks never survive")
        << "select a /*b*/ from t" << QStringList{"select a / *b*/ from t"};
    // &H hexadecimal literals become their decimal value.
    QTest::newRow("hex literal") << "select &H0F00133F" << QStringList{"select 251663167"};
    // Bare criteria fragments, such as a filter's WHERE text, translate without a statement around
    // them.
    QTest::newRow("criteria in brackets")
        << "(a = 1) or (b = 2)" << QStringList{"(a = 1) or (b = 2)"};
    QTest::newRow("criteria text")
        << R"(Name = "O'Brien" AND Deceased)" << QStringList{"Name = 'O''Brien' AND Deceased"};

    // conditions of a HAVING on grouped columns alone filter rows in the WHERE
    QTest::newRow("having on the grouped column")
        << "SELECT Max(SeqAdd),Max(SeqDisplay) FROM Drugs GROUP BY ReviewID HAVING ReviewID = ?"
        << QStringList{"SELECT Max(SeqAdd),Max(SeqDisplay) FROM Drugs WHERE ReviewID = ? GROUP BY "
                       "ReviewID"};
    // A HAVING condition on grouped columns alone moves into WHERE, filtering rows before
    // grouping, as the row above shows; an existing WHERE is bracketed and joined to it with AND.
    QTest::newRow("having joins an existing where")
        << "select a, count(*) from t where b = 1 or c = 2 group by a having a > 3 order by a"
        << QStringList{
               "select a, count(*) from t where (b = 1 or c = 2) AND a > 3 group by a order by a"};
    // An AND list is split: the parts on grouped columns, here JetLeft(a, 2) and t.b, move, while
    // the aggregate Sum(c) > 1 stays in HAVING.
    QTest::newRow("having splits its and")
        << "select a, b from t group by a, t.b having Sum(c) > 1 and Left(a, 2) = 'x' and t.b = 2"
        << QStringList{"select a, b from t WHERE JetLeft(a, 2) COLLATE NOCASE = 'x' AND t.b = 2 "
                       "group by a, t.b having Sum(c) > 1"};
    // This and the following rows keep the condition in HAVING: an OR reaching an aggregate, an
    // ungrouped or other table's column, a select alias, a clock function, a subquery, and a
    // bitwise And.
    QTest::newRow("having with an or across an aggregate stays")
        << "select a from t group by a having a = 1 or count(*) > 2"
        << QStringList{"select a from t group by a having a = 1 or count(*) > 2"};
    QTest::newRow("having on an ungrouped column stays")
        << "select a from t group by a having b = 1"
        << QStringList{"select a from t group by a having b = 1"};
    QTest::newRow("having on another table's column stays")
        << "select a from t group by a having u.a = 1"
        << QStringList{"select a from t group by a having u.a = 1"};
    QTest::newRow("having on a select alias stays")
        << "select max(b) as a from t group by a having a = 1"
        << QStringList{"select max(b) as a from t group by a having a = 1"};
    QTest::newRow("having with a clock function stays")
        << "select a from t group by a having a < Now()"
        << QStringList{"select a from t group by a having a < Now()"};
    QTest::newRow("having with a subquery stays")
        << "select a from t group by a having a in (select a from u)"
        << QStringList{"select a from t group by a having a in (select a from u)"};
    QTest::newRow("having with a bitwise and stays")
        << "select m from t group by m having m and 4"
        << QStringList{"select m from t group by m having m & 4"};
    QTest::newRow("having with a list on the grouped column")
        << "select a, count(*) from t group by a having a in (1, 2) and not (a = 3)"
        << QStringList{"select a, count(*) from t WHERE a in (1, 2) AND not (a = 3) group by a"};
    // The move also happens inside a subquery in FROM; the outer WHERE is left alone.
    QTest::newRow("having of a subquery moves there")
        << "select * from (select a from t group by a having a = 1) where a = 1"
        << QStringList{"select * from (select a from t WHERE a = 1 group by a) where a = 1"};

    // DDL
    QTest::newRow("create table with key")
        << "CREATE TABLE Abbreviations (AbbreviationID Long not null, Keyword Text(20) not null, "
           "CONSTRAINT PrimaryKey PRIMARY KEY (AbbreviationID))"
        << QStringList{
               R"(CREATE TABLE "Abbreviations" ("AbbreviationID" INTEGER NOT NULL, "Keyword" VARCHAR(20) COLLATE NOCASE NOT NULL CONSTRAINT "lm_size:Keyword" CHECK (length("Keyword") <= 20)))",
               R"(CREATE UNIQUE INDEX "Abbreviations.PrimaryKey" ON "Abbreviations" ("AbbreviationID"))"};
    // Text without a size becomes VARCHAR(255), and every sized text gets NOCASE collation and a
    // CHECK named lm_size:column holding its length; Memo is LONGTEXT without a length check,
    // YesNo is BOOLEAN NOT NULL DEFAULT 0, and Counter becomes an autoincrementing integer key.
    QTest::newRow("create table types")
        << "CREATE TABLE [T x] (a Text, b Memo, c Integer, d Short, e Byte, f Double, g Single, "
           "h Currency, i YesNo, j Date, k Counter, l VarChar(9))"
        << QStringList{
               R"(CREATE TABLE "T x" ("a" VARCHAR(255) COLLATE NOCASE CONSTRAINT "lm_size:a" CHECK (length("a") <= 255), )"
               R"("b" LONGTEXT COLLATE NOCASE, )"
               R"("c" INTEGER, "d" SMALLINT, "e" TINYINT, "f" DOUBLE, "g" REAL, "h" CURRENCY, )"
               R"("i" BOOLEAN NOT NULL DEFAULT 0, "j" DATETIME, )"
               R"("k" INTEGER PRIMARY KEY AUTOINCREMENT, "l" VARCHAR(9) COLLATE NOCASE CONSTRAINT "lm_size:l" CHECK (length("l") <= 9)))"};
    // Defaults are translated like other literals: "" becomes '' and True becomes -1.
    QTest::newRow("create table defaults")
        << R"(CREATE TABLE t (a Text(5) not null DEFAULT "", b YesNo DEFAULT True, c Long DEFAULT -3))"
        << QStringList{
               R"(CREATE TABLE "t" ("a" VARCHAR(5) COLLATE NOCASE NOT NULL DEFAULT '' CONSTRAINT "lm_size:a" CHECK (length("a") <= 5), )"
               R"("b" BOOLEAN NOT NULL DEFAULT -1, "c" INTEGER DEFAULT -3))"};
    // Keys and UNIQUE constraints, inline or separate, become unique indexes after the table, in
    // declaration order, named table.constraint, since SQLite index names share one namespace
    // across all tables.
    QTest::newRow("unique constraint and inline key")
        << "CREATE TABLE t (id Long CONSTRAINT pk PRIMARY KEY, a Text(5), CONSTRAINT ua UNIQUE (a))"
        << QStringList{
               R"(CREATE TABLE "t" ("id" INTEGER, "a" VARCHAR(5) COLLATE NOCASE CONSTRAINT "lm_size:a" CHECK (length("a") <= 5)))",
               R"(CREATE UNIQUE INDEX "t.pk" ON "t" ("id"))",
               R"(CREATE UNIQUE INDEX "t.ua" ON "t" ("a"))"};
    // Index columns are joined without spaces and keep DESC.
    QTest::newRow("create index")
        << "CREATE INDEX DrugDisplayOrder ON DRUGS(ReviewID, SeqDisplay DESC)"
        << QStringList{
               R"(CREATE INDEX "DRUGS.DrugDisplayOrder" ON "DRUGS" ("ReviewID","SeqDisplay" DESC))"};
    QTest::newRow("create unique index")
        << "create unique index k on [a b] ([c])"
        << QStringList{R"(CREATE UNIQUE INDEX "a b.k" ON "a b" ("c"))"};
    // WITH PRIMARY makes the index unique.
    QTest::newRow("index with primary")
        << "CREATE INDEX pk ON t (a) WITH PRIMARY"
        << QStringList{R"(CREATE UNIQUE INDEX "t.pk" ON "t" ("a"))"};
    // Dropping an index needs its table, since the SQLite name is table.index.
    QTest::newRow("drop index") << "DROP INDEX [key] ON [Test_Results]"
                                << QStringList{R"(DROP INDEX "Test_Results.key")"};
    QTest::newRow("drop table") << "DROP TABLE Help" << QStringList{R"(DROP TABLE "Help")"};
    // Added NOT NULL columns get DEFAULT 0 or DEFAULT '' because SQLite refuses to add a NOT NULL
    // column without a non-null default; existing rows then read that value.
    QTest::newRow("add column not null number")
        << "ALTER TABLE Patient_Details ADD COLUMN WorkflowRequired LONG not null"
        << QStringList{
               R"(ALTER TABLE "Patient_Details" ADD COLUMN "WorkflowRequired" INTEGER NOT NULL DEFAULT 0)"};
    QTest::newRow("add column not null text")
        << "ALTER TABLE t ADD COLUMN a Text(10) not null"
        << QStringList{
               R"(ALTER TABLE "t" ADD COLUMN "a" VARCHAR(10) COLLATE NOCASE NOT NULL DEFAULT '' CONSTRAINT "lm_size:a" CHECK (length("a") <= 10))"};
    QTest::newRow("add column yes/no")
        << "ALTER TABLE DMMR ADD COLUMN VaccPneumococcal YesNo NOT NULL"
        << QStringList{
               R"(ALTER TABLE "DMMR" ADD COLUMN "VaccPneumococcal" BOOLEAN NOT NULL DEFAULT 0)"};
    // ADD without COLUMN gets the keyword added.
    QTest::newRow("add column without keyword")
        << "ALTER TABLE t ADD b Double" << QStringList{R"(ALTER TABLE "t" ADD COLUMN "b" DOUBLE)"};
    QTest::newRow("drop column") << "ALTER TABLE [DRUGS] DROP COLUMN [revdate]"
                                 << QStringList{R"(ALTER TABLE "DRUGS" DROP COLUMN "revdate")"};
    // Adding a key constraint to an existing table becomes an index creation, and dropping a
    // constraint drops the index of the same table-qualified name.
    QTest::newRow("add constraint")
        << "ALTER TABLE [therapy] ADD CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID)"
        << QStringList{R"(CREATE UNIQUE INDEX "therapy.PrimaryKey" ON "therapy" ("ReviewID"))"};
    QTest::newRow("drop constraint") << "ALTER TABLE t DROP CONSTRAINT PrimaryKey"
                                     << QStringList{R"(DROP INDEX "t.PrimaryKey")"};
}

void TestJetSql::translate() {
    QFETCH(QString, jet);
    QFETCH(QStringList, sqlite);
    const db::Translation t = db::JetSql::translate(jet);
    // The translation must succeed and its statements must match exactly, in count and order.
    QVERIFY2(t.ok(), qPrintable(t.error));
    QCOMPARE(t.statements, sqlite);
}

void TestJetSql::rejected_data() {
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("error");

    // Each row expects failure with an error message containing the given fragment.
    QTest::newRow("empty") << "  "
                           << "Invalid SQL statement";
    // A second statement after the semicolon is refused, so one call never yields two statements.
    QTest::newRow("second statement") << "select * from t; drop table t"
                                      << "Characters found after end of SQL statement.";
    QTest::newRow("open string") << "select 'abc from t"
                                 << "Syntax error in string";
    QTest::newRow("open bracket") << "select [abc from t"
                                  << "Invalid bracketing";
    QTest::newRow("bad date") << "select * from t where d = #31 Feb 2004#"
                              << "Syntax error in date";
    QTest::newRow("open date") << "select * from t where d = #5 Mar 2004"
                               << "Syntax error in date";
    // % is not a Jet operator, so it is refused rather than passed on as SQLite's modulo.
    QTest::newRow("stray character") << "select a % b from t"
                                     << "Invalid character";
    QTest::newRow("extra paren") << "select a) from t"
                                 << "Extra )";
    QTest::newRow("missing paren") << "select (a from t"
                                   << "Missing )";
    QTest::newRow("switch odd arguments") << "select switch(a, 1, b) from t"
                                          << "Wrong number of arguments";
    QTest::newRow("iif two arguments") << "select iif(a, 1) from t"
                                       << "Wrong number of arguments";
    // Forms with no translation are refused outright: TOP ... PERCENT, ALTER COLUMN, unknown
    // types, Text longer than 255, and a Counter added to an existing table.
    QTest::newRow("top percent") << "select top 5 percent a from t"
                                 << "PERCENT";
    QTest::newRow("alter column") << "ALTER TABLE t ALTER COLUMN a Text(10)"
                                  << "ALTER COLUMN";
    QTest::newRow("unknown type") << "CREATE TABLE t (a Blobby)"
                                  << "field definition";
    QTest::newRow("text too long") << "CREATE TABLE t (a Text(300))"
                                   << "field definition";
    // DROP INDEX without ON has no table to build the table.index name from.
    QTest::newRow("drop index without table") << "DROP INDEX x"
                                              << "DROP TABLE or DROP INDEX";
    QTest::newRow("create garbage") << "CREATE TABLE t a Long"
                                    << "CREATE TABLE";
    QTest::newRow("counter added later") << "ALTER TABLE t ADD COLUMN id Counter"
                                         << "AutoIncrement";
    QTest::newRow("bad like list") << R"(select * from t where a like "[abc")"
                                   << "Invalid pattern";
    QTest::newRow("is without null") << "select * from t where a is 5"
                                     << "Syntax error";
    // Nesting deeper than any statement needs is refused, not left to run the stack out.
    QTest::newRow("nested parentheses")
        << "select " + QString(100000, u'(') + "a" + QString(100000, u')') + " from t"
        << "Query is too complex.";
    // Each of these rows nests far past the limit with a different construct: parentheses, Not,
    // unary signs and EXISTS subqueries.
    QTest::newRow("nested not") << "select * from t where " + QString("not ").repeated(100000) + "a"
                                << "Query is too complex.";
    QTest::newRow("nested signs") << "select " + QString(200000, u'-') + "a from t"
                                  << "Query is too complex.";
    QTest::newRow("nested subqueries")
        << QString("select * from t where exists (").repeated(20000) + "select a from t" +
               QString(20000, u')')
        << "Query is too complex.";
}

void TestJetSql::rejected() {
    QFETCH(QString, jet);
    QFETCH(QString, error);
    const db::Translation t = db::JetSql::translate(jet);
    QVERIFY2(!t.ok(), qPrintable(t.statements.join("\n")));
    // A failed translation returns no statements at all, not a partial list.
    QVERIFY(t.statements.isEmpty());
    QVERIFY2(t.error.contains(error), qPrintable(t.error));
}

// What statements need stays well inside the nesting allowed.
void TestJetSql::nestingStatementsNeed() {
    // Sixty parentheses around Not and two unary minus signs, plus two nested EXISTS, must be
    // accepted, which places the nesting limit above this depth.
    const db::Translation t = db::JetSql::translate(
        "select * from t where " + QString(60, u'(') + "not -a = -1" + QString(60, u')') +
        " and exists (select * from t where exists (select * from t where a = 1))");
    QVERIFY2(t.ok(), qPrintable(t.error));
}

void TestJetSql::indexName() {
    // Index names are the table and index joined with a dot, the same form the DDL rows produce.
    QCOMPARE(db::JetSql::indexName("Patient_Details", "PrimaryKey"),
             QStringLiteral("Patient_Details.PrimaryKey"));
}

// ------------------------------------------------------------------ the program's statements

void TestJetSql::programStatements_data() {
    QTest::addColumn<QStringList>("jet");    // run in order
    QTest::addColumn<QString>("check");      // read afterwards; empty: the last statement's rows
    QTest::addColumn<QStringList>("fields"); // columns compared; empty: all
    QTest::addColumn<QString>("order");      // short-date order
    QTest::addColumn<QStringList>("expected");

    // Adds a row whose short-date order defaults to DMY; statements, check and expected rows all
    // pass through withIds alike, so the braced names such as {R1} are handled the same on both
    // sides.
    const auto row = [](const char* name, const QStringList& jet, const QString& check,
                        const QStringList& fields, const QStringList& expected,
                        const QString& order = "DMY") {
        QTest::newRow(name) << withIds(jet) << withIds(check) << fields << order
                            << withIds(expected);
    };

    // start-up and the main window's tree
    row("reviews by last change", {"select * from Patient_Details order by lstmoddate"}, "",
        {"ReviewID"}, {"{R5}", "{R6}", "{R1}", "{R3}", "{R4}", "{R2}"});
    // Rows list the compared fields joined by a bar, one string per result row, in result order.
    row("home facility", {R"(SELECT * FROM Nursing_home WHERE Name="DMMR")"}, "", {"NHID"},
        {"{NH2}"});
    // Text columns use NOCASE, so the lower-case "aged care" sorts among the capitalised names
    // instead of after them.
    row("facilities by name ignore case", {"SELECT * FROM nursing_home ORDER BY name"}, "",
        {"Name"}, {"aged care", "DMMR", "Greenhill", "Sea View"});
    row("text equality ignores case", {R"(SELECT * FROM Nursing_home WHERE Name="greenHILL")"}, "",
        {"NHID"}, {"{NH1}"});
    // LIKE with a literal pattern also ignores case: o'b* finds O'Brien.
    row("like ignores case", {R"(SELECT * FROM Patient_Details WHERE Surname like "o'b*")"}, "",
        {"ReviewID"}, {"{R3}", "{R4}"});
    row("pharmacists by name", {"SELECT * FROM User_Details ORDER BY name"}, "", {"Name"},
        {"bob", "Pat Chemist"});
    // Deceased=False compares with 0, the stored value for No.
    row("living patients of a facility",
        {"SELECT * FROM Patient_Details WHERE NHID ='{NH1}' AND Deceased=False ORDER BY "
         "surname,name,dob,IVRDate desc"},
        "", {"ReviewID"}, {"{R3}", "{R2}", "{R1}"});
    row("deceased patients of a facility",
        {"SELECT * FROM Patient_Details WHERE NHID ='{NH1}' AND Deceased=True ORDER BY "
         "surname,name,dob,IVRDate desc"},
        "", {"ReviewID"}, {"{R5}"});
    row("reviews without facility",
        {"SELECT pd.* FROM Patient_Details pd left join nursing_home nh on nh.NHID = pd.NHID "
         "WHERE nh.NHID is null AND pd.Deceased=False ORDER BY pd.surname,pd.name,pd.dob,"
         "pd.IVRDate desc"},
        "", {"ReviewID", "Surname"}, {"{R6}|Zed"});
    // The double quotes stored in the name come back unchanged, and DOB reads in the stored date
    // shape.
    row("review node", {"SELECT * FROM patient_details WHERE ReviewID = '{R3}'"}, "",
        {"Surname", "Name", "DOB"}, {R"(O'Brien|Pat "Paddy"|1925-07-04 00:00:00)"});
    row("review node intervention record",
        {"SELECT * FROM intervention_record_form WHERE ReviewID = '{R1}'"}, "",
        {"REC", "ClinSig", "PS1"}, {"See notes|High|1,3"});

    // review commands
    row("delete review",
        {"DELETE FROM [Patient_Details] WHERE ReviewID = '{R4}'",
         "DELETE FROM [Patient_History] WHERE ReviewID = '{R4}'",
         "DELETE FROM [Medical_Problems] WHERE ReviewID = '{R4}'",
         "DELETE FROM [Test_Results] WHERE ReviewID = '{R4}'",
         "DELETE FROM [therapy] WHERE ReviewID = '{R4}'",
         "DELETE FROM [Intervention_Record_Form] WHERE ReviewID = '{R4}'",
         "DELETE FROM [Comprehensive_Med_Review] WHERE ReviewID = '{R4}'",
         "DELETE FROM [drugs] WHERE ReviewID = '{R4}'",
         "DELETE FROM [DMMR] WHERE ReviewID = '{R4}'"},
        "select (select count(*) from Patient_Details), (select count(*) from DMMR), "
        "(select count(*) from DRUGS), (select count(*) from Intervention_Record_Form "
        "where ReviewID = '{R4}')",
        {}, {"5|0|10|0"});
    // Deleting a review's rows in several tables runs as separate statements in order; the group
    // count shows {R1} has no drugs left.
    row("discard new review",
        {"delete from [drugs] WHERE ReviewID = '{R1}'",
         "delete from [Test_Results] WHERE ReviewID = '{R1}'"},
        "select ReviewID, count(*) from drugs group by ReviewID order by ReviewID", {},
        {"{R2}|1", "{R3}|2", "{R4}|1", "{R5}|1"});
    // Names with both quote kinds are written as Jet double-quoted text with doubled inner quotes;
    // only {R3} matches all three conditions, so {R4} keeps its values.
    row("patient is deceased",
        {R"(UPDATE Patient_Details SET Deceased = True, lstmoddate = #14 Mar 2006 09:05:07# WHERE Surname="O'Brien" AND Name="Pat ""Paddy""" AND NHID='{NH1}')"},
        R"(select ReviewID, Deceased, LstModDate from Patient_Details where Surname = "o'brien" order by IVRDate)",
        {}, {"{R3}|-1|2006-03-14 09:05:07", "{R4}|0|2004-09-01 08:30:00"});
    row("move patient",
        {R"(update Patient_Details set NHID = '{NH4}' where Surname = "O'Brien" and Name = "Pat ""Paddy""" and DOB = #4 Jul 1925#)"},
        "select ReviewID from Patient_Details where NHID = '{NH4}' order by IVRDate", {},
        {"{R3}", "{R4}"});
    row("workflow change reads the review",
        {"select * from Patient_Details where ReviewID = '{R2}'"}, "",
        {"WorkflowRequired", "WorkflowComplete", "WorkflowManual"}, {"251663167|63|201326592"});

    // the review editor
    row("editor facilities", {"SELECT * FROM Nursing_Home ORDER BY Name"}, "", {"NHID"},
        {"{NH3}", "{NH2}", "{NH1}", "{NH4}"});
    // An empty Addr2 shows as nothing between the bars and yes/no values as -1.
    row("editor home review", {"SELECT * FROM DMMR WHERE ReviewID = '{R4}'"}, "",
        {"Addr1", "Addr2", "IssueVision", "SelfMedicated"}, {"1 Beach Rd||-1|-1"});
    row("editor tests by date",
        {"SELECT * FROM Test_Results WHERE ReviewID = '{R1}' ORDER BY date"}, "", {"DATE", "TEST"},
        {"2003-12-01|K", "2004-01-05|Na"});
    row("editor medications",
        {"SELECT * FROM drugs WHERE ReviewID = '{R1}' ORDER BY ReviewID,SeqDisplay"}, "", {"NAME"},
        {"Panadol", "Aspirin", "Lasix", "Zocor", "Sorbolene", "Digoxin"});
    // The HAVING on ReviewID moves into WHERE, leaving one group.
    row("highest drug numbers",
        {"SELECT Max(SeqAdd),Max(SeqDisplay) FROM Drugs GROUP BY ReviewID HAVING ReviewID = "
         "'{R1}'"},
        "", {}, {"6|6"});
    // A review without drugs gives no group and so no row at all, not a row of Nulls.
    row("highest drug numbers of a new review",
        {"SELECT Max(SeqAdd),Max(SeqDisplay) FROM Drugs GROUP BY ReviewID HAVING ReviewID = "
         "'{R6}'"},
        "", {}, {});
    row("highest drug numbers of two reviews",
        {"SELECT ReviewID, Max(SeqAdd) FROM Drugs GROUP BY ReviewID HAVING ReviewID = '{R1}' OR "
         "ReviewID = '{R2}' ORDER BY ReviewID"},
        "", {}, {"{R1}|6", "{R2}|1"});
    // An OR with Count(*) keeps the condition in HAVING: {R2} qualifies by its id and {R1} by
    // having more than five drugs.
    row("highest drug numbers where a review or a count qualifies",
        {"SELECT ReviewID, Max(SeqAdd) FROM Drugs GROUP BY ReviewID HAVING ReviewID = '{R2}' OR "
         "Count(*) > 5 ORDER BY ReviewID"},
        "", {}, {"{R1}|6", "{R2}|1"});
    // Here the AND is split: ReviewID <> '{R2}' joins the existing WHERE beside SeqAdd > 1, while
    // Count(*) > 4 stays in HAVING.
    row("highest drug numbers of a review with enough drugs",
        {"SELECT ReviewID, Max(SeqAdd) FROM Drugs WHERE SeqAdd > 1 GROUP BY ReviewID HAVING "
         "Count(*) > 4 AND ReviewID <> '{R2}' ORDER BY ReviewID"},
        "", {}, {"{R1}|6"});
    row("other tables of the editor", {"SELECT * FROM Patient_History WHERE ReviewID = '{R1}'"}, "",
        {"SigMedHist"}, {"Asthma"});

    // medication sort order: blanks, then words, then dates newest first
    row("re-sort with the default order",
        {"select * from drugs WHERE ReviewID = '{R1}' ORDER BY " + defaultSortOrder() +
         ",SeqDisplay"},
        "", {"SeqAdd"}, {"5", "1", "2", "3", "4", "6"});
    // The same statement under MDY swaps drugs 3 and 4, because DateValue reads slashed text by
    // the short-date order when it runs, unlike date literals.
    row("re-sort reads month-first dates",
        {"select * from drugs WHERE ReviewID = '{R1}' ORDER BY " + defaultSortOrder() +
         ",SeqDisplay"},
        "", {"SeqAdd"}, {"5", "1", "2", "4", "3", "6"}, "MDY");
    row("re-sort start descending then stop",
        {"select * from drugs WHERE ReviewID = '{R1}' ORDER BY " + dateSortValue("START") +
         " desc," + dateSortValue("STOP") + ",SeqDisplay"},
        "", {"SeqAdd"}, {"4", "3", "6", "1", "2", "5"});
    // instr(...)>0 is -1 when true and 0 when false, so ascending order puts rows mentioning cream
    // ahead of the others within each group.
    row("re-sort directions containing cream first",
        {"select * from drugs WHERE ReviewID = '{R1}' ORDER BY "
         R"(switch(IsNull(STRENGTH) or STRENGTH="",1,True,2),instr(STRENGTH,"cream")>0,SeqAdd desc,SeqDisplay)"},
        "", {"SeqAdd"}, {"4", "2", "5", "3", "6", "1"});
    row("intervention drug list",
        {"SELECT * FROM Drugs WHERE ReviewID ='{R1}' ORDER BY ReviewID,SeqAdd"}, "", {"SeqAdd"},
        {"1", "2", "3", "4", "5", "6"});

    // purpose lookup
    row("purposes by name",
        {R"(select top 10 Purpose from drugs where Trim$(Purpose) <> "" and name = "Panadol" order by ModDate desc)"},
        "", {}, {"pain", "Pain", "arthritis"});
    // TOP 10 becomes LIMIT 10 after the ORDER BY; rows are not made distinct, so both pain and
    // Pain appear.
    row("purposes by lookup key",
        {R"(select top 10 Purpose from drugs where Trim$(Purpose) <> "" and DrugLookup = "PANADOL" order by ModDate desc)"},
        "", {}, {"pain", "back pain", "Pain", "arthritis"});
    // top 2 keeps only the two newest by ModDate.
    row("purposes limited by top",
        {R"(select top 2 Purpose from drugs where Trim$(Purpose) <> "" and DrugLookup = "PANADOL" order by ModDate desc)"},
        "", {}, {"pain", "back pain"});
    // The doubled quotes in the name literal collapse to one, so the stored name with quotes is
    // found.
    row("purposes of a quoted name",
        {R"(select top 10 Purpose from drugs where Trim$(Purpose) <> "" and name = "Cream ""E45""" order by ModDate desc)"},
        "", {}, {"eczema"});

    // printing
    row("print list with every filter",
        {QString("select pd.surname, pd.name, pd.ivrdate, pd.reviewid from Patient_Details pd "
                 "where pd.IVRDate >= #01 Jan 2004# and pd.IVRDate <= #31 Dec 2005# and "
                 "pd.NHID = '{NH1}' and NOT Deceased and %1 order by pd.surname, pd.name, "
                 "pd.ivrdate")
             .arg(kPrintLatest)},
        "", {},
        {R"(O'Brien|Pat "Paddy"|2004-08-01 00:00:00|{R3})", "Smith|Jane|2005-06-01 00:00:00|{R2}"});
    // Deceased alone as a condition is true for -1, so only deceased reviews are listed.
    row("print list of deceased",
        {"select pd.surname, pd.name, pd.ivrdate, pd.reviewid from Patient_Details pd where "
         "Deceased order by pd.surname, pd.name, pd.ivrdate"},
        "", {"reviewid"}, {"{R5}"});
    // The range is inclusive at midnight on both ends, so a review dated 1 Aug 2004 is listed.
    row("print list date range",
        {"select pd.surname, pd.name, pd.ivrdate, pd.reviewid from Patient_Details pd where "
         "pd.IVRDate >= #01 Feb 2004# and pd.IVRDate <= #01 Aug 2004# and NOT Deceased order by "
         "pd.surname, pd.name, pd.ivrdate"},
        "", {"reviewid"}, {"{R3}", "{R1}", "{R6}"});
    // The three updates run in order: {R5} is selected, every selection is cleared, then only
    // living {NH1} reviews with no later review of the same patient, name and facility are
    // selected, leaving {R2} and {R3}.
    row("print selection of the latest reviews",
        {"update Patient_Details set Selected = True where ReviewID = '{R5}'",
         "update Patient_Details set Selected = False where Selected = True",
         QString("update Patient_Details pd set Selected = True where pd.NHID = '{NH1}' and "
                 "NOT Deceased and %1")
             .arg(kPrintLatest)},
        "select ReviewID from Patient_Details where Selected order by ReviewID", {},
        {"{R2}", "{R3}"});
    // top 1 on a yes/no column reads the fixture's first value, 0.
    row("printing server's own read", {"select top 1 selected from patient_details"}, "", {},
        {"0"});
    row("report layout", {R"(select * from ReportSections where ReportName = "CMR")"}, "",
        {"SecSeq", "SecTitle", "SecPrint", "Workflow"},
        {"1|Resident Details|-1|1", "2|Relevant Social History|-1|2", "3|Existing Conditions|-1|8",
         "4|Relevant Laboratory Tests|-1|16", "5|Current Medications|-1|32",
         "6|Review Findings|-1|256", "7|Actions and Interventions|-1|512",
         "8|Recommendations|-1|512", "9|Summary of Results / Outcomes|-1|67108864",
         "10|Pharmacist's Declaration|-1|0", "11|Nurse's Notes|0|0",
         "12|Doctor's Declaration|0|0"});
    // max and min of facility and doctor agree across the two reviews, so both share one facility
    // and one doctor.
    row("report recipients",
        {"select max(NHID) as MaxNHID, min(NHID) as MinNHID, max(DocKey) as MaxDr, "
         "min(DocKey) as MinDr from Patient_Details pd  where ReviewID in ('{R1}', '{R2}')"},
        "", {"MaxNHID", "MinNHID", "MaxDr", "MinDr"}, {"{NH1}|{NH1}|Dr Alice Who|Dr Alice Who"});
    row("report facility", {"select * from Nursing_Home where NHID = '{NH1}'"}, "",
        {"Name", "EMail"}, {"Greenhill|office@greenhill.example"});
    row("report doctor", {R"(select * from Doctor where Name = "Dr O'Hara")"}, "",
        {"DoctorID", "EMail"}, {"{D2}|"});
    // Each update changes one row by its key; the check reads both back as scalar subqueries in a
    // single row.
    row("remember addresses",
        {R"(update doctor set EMail = "who@clinic.example" where DoctorID='{D1}')",
         R"(update nursing_home set EMail = "desk@aged.example" where NHID='{NH3}')"},
        "select (select EMail from Doctor where DoctorID = '{D1}'), (select EMail from "
        "Nursing_home where NHID = '{NH3}')",
        {}, {"who@clinic.example|desk@aged.example"});

    // exchange files: S lists NH1's first reviews of living patients up to the end of 2004
    const QString s = QString("select ReviewID from patient_details where NHID = '{NH1}' and %1 "
                              "and Deceased=False and IVRDate<=#31 Dec 2004#")
                          .arg(kChooserNotExists);
    // kChooserNotExists holds when no review of the same surname, name and facility has an earlier
    // IVRDate, so s keeps first reviews, here {R1} and {R3}.
    row("chosen reviews", {s}, "", {}, {"{R1}", "{R3}"});
    // A translated subquery in FROM can be counted like a table.
    row("count chosen reviews", {"select count(*) from (" + s + ")"}, "", {}, {"2"});
    // The same condition read as a column gives -1 for a first review and 0 for a later one.
    const QString chooserRead = QString("select Surname, Name, DOB, NHID, IVRDate, %1 as "
                                        "MostRecent from patient_details where ReviewID = ")
                                    .arg(kChooserNotExists);
    // As written the condition holds for a patient's first review, in Jet as here.
    row("chooser reads a first review", {chooserRead + "'{R1}'"}, "", {"IVRDate", "MostRecent"},
        {"2004-03-05 00:00:00|-1"});
    row("chooser reads a later review", {chooserRead + "'{R2}'"}, "", {"IVRDate", "MostRecent"},
        {"2005-06-01 00:00:00|0"});
    row("chooser facility name", {"select Name from nursing_home where NHID = '{NH1}'"}, "", {},
        {"Greenhill"});
    row("chooser only deceased",
        {"select ReviewID from patient_details where NHID = '{NH1}' and Deceased=True"}, "", {},
        {"{R5}"});
    // Comparing with a date literal matches a stored midnight value exactly.
    row("chooser exact date",
        {"select ReviewID from patient_details where ReviewID = '{R1}' and IVRDate=#5 Mar 2004#"},
        "", {}, {"{R1}"});
    row("export facilities",
        {"select * from nursing_home where NHID in (select NHID from patient_details where "
         "reviewid in (" +
         s + "))"},
        "", {"NHID"}, {"{NH1}"});
    row("export reviews",
        {"select * from patient_details, comprehensive_med_review, intervention_record_form, "
         "medical_problems, patient_history, therapy where comprehensive_med_review.reviewid = "
         "patient_details.reviewid and intervention_record_form.reviewid = "
         "patient_details.reviewid and medical_problems.reviewid = patient_details.reviewid and "
         "patient_history.reviewid = patient_details.reviewid and therapy.reviewid = "
         "patient_details.reviewid and patient_details.reviewid in (" +
         s + ")"},
        "", {"Surname", "Findings", "ExistingProb", "REC"},
        {"Smith|Review ok|COPD|See notes", "O'Brien|<null>|<null>|<null>"});
    row("export test results", {"select * from test_results where reviewid in (" + s + ")"}, "",
        {"TEST"}, {"Na", "K"});
    row("export drugs", {"select * from drugs where reviewid in (" + s + ")"}, "", {"NAME"},
        {"Panadol", "Aspirin", "Lasix", "Zocor", "Sorbolene", "Digoxin", "PANADOL",
         "Panadol Osteo"});
    row("export doctors", {"select * from Doctor"}, "", {"Name"}, {"Dr Alice Who", "Dr O'Hara"});
    // DELETE * with bracketed names and an IN list removes the replaced reviews' rows ahead of an
    // import.
    row("import replaces a review",
        {"delete * from [patient_history] where [ReviewID]='{R1}'",
         "delete * from [drugs] where [ReviewID] in ('{R1}','{R3}')"},
        "select (select count(*) from patient_history), (select count(*) from drugs)", {}, {"5|3"});

    // reference data
    row("facility review count", {"select count(*) from Patient_Details where NHID = '{NH1}'"}, "",
        {}, {"4"});
    // Child rows go first, selected through Patient_Details, because the statement after them
    // deletes the review rows they are found by.
    row("delete facility with its reviews",
        {"delete * from [Patient_History] where ReviewID in (select ReviewID from "
         "Patient_Details where NHID = '{NH1}')",
         "delete * from [DRUGS] where ReviewID in (select ReviewID from Patient_Details where "
         "NHID = '{NH1}')",
         "delete * from [Patient_Details] where NHID = '{NH1}'",
         "delete * from [Nursing_home] where NHID = '{NH1}'"},
        "select (select count(*) from Patient_Details), (select count(*) from Patient_History), "
        "(select count(*) from DRUGS), (select count(*) from Nursing_home)",
        {}, {"2|2|1|3"});
    row("doctors by name", {"SELECT * FROM doctor ORDER BY name"}, "", {"Name"},
        {"Dr Alice Who", "Dr O'Hara"});

    // dictionary: an exact keyword, compared as the database does (ignoring case)
    row("unique keyword lookup",
        {R"(select [AbbreviationID], [FullText] from [Abbreviations] where [Keyword] = "bd")"}, "",
        {}, {"1|twice daily"});

    // schema upgrade statements that run on a current database
    row("unprinted workflow groups, default layout",
        {"select Workflow from ReportSections group by Workflow having min(SecPrint)=0"}, "", {},
        {});
    // min(SecPrint)=0 holds only when every section of a group is unprinted, since printed
    // sections hold -1: min(0, 0) is 0, while min(-1, 0) is -1, which is why "one of two
    // unprinted" lists nothing.
    row("unprinted workflow groups, a whole group unprinted",
        {"UPDATE ReportSections set SecPrint = False where Workflow = 2",
         "select Workflow from ReportSections group by Workflow having min(SecPrint)=0"},
        "", {}, {"2"});
    row("unprinted workflow groups, one of two unprinted",
        {"UPDATE ReportSections set SecPrint = False where ReportName='PMP' and SecSeq=2",
         "select Workflow from ReportSections group by Workflow having min(SecPrint)=0"},
        "", {}, {});
    // The updates split at 5 Jan 2005: earlier reviews are marked done with 1900-01-01 stamps,
    // later ones are reset to 0, and the Sent and Billed of the later {R2} stay Null.
    row("old reviews count as done",
        {"UPDATE Patient_Details SET WorkflowComplete = 234885951, Billed = #1/1/1900#, Sent = "
         "#1/1/1900# WHERE IVRDate < #5 Jan 2005#",
         "UPDATE Patient_Details SET WorkflowComplete = 0 WHERE IVRDate >= #5 Jan 2005#"},
        "select ReviewID, WorkflowComplete, Sent, Billed from Patient_Details order by IVRDate", {},
        {"{R5}|234885951|1900-01-01 00:00:00|1900-01-01 00:00:00",
         "{R6}|234885951|1900-01-01 00:00:00|1900-01-01 00:00:00",
         "{R1}|234885951|1900-01-01 00:00:00|1900-01-01 00:00:00",
         "{R3}|234885951|1900-01-01 00:00:00|1900-01-01 00:00:00",
         "{R4}|234885951|1900-01-01 00:00:00|1900-01-01 00:00:00", "{R2}|0|<null>|<null>"});
    row("reviews whose workflow is computed",
        {"select WorkflowComplete, Patient_Details.ReviewID, DocKey, RelSocHist, SigMedHist, "
         "SigSurgHist, ExistingProb, Findings, Actions_interventions, Recommendations, ClinSig, "
         "PatOutcome, REC from Patient_Details, Patient_History, Medical_Problems, "
         "Comprehensive_Med_Review, Intervention_Record_Form where Patient_History.ReviewID = "
         "Patient_Details.ReviewID   and Medical_Problems.ReviewID = Patient_Details.ReviewID   "
         "and Comprehensive_Med_Review.ReviewID = Patient_Details.ReviewID   and "
         "Intervention_Record_Form.ReviewID = Patient_Details.ReviewID   and (WorkflowComplete "
         "is Null or WorkflowComplete = 0)"},
        "", {"ReviewID", "SigMedHist", "ExistingProb", "Findings", "REC"},
        {"{R1}|Asthma|COPD|Review ok|See notes", "{R3}|<null>|<null>|<null>|<null>",
         "{R4}|<null>|<null>|<null>|<null>", "{R5}|<null>|<null>|<null>|<null>",
         "{R6}|<null>|<null>|<null>|<null>"});
    row("computed workflow written back",
        {"UPDATE Patient_Details set WorkflowComplete = 167772223 where ReviewID = '{R1}'"},
        "select WorkflowComplete from Patient_Details where ReviewID = '{R1}'", {}, {"167772223"});
    row("doctors stamped", {"UPDATE Doctor SET LstModDate = #14 Mar 2006#"},
        "select LstModDate from Doctor order by Name", {},
        {"2006-03-14 00:00:00", "2006-03-14 00:00:00"});
    // The check returns one line, with DrugSortOrder stored as given and LookupPurpose True read
    // as -1.
    row("new defaults",
        {"UPDATE System_Parameters SET WarnReviewDaysOld = 180, FollowUpDaysOld = 14, "
         "WorkflowDefault = 251663167",
         "UPDATE Patient_Details SET WorkflowRequired = 251663167, WorkflowManual = "
         "201326592",
         R"(UPDATE System_Parameters SET DrugSortOrder = "FSID")",
         "UPDATE System_Parameters SET LookupPurpose = True"},
        "select WorkflowDefault, DrugSortOrder, LookupPurpose from System_Parameters", {},
        {"251663167|FSID|-1"});
    // The dropped and recreated index reappears under its table-qualified name beside the
    // fixture's other DRUGS indexes.
    row("lookup index rebuilt",
        {"DROP INDEX DrugLookupExact ON DRUGS",
         "CREATE INDEX DrugLookupExact ON DRUGS(Name, ModDate)"},
        "select name from sqlite_master where type = 'index' and tbl_name = 'DRUGS' order by name",
        {},
        {"DRUGS.DrugDisplayOrder", "DRUGS.DrugLookup", "DRUGS.DrugLookupExact", "DRUGS.ReviewID"});
}

void TestJetSql::programStatements() {
    QFETCH(QStringList, jet);
    QFETCH(QString, check);
    QFETCH(QStringList, fields);
    QFETCH(QString, order);
    QFETCH(QStringList, expected);

    // Each row starts from the fixture loaded into the fresh database from init; the row's date
    // order then applies to its statements and its check.
    QVERIFY(loadFixture());
    db::JetFunctions::setShortDateOrder(order);
    QString error;
    QVERIFY2(m_db->execAll(jet, &error), qPrintable(error));
    // With no check query the rows of the last statement are compared, limited to fields when any
    // are given.
    const QStringList got = check.isEmpty() ? m_db->rows(fields) : m_db->query(check, fields);
    QCOMPARE(got, expected);
}

// Each upgrade statement on a database of the shape it was written for.
void TestJetSql::schemaPatches_data() {
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("patch");
    QTest::addColumn<QStringList>("checks");
    QTest::addColumn<QStringList>("expected"); // the rows of every check, one after the other

    // A minimal System_Parameters table and its single row, shared by the patches that add or drop
    // its columns.
    const QString sysParams =
        R"(CREATE TABLE System_Parameters (Company Text(50), DBVersion Long))";
    const QString sysRow =
        R"(INSERT INTO System_Parameters (Company, DBVersion) VALUES ("Corner", 3))";

    // Row names lead with the number of the upgrade step they come from; after DBVersion is
    // dropped, only Company and DBRevision remain.
    QTest::newRow("1 revision column")
        << QStringList{sysParams, sysRow}
        << QStringList{"ALTER TABLE System_Parameters ADD COLUMN DBRevision LONG",
                       "UPDATE System_Parameters SET DBRevision = 0",
                       "ALTER TABLE System_Parameters DROP COLUMN DBVersion"}
        << QStringList{"select * from System_Parameters"} << QStringList{"Corner|0"};
    // Columns added without NOT NULL read Null on existing rows.
    QTest::newRow("2 drug numbers")
        << QStringList{"CREATE TABLE Drugs (PatientKey Long, Name Text(50))",
                       R"(INSERT INTO Drugs (PatientKey, Name) VALUES (7, "b"))",
                       R"(INSERT INTO Drugs (PatientKey, Name) VALUES (3, "a"))"}
        << QStringList{"ALTER TABLE Drugs ADD COLUMN SeqDisplay DOUBLE",
                       "ALTER TABLE Drugs ADD COLUMN SeqAdd LONG"}
        << QStringList{"select * from Drugs order by PatientKey"}
        << QStringList{"3|a|<null>|<null>", "7|b|<null>|<null>"};
    // Creating the keyed table leaves one index, ReportSections.PrimaryKey; False and True are
    // stored as 0 and -1.
    QTest::newRow("4 report sections")
        << QStringList{}
        << QStringList{"CREATE TABLE ReportSections (ReportName Text(3) not null, SecSeq Long not "
                       "null, SecTitle Text(50) not null, SecOptional YesNo not null, SecPrint "
                       "YesNo not null, CONSTRAINT PrimaryKey PRIMARY KEY (ReportName, SecSeq))",
                       R"(INSERT INTO ReportSections (ReportName, SecSeq, SecTitle, SecOptional, SecPrint) VALUES ("PMP", 1, "Resident Details", False, True))",
                       R"(INSERT INTO ReportSections (ReportName, SecSeq, SecTitle, SecOptional, SecPrint) VALUES ("PMP", 4, "    Smoking History", True, True))",
                       R"(INSERT INTO ReportSections (ReportName, SecSeq, SecTitle, SecOptional, SecPrint) VALUES ("CMR", 11, "Doctor's Declaration", True, False))"}
        << QStringList{"select * from ReportSections order by ReportName desc, SecSeq",
                       "select name from sqlite_master where type = 'index'"}
        << QStringList{"PMP|1|Resident Details|0|-1", "PMP|4|    Smoking History|-1|-1",
                       "CMR|11|Doctor's Declaration|-1|0", "ReportSections.PrimaryKey"};
    // YesNo columns added to tables with rows read 0 there, even without NOT NULL, since the type
    // always carries NOT NULL DEFAULT 0.
    QTest::newRow("4 columns on existing rows")
        << QStringList{sysParams, sysRow, "CREATE TABLE Patient_Details (ReviewID Text(40))",
                       "INSERT INTO Patient_Details (ReviewID) VALUES ('A')"}
        << QStringList{"ALTER TABLE System_Parameters ADD COLUMN Viewport YesNo",
                       "ALTER TABLE System_Parameters ADD COLUMN Tabs YesNo",
                       "ALTER TABLE Patient_Details ADD COLUMN Deceased YesNo not null"}
        << QStringList{"select Viewport, Tabs from System_Parameters",
                       "select * from Patient_Details"}
        << QStringList{"0|0", "A|0"};
    // Equality ignores case, so the update renames the GREENHILL row although the literal is
    // capitalised differently, while plain Greenhill does not match.
    QTest::newRow("4 example facility renamed")
        << QStringList{"CREATE TABLE Nursing_home (Name Text(50), NHID Text(40))",
                       R"(INSERT INTO Nursing_home (Name, NHID) VALUES ("GREENHILL Retirement Village", 'a'))",
                       R"(INSERT INTO Nursing_home (Name, NHID) VALUES ("Greenhill", 'b'))"}
        << QStringList{R"(UPDATE Nursing_home SET Name = "Example Nursing Home" WHERE Name = "Greenhill Retirement Village")"}
        << QStringList{"select NHID, Name from Nursing_home order by NHID"}
        << QStringList{"a|Example Nursing Home", "b|Greenhill"};
    // The insert leaves out every YesNo column and relies on each defaulting to 0, as the check
    // shows.
    QTest::newRow("4 home review table")
        << QStringList{}
        << QStringList{"CREATE TABLE DMMR (PatientKey Long not null, Addr1 Text(40) not null, "
                       "Addr2 "
                       "Text(40) not null, Addr3 Text(40) not null, Suburb Text(25) not null, "
                       "State "
                       "Text(17) not null, PostCode Text(6) not null, Medicare Text(20) not null, "
                       "DVA "
                       "Text(20) not null, IssueVision YesNo not null, IssueHearing YesNo not "
                       "null, "
                       "IssueLiteracy YesNo not null, IssueSwallowing YesNo not null, "
                       "IssueCognition "
                       "YesNo not null, IssueDexterity YesNo not null, IssueOther Memo not null, "
                       "VaccTetanus YesNo not null, VaccRubella YesNo not null, VaccHepA YesNo not "
                       "null, "
                       "VaccHepB YesNo not null, VaccFlu YesNo not null, VaccOther Memo not null, "
                       "SelfMedicated YesNo not null, AidsEquip Memo not null, ReportMethod Memo "
                       "not "
                       "null, HandlingAndExpiry Memo not null, CONSTRAINT PrimaryKey PRIMARY KEY "
                       "(PatientKey))",
                       "INSERT INTO DMMR (PatientKey, Addr1, Addr2, Addr3, Suburb, State, "
                       "PostCode, "
                       "Medicare, DVA, IssueOther, VaccOther, AidsEquip, ReportMethod, "
                       "HandlingAndExpiry) "
                       "VALUES (5, '', '', '', '', '', '', '', '', '', '', '', '', '')"}
        << QStringList{"select PatientKey, IssueVision, SelfMedicated from DMMR",
                       "select name from sqlite_master where type = 'index'"}
        << QStringList{"5|0|0", "DMMR.PrimaryKey"};
    // Index creation is stored with quoted, table-qualified names and its columns joined without
    // spaces.
    QTest::newRow("5 and 8 patient indexes")
        << QStringList{"CREATE TABLE Patient_Details (Surname Text(50), Name Text(50), NHKey "
                       "Long, lstmoddate Date)"}
        << QStringList{"CREATE INDEX LstModDate ON Patient_Details(lstmoddate)",
                       "CREATE INDEX OnePatient ON Patient_Details(Surname,Name,NHKey)"}
        << QStringList{"select name, sql from sqlite_master where type = 'index' order by name"}
        << QStringList{
               R"(Patient_Details.LstModDate|CREATE INDEX "Patient_Details.LstModDate" ON "Patient_Details" ("lstmoddate"))",
               R"(Patient_Details.OnePatient|CREATE INDEX "Patient_Details.OnePatient" ON "Patient_Details" ("Surname","Name","NHKey"))"};
    QTest::newRow("7 and 10 print columns")
        << QStringList{sysParams, sysRow}
        << QStringList{"ALTER TABLE System_Parameters ADD COLUMN PrintSynch LONG",
                       "ALTER TABLE System_Parameters ADD COLUMN PrintFont Text(100)",
                       "ALTER TABLE System_Parameters ADD COLUMN PrintFontSize Text(3)"}
        << QStringList{"select PrintSynch, PrintFont, PrintFontSize from System_Parameters"}
        << QStringList{"<null>|<null>|<null>"};
    // Moving SecSeq 11 and above up by one before the insert frees position 11 for the new section
    // and keeps the primary key unique.
    QTest::newRow("9 abbreviations and nurse's notes")
        << QStringList{"CREATE TABLE DRUG (x Long)",
                       "CREATE TABLE ReportSections (ReportName Text(3) not null, SecSeq Long not "
                       "null, SecTitle Text(50) not null, SecOptional YesNo not null, SecPrint "
                       "YesNo not null, CONSTRAINT PrimaryKey PRIMARY KEY (ReportName, SecSeq))",
                       R"(INSERT INTO ReportSections (ReportName, SecSeq, SecTitle, SecOptional, SecPrint) VALUES ("CMR", 10, "Pharmacist's Declaration", False, True))",
                       R"(INSERT INTO ReportSections (ReportName, SecSeq, SecTitle, SecOptional, SecPrint) VALUES ("CMR", 11, "Doctor's Declaration", True, False))"}
        << QStringList{"DROP TABLE DRUG",
                       "CREATE TABLE Abbreviations (AbbreviationID Long not null, Keyword Text(20) "
                       "not null, FullText Text(255) not null, CONSTRAINT PrimaryKey PRIMARY KEY "
                       "(AbbreviationID))",
                       "CREATE INDEX AbbreviationID ON Abbreviations (AbbreviationID)",
                       "CREATE INDEX AbbreviationKeyword ON Abbreviations (Keyword)",
                       R"(UPDATE ReportSections SET SecSeq = SecSeq + 1 WHERE ReportName = "CMR" AND SecSeq >= 11)",
                       R"(INSERT INTO ReportSections (ReportName, SecSeq, SecTitle, SecOptional, SecPrint) VALUES ("CMR", 11, "Nurse's Notes", True, False))"}
        << QStringList{"select SecSeq, SecTitle from ReportSections order by SecSeq",
                       "select name from sqlite_master where type = 'table' order by name"}
        << QStringList{"10|Pharmacist's Declaration", "11|Nurse's Notes", "12|Doctor's Declaration",
                       "Abbreviations", "ReportSections"};
    QTest::newRow("10 pneumococcal on existing rows")
        << QStringList{"CREATE TABLE DMMR (PatientKey Long not null, Addr1 Text(40) not null)",
                       "INSERT INTO DMMR (PatientKey, Addr1) VALUES (1, 'x')"}
        << QStringList{"ALTER TABLE DMMR ADD COLUMN VaccPneumococcal YesNo NOT NULL"}
        << QStringList{"select * from DMMR"} << QStringList{"1|x|0"};
    // After the patch only the table itself is left in sqlite_master, and PatientKey and Findings
    // are its remaining columns.
    QTest::newRow("12 old keys dropped")
        << QStringList{"CREATE TABLE Comprehensive_Med_Review (PatientKey Long, [key] Long, "
                       "IVRKey Long, Findings Memo)",
                       "CREATE INDEX PatientKey ON Comprehensive_Med_Review (PatientKey)",
                       "CREATE INDEX [key] ON Comprehensive_Med_Review ([key])",
                       "CREATE TABLE Help (x Long)"}
        << QStringList{"DROP INDEX PatientKey ON Comprehensive_Med_Review",
                       "DROP INDEX [key] ON [Comprehensive_Med_Review]",
                       "ALTER TABLE [Comprehensive_Med_Review] DROP COLUMN [key]",
                       "ALTER TABLE [Comprehensive_Med_Review] DROP COLUMN [IVRKey]",
                       "DROP TABLE Help"}
        << QStringList{"select name from sqlite_master order by name",
                       "select name from pragma_table_info('Comprehensive_Med_Review')"}
        << QStringList{"Comprehensive_Med_Review", "PatientKey", "Findings"};
    // SET key=0 works because key is quoted; Prob1 True reads -1 and the new ReviewID is Null,
    // while Doctor gains DoctorID as Null.
    QTest::newRow("13 key conversion")
        << QStringList{"CREATE TABLE Medical_Problems (PatientKey Long, Prob1 YesNo)",
                       "CREATE INDEX Patient_Key ON Medical_Problems (PatientKey)",
                       "INSERT INTO Medical_Problems (PatientKey, Prob1) VALUES (5, True)",
                       "CREATE TABLE Doctor ([key] Long, Name Text(50))",
                       "INSERT INTO Doctor ([key], Name) VALUES (12, 'Who')",
                       "CREATE TABLE DRUGS (PatientKey Long, SeqDisplay Double)",
                       "CREATE INDEX DrugDisplayOrder ON Drugs (PatientKey, SeqDisplay)"}
        << QStringList{"DROP INDEX Patient_Key ON Medical_Problems",
                       "ALTER TABLE [Medical_Problems] ADD COLUMN ReviewID Text(40)",
                       "ALTER TABLE [Medical_Problems] DROP COLUMN [PatientKey]",
                       "ALTER TABLE [Medical_Problems] ADD CONSTRAINT PrimaryKey PRIMARY KEY "
                       "(ReviewID)",
                       "UPDATE Doctor SET key=0",
                       "ALTER TABLE [Doctor] ADD COLUMN [DoctorID] Text(40)",
                       "CREATE INDEX [DoctorID] ON [Doctor]([DoctorID])",
                       "DROP INDEX DrugDisplayOrder ON DRUGS",
                       "ALTER TABLE [DRUGS] ADD COLUMN ReviewID Text(40)",
                       "CREATE INDEX DrugDisplayOrder ON DRUGS(ReviewID, SeqDisplay)"}
        << QStringList{"select name from sqlite_master where type = 'index' order by name",
                       "select * from Medical_Problems", "select * from Doctor"}
        << QStringList{"DRUGS.DrugDisplayOrder", "Doctor.DoctorID", "Medical_Problems.PrimaryKey",
                       "-1|<null>", "0|Who|<null>"};
    // The last check lists Workflow 0, the group of the unprinted CMR 12 section, whose Workflow
    // was never set and so took the default 0.
    QTest::newRow("14 workflow columns")
        << QStringList{"CREATE TABLE Patient_Details (ReviewID Text(40))",
                       "INSERT INTO Patient_Details (ReviewID) VALUES ('A')",
                       "CREATE TABLE ReportSections (ReportName Text(3) not null, SecSeq Long not "
                       "null, SecPrint YesNo not null)",
                       R"(INSERT INTO ReportSections (ReportName, SecSeq, SecPrint) VALUES ("CMR", 2, True))",
                       R"(INSERT INTO ReportSections (ReportName, SecSeq, SecPrint) VALUES ("PMP", 1, True))",
                       R"(INSERT INTO ReportSections (ReportName, SecSeq, SecPrint) VALUES ("CMR", 12, False))"}
        << QStringList{"ALTER TABLE Patient_Details ADD COLUMN WorkflowRequired LONG not null",
                       "ALTER TABLE Patient_Details ADD COLUMN WorkflowComplete LONG not null",
                       "ALTER TABLE Patient_Details ADD COLUMN WorkflowManual LONG not null",
                       "ALTER TABLE Patient_Details ADD COLUMN Sent Date",
                       "ALTER TABLE Patient_Details ADD COLUMN Billed Date",
                       "ALTER TABLE ReportSections ADD COLUMN Workflow LONG not null",
                       "UPDATE ReportSections set Workflow = 1 where SecSeq=1",
                       "UPDATE ReportSections set Workflow = 2 where ReportName='CMR' and SecSeq=2",
                       "UPDATE Patient_Details SET WorkflowRequired = 251663167, WorkflowManual = "
                       "201326592"}
        << QStringList{"select * from Patient_Details",
                       "select ReportName, SecSeq, Workflow from ReportSections order by SecSeq",
                       "select Workflow from ReportSections group by Workflow having "
                       "min(SecPrint)=0"}
        << QStringList{"A|251663167|0|201326592|<null>|<null>", "PMP|1|1", "CMR|2|2", "CMR|12|0",
                       "0"};
    // The row keeps its Name after revdate is dropped, while the new DrugLookup column and the
    // untouched ModDate read Null.
    QTest::newRow("16 lookup column")
        << QStringList{"CREATE TABLE DRUGS (Name Text(100), revdate Date, ModDate Date)",
                       "INSERT INTO DRUGS (Name, revdate) VALUES ('x', #1 Feb 2003#)", sysParams,
                       sysRow}
        << QStringList{"ALTER TABLE DRUGS DROP COLUMN revdate",
                       "ALTER TABLE DRUGS ADD COLUMN DrugLookup Text(50)",
                       "CREATE INDEX DrugLookupExact ON DRUGS(Name, ModDate)",
                       "CREATE INDEX DrugLookup ON DRUGS(DrugLookup, ModDate)",
                       "ALTER TABLE System_Parameters ADD COLUMN LookupPurpose YesNo",
                       "UPDATE System_Parameters SET LookupPurpose = True"}
        << QStringList{"select * from DRUGS", "select LookupPurpose from System_Parameters"}
        << QStringList{"x|<null>|<null>", "-1"};
    // Copying one column into another of a different size keeps the text.
    QTest::newRow("11 resize copies the column")
        << QStringList{"CREATE TABLE DRUGS (NAME_WrongSize Text(100))",
                       "INSERT INTO DRUGS (NAME_WrongSize) VALUES ('Panadol')",
                       "ALTER TABLE DRUGS ADD COLUMN NAME Text(255)"}
        << QStringList{"update [DRUGS] set [NAME] = [NAME_WrongSize]"}
        << QStringList{"select NAME from DRUGS"} << QStringList{"Panadol"};
    // EMail added NOT NULL takes the default '' on the existing row, shown as the empty field
    // between the bars.
    QTest::newRow("19 and 20 doctor columns")
        << QStringList{"CREATE TABLE Doctor (Name Text(50))",
                       "INSERT INTO Doctor (Name) VALUES ('Who')"}
        << QStringList{"ALTER TABLE Doctor ADD COLUMN EMail Text(50) not null",
                       "ALTER TABLE Doctor ADD COLUMN LstModDate Date",
                       "UPDATE Doctor SET LstModDate = #14 Mar 2006#"}
        << QStringList{"select * from Doctor"} << QStringList{"Who||2006-03-14 00:00:00"};
}

void TestJetSql::schemaPatches() {
    QFETCH(QStringList, setup);
    QFETCH(QStringList, patch);
    QFETCH(QStringList, checks);
    QFETCH(QStringList, expected);

    QString error;
    // Setup and patch must each run to the end or the test stops; the checks' rows are then
    // appended in order into one list.
    QVERIFY2(m_db->execAll(setup, &error), qPrintable(error));
    QVERIFY2(m_db->execAll(patch, &error), qPrintable(error));
    QStringList got;
    for (const QString& c : checks)
        got << m_db->query(c);
    QCOMPARE(got, expected);
}

// ------------------------------------------------------------------ awkward names and values

void TestJetSql::awkwardText_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("jetLiteral");

    // Each value is paired with its spelling as a Jet literal, double-quoted except in the
    // apostrophe literal row, with the chosen quote doubled inside.
    QTest::newRow("apostrophe") << "O'Brien"
                                << R"("O'Brien")";
    QTest::newRow("double quote") << R"(Pat "Paddy")"
                                  << R"("Pat ""Paddy""")";
    QTest::newRow("apostrophe literal") << "it's"
                                        << "'it''s'";
    QTest::newRow("statement end and comment") << "x'); DROP TABLE t; --"
                                               << R"("x'); DROP TABLE t; --")";
    QTest::newRow("brackets") << "a]b[c"
                              << R"("a]b[c")";
    QTest::newRow("wildcards") << "100% * _?"
                               << R"("100% * _?")";
    QTest::newRow("hash and backslash") << R"(#1 \n)"
                                        << R"("#1 \n")";
}

// A table and column whose names hold every awkward character, and values stored once as
// bound parameters and once as Jet literals: both read back verbatim and are found by "=".
void TestJetSql::awkwardText() {
    QFETCH(QString, value);
    QFETCH(QString, jetLiteral);

    // Both names put quotes, statement and comment marks and wildcards inside Jet brackets, so any
    // break in identifier quoting makes the statements below fail or misread.
    const QString table = R"([Odd 'T"; --x*%[])";
    const QString column = R"([c "1"; /*%*])";
    QString error;
    QVERIFY2(m_db->exec("CREATE TABLE " + table + " (id Long, " + column + " Text(100))", &error),
             qPrintable(error));
    QVERIFY2(
        m_db->exec("INSERT INTO " + table + " (id, " + column + ") VALUES (1, ?)", &error, {value}),
        qPrintable(error));
    QVERIFY2(
        m_db->exec("INSERT INTO " + table + " (id, " + column + ") VALUES (2, " + jetLiteral + ")",
                   &error),
        qPrintable(error));
    // A third row with another value makes sure the = comparisons below select by value rather
    // than returning every row.
    QVERIFY2(
        m_db->exec("INSERT INTO " + table + " (id, " + column + ") VALUES (3, 'other')", &error),
        qPrintable(error));

    QCOMPARE(m_db->query("select " + column + " from " + table + " where id < 3 order by id"),
             QStringList({value, value}));
    QCOMPARE(m_db->query("select id from " + table + " where " + column + " = " + jetLiteral +
                         " order by id"),
             QStringList({"1", "2"}));
    QCOMPARE(m_db->query("select id from " + table + " where " + column + " = ? order by id", {},
                         {value}),
             QStringList({"1", "2"}));
    // Exactly one table exists afterwards, so none of the statement text held in the values was
    // run.
    QCOMPARE(m_db->query("select count(*) from sqlite_master where type = 'table'"),
             QStringList{"1"});
}

void TestJetSql::likeOnWildcardCharacters_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("ids");

    // rows: 1 "100% pure", 2 "100 pure", 3 "a*b", 4 "ab", 5 "x_y", 6 "xzy", 7 "[tag]", 8 "Q?"
    QTest::newRow("percent is literal") << "*%*" << QStringList{"1"};
    // [*] escapes the star, so only a*b contains a literal star.
    QTest::newRow("escaped star") << "*[*]*" << QStringList{"3"};
    QTest::newRow("underscore is literal") << "x_y" << QStringList{"5"};
    QTest::newRow("question mark is one character") << "x?y" << QStringList{"5", "6"};
    QTest::newRow("escaped question mark") << "*[?]" << QStringList{"8"};
    QTest::newRow("escaped bracket") << "[[]tag]" << QStringList{"7"};
    // * spans the space and the %, and PURE matches pure, so both 100 values match.
    QTest::newRow("star is any text, case ignored") << "100*PURE" << QStringList{"1", "2"};
    QTest::newRow("character list ignores case") << "[A-B]*" << QStringList{"3", "4"};
    // [!0-9a]* excludes values that start with a digit or with a or A, leaving ids 5 to 8.
    QTest::newRow("negated list") << "[!0-9a]*" << QStringList{"5", "6", "7", "8"};
}

void TestJetSql::likeOnWildcardCharacters() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, ids);

    QString error;
    QVERIFY2(m_db->exec("CREATE TABLE t (id Long, v Text(20))", &error), qPrintable(error));
    // Stored through parameters so the values need no quoting; ids run from 1 to 8 in this order.
    const QStringList values{"100% pure", "100 pure", "a*b", "ab", "x_y", "xzy", "[tag]", "Q?"};
    for (int i = 0; i < values.size(); ++i)
        QVERIFY2(m_db->exec("INSERT INTO t (id, v) VALUES (?, ?)", &error, {i + 1, values[i]}),
                 qPrintable(error));
    QString literal = pattern;
    // Double quotes are doubled so the pattern can be written inside a Jet double-quoted literal.
    literal.replace("\"", "\"\"");
    QCOMPARE(m_db->query("select id from t where v like \"" + literal + "\" order by id"), ids);
}

// ------------------------------------------------------------------ functions and operators

void TestJetSql::expressions_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("result");

    // comparisons ignore case on text columns only through the schema; functions on their own
    QTest::newRow("instr ignores case") << R"(instr("Apply CREAM", "cream"))"
                                        << "7";
    // Start position 4 skips the first b; the search ignores case and finds the b of the second
    // abc at position 5.
    QTest::newRow("instr from a start") << R"(instr(4, "abcabc", "B"))"
                                        << "5";
    // Compare mode 0 is binary: in abcABC the only B is at position 5.
    QTest::newRow("instr compare binary") << R"(instr(1, "abcABC", "B", 0))"
                                          << "5";
    QTest::newRow("instr not found") << R"(instr("abc", "x"))"
                                     << "0";
    QTest::newRow("instr empty text") << R"(instr("", "x"))"
                                      << "0";
    QTest::newRow("instr of null") << R"(instr(Null, "x"))"
                                   << "<null>";
    // A start beyond the end of the text gives 0.
    QTest::newRow("instr beyond the end") << R"(instr(9, "abc", "c"))"
                                          << "0";
    QTest::newRow("mid") << R"(Mid("pre 5/3/2004", 4))"
                         << " 5/3/2004";
    QTest::newRow("mid with length") << R"(Mid$("abcdef", 2, 3))"
                                     << "bcd";
    QTest::newRow("mid past the end") << R"(Mid("abc", 5))"
                                      << "";
    QTest::newRow("mid of null") << "Mid(Null, 1)"
                                 << "<null>";
    QTest::newRow("left right") << R"(Left("abcdef", 2) & Right$("abcdef", 3))"
                                << "abdef";
    QTest::newRow("right zero") << R"(Right("abc", 0))"
                                << "";
    // Len counts characters, not bytes, so ü counts once.
    QTest::newRow("len") << R"(Len("Müller"))"
                         << "6";
    QTest::newRow("ucase beyond ascii") << R"(UCase("Müller"))"
                                        << "MÜLLER";
    QTest::newRow("lcase") << R"(LCase$("ÉCRU"))"
                           << "écru";
    QTest::newRow("trim")
        << R"("[" & Trim$("  a b  ") & "|" & LTrim(" a ") & "|" & RTrim(" a ") & "]")"
        << "[a b|a | a]";
    // Val skips spaces and stops at the first character that cannot continue a number, so " 12
    // 34.5kg" reads as 1234.5.
    QTest::newRow("val") << R"(Val(" 12 34.5kg"))"
                         << "1234.5";
    QTest::newRow("val of words") << R"(Val("kg"))"
                                  << "0";
    QTest::newRow("val hex") << R"(Val("&H1F"))"
                             << "31";
    // Rounding is half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, concatenated as 24-2.
    QTest::newRow("clng rounds half to even") << "CLng(2.5) & CLng(3.5) & CLng(-2.5)"
                                              << "24-2";
    // Nz of Null without a default gives the empty text, so the three parts are "none", nothing
    // and "a".
    QTest::newRow("nz") << R"(Nz(Null, "none") & Nz(Null) & Nz("a", "b"))"
                        << "nonea";
    QTest::newRow("iif") << R"(iif(2 > 1, "yes", "no"))"
                         << "yes";
    // A Null condition counts as false.
    QTest::newRow("iif on null condition") << R"(iif(Null, "yes", "no"))"
                                           << "no";
    QTest::newRow("switch") << R"(switch(1 = 2, "a", 2 = 2, "b", True, "c"))"
                            << "b";
    QTest::newRow("switch without a match") << R"(switch(1 = 2, "a"))"
                                            << "<null>";

    // operators
    QTest::newRow("concatenation reads null as empty") << R"("a" & Null & 1)"
                                                       << "a1";
    // + runs before &, so 1 + 2 is 3 before the x is appended.
    QTest::newRow("concatenation after arithmetic") << R"(1 + 2 & "x")"
                                                    << "3x";
    QTest::newRow("real division") << "7 / 2"
                                   << "3.5";
    QTest::newRow("mod") << "17 Mod 5"
                         << "2";
    QTest::newRow("true is minus one") << "True"
                                       << "-1";
    QTest::newRow("comparison is minus one") << "(2 > 1)"
                                             << "-1";
    QTest::newRow("false comparison is zero") << "(2 < 1)"
                                              << "0";
    QTest::newRow("compare comparisons") << "(1 = 1) = True"
                                         << "-1";
    QTest::newRow("not of a comparison") << "Not (1 = 2)"
                                         << "-1";
    QTest::newRow("not of yes") << "Not True"
                                << "0";
    QTest::newRow("not of no") << "Not False"
                               << "-1";
    // Not of a number flips every bit, which is -(n + 1): Not 251663167 is -251663168.
    QTest::newRow("not of a mask") << "Not 251663167"
                                   << "-251663168";
    QTest::newRow("and of masks") << "251663167 And 63"
                                  << "63";
    QTest::newRow("or of masks") << "16777216 Or 63"
                                 << "16777279";
    // And binds tighter: 2 And 4 is 0, then 1 Or 0 is 1.
    QTest::newRow("and binds before or") << "1 Or 2 And 4"
                                         << "1";
    QTest::newRow("and of comparisons") << "(1 = 1) And (2 = 2)"
                                        << "-1";
    QTest::newRow("like as a value") << R"("ABC" like "a*")"
                                     << "-1";
    QTest::newRow("between") << "5 between 1 and 9"
                             << "-1";
    QTest::newRow("not in") << "3 not in (1, 2)"
                            << "-1";
    QTest::newRow("is null") << "Null is null"
                             << "-1";
    // IsNull is -1 only for Null and 0 for the empty text, and & joins the two as -10.
    QTest::newRow("isnull") << "IsNull(Null) & IsNull(\"\")"
                            << "-10";
    QTest::newRow("minus minus") << "5--1"
                                 << "6";
}

void TestJetSql::expressions() {
    QFETCH(QString, expression);
    QFETCH(QString, result);
    // The expression is the whole select list with no FROM, so the result is one row of one field.
    QCOMPARE(m_db->query("select " + expression), QStringList{result});
}

void TestJetSql::dateReading_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QString>("dateValue");
    QTest::addColumn<QString>("isDate");

    // Each row lists the short-date order, the value bound to both DateValue and IsDate, and their
    // expected results.
    const auto row = [](const char* name, const char* order, const QVariant& text,
                        const char* value, const char* isDate) {
        QTest::newRow(name) << QString(order) << text << QString(value) << QString(isDate);
    };
    row("day first", "DMY", "5/3/2004", "2004-03-05 00:00:00", "-1");
    row("month first", "MDY", "5/3/2004", "2004-05-03 00:00:00", "-1");
    row("two-digit year, day first", "DMY", "05/03/04", "2004-03-05 00:00:00", "-1");
    row("two-digit year, month first", "MDY", "05/03/04", "2004-05-03 00:00:00", "-1");
    // Year 30 becomes 1930, while 04 and 05 in the rows above become 2004 and 2005.
    row("year window", "DMY", "1/2/30", "1930-02-01 00:00:00", "-1");
    row("year first", "YMD", "04/03/05", "2004-03-05 00:00:00", "-1");
    // 13 cannot be a month, so under MDY it is taken as the day.
    row("day too large for the order", "MDY", "13/5/2004", "2004-05-13 00:00:00", "-1");
    row("month name", "MDY", "5 Mar 2004", "2004-03-05 00:00:00", "-1");
    row("long month name first", "DMY", "March 5, 2004", "2004-03-05 00:00:00", "-1");
    row("iso", "MDY", "2004-03-05", "2004-03-05 00:00:00", "-1");
    // DateValue keeps only the date part, so a stored or typed time is dropped.
    row("stored date with time", "DMY", "2004-03-05 10:30:00", "2004-03-05 00:00:00", "-1");
    row("dotted", "DMY", "30.11.2020", "2020-11-30 00:00:00", "-1");
    row("typed with time", "DMY", " 5/3/2004 4:15 PM ", "2004-03-05 00:00:00", "-1");
    row("no such day", "DMY", "31/2/2004", "<null>", "0");
    row("word", "DMY", "ongoing", "<null>", "0");
    // A date after a word is not a date; the sort expressions strip such a word with Mid first.
    row("word before a date", "DMY", "pre 5/3/2004", "<null>", "0");
    row("empty", "DMY", "", "<null>", "0");
    row("null", "DMY", QVariant(), "<null>", "0");
    // A number converts through DateValue, but IsDate reports 0 since it is not date text.
    row("number is no date text", "DMY", 38000, "2004-01-14 00:00:00", "0");
}

void TestJetSql::dateReading() {
    QFETCH(QString, order);
    QFETCH(QVariant, text);
    QFETCH(QString, dateValue);
    QFETCH(QString, isDate);

    db::JetFunctions::setShortDateOrder(order);
    QCOMPARE(db::JetFunctions::shortDateOrder(), order);
    // The same value is bound to both placeholders, and the row's two results come back joined
    // with a bar.
    QCOMPARE(m_db->query("select DateValue(?), IsDate(?)", {}, {text, text}),
             QStringList{dateValue + "|" + isDate});
}

void TestJetSql::clockFunctions() {
    // A fixed clock with 250 ms; Now() drops the milliseconds and Date() gives the day at
    // midnight.
    sys::setClock([] { return QDateTime(QDate(2006, 3, 14), QTime(9, 5, 7, 250)); });
    QCOMPARE(m_db->query("select Now(), Date(), Year(Now()), Month(Date()), Day(#1 Feb 2003#)"),
             QStringList{"2006-03-14 09:05:07|2006-03-14 00:00:00|2006|3|1"});
    // Day and month without a year are read by the DMY order from init and take the clock's year,
    // 2006.
    QCOMPARE(m_db->query("select Day(\"5/3\"), Month(\"5/3\"), Year(\"5/3\")"),
             QStringList{"5|3|2006"});
}

// Null is a value of its own: it is neither the empty text nor found by comparing with it.
void TestJetSql::nullIsNotEmpty() {
    QString error;
    QVERIFY2(m_db->execAll({"CREATE TABLE t (id Long, v Text(10))",
                            "INSERT INTO t (id, v) VALUES (1, Null)",
                            R"(INSERT INTO t (id, v) VALUES (2, ""))",
                            R"(INSERT INTO t (id, v) VALUES (3, "x"))"},
                           &error),
             qPrintable(error));
    QCOMPARE(m_db->query("select id from t where v is null"), QStringList{"1"});
    QCOMPARE(m_db->query(R"(select id from t where v = "")"), QStringList{"2"});
    QCOMPARE(m_db->query("select id from t where IsNull(v)"), QStringList{"1"});
    QCOMPARE(m_db->query("select id from t where not IsNull(v) order by id"),
             QStringList({"2", "3"}));
    // Len(Null) is Null, while Null & "|" is just "|" since & reads Null as empty.
    QCOMPARE(m_db->query(R"(select id, IsNull(v), Len(v), v & "|" from t order by id)"),
             QStringList({"1|-1|<null>||", "2|0|0||", "3|0|1|x|"}));
    // The Null row is not returned by <> because a comparison with Null is never true.
    QCOMPARE(m_db->query(R"(select id from t where v <> "x" order by id)"), QStringList{"2"});
}

// A misspelt bracketed name fails as in Jet instead of reading as a text.
void TestJetSql::unknownNameIsAnError() {
    QString error;
    QVERIFY2(m_db->exec("CREATE TABLE t (Name Text(10))", &error), qPrintable(error));
    QVERIFY(m_db->exec("select [Name] from t", &error));
    // The bracketed name becomes a double-quoted identifier; SQLite can read an unknown
    // double-quoted identifier as a string, and this check requires the statement to fail with the
    // engine's no such column error instead.
    QVERIFY(!m_db->exec("select [Nmae] from t", &error));
    QVERIFY2(error.contains("no such column"), qPrintable(error));
}

// What the translated DDL makes the engine refuse, as Jet refuses it.
void TestJetSql::storageConstraints_data() {
    QTest::addColumn<QString>("insert");
    QTest::addColumn<bool>("accepted");

    // Each insert runs against a table with a key, a date, a yes/no, a required text with a
    // default and a uniquely indexed text, already holding the row with k 7 and u 'u'.
    QTest::newRow("stored date shape")
        << "INSERT INTO t (k, d) VALUES (1, '2004-03-05 00:00:00')" << true;
    QTest::newRow("date literal") << "INSERT INTO t (k, d) VALUES (1, #5 Mar 2004#)" << true;
    QTest::newRow("date null") << "INSERT INTO t (k, d) VALUES (1, Null)" << true;
    QTest::newRow("yes is minus one") << "INSERT INTO t (k, y) VALUES (1, True)" << true;
    QTest::newRow("text of its size") << "INSERT INTO t (k, u) VALUES (1, '12345')" << true;
    // Six characters exceed Text(5) and are refused by the lm_size check.
    QTest::newRow("text too long") << "INSERT INTO t (k, u) VALUES (1, '123456')" << false;
    QTest::newRow("yes/no never null") << "INSERT INTO t (k, y) VALUES (1, Null)" << false;
    // An explicit Null is refused even though the column has a default, since a default applies
    // only when the column is left out.
    QTest::newRow("required text") << "INSERT INTO t (k, r) VALUES (1, Null)" << false;
    QTest::newRow("duplicate key") << "INSERT INTO t (k) VALUES (7)" << false;
    // 'U' collides with the stored 'u' because the column's NOCASE collation also governs the
    // unique index.
    QTest::newRow("duplicate unique index") << "INSERT INTO t (k, u) VALUES (2, 'U')" << false;
}

void TestJetSql::storageConstraints() {
    QFETCH(QString, insert);
    QFETCH(bool, accepted);

    QString error;
    QVERIFY2(
        m_db->execAll({"CREATE TABLE t (k Long, d Date, y YesNo, r Text(5) not null DEFAULT "
                       "\"-\", u Text(5), CONSTRAINT PrimaryKey PRIMARY KEY (k))",
                       "CREATE UNIQUE INDEX u ON t (u)", "INSERT INTO t (k, u) VALUES (7, 'u')"},
                      &error),
        qPrintable(error));
    // Acceptance is compared both ways: an insert expected to fail must fail, and one expected to
    // pass must succeed.
    QCOMPARE(m_db->exec(insert, &error), accepted);
}

// The tests need no GUI, so they run under a core application.
QTEST_GUILESS_MAIN(TestJetSql)
#include "tst_jetsql.moc"
