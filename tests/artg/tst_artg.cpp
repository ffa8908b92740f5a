/*
 * Unit and end-to-end tests for the artg drug-list code: they check how product records from the
 * FDA Orange Book and the DPD extracts become one name per product, how each gets a unique 32-bit
 * id, and how a build writes the SQLite list with its tblDrugs and ListSource tables. The pure
 * helpers (number, strength, ingredient, form and name text) are table-driven through Qt's _data
 * slots. Build tests use a Fixture that makes empty files named like the real archives and hands
 * DrugListBuilder a factory of MemoryArchive objects, so no zip is read. The finished file is then
 * inspected read-only through query(). realFiles alone reads real archives and is skipped when
 * none are configured.
 */
#include "DrugList.h"
#include "DrugNames.h"
#include "ListFiles.h"
#include "OtherNames.h"
#include "ProductFiles.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace artg;

namespace {

// Rows of a query on a finished list, each row's columns as text ("" for Null).
QList<QStringList> query(const QString& path, const char* sql) {
    // Stays empty on any open failure, so a missing or unreadable list compares as "no rows"
    // rather than crashing the test.
    QList<QStringList> rows;
    sqlite3* db = nullptr;
    // The handle is opened read-only, so checking a list can never alter the file a later
    // comparison reads.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed on
        // this path as well.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    // If the SQL does not prepare, no rows are collected and st stays null, which sqlite3_finalize
    // accepts; a typo in a query therefore shows up as an empty result.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            // Every column becomes text: a Null column gives a null pointer from
            // sqlite3_column_text, which fromUtf8 turns into "", and numbers come back in their
            // decimal form, e.g. 1012345001.
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            rows << row;
        }
    }
    // Finalizing before closing releases the statement so the connection can close.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Returns an empty array when the file cannot be opened, so comparing two missing files gives
// equal results; callers first check that the build succeeded.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Product files held in memory, looked up by file name.
class MemoryArchive : public Archive {
public:
    // Takes the whole name-to-bytes table by value and moves it in, so each archive owns its own
    // copy of the members.
    explicit MemoryArchive(QHash<QString, QByteArray> members) : members_(std::move(members)) {}
    // Lists every member name and never fails; the order is whatever QHash gives, so code under
    // test must not rely on it. The error argument is left untouched.
    bool members(QStringList* names, QString*) override {
        *names = members_.keys();
        return true;
    }
    // An unknown member fails with "no member <name>" in the error text, which is how a build sees
    // an extract that lacks one of its files.
    bool read(const QString& member, QByteArray* data, QString* error) override {
        if (!members_.contains(member)) {
            *error = QStringLiteral("no member ") + member;
            return false;
        }
        *data = members_.value(member);
        return true;
    }

private:
    // Member file name mapped to the raw bytes the builder would have unpacked from the archive.
    QHash<QString, QByteArray> members_;
};

// Orange Book header line: columns are separated by '~', and the form and route share one column
// joined by ';'. The reader finds columns by these names.
const QByteArray kOrangeBookHeader = "Ingredient~DF;Route~Trade_Name~Applicant~Strength~Appl_Type~"
                                     "Appl_No~Product_No~TE_Code~Approval_Date~RLD~RS~Type~"
                                     "Applicant_Full_Name\r\n";

// Builds one product line in header order; the applicant, TE code, approval date, RLD, RS, type
// and full applicant name are fixed, so only the fields that feed the id and name vary between
// rows.
QByteArray orangeBookRow(const char* ingredient, const char* dfRoute, const char* trade,
                         const char* strength, const char* type, const char* applNo,
                         const char* productNo) {
    return QByteArray(ingredient) + '~' + dfRoute + '~' + trade + "~MAKER~" + strength + '~' +
           type + '~' + applNo + '~' + productNo + "~AB~Dec 23, 1991~Yes~No~RX~MAKER INC\r\n";
}

// A small Orange Book and one Drug Product Database extract whose keys would collide if
// the id ranges overlapped: application 12345 product 1 as ANDA and as NDA, drug code
// 12345001.
QHash<QString, QByteArray> smallOrangeBook() {
    // Three rows: an NDA and an ANDA with the same application 012345 product 001, and a second
    // ANDA 077777/002 whose generic name repeats the first ANDA's, so builds must merge those two
    // into one row.
    return {{QStringLiteral("products.txt"),
             kOrangeBookHeader +
                 orangeBookRow("SIMVASTATIN", "TABLET;ORAL", "ZOCOR", "5MG", "N", "012345", "001") +
                 orangeBookRow("SIMVASTATIN", "TABLET;ORAL", "SIMVASTATIN", "5MG", "A", "012345",
                               "001") +
                 orangeBookRow("SIMVASTATIN", "TABLET;ORAL", "SIMVASTATIN", "5MG", "A", "077777",
                               "002")}};
}

// Four DPD files named drug, ingred, form and route plus the suffix; the suffix lets a second
// extract of another kind carry its own file names. Drug code 12345001 is a human product and
// 12345002 a veterinary one, so readers keep one product. The form files end with a UTF-8 French
// form name.
QHash<QString, QByteArray> smallDpd(const QString& suffix) {
    return {
        {QStringLiteral("drug%1.txt").arg(suffix),
         "\"12345001\",\"\",\"Human\",\"00884332\",\"TYLENOL EXTRA STRENGTH\",\"\",\"N\"\r\n"
         "\"12345002\",\"\",\"Veterinary\",\"00884333\",\"DOGGO\",\"\",\"N\"\r\n"},
        {QStringLiteral("ingred%1.txt").arg(suffix),
         "\"12345001\",\"270\",\"ACETAMINOPHEN\",\"I\",\"500\",\"MG\",\"\",\"\",\"N\",\"\"\r\n"
         "\"12345002\",\"270\",\"ACETAMINOPHEN\",\"I\",\"80\",\"MG\",\"\",\"\",\"N\",\"\"\r\n"},
        {QStringLiteral("form%1.txt").arg(suffix),
         "\"12345001\",\"85\",\"TABLET\",\"Comprim\xc3\xa9\"\r\n"
         "\"12345002\",\"85\",\"TABLET\",\"Comprim\xc3\xa9\"\r\n"},
        {QStringLiteral("route%1.txt").arg(suffix), "\"12345001\",\"56\",\"ORAL\",\"Orale\"\r\n"}};
}

// Per-test scratch space: input files under "in", output under "bin", all removed with the
// temporary directory.
struct Fixture {
    QTemporaryDir dir;
    QHash<QString, QHash<QString, QByteArray>> archives; // by file name

    // An empty stand-in file with the product file's name; its members live in memory.
    QString add(const QString& fileName, const QHash<QString, QByteArray>& members) {
        // The file lives in "in/" so that build can be given that directory and find it by
        // scanning, just as it would find real archives.
        const QString path = dir.filePath(QStringLiteral("in/") + fileName);
        // mkpath succeeds when the folder already exists, so add can be called several times.
        QDir().mkpath(dir.filePath(QStringLiteral("in")));
        QFile f(path);
        // Opening for writing creates the empty file; its content is never read, because the
        // archive factory serves the members from memory. The QFile closes when it goes out of
        // scope.
        f.open(QIODevice::WriteOnly);
        // Adding the same file name again replaces its members.
        archives.insert(fileName, members);
        return path;
    }
    // Each call makes a new builder; files added after the call are not seen by it, because the
    // factory holds a copy of the table.
    DrugListBuilder builder() const {
        // The copy is captured by value, so the lambda stays valid after the Fixture moves or dies
        // and does not see later add calls.
        const auto held = archives;
        return DrugListBuilder([held](const QString& path) {
            // Looks the archive up by the bare file name of the path it is given; a name never
            // added gives a MemoryArchive with no members, whose reads all fail.
            return std::make_unique<MemoryArchive>(held.value(QFileInfo(path).fileName()));
        });
    }
    // The output sits in a folder that does not exist yet, so build has to create it; the name
    // also fixes the ".part" path that failedBuildLeavesPreviousList blocks.
    QString out() const { return dir.filePath(QStringLiteral("bin/artg.mdb")); }
};

// Each entry is "name|strength" split at the first bar; an entry without a bar becomes a name with
// a null strength, e.g. "VITAMINS" gives {"VITAMINS", ""}.
QList<Ingredient> ingredientsFrom(const QStringList& pairs) {
    QList<Ingredient> out;
    for (const QString& s : pairs) {
        // indexOf returns -1 when there is no bar, which selects the whole string as the name
        // below.
        const int bar = s.indexOf(QLatin1Char('|'));
        out << Ingredient{bar < 0 ? s : s.left(bar), bar < 0 ? QString() : s.mid(bar + 1)};
    }
    return out;
}

} // namespace

// Qt Test class: each private slot is one test, and a slot ending in _data supplies the rows that
// the slot of the same name fetches with QFETCH and runs once per row.
class TestArtg : public QObject {
    Q_OBJECT

private slots:
    void compactNumber_data();
    void compactNumber();
    void orangeBookStrengths_data();
    void orangeBookStrengths();
    void dpdStrength_data();
    void dpdStrength();
    void ingredientText_data();
    void ingredientText();
    void formText_data();
    void formText();
    void drugName_data();
    void drugName();

    void ids_data();
    void ids();
    void idsUniqueAcrossSources();
    void uniqueProductsKeepsFirstByIdAndName();

    void parseCsv_data();
    void parseCsv();
    void readOrangeBook();
    void readOrangeBookNeedsItsColumns();
    void readDpdJoinsFilesAndKeepsHumanProducts();

    void chooseListFiles_data();
    void chooseListFiles();

    void buildsTablesAndSources();
    void buildDoesNotDependOnInputOrder();
    void buildWithoutFilesWritesEmptyList();
    void failedBuildLeavesPreviousList_data();
    void failedBuildLeavesPreviousList();

    void otherNames_data();
    void otherNames();
    void shippedNamePairsAreWellFormed();
    void buildAddsOtherNames();

    void realFiles();
};

// compactNumber drops digit-group commas, trailing fractional zeros and leading spaces, adds a
// zero before a bare point, and treats each side of a range separately, e.g. "2.50-5.0" gives
// "2.5-5".
void TestArtg::compactNumber_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << "100"
                           << "100";
    QTest::newRow("trailing zero") << "50.0"
                                   << "50";
    QTest::newRow("trailing zeros") << "0.000060"
                                    << "0.00006";
    QTest::newRow("no leading zero") << ".6"
                                     << "0.6";
    QTest::newRow("thousands") << "1,000"
                               << "1000";
    QTest::newRow("millions") << "20,000,000"
                              << "20000000";
    QTest::newRow("range") << "2.50-5.0"
                           << "2.5-5";
    QTest::newRow("spaces") << "  100000"
                            << "100000";
    // A value that is all zeros after the point loses the point too, leaving "0" rather than "0."
    // or "".
    QTest::newRow("zero") << "0.0"
                          << "0";
}

// Runs once per row above, comparing the compacted text exactly.
void TestArtg::compactNumber() {
    QFETCH(QString, number);
    QFETCH(QString, expected);
    QCOMPARE(artg::compactNumber(number), expected);
}

// orangeBookStrengths splits the Strength field into one lowercase strength per ingredient; the
// test joins the list with "|" so an ingredient count mismatch is visible.
void TestArtg::orangeBookStrengths_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected"); // one strength per ingredient, joined by "|"
    QTest::newRow("plain") << "5MG"
                           << "5mg";
    // The "EQ" prefix and the trailing salt or base word are dropped, keeping only the amount and
    // unit.
    QTest::newRow("equivalent base") << "EQ 10MG BASE"
                                     << "10mg";
    QTest::newRow("equivalent salt") << "EQ 500MG TARTRATE"
                                     << "500mg";
    QTest::newRow("per volume") << "EQ 10MG BASE/5ML"
                                << "10mg/5ml";
    // A divisor of exactly one unit loses its 1, so "/1ML" becomes "/ml", while "/5ML" keeps its
    // number.
    QTest::newRow("per one ml") << "10MG/1ML"
                                << "10mg/ml";
    // Bracketed text is removed, including a second expression of the same strength.
    QTest::newRow("bracketed equivalent") << "10MG/5ML (2MG/ML)"
                                          << "10mg/5ml";
    QTest::newRow("two ingredients") << "500MG;125MG"
                                     << "500mg|125mg";
    // Text between double asterisks is a note and is removed before splitting, leaving two
    // strengths.
    QTest::newRow("note")
        << "325MG;7.5MG **Federal Register determination that product was not discontinued or "
           "withdrawn for safety or effectiveness reasons**"
        << "325mg|7.5mg";
    // Semicolons only split at the top level: those inside the brackets do not make extra entries,
    // so two strengths result, not four.
    QTest::newRow("semicolons in brackets") << "4%;EQ 0.017MG BASE/1.7ML (4%;EQ 0.01MG BASE/ML)"
                                            << "4%|0.017mg/1.7ml";
    QTest::newRow("units") << "100 UNITS/ML"
                           << "100 units/ml";
    // The unit word is made singular for a count of one, so "1 UNITS" reads "1 unit", while "100
    // UNITS" stays plural.
    QTest::newRow("one unit") << "1 UNITS/ML"
                              << "1 unit/ml";
    QTest::newRow("thousands units") << "1,000 UNITS/ML"
                                     << "1000 units/ml";
    QTest::newRow("per actuation") << "2MG/ACTUATION"
                                   << "2mg/actuation";
    QTest::newRow("per vial") << "EQ 1GM BASE/VIAL"
                              << "1g/vial";
    QTest::newRow("per day") << "0.025MG/24HR"
                             << "0.025mg/24hr";
    // Milliequivalents keep the mixed-case spelling "mEq" instead of being lowercased like other
    // units.
    QTest::newRow("milliequivalents") << "20MEQ"
                                      << "20mEq";
    // Comma-separated phases of one ingredient are kept per ingredient: identical phases collapse
    // to one value, differing phases are listed with ", ".
    QTest::newRow("phases") << "0.035MG,0.035MG,0.035MG;0.18MG,0.215MG,0.25MG"
                            << "0.035mg|0.18mg, 0.215mg, 0.25mg";
    // "N/A" gives no strength at all, so the joined text is empty.
    QTest::newRow("not applicable") << "N/A"
                                    << "";
    // Words after the first strength are dropped, including a second amount inside them.
    QTest::newRow("trailing words") << "2GM CONTAINS AT LEAST 1.8GM OF THE ETHYL ESTERS"
                                    << "2g";
}

// Joining with "|" makes an empty list and a list of one empty string both compare as "".
void TestArtg::orangeBookStrengths() {
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QCOMPARE(artg::orangeBookStrengths(field).join(QLatin1Char('|')), expected);
}

// dpdStrength builds one ingredient strength from the DPD strength, unit and the optional
// per-dosage value and unit.
void TestArtg::dpdStrength_data() {
    QTest::addColumn<QString>("strength");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("dosageValue");
    QTest::addColumn<QString>("dosageUnit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "10"
                           << "MG"
                           << ""
                           << ""
                           << "10mg";
    QTest::newRow("per 5 ml") << "5"
                              << "MG"
                              << "5"
                              << "ML"
                              << "5mg/5ml";
    // A per-dosage value of 1 is not written, so "100 UNIT per 1 ML" reads "100 units/ml", and
    // UNIT is spelt plural with a space.
    QTest::newRow("per ml") << "100"
                            << "UNIT"
                            << "1"
                            << "ML"
                            << "100 units/ml";
    QTest::newRow("per ml without value") << "2"
                                          << "MG"
                                          << ""
                                          << "ML"
                                          << "2mg/ml";
    // A percentage never gets a divisor: W/W here, W/V inside the unit, and even a real "per 30 G"
    // are all dropped.
    QTest::newRow("percent w/w") << "0.1"
                                 << "%"
                                 << ""
                                 << "W/W"
                                 << "0.1%";
    QTest::newRow("percent w/v unit") << "1"
                                      << "% W/V"
                                      << ""
                                      << ""
                                      << "1%";
    QTest::newRow("percent ignores per") << "2"
                                         << "%"
                                         << "30"
                                         << "G"
                                         << "2%";
    QTest::newRow("per vial") << "500"
                              << "MG"
                              << ""
                              << "VIAL"
                              << "500mg/vial";
    QTest::newRow("per actuation") << "100"
                                   << "MCG"
                                   << ""
                                   << "ACT"
                                   << "100mcg/actuation";
    // Units of time are shortened, HOUR to "hr", while the per value 24 is kept.
    QTest::newRow("per day") << "25"
                             << "MCG"
                             << "24"
                             << "HOUR"
                             << "25mcg/24hr";
    // A per-tablet divisor adds nothing to the name and is dropped, and "50.0" is compacted to
    // "50".
    QTest::newRow("per tablet says nothing") << "50.0"
                                             << "MG"
                                             << ""
                                             << "TAB"
                                             << "50mg";
    // International units are upper case and set off by a space, unlike mg.
    QTest::newRow("international units") << "1000"
                                         << "IU"
                                         << ""
                                         << ""
                                         << "1000 IU";
    QTest::newRow("no leading zero") << ".6"
                                     << "MG"
                                     << ""
                                     << ""
                                     << "0.6mg";
    // With no strength value the whole result is empty, even though a unit is given.
    QTest::newRow("no strength") << ""
                                 << "MG"
                                 << ""
                                 << ""
                                 << "";
}

// Each row passes its four columns straight through and compares the text exactly.
void TestArtg::dpdStrength() {
    QFETCH(QString, strength);
    QFETCH(QString, unit);
    QFETCH(QString, dosageValue);
    QFETCH(QString, dosageUnit);
    QFETCH(QString, expected);
    QCOMPARE(artg::dpdStrength(strength, unit, dosageValue, dosageUnit), expected);
}

// ingredientText lowercases a DPD or Orange Book ingredient name and drops a bracketed salt only
// when the bracket starts with the full base name as whole words.
void TestArtg::ingredientText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "SIMVASTATIN"
                           << "simvastatin";
    // The bracket "(ATORVASTATIN CALCIUM)" starts with the base name, so it is dropped, leaving
    // the base.
    QTest::newRow("salt of the base") << "ATORVASTATIN (ATORVASTATIN CALCIUM)"
                                      << "atorvastatin";
    QTest::newRow("acid and its salt") << "ALENDRONIC ACID (ALENDRONATE SODIUM)"
                                       << "alendronic acid";
    QTest::newRow("two-word base") << "VITAMIN A (VITAMIN A PALMITATE)"
                                   << "vitamin a";
    // The nested bracket is part of one outer bracket, which starts with the base name, so the
    // whole outer bracket goes.
    QTest::newRow("nested brackets")
        << "AMPHETAMINE (AMPHETAMINE (COMPLEXED WITH RESIN), AMPHETAMINE ASPARTATE)"
        << "amphetamine";
    // Runs of spaces before the bracket do not stop the match and do not survive in the result.
    QTest::newRow("double space") << "VANZACAFTOR  (VANZACAFTOR CALCIUM)"
                                  << "vanzacaftor";
    // A bracket naming a different substance is kept, lowercased.
    QTest::newRow("other substance") << "VITAMIN D3 (CHOLECALCIFEROL)"
                                     << "vitamin d3 (cholecalciferol)";
    QTest::newRow("other salt") << "VALPROIC ACID (DIVALPROEX SODIUM)"
                                << "valproic acid (divalproex sodium)";
    // "VITAMIN D3" starts with the characters of "VITAMIN D" but not with it as whole words, so
    // the bracket is kept.
    QTest::newRow("base word missing") << "VITAMIN D (VITAMIN D3)"
                                       << "vitamin d (vitamin d3)";
    QTest::newRow("qualifier") << "IMMUNOGLOBULIN (HUMAN)"
                               << "immunoglobulin (human)";
    // A bracket not following a space, such as a strain code, is also kept.
    QTest::newRow("strain") << "HAEMAGGLUTININ-STRAIN A (H1N1)"
                            << "haemagglutinin-strain a (h1n1)";
}

// Compares the lowercased result exactly.
void TestArtg::ingredientText() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(artg::ingredientText(name), expected);
}

// formText turns an Orange Book or DPD dosage form and its routes into the lowercase form words of
// the name.
void TestArtg::formText_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("routes");
    QTest::addColumn<QString>("expected");
    const QStringList oral{QStringLiteral("ORAL")};
    QTest::newRow("tablet") << "TABLET" << oral << "tablet";
    // A route with a number suffix still counts as oral, so it is not named in front of the form.
    QTest::newRow("numbered oral route") << "TABLET" << QStringList{"ORAL-28"} << "tablet";
    // Comma-separated modifiers move in front of the form in their given order, e.g. "TABLET,
    // EXTENDED RELEASE" gives "extended release tablet".
    QTest::newRow("comma modifier")
        << "TABLET, EXTENDED RELEASE" << oral << "extended release tablet";
    QTest::newRow("two modifiers") << "TABLET, ORALLY DISINTEGRATING, DELAYED RELEASE" << oral
                                   << "orally disintegrating delayed release tablet";
    // Modifiers in brackets are handled like comma modifiers, and their hyphens are kept; with no
    // routes no route word is added.
    QTest::newRow("bracket modifier")
        << "TABLET (EXTENDED-RELEASE)" << QStringList() << "extended-release tablet";
    QTest::newRow("bracket modifiers") << "TABLET (CHEWABLE, EXTENDED-RELEASE)" << QStringList()
                                       << "chewable extended-release tablet";
    // A form that starts with "FOR" is a powder, so "FOR SUSPENSION" gives "powder for
    // suspension".
    QTest::newRow("powder for") << "FOR SUSPENSION" << oral << "powder for suspension";
    QTest::newRow("modified powder for")
        << "FOR SUSPENSION, EXTENDED RELEASE" << oral << "extended release powder for suspension";
    QTest::newRow("tablet for") << "TABLET, FOR SUSPENSION" << oral << "tablet for suspension";
    // "REL PELLETS" is expanded and the pellet word dropped.
    QTest::newRow("pellets") << "CAPSULE, DELAYED REL PELLETS" << oral << "delayed release capsule";
    // When the part after the comma is another form rather than a modifier, the text is kept as
    // given, lowercased.
    QTest::newRow("kit kept as given") << "CAPSULE, TABLET" << oral << "capsule, tablet";
    // INJECTABLE becomes "injection"; an INJECTION route adds nothing further.
    QTest::newRow("injectable") << "INJECTABLE" << QStringList{"INJECTION"} << "injection";
    // A single specific injection route is written in front, giving "intravenous injection".
    QTest::newRow("injectable with route")
        << "INJECTABLE" << QStringList{"INTRAVENOUS"} << "intravenous injection";
    QTest::newRow("route named") << "SOLUTION" << QStringList{"OPHTHALMIC"}
                                 << "ophthalmic solution";
    // A solution given by injection says so after the form instead of naming a route.
    QTest::newRow("for injection")
        << "SOLUTION" << QStringList{"INJECTION"} << "solution for injection";
    // Several injection routes collapse into one "for injection".
    QTest::newRow("injection routes")
        << "SOLUTION" << QStringList{"INTRAMUSCULAR", "INTRAVENOUS"} << "solution for injection";
    // Routes of different kinds name none of them.
    QTest::newRow("mixed routes") << "SOLUTION" << QStringList{"ORAL", "RECTAL"} << "solution";
    // Topical is the default for creams and is not written.
    QTest::newRow("topical") << "CREAM" << QStringList{"TOPICAL"} << "cream";
    // A route already named in the form is not repeated.
    QTest::newRow("route already in form")
        << "VAGINAL TABLET" << QStringList{"VAGINAL"} << "vaginal tablet";
    QTest::newRow("implant") << "IMPLANT" << QStringList{"IMPLANTATION"} << "implant";
    // "N/A" gives an empty form, so names built from it have no form words.
    QTest::newRow("not applicable") << "N/A" << QStringList{"N/A"} << "";
}

// The routes column is a QStringList so a product with several routes is tested as one call.
void TestArtg::formText() {
    QFETCH(QString, form);
    QFETCH(QStringList, routes);
    QFETCH(QString, expected);
    QCOMPARE(artg::formText(form, routes), expected);
}

// drugName joins brand, ingredients with their strengths and form, squeezing spaces and keeping
// the result within kMaxNameLength.
void TestArtg::drugName_data() {
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QStringList>("ingredients"); // "name|strength"
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("expected");
    QTest::newRow("brand") << "ZOCOR" << QStringList{"SIMVASTATIN|5mg"} << "tablet"
                           << "ZOCOR simvastatin 5mg tablet";
    QTest::newRow("brand of several words")
        << "TYLENOL EXTRA STRENGTH" << QStringList{"ACETAMINOPHEN|500mg"} << "tablet"
        << "TYLENOL EXTRA STRENGTH acetaminophen 500mg tablet";
    // Runs of spaces in the brand collapse to one and its ends are trimmed.
    QTest::newRow("brand spaces") << "  ZOCOR   FORTE " << QStringList{"SIMVASTATIN|80mg"}
                                  << "tablet"
                                  << "ZOCOR FORTE simvastatin 80mg tablet";
    // A brand that only names the ingredient is dropped, so the generic name starts with the
    // lowercased ingredient.
    QTest::newRow("generic") << "SIMVASTATIN" << QStringList{"SIMVASTATIN|5mg"} << "tablet"
                             << "simvastatin 5mg tablet";
    // A brand that names all ingredients joined by "AND" is also treated as generic; ingredients
    // are joined by " + ".
    QTest::newRow("generic of two")
        << "AMOXICILLIN AND CLAVULANATE POTASSIUM"
        << QStringList{"AMOXICILLIN|500mg", "CLAVULANATE POTASSIUM|125mg"} << "tablet"
        << "amoxicillin 500mg + clavulanate potassium 125mg tablet";
    // Form words in the brand, such as "INJECTION USP", do not stop it counting as generic, and
    // the salt in brackets is dropped through ingredientText.
    QTest::newRow("generic with form words")
        << "CLINDAMYCIN INJECTION USP"
        << QStringList{"CLINDAMYCIN (CLINDAMYCIN PHOSPHATE)|150mg/ml"} << "intravenous solution"
        << "clindamycin 150mg/ml intravenous solution";
    // A maker prefix joined by a hyphen makes the brand a brand, so it is kept in upper case.
    QTest::newRow("maker prefix") << "APO-SIMVASTATIN" << QStringList{"SIMVASTATIN|10mg"}
                                  << "tablet"
                                  << "APO-SIMVASTATIN simvastatin 10mg tablet";
    // Naming only some of the ingredients does not make a brand generic.
    QTest::newRow("brand naming one of two")
        << "TYLENOL W/ CODEINE NO. 3"
        << QStringList{"ACETAMINOPHEN|300mg", "CODEINE PHOSPHATE|30mg"} << "capsule"
        << "TYLENOL W/ CODEINE NO. 3 acetaminophen 300mg + codeine phosphate 30mg capsule";
    // An ingredient with an empty strength adds no strength text and no extra space.
    QTest::newRow("no strength") << "BEROCCA" << QStringList{"VITAMINS"} << "tablet"
                                 << "BEROCCA vitamins tablet";
    // An empty form adds no trailing space.
    QTest::newRow("no form") << "ZOCOR" << QStringList{"SIMVASTATIN|5mg"} << ""
                             << "ZOCOR simvastatin 5mg";
    // With five ingredients the list is left out, leaving brand and form; a generic brand is then
    // kept, as in the next row, since nothing else names the product.
    QTest::newRow("too many ingredients")
        << "CENTRUM" << QStringList{"A|1mg", "B|2mg", "C|3mg", "D|4mg", "E|5mg"} << "tablet"
        << "CENTRUM tablet";
    QTest::newRow("too many ingredients, generic")
        << "A B C D E" << QStringList{"A|1mg", "B|2mg", "C|3mg", "D|4mg", "E|5mg"} << "tablet"
        << "A B C D E tablet";
    // Four ingredients are still listed in full, so the cut-off lies between four and five.
    QTest::newRow("four ingredients listed")
        << "QUAD" << QStringList{"A|1mg", "B|2mg", "C|3mg", "D|4mg"} << "tablet"
        << "QUAD a 1mg + b 2mg + c 3mg + d 4mg tablet";
    // Four long ingredient names with long strengths push the name past the limit, which forces
    // the fallbacks.
    const QString strain = QStringLiteral("VIRUS STRAIN NUMBER %1 LIVE ATTENUATED VERO");
    QStringList longNames;
    for (int i = 1; i <= 4; ++i)
        longNames << strain.arg(i) + QStringLiteral("|1000000 ccid50/0.5ml");
    // First fallback: dropping every strength brings the name within the limit.
    QTest::newRow("too long: strengths dropped")
        << "VAX" << longNames << "powder for solution"
        << "VAX virus strain number 1 live attenuated vero + virus strain number 2 live "
           "attenuated vero + virus strain number 3 live attenuated vero + virus strain number 4 "
           "live attenuated vero powder for solution";
    // Each name is repeated twice, so even without strengths the list is too long.
    QStringList longer;
    for (int i = 1; i <= 4; ++i)
        longer << QString(strain.arg(i) + QLatin1Char(' ')).repeated(2) + QStringLiteral("|1mg");
    // Second fallback: the ingredients go too, leaving brand and form.
    QTest::newRow("too long: brand and form") << "VAX" << longer << "powder for solution"
                                              << "VAX powder for solution";
}

// Checks the limit as well as the text, so every row, not only the long ones, proves the cap.
void TestArtg::drugName() {
    QFETCH(QString, brand);
    QFETCH(QStringList, ingredients);
    QFETCH(QString, form);
    QFETCH(QString, expected);
    const QString name = artg::drugName(brand, ingredientsFrom(ingredients), form);
    QCOMPARE(name, expected);
    QVERIFY(name.size() <= kMaxNameLength);
}

// The id scheme traced by these rows: Orange Book ids are application number times 1000 plus
// product, with 1000000000 added for NDA, and DPD ids are the drug code plus 2000000000, e.g. NDA
// 12345/1 gives 1000000000 + 12345001 = 1012345001.
void TestArtg::ids_data() {
    QTest::addColumn<QString>("source"); // an Orange Book application type, or "DPD"
    QTest::addColumn<qint64>("number");  // Appl_No, or DRUG_CODE
    QTest::addColumn<qint64>("product");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint32>("expected");
    // ANDA ids take the lowest band: 12345 * 1000 + 1 = 12345001.
    QTest::newRow("ANDA") << "A" << qint64(12345) << qint64(1) << true << qint32(12345001);
    QTest::newRow("NDA") << "N" << qint64(12345) << qint64(1) << true << qint32(1012345001);
    // The product column is ignored for DPD; the drug code alone gives 2000000000 + 12345001.
    QTest::newRow("DPD") << "DPD" << qint64(12345001) << qint64(0) << true << qint32(2012345001);
    // The largest application and product numbers give 999999999, the top of the ANDA band, so it
    // cannot reach the NDA band.
    QTest::newRow("largest ANDA") << "A" << kMaxApplNo << kMaxProductNo << true
                                  << qint32(999999999);
    QTest::newRow("largest NDA") << "N" << kMaxApplNo << kMaxProductNo << true
                                 << qint32(1999999999);
    // The largest drug code gives 2099999999, which still fits in a qint32 whose maximum is
    // 2147483647.
    QTest::newRow("largest DPD") << "DPD" << kMaxDrugCode << qint64(0) << true
                                 << qint32(2099999999);
    // One over a maximum gives no id, rather than one that runs into the next band.
    QTest::newRow("application too large")
        << "A" << kMaxApplNo + 1 << qint64(1) << false << qint32(0);
    QTest::newRow("product too large")
        << "N" << qint64(1) << kMaxProductNo + 1 << false << qint32(0);
    QTest::newRow("drug code too large")
        << "DPD" << kMaxDrugCode + 1 << qint64(0) << false << qint32(0);
    // A negative number is refused rather than wrapped into another band.
    QTest::newRow("negative") << "DPD" << qint64(-1) << qint64(0) << false << qint32(0);
    // Only the types A and N have a band; any other type gives no id.
    QTest::newRow("other application type") << "B" << qint64(1) << qint64(1) << false << qint32(0);
}

// Routes the row to dpdId or orangeBookId by the source column, and compares the value only when
// one is expected.
void TestArtg::ids() {
    QFETCH(QString, source);
    QFETCH(qint64, number);
    QFETCH(qint64, product);
    QFETCH(bool, valid);
    QFETCH(qint32, expected);
    // dpdId takes only the drug code, while orangeBookId also needs the type and product number.
    const std::optional<qint32> id =
        source == QLatin1String("DPD") ? dpdId(number) : orangeBookId(source, number, product);
    QCOMPARE(id.has_value(), valid);
    if (valid)
        QCOMPARE(*id, expected);
}

// Reads the same colliding numbers through both real readers and checks that the bands keep every
// id distinct.
void TestArtg::idsUniqueAcrossSources() {
    // The same numbers in each source: ANDA and NDA 12345/001, drug code 12345001.
    const ReadResult fda =
        artg::readOrangeBook(smallOrangeBook().value(QStringLiteral("products.txt")));
    const QHash<QString, QByteArray> dpd = smallDpd(QString());
    const ReadResult hc =
        readDpd(dpd.value(QStringLiteral("drug.txt")), dpd.value(QStringLiteral("ingred.txt")),
                dpd.value(QStringLiteral("form.txt")), dpd.value(QStringLiteral("route.txt")));
    QSet<qint32> ids;
    // The veterinary DPD product is dropped by the reader, so four products are expected: three
    // from the Orange Book and one from the DPD extract.
    for (const Product& p : fda.products + hc.products)
        ids.insert(p.id);
    // Equal sizes mean no two products shared an id.
    QCOMPARE(ids.size(), fda.products.size() + hc.products.size());
    QVERIFY(ids.contains(12345001));
    QVERIFY(ids.contains(1012345001));
    QVERIFY(ids.contains(2012345001));
}

// uniqueProducts orders by id, keeps the first product for each id and then the first for each
// name compared without case; survivors keep their source.
void TestArtg::uniqueProductsKeepsFirstByIdAndName() {
    const QList<Product> in = {{30, QStringLiteral("simvastatin 5mg tablet"), 0},
                               {10, QStringLiteral("ZOCOR simvastatin 5mg tablet"), 0},
                               {20, QStringLiteral("Simvastatin 5MG Tablet"), 1},
                               {10, QStringLiteral("ZOCOR simvastatin 10mg tablet"), 1},
                               {40, QStringLiteral("simvastatin 10mg tablet"), 1}};
    // Trace: id 10 keeps its 5mg entry, earlier in the input, and drops the 10mg one; id 20 comes
    // before 30 and both names match ignoring case, so 30 goes; 40 is unique.
    const QList<Product> out = uniqueProducts(in);
    QStringList got;
    for (const Product& p : out)
        got << QStringLiteral("%1 %2 %3").arg(p.id).arg(p.name).arg(p.source);
    // The output is in id order, not input order.
    QCOMPARE(got, QStringList({"10 ZOCOR simvastatin 5mg tablet 0", "20 Simvastatin 5MG Tablet 1",
                               "40 simvastatin 10mg tablet 1"}));
}

// parseCsv reads DPD-style CSV into rows of text fields.
void TestArtg::parseCsv_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected"); // fields joined by "|", rows by "/"
    QTest::newRow("quoted") << QByteArray("\"9\",\"\",\"Human\"\r\n\"15\",\"x\",\"y\"\r\n")
                            << "9||Human/15|x|y";
    QTest::newRow("comma inside quotes") << QByteArray("\"1\",\"A, B\"\n") << "1|A, B";
    QTest::newRow("doubled quote") << QByteArray("\"1\",\"5\"\" CAP\"\n") << "1|5\" CAP";
    QTest::newRow("no final line end") << QByteArray("\"1\",\"2\"") << "1|2";
    // Empty lines give no rows rather than rows with one empty field.
    QTest::newRow("blank lines") << QByteArray("\r\n\"1\"\r\n\r\n\"2\"\r\n") << "1/2";
    QTest::newRow("unquoted fields") << QByteArray("1,,3\n") << "1||3";
    // Quoted and unquoted fields may mix on one line, and doubled quotes inside a quoted field
    // become one quote.
    QTest::newRow("quoted field among unquoted")
        << QByteArray("1,\"GERMA-MEDICA \"\"MG\"\"\",3\n") << "1|GERMA-MEDICA \"MG\"|3";
    QTest::newRow("utf-8") << QByteArray("\"Comprim\xc3\xa9\"\n") << QString::fromUtf8("Comprimé");
    // Empty input gives no rows at all.
    QTest::newRow("empty") << QByteArray() << "";
}

// Joins fields with "|" and rows with "/" so a whole table compares as one string.
void TestArtg::parseCsv() {
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QStringList rows;
    for (const QStringList& r : artg::parseCsv(text))
        rows << r.join(QLatin1Char('|'));
    QCOMPARE(rows.join(QLatin1Char('/')), expected);
}

// Reads a small Orange Book file whose rows cover two ingredients with a note, an NDA injectable,
// a wrong type, a bad number, quoted trade names and a short row.
void TestArtg::readOrangeBook() {
    const QByteArray text =
        kOrangeBookHeader +
        orangeBookRow("ACETAMINOPHEN; CODEINE PHOSPHATE", "TABLET;ORAL", "TYLENOL W/ CODEINE",
                      "300MG;30MG **Federal Register note**", "A", "085055", "003") +
        orangeBookRow("POTASSIUM CHLORIDE", "INJECTABLE;INJECTION",
                      "POTASSIUM CHLORIDE IN PLASTIC CONTAINER", "2MEQ/ML", "N", "018634", "002") +
        orangeBookRow("SIMVASTATIN", "TABLET;ORAL", "ZOCOR", "5MG", "B", "019766", "001") +
        orangeBookRow("SIMVASTATIN", "TABLET;ORAL", "ZOCOR", "5MG", "N", "19766X", "001") +
        // A trade name with quotes in it comes quoted as in a CSV file.
        orangeBookRow("METOCLOPRAMIDE HYDROCHLORIDE", "TABLET;ORAL", "\"CLOPRA-\"\"YELLOW\"\"\"",
                      "EQ 10MG BASE", "A", "070632", "001") +
        orangeBookRow("HYDROXYZINE PAMOATE", "CAPSULE;ORAL", "\"HY-PAM \"\"25\"\"\"",
                      "EQ 25MG HYDROCHLORIDE", "A", "088713", "001") +
        "SIMVASTATIN~TABLET;ORAL~ZOCOR\r\n\r\n";
    // The bad rows are counted in skipped rather than failing the whole read.
    const ReadResult r = artg::readOrangeBook(text);
    QVERIFY(r.error.isEmpty());
    // Four of the seven non-blank lines give products; their order is the file order.
    QCOMPARE(r.products.size(), 4);
    // "085055" with product "003" gives 85055 * 1000 + 3 = 85055003; leading zeros do not matter.
    QCOMPARE(r.products.at(0).id, 85055003);
    QCOMPARE(r.products.at(0).name,
             "TYLENOL W/ CODEINE acetaminophen 300mg + codeine phosphate 30mg tablet");
    // NDA 018634/002 lands in the NDA band: 1000000000 + 18634002.
    QCOMPARE(r.products.at(1).id, 1018634002);
    // The trade name is treated as generic and dropped, and "INJECTABLE;INJECTION" becomes
    // "injection".
    QCOMPARE(r.products.at(1).name, "potassium chloride 2mEq/ml injection");
    QCOMPARE(r.products.at(2).id, 70632001);
    // The CSV-style quoting of the trade name is undone, leaving the single inner quotes.
    QCOMPARE(r.products.at(2).name, "CLOPRA-\"YELLOW\" metoclopramide hydrochloride 10mg tablet");
    QCOMPARE(r.products.at(3).name, "HY-PAM \"25\" hydroxyzine pamoate 25mg capsule");
    // The type B row, the row with "19766X" and the row of three fields are each skipped once; the
    // trailing blank line is not counted.
    QCOMPARE(r.skipped, 3); // other type, bad number, short row
}

// The reader finds columns by header name, so a header without Appl_Type is an error rather than a
// mis-read.
void TestArtg::readOrangeBookNeedsItsColumns() {
    const ReadResult r = artg::readOrangeBook("Ingredient~DF;Route~Trade_Name~Strength\n"
                                              "SIMVASTATIN~TABLET;ORAL~ZOCOR~5MG\n");
    // The error names the missing column.
    QVERIFY(r.error.contains(QLatin1String("Appl_Type")));
    QVERIFY(r.products.isEmpty());
    // Empty input has no header at all, which is also an error.
    QVERIFY(!artg::readOrangeBook(QByteArray()).error.isEmpty());
}

// readDpd joins the four files by drug code, keeps human products, and gives each a DPD-band id.
void TestArtg::readDpdJoinsFilesAndKeepsHumanProducts() {
    const QByteArray drug = "\"10947\",\"\",\"Human\",\"00884332\",\"ZOCOR\",\"\",\"N\"\r\n"
                            "\"500\",\"\",\"Veterinary\",\"1\",\"DOGGO\",\"\",\"N\"\r\n"
                            "\"600\",\"\",\"Human\",\"2\",\"TIMOPTIC\",\"\",\"N\"\r\n"
                            "\"700\",\"\",\"Human\",\"3\",\"AMOXI-CLAV\",\"\",\"N\"\r\n"
                            "\"abc\",\"\",\"Human\",\"4\",\"BAD CODE\",\"\",\"N\"\r\n";
    const QByteArray ingred =
        "\"10947\",\"1221\",\"SIMVASTATIN\",\"I\",\"10\",\"MG\",\"\",\"\",\"N\",\"\"\r\n"
        "\"500\",\"1\",\"X\",\"I\",\"1\",\"MG\",\"\",\"\",\"N\",\"\"\r\n"
        "\"600\",\"2\",\"TIMOLOL (TIMOLOL MALEATE)\",\"I\",\"0.5\",\"%\",\"\",\"\",\"N\","
        "\"W/V\"\r\n"
        "\"700\",\"3\",\"AMOXICILLIN (AMOXICILLIN TRIHYDRATE)\",\"I\",\"250\",\"MG\",\"\",\"5\","
        "\"N\",\"ML\"\r\n"
        "\"700\",\"4\",\"CLAVULANIC ACID (CLAVULANATE POTASSIUM)\",\"I\",\"62.5\",\"MG\",\"\","
        "\"5\",\"N\",\"ML\"\r\n";
    const QByteArray form = "\"10947\",\"85\",\"TABLET\",\"x\"\r\n"
                            "\"600\",\"9\",\"SOLUTION\",\"x\"\r\n"
                            "\"700\",\"7\",\"POWDER FOR SUSPENSION\",\"x\"\r\n";
    const QByteArray route = "\"10947\",\"56\",\"ORAL\",\"x\"\r\n"
                             "\"600\",\"5\",\"OPHTHALMIC\",\"x\"\r\n"
                             "\"700\",\"56\",\"ORAL\",\"x\"\r\n";
    // The veterinary code 500 and the non-numeric code "abc" are the two skipped rows; code 500's
    // ingredient row is then unused.
    const ReadResult r = artg::readDpd(drug, ingred, form, route);
    QVERIFY(r.error.isEmpty());
    QStringList got;
    for (const Product& p : r.products)
        got << QStringLiteral("%1 %2").arg(p.id).arg(p.name);
    // Products come out in drug-file order; code 700 gathers both of its ingredient rows, each per
    // 5 ml, and code 600's W/V percent loses its divisor.
    QCOMPARE(got, QStringList({"2000010947 ZOCOR simvastatin 10mg tablet",
                               "2000000600 TIMOPTIC timolol 0.5% ophthalmic solution",
                               "2000000700 AMOXI-CLAV amoxicillin 250mg/5ml + clavulanic acid "
                               "62.5mg/5ml powder for suspension"}));
    // Skipped counts only drug rows, not ingredient, form or route rows.
    QCOMPARE(r.skipped, 2);
}

// chooseListFiles picks the archives to build from by file name and orders them by kind.
void TestArtg::chooseListFiles_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("notes");
    // The order is fixed by kind, not by input: Orange Book, then marketed, approved and dormant
    // DPD extracts, with no notes when each kind appears once.
    QTest::newRow("all kinds in order")
        << QStringList{"/d/health-canada-dpd-dormant-2026-05.zip",
                       "/d/health-canada-dpd-approved-2026-05.zip",
                       "/d/health-canada-dpd-marketed-2026-05.zip",
                       "/d/fda-orange-book-2024-11.zip"}
        << QStringList{"fda-orange-book-2024-11.zip", "health-canada-dpd-marketed-2026-05.zip",
                       "health-canada-dpd-approved-2026-05.zip",
                       "health-canada-dpd-dormant-2026-05.zip"}
        << 0;
    // For each kind only the newest file is used; each older one adds a note, so two older files
    // give two notes.
    QTest::newRow("newest of each")
        << QStringList{"/d/fda-orange-book-2024-11.zip", "/d/fda-orange-book-2023-12.zip",
                       "/d/health-canada-dpd-marketed-2025-01.zip",
                       "/d/health-canada-dpd-marketed-2026-05.zip"}
        << QStringList{"fda-orange-book-2024-11.zip", "health-canada-dpd-marketed-2026-05.zip"}
        << 2;
    // A name that does not match a known pattern, or whose month is impossible, is ignored with a
    // note; another DPD kind is accepted.
    QTest::newRow("unknown names ignored")
        << QStringList{"/d/readme.zip", "/d/fda-orange-book-2024-13.zip",
                       "/d/health-canada-dpd-inactive-2026-05.zip"}
        << QStringList{"health-canada-dpd-inactive-2026-05.zip"} << 2;
    // No files give no choice and no notes.
    QTest::newRow("none") << QStringList() << QStringList() << 0;
}

// Compares bare file names, since the chosen paths keep their directory.
void TestArtg::chooseListFiles() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QFETCH(int, notes);
    QStringList said;
    QStringList got;
    // Notes are collected through the pointer while the chosen files are returned.
    for (const ListFile& f : artg::chooseListFiles(names, &said))
        got << QFileInfo(f.path).fileName();
    QCOMPARE(got, expected);
    QCOMPARE(said.size(), notes);
}

// A full build from one Orange Book and one marketed DPD extract, checking the tables, index,
// collation and sources that the list's readers rely on.
void TestArtg::buildsTablesAndSources() {
    Fixture fx;
    QVERIFY(fx.dir.isValid());
    // Both files go into "in", and build is given that directory, so it also exercises
    // chooseListFiles.
    fx.add(QStringLiteral("fda-orange-book-2024-11.zip"), smallOrangeBook());
    fx.add(QStringLiteral("health-canada-dpd-marketed-2026-05.zip"), smallDpd(QString()));
    DrugListBuilder builder = fx.builder();
    QVERIFY2(builder.build({fx.dir.filePath(QStringLiteral("in"))}, fx.out()),
             qPrintable(builder.errorText()));
    // Three rows: the two generic ANDA rows share a name and merge, the NDA keeps its brand, and
    // the DPD adds one human product.
    QCOMPARE(builder.rowCount(), 3);

    // The generic simvastatin of two makers is offered once, under the smaller id.
    QCOMPARE(query(fx.out(), "SELECT ARTGID, Drug FROM tblDrugs ORDER BY ARTGID"),
             QList<QStringList>({{"12345001", "simvastatin 5mg tablet"},
                                 {"1012345001", "ZOCOR simvastatin 5mg tablet"},
                                 {"2012345001", "TYLENOL EXTRA STRENGTH acetaminophen "
                                                "(paracetamol) 500mg tablet"}}));
    // The dictionary opens tblDrugs by its index ARTGID and seeks by it.
    QCOMPARE(query(fx.out(), "SELECT name, \"unique\" FROM pragma_index_list('tblDrugs')"),
             QList<QStringList>({{"tblDrugs.ARTGID", "1"}}));
    // The index covers the single column ARTGID.
    QCOMPARE(query(fx.out(), "SELECT name FROM pragma_index_info('tblDrugs.ARTGID')"),
             QList<QStringList>({{"ARTGID"}}));
    // Text compares ignore case, as everywhere in the suite.
    QCOMPARE(query(fx.out(), "SELECT ARTGID FROM tblDrugs WHERE Drug = 'zocor SIMVASTATIN 5MG "
                             "TABLET'"),
             QList<QStringList>({{"1012345001"}}));
    // ListSource holds one row per chosen file in build order, with its date taken from the file
    // name as the first day of that month; Products counts the rows each file contributed after
    // merging.
    QCOMPARE(query(fx.out(), "SELECT Source, FileName, ListDate, Licence, Products FROM "
                             "ListSource ORDER BY rowid"),
             QList<QStringList>(
                 {{"US Food and Drug Administration, Orange Book products",
                   "fda-orange-book-2024-11.zip", "2024-11-01 00:00:00",
                   "US Government work, public domain; brand names remain trademarks of their "
                   "owners.",
                   "2"},
                  {"Health Canada Drug Product Database, marketed products",
                   "health-canada-dpd-marketed-2026-05.zip", "2026-05-01 00:00:00",
                   QString::fromUtf8("Contains information licensed under the Open Government "
                                     "Licence \xe2\x80\x93 Canada."),
                   "1"}}));
    // Once build succeeds, no temporary ".part" file remains next to the list.
    QVERIFY(!QFile::exists(fx.out() + QStringLiteral(".part")));
}

// Builds twice with the same files in two orders; the bytes must match, so nothing in the file may
// depend on argument order.
void TestArtg::buildDoesNotDependOnInputOrder() {
    Fixture fx;
    const QString fda = fx.add(QStringLiteral("fda-orange-book-2024-11.zip"), smallOrangeBook());
    const QString marketed =
        fx.add(QStringLiteral("health-canada-dpd-marketed-2026-05.zip"), smallDpd(QString()));
    const QString dormant =
        fx.add(QStringLiteral("health-canada-dpd-dormant-2026-05.zip"), smallDpd("_dr"));
    const QString first = fx.dir.filePath(QStringLiteral("a.mdb"));
    const QString second = fx.dir.filePath(QStringLiteral("b.mdb"));
    // Each build gets its own builder, so no state carries over between the two.
    QVERIFY(fx.builder().build({fda, marketed, dormant}, first));
    QVERIFY(fx.builder().build({dormant, marketed, fda}, second));
    // Comparing whole files also checks that nothing varying between runs is written into the
    // list.
    QCOMPARE(fileBytes(first), fileBytes(second));
    // The dormant extract repeats the marketed product; the marketed one is counted.
    QCOMPARE(query(first, "SELECT FileName, Products FROM ListSource ORDER BY rowid"),
             QList<QStringList>({{"fda-orange-book-2024-11.zip", "2"},
                                 {"health-canada-dpd-marketed-2026-05.zip", "1"},
                                 {"health-canada-dpd-dormant-2026-05.zip", "0"}}));
}

// Directories that are empty or missing are not errors: the build still writes a list with no
// drugs.
void TestArtg::buildWithoutFilesWritesEmptyList() {
    Fixture fx;
    QDir().mkpath(fx.dir.filePath(QStringLiteral("empty")));
    DrugListBuilder builder = fx.builder();
    // Paths given to build may be directories to scan; a missing one contributes nothing.
    QVERIFY(builder.build(
        {fx.dir.filePath(QStringLiteral("empty")), fx.dir.filePath(QStringLiteral("missing"))},
        fx.out()));
    QCOMPARE(builder.rowCount(), 0);
    QCOMPARE(query(fx.out(), "SELECT count(*) FROM tblDrugs"), QList<QStringList>({{"0"}}));
    QCOMPARE(query(fx.out(), "SELECT Source, FileName, ListDate, Licence, Products FROM "
                             "ListSource"),
             QList<QStringList>({{QString::fromLatin1(kNoListSource), "", "", "", "0"}}));
    // The builder reports the lack of files through messages rather than as an error.
    QVERIFY(builder.messages()
                .join(QLatin1Char('\n'))
                .contains(QLatin1String("no drug product files found")));
}

// Two ways to fail a build after a good one: a bad input, and a temporary file that cannot be
// written.
void TestArtg::failedBuildLeavesPreviousList_data() {
    QTest::addColumn<bool>("brokenInput");
    QTest::addColumn<QString>("error");
    QTest::newRow("extract without ingredients")
        << true << "health-canada-dpd-marketed-2026-05.zip holds no ingred file";
    // The error is expected to name the temporary output file.
    QTest::newRow("temporary file cannot be made") << false << "artg.mdb.part";
}

// A good build comes first, then a failing one; the earlier list must survive byte for byte.
void TestArtg::failedBuildLeavesPreviousList() {
    QFETCH(bool, brokenInput);
    QFETCH(QString, error);
    Fixture fx;
    fx.add(QStringLiteral("fda-orange-book-2024-11.zip"), smallOrangeBook());
    // The first builder sees only the Orange Book file.
    QVERIFY(fx.builder().build({fx.dir.filePath(QStringLiteral("in"))}, fx.out()));
    const QByteArray before = fileBytes(fx.out());
    QVERIFY(!before.isEmpty());

    // The DPD extract goes wrong in one of two ways; the fixture's builder is made after add, so
    // it sees the new file.
    QHash<QString, QByteArray> newer = smallDpd(QString());
    // Without its ingred file, the extract's read fails, which fails the build.
    if (brokenInput)
        newer.remove(QStringLiteral("ingred.txt"));
    else
        QVERIFY(QDir().mkpath(fx.out() + QStringLiteral(".part"))); // in the way of the writer
    fx.add(QStringLiteral("health-canada-dpd-marketed-2026-05.zip"), newer);
    DrugListBuilder builder = fx.builder();
    // build returns false and errorText says why.
    QVERIFY(!builder.build({fx.dir.filePath(QStringLiteral("in"))}, fx.out()));
    QVERIFY2(builder.errorText().contains(error), qPrintable(builder.errorText()));
    // The list is unchanged, so a failed build never overwrites the last good one.
    QCOMPARE(fileBytes(fx.out()), before);
    // After an input failure no ".part" file is left; in the other row the directory made by the
    // test is still there, so this check is skipped.
    if (brokenInput)
        QVERIFY(!QFile::exists(fx.out() + QStringLiteral(".part")));
}

// withOtherNames puts the paired name in brackets after each lowercase ingredient that has one.
void TestArtg::otherNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("US name gets the Australian one")
        << "TYLENOL acetaminophen 500mg tablet"
        << "TYLENOL acetaminophen (paracetamol) 500mg tablet";
    QTest::newRow("Australian name gets the US one") << "salbutamol 100mcg inhaler"
                                                     << "salbutamol (albuterol) 100mcg inhaler";
    QTest::newRow("two words") << "nitroglycerin 0.4mg sublingual tablet"
                               << "nitroglycerin (glyceryl trinitrate) 0.4mg sublingual tablet";
    QTest::newRow("each ingredient")
        << "lidocaine 2% + epinephrine 0.01mg/ml injection"
        << "lidocaine (lignocaine) 2% + epinephrine (adrenaline) 0.01mg/ml injection";
    // The whole word is matched and gets its own pair; a shorter name inside it is not the match.
    QTest::newRow("part of a longer word is not the name")
        << "levothyroxine 50mcg tablet"
        << "levothyroxine (thyroxine) 50mcg tablet";
    // "norepinephrine" gets its own pair and not the one for epinephrine, since matches are whole
    // words.
    QTest::newRow("norepinephrine is not epinephrine")
        << "norepinephrine 1mg/ml injection"
        << "norepinephrine (noradrenaline) 1mg/ml injection";
    // When the pair already follows the name, nothing is added again.
    QTest::newRow("both names there already") << "paracetamol (acetaminophen) 500mg tablet"
                                              << "paracetamol (acetaminophen) 500mg tablet";
    // Upper-case brand text is not matched, so a brand is never bracketed.
    QTest::newRow("brand left alone") << "ACETAMINOPHEN PLUS"
                                      << "ACETAMINOPHEN PLUS";
    QTest::newRow("no pair") << "ZOCOR simvastatin 5mg tablet"
                             << "ZOCOR simvastatin 5mg tablet";
}

// Each row runs twice: with the normal limit and with a limit of the name's own size.
void TestArtg::otherNames() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The shipped pairs come from the resource table that the next test checks.
    QCOMPARE(withOtherNames(name, shippedNamePairs(), kMaxNameLength), expected);
    // A name that would grow too long stays as it was.
    QCOMPARE(withOtherNames(name, shippedNamePairs(), int(name.size())), name);
}

// Checks that the shipped table parses cleanly and that its pairs are usable.
void TestArtg::shippedNamePairsAreWellFormed() {
    QFile table(QStringLiteral(":/artg/international-names.tsv"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    QStringList errors;
    const QList<NamePair> pairs = parseNamePairs(table.readAll(), &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    // At least nine pairs, the number the otherNames rows and the build test rely on.
    QVERIFY(pairs.size() >= 9);
    for (const NamePair& p : pairs) {
        QVERIFY2(!p.source.isEmpty(), qPrintable(p.name));
        QVERIFY2(p.name != p.other, qPrintable(p.name));
    }
    QStringList bad;
    parseNamePairs("# comment\nparacetamol\tacetaminophen\n\nfrusemide\tfurosemide\tTGA\n", &bad);
    // The error text carries the line number so a broken table points at its line.
    QCOMPARE(bad, QStringList{QStringLiteral("line 2: not a name, its other name and a source")});
}

// A builder adds other names by default, and setNamePairs changes the pairs used by later builds.
void TestArtg::buildAddsOtherNames() {
    Fixture fx;
    fx.add(QStringLiteral("health-canada-dpd-marketed-2026-05.zip"), smallDpd(QString()));
    DrugListBuilder builder = fx.builder();
    QVERIFY2(builder.build({fx.dir.filePath(QStringLiteral("in"))}, fx.out()),
             qPrintable(builder.errorText()));
    QCOMPARE(
        query(fx.out(), "SELECT Drug FROM tblDrugs"),
        QList<QStringList>({{"TYLENOL EXTRA STRENGTH acetaminophen (paracetamol) 500mg tablet"}}));
    // With an empty pair list the second build writes names as read; the same builder and output
    // path are reused, so the new list replaces the old.
    builder.setNamePairs({});
    QVERIFY(builder.build({fx.dir.filePath(QStringLiteral("in"))}, fx.out()));
    QCOMPARE(query(fx.out(), "SELECT Drug FROM tblDrugs"),
             QList<QStringList>({{"TYLENOL EXTRA STRENGTH acetaminophen 500mg tablet"}}));
}

// End-to-end check on the real archives from the shared data folder.
void TestArtg::realFiles() {
    // The files the build used: the shipped ones unless the shared data folder has its own.
    const QString drugs = QStringLiteral(LUMIRA_ARTG_PRODUCTS);
    // With no zip files in the folder the test is skipped, not failed.
    if (QDir(drugs).entryList({QStringLiteral("*.zip")}, QDir::Files).isEmpty())
        QSKIP(qPrintable(QStringLiteral("no drug product files in %1 (configure with "
                                        "-DLUMIRA_SHARED_DATA=<folder that holds drugs/>)")
                             .arg(drugs)));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("artg.mdb"));
    DrugListBuilder builder; // reads the zips through unzip
    QVERIFY2(builder.build({drugs}, out), qPrintable(builder.errorText()));

    // NDA 019766 product 001 gives 1000000000 + 19766 * 1000 + 1.
    QCOMPARE(query(out, "SELECT ARTGID FROM tblDrugs WHERE Drug = 'ZOCOR simvastatin 5mg tablet'"),
             QList<QStringList>({{"1019766001"}})); // NDA 019766, product 001
    QCOMPARE(query(out, "SELECT count(*) FROM tblDrugs WHERE Drug = "
                        "'TYLENOL EXTRA STRENGTH acetaminophen (paracetamol) 500mg tablet'"),
             QList<QStringList>({{"1"}}));
    // Either name finds the same products.
    const QList<QStringList> names =
        query(out, "SELECT sum(Drug LIKE '%acetaminophen%'), sum(Drug LIKE '%paracetamol%'), "
                   "sum(Drug LIKE '%acetaminophen%' AND Drug LIKE '%paracetamol%') FROM tblDrugs");
    // Every name holding one name of the pair also holds the other, so both searches find the same
    // rows.
    QVERIFY(names.at(0).at(0).toInt() > 100);
    QCOMPARE(names.at(0).at(1), names.at(0).at(0));
    QCOMPARE(names.at(0).at(2), names.at(0).at(0));
    // One row of summary numbers checks uniqueness of ids and names, the length cap and that no
    // name is empty.
    const QList<QStringList> shape =
        query(out, "SELECT count(*), count(DISTINCT ARTGID), count(DISTINCT lower(Drug)), "
                   "max(length(Drug)), min(length(Drug)) FROM tblDrugs");
    QCOMPARE(shape.size(), 1);
    const int rows = shape.at(0).at(0).toInt();
    QCOMPARE(rows, builder.rowCount());
    QVERIFY2(rows > 20000, qPrintable(QString::number(rows)));
    // Equal to the row count means no id repeats.
    QCOMPARE(shape.at(0).at(1).toInt(), rows);
    // Names are unique ignoring case, as uniqueProducts promises.
    QCOMPARE(shape.at(0).at(2).toInt(), rows);
    QVERIFY(shape.at(0).at(3).toInt() <= kMaxNameLength);
    QVERIFY(shape.at(0).at(4).toInt() > 0);
    // No name has a double space or spaces at its ends.
    QCOMPARE(query(out, "SELECT count(*) FROM tblDrugs WHERE Drug LIKE '%  %' OR Drug <> "
                        "trim(Drug)"),
             QList<QStringList>({{"0"}}));
    // No name keeps the files' quoting.
    QCOMPARE(query(out, "SELECT Drug FROM tblDrugs WHERE Drug LIKE '%\"\"%' OR Drug LIKE '\"%'"),
             QList<QStringList>());
    // NDA 017412 product 002 keeps a quoted maker word with single quotes, as in parseCsv's
    // quoted-field row.
    QCOMPARE(query(out, "SELECT Drug FROM tblDrugs WHERE ARTGID = 1017412002"),
             QList<QStringList>({{"GERMA-MEDICA \"MG\" hexachlorophene 0.25% solution"}}));
    // At least one DPD source must be present and have contributed products.
    const QList<QStringList> sources =
        query(out, "SELECT sum(Products), count(*) FROM ListSource WHERE Licence LIKE "
                   "'Contains information licensed under the Open Government Licence%'");
    QVERIFY(sources.at(0).at(1).toInt() >= 1);
    QVERIFY(sources.at(0).at(0).toInt() > 0);
    // The per-file counts in ListSource add up to the rows in tblDrugs.
    QCOMPARE(query(out, "SELECT sum(Products) FROM ListSource"),
             QList<QStringList>({{QString::number(rows)}}));
}

// Runs the tests without a GUI application object, since none of them needs one.
QTEST_GUILESS_MAIN(TestArtg)
#include "tst_artg.moc"
