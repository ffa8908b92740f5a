// Review and doctor exchange files against real databases: round trips between two program
// folders, the time-stamp rules and import styles, damaged, foreign and hostile files, cancel.
#include "../../support/ReviewData.h"

#include "exchange/ExchangeFormat.h"
#include "exchange/clsImportExportLM.h"
#include "exchange/clsMetaColumnsCollator.h"
#include "exchange/clsMetaRecordset.h"

#include "helpers/AppState.h"
#include "helpers/frmProgress.h"
#include "mainwindow/ReviewOps.h"

#include "db/Database.h"
#include "store/ReviewSchema.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <memory>
#include <sqlite3.h>

using namespace exchange;

namespace {

// Tests the review and doctor exchange files end to end. Each test fills two fresh databases: one
// in folder a that exports and one in folder b that imports. The tests then compare tables,
// message boxes, UnTrap.log and SQLite change counts. Some files come from a real export; others
// are cut, patched or appended to at the section boundaries that sectionStarts finds; others are
// built field by field with handMadeFile. init fixes the clock, points ProgramDir at a temporary
// folder and resets AppState before every test, and cleanup undoes that, so the tests share no
// state.
const QString kF1 = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString kF2 = QStringLiteral("11111111-2222-3333-4444-666666666666");
const QString kR1 = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
const QString kR2 = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000002");
const QString kD1 = QStringLiteral("DDDDDDDD-0000-0000-0000-000000000001");

// Returns an empty array when the file cannot be opened, so log() gives an empty string before
// anything has written UnTrap.log.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is truncated first, so patched bytes replace an export completely. The size check
// catches a short write before the import ever sees the file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Column names in the "table]field" form the hand-made tests use. Each row holds one value per
// name, in the same order as the names.
struct Section {
    QStringList names;
    QList<QVariantList> rows;
};

// A file written field by field as the export writes it, so tests can say what it holds.
QByteArray handMadeFile(const QList<Section>& sections) {
    // The file is built in memory and returned as bytes; writeFile then puts it where an import
    // can open it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ExchangeWriter w(&buffer);
    // The date and version are fixed text here. They do not come from the test clock.
    w.writeHeader(QStringLiteral("05/03/2024"), QStringLiteral("1.0.0"));
    for (const Section& s : sections) {
        // A fresh collator per section, so column indexes restart at 0 for every section.
        clsMetaColumnsCollator collator;
        for (int i = 0; i < s.names.size(); ++i)
            collator.setColumnName(i, s.names.at(i));
        for (const QVariantList& row : s.rows) {
            // Each row is opened before its values are set, so the collator counts the row and
            // sees every column it has.
            collator.AboutToCollateNewRow();
            for (int i = 0; i < row.size(); ++i)
                collator.setColumnValue(i, row.at(i));
        }
        // The section's column records come first, then the row count, then the values. rowCountAt
        // relies on the count sitting right after the records.
        const QVector<RowSlot> rowSlots = w.writeSectionRecords(collator.MetaColumns());
        w.writeRowCount(int(s.rows.size()));
        // Values are written row by row, one per slot in slot order. Each value is taken from the
        // row at its column's HighestColumnIndex and normalised the way the export writes it.
        for (const QVariantList& row : s.rows)
            for (const RowSlot& rowSlot : rowSlots)
                w.writeValue(rowSlot,
                             NormaliseMetaValue(row.at(rowSlot.column->HighestColumnIndex)));
    }
    w.flush();
    return buffer.data();
}

// A section with no names and no rows. The hand-made tests add two of them so the file still has
// four sections: facilities, reviews, test results, drugs.
Section emptySection() {
    return {};
}

// Where each section of an exchange file starts, and where the last one ends.
QList<qsizetype> sectionStarts(const QByteArray& bytes) {
    QList<qsizetype> starts;
    // Both header outputs are null because only positions matter here.
    ExchangeReader reader(bytes.constData(), bytes.size());
    // A file whose header cannot be read gives an empty list, and callers that index into it then
    // fail their own checks.
    if (!reader.readHeader(nullptr, nullptr))
        return starts;
    while (!reader.atEnd()) {
        // The position is recorded before the section's records are read, so each entry is the
        // first byte of a section.
        starts << reader.position();
        clsMetaColumns columns;
        reader.readSectionRecords(columns);
        // Every row is read only to move past it; the values are not used.
        for (qint32 r = 0; r < columns.NumberOfRows; ++r)
            reader.readRow();
    }
    // The last entry is the end of the data, so a file of n sections gives n + 1 entries. For an
    // export whose fifth section is home details, at(4) is where that fifth section begins and
    // at(5) is where it ends.
    starts << reader.position();
    return starts;
}

// Where the row count of the section starting at start lies.
qsizetype rowCountAt(const QByteArray& bytes, qsizetype start) {
    // The reader starts at the section itself, so its position counts from start and not from the
    // file's first byte.
    ExchangeReader reader(bytes.constData() + start, bytes.size() - start);
    clsMetaColumns columns;
    reader.readSectionRecords(columns);
    // After the records the reader stands just past the four-byte row count. For example, a
    // section starting at byte 200 whose records and count take 60 bytes ends with its count at
    // bytes 256 to 259, and this returns 256.
    return start + reader.position() - 4;
}

// What a review import says of a file it refuses unread.
QString refusedText(const QString& path) {
    // The path is given with native separators because the tests compare the whole message text.
    return QStringLiteral("Lumira Reviews import failed.\nThe file is damaged or incomplete, or it "
                          "is not a Lumira Reviews file; nothing was imported.\n\"%1\"")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

// Each slot is one test, or one data-driven test with its _data table. All the tests use databases
// a and b, rebuilt by init.
class TestExchangeFiles : public QObject {
    Q_OBJECT

private:
    // Recreated in every init. It holds folders a and b, the exported files and UnTrap.log,
    // because ProgramDir points here.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<db::Database> m_a; // the exporting installation
    std::unique_ptr<db::Database> m_b; // the importing one
    // The fixed time that init gives the clock. Its date, 5 March 2024, matches the "05/03/2024"
    // checked at the start of an exported file.
    QDateTime m_now{QDate(2024, 3, 5), QTime(14, 7, 9)};
    // Counts how often the import-style question was called during one test; init sets it back to
    // 0.
    int m_questions = 0;

    // Called from init; qFatal is used because QVERIFY can only return from a void function and
    // this one returns a database.
    std::unique_ptr<db::Database> makeDb(const QString& folder) {
        QDir().mkpath(m_dir->filePath(folder));
        // Every installation keeps its database under the same file name, in its own folder under
        // m_dir.
        const QString path = m_dir->filePath(folder + QStringLiteral("/Lumira.mdb"));
        QString error;
        if (!ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error))
            qFatal("%s", qPrintable(error));
        auto d = std::make_unique<db::Database>();
        if (!d->open(path))
            qFatal("cannot open %s", qPrintable(path));
        return d;
    }

    // Paths for exported and hand-made files sit beside the two database folders in the same
    // temporary folder.
    QString file(const QString& name) const { return m_dir->filePath(name); }

    // Phone is filled as well, so a facility row has more than its key and name.
    static void addFacility(db::Database& d, const QString& id, const QString& name) {
        QVERIFY(d.execute(QStringLiteral("insert into Nursing_home (NHID, Name, Phone) values "
                                         "(?, ?, ?)"),
                          {id, name, QStringLiteral("03 9555 0101")}));
    }

    // A review with a marker text in every table and the given drugs.
    static void addReview(db::Database& d, const QString& id, const QString& nhid,
                          const QString& marker, const QVariant& lstModDate,
                          const QStringList& drugs, const QString& surname = QString()) {
        // The marker becomes the surname unless one is given. With Name "Ann" and IVRDate 1 May
        // 2023, the export's character warning names a review as "Smith, Ann (review of
        // 01/05/2023)". A null lstModDate gives a review with no time stamp, which the time-stamp
        // tests use.
        QVERIFY(d.execute(
            QStringLiteral("insert into Patient_Details (ReviewID, NHID, Surname, Name, "
                           "LstModDate, IVRDate, Deceased, WorkflowRequired, WorkflowComplete, "
                           "WorkflowManual) values (?, ?, ?, ?, ?, ?, False, 63, 0, 0)"),
            {id, nhid, surname.isEmpty() ? marker : surname, QStringLiteral("Ann"), lstModDate,
             QDateTime(QDate(2023, 5, 1), QTime(0, 0))}));
        // Each of the next five inserts puts the marker into a different one-row table, so
        // reviewState can tell where every table's row came from.
        QVERIFY(d.execute(QStringLiteral("insert into Patient_History (ReviewID, SigMedHist) "
                                         "values (?, ?)"),
                          {id, marker}));
        QVERIFY(d.execute(QStringLiteral("insert into Medical_Problems (ReviewID, ExistingProb, "
                                         "Prob3) values (?, ?, True)"),
                          {id, marker}));
        QVERIFY(d.execute(QStringLiteral("insert into therapy (ReviewID, agent) values (?, ?)"),
                          {id, marker}));
        QVERIFY(d.execute(QStringLiteral("insert into Comprehensive_Med_Review (ReviewID, "
                                         "Findings) values (?, ?)"),
                          {id, marker}));
        QVERIFY(d.execute(QStringLiteral("insert into Intervention_Record_Form (ReviewID, REC) "
                                         "values (?, ?)"),
                          {id, marker}));
        // SeqAdd runs from 1 in list order, so reviewState, which sorts by SeqAdd, returns the
        // drugs in the order they were given.
        for (int k = 0; k < drugs.size(); ++k)
            QVERIFY(d.execute(QStringLiteral("insert into DRUGS (ReviewID, NAME, SeqAdd) values "
                                             "(?, ?, ?)"),
                              {id, drugs.at(k), k + 1}));
        // The test result carries the marker in RESULT; the test name is the same for every
        // review.
        QVERIFY(d.execute(QStringLiteral("insert into Test_Results (ReviewID, TEST, RESULT) "
                                         "values (?, ?, ?)"),
                          {id, QStringLiteral("HbA1c"), marker}));
    }

    // The marker each review table holds for a review, and its drugs.
    static QStringList reviewState(db::Database& d, const QString& id) {
        // The order is Surname, SigMedHist, ExistingProb, agent, Findings, REC, RESULT, then the
        // drugs. reviewLackingARowTravels indexes into the same order. A missing row reads as an
        // empty string.
        QStringList s;
        s << d.scalar(QStringLiteral("select Surname from Patient_Details where ReviewID = ?"),
                      {id})
                 .toString()
          << d.scalar(QStringLiteral("select SigMedHist from Patient_History where ReviewID = ?"),
                      {id})
                 .toString()
          << d.scalar(
                  QStringLiteral("select ExistingProb from Medical_Problems where ReviewID = ?"),
                  {id})
                 .toString()
          << d.scalar(QStringLiteral("select agent from therapy where ReviewID = ?"), {id})
                 .toString()
          << d.scalar(QStringLiteral(
                          "select Findings from Comprehensive_Med_Review where ReviewID = ?"),
                      {id})
                 .toString()
          << d.scalar(QStringLiteral("select REC from Intervention_Record_Form where ReviewID = ?"),
                      {id})
                 .toString()
          << d.scalar(QStringLiteral("select RESULT from Test_Results where ReviewID = ?"), {id})
                 .toString();
        // Drugs are read in SeqAdd order and joined with commas, so "Old1,Old2" and "Old2,Old1"
        // count as different states.
        db::Recordset rs(d);
        rs.open(QStringLiteral("select NAME from DRUGS where ReviewID = ? order by SeqAdd"),
                db::RecordsetType::Snapshot, {id});
        QStringList drugs;
        for (; !rs.eof(); rs.moveNext())
            drugs << rs.value(0).toString();
        // With no drugs the join is an empty string. emptySectionsReplaceChildren expects this in
        // the last place.
        s << drugs.join(QLatin1Char(','));
        return s;
    }

    // Seven copies of the marker, one for each scalar lookup in reviewState, followed by the
    // joined drugs.
    static QStringList expectedState(const QString& marker, const QStringList& drugs) {
        QStringList s;
        for (int i = 0; i < 7; ++i)
            s << marker;
        s << drugs.join(QLatin1Char(','));
        return s;
    }

    bool exportAll(const QString& path) {
        // Exports every review of database a; the export writes the facilities, test results and
        // drugs that go with them.
        clsImportExportLM ex(*m_a);
        return ex.Export(QStringLiteral("select ReviewID from patient_details"), path);
    }

    bool importInto(db::Database& d, const QString& path, int answer) {
        // The importer is built per call, so an answer never carries over to the next import.
        clsImportExportLM im(d);
        // Replaces the import-style window with a fixed answer and counts the calls. A test can
        // then check whether the question was needed and that it came once per import.
        im.ImportStyleQuestion = [this, answer](QWidget*) {
            ++m_questions;
            return answer;
        };
        return im.Import(path);
    }

    // The log is read fresh each time, so checks see what the last import wrote.
    QString log() const {
        return QString::fromUtf8(readFile(m_dir->filePath(QStringLiteral("UnTrap.log"))));
    }

private slots:
    void init() {
        // A new temporary folder per test keeps exported files and logs from leaking between
        // tests.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // AppState is reset before ProgramDir is set, so nothing from an earlier test survives.
        lumira::state() = lumira::AppState();
        lumira::state().ProgramDir = m_dir->path();
        const QDateTime now = m_now;
        // Every clock read returns m_now. The cancel tests replace this with a clock that moves
        // on.
        sys::setClock([now] { return now; });
        m_a = makeDb(QStringLiteral("a"));
        // The two databases are created from the same schema, so rows compare column by column.
        m_b = makeDb(QStringLiteral("b"));
        m_questions = 0;
    }

    void cleanup() {
        // The databases are closed before the clock and AppState are reset. The temporary folder
        // itself is replaced at the next init.
        m_a.reset();
        m_b.reset();
        sys::setClock({});
        lumira::state() = lumira::AppState();
    }

    // ---- round trips ---------------------------------------------------------------------

    void reviewsRoundTripEveryColumn() {
        // A fixed seed makes the generated reviews the same on every run, so a failure can be
        // repeated.
        QRandomGenerator rng(7);
        reviewdata::Generated g;
        QVERIFY(reviewdata::addFacilities(*m_a, rng, 3, &g));
        // The generated reviews are added inside one transaction, so either all of them are stored
        // or the test stops.
        QVERIFY(m_a->beginTrans());
        QVERIFY(reviewdata::addReviews(*m_a, rng, 40, 10, 5, &g));
        QVERIFY(m_a->commitTrans());

        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("all.lmx"));
        QVERIFY(exportAll(path));
        QCOMPARE(boxes.last().text, QStringLiteral("Export was complete."));
        QCOMPARE(boxes.last().title, QStringLiteral("Export Lumira Reviews"));
        QCOMPARE(boxes.last().icon, ui::Icon::Information);
        // The header checked here carries the date of the fixed clock, 05/03/2024.
        QVERIFY(readFile(path).startsWith("\x22Lumira Reviews\r\n05/03/2024\r\n1.0.0 "));

        QVERIFY(importInto(*m_b, path, kKeepNewest));
        QCOMPARE(boxes.last().text, QStringLiteral("Import was complete."));
        QCOMPARE(boxes.last().title, QStringLiteral("Import Lumira Reviews"));
        // Database b starts empty, so no review exists on both sides and no import style has to be
        // asked.
        QCOMPARE(m_questions, 0);
        // Every table that holds a review's rows, as deleting a review knows them.
        for (const QString& t : lumira::ReviewTables() + QStringList{"Nursing_home"}) {
            const QString sql = QStringLiteral("select * from [%1]").arg(t);
            const QStringList a = reviewdata::rowsOf(*m_a, sql);
            QVERIFY2(a.size() >= 3, qPrintable(t));
            QCOMPARE(reviewdata::rowsOf(*m_b, sql), a);
        }
    }

    // A reader that knows only the four sections facilities, reviews, test results and drugs
    // (an earlier version of the program) reads a file with home details after them: it stops
    // after the drugs and loads everything it knows, exactly.
    void fourSectionReaderReadsNewFile() {
        // Seed 8 with two facilities and nine reviews. At least three of the reviews have home
        // details, so DMMR rows exist that must not arrive.
        QRandomGenerator rng(8);
        reviewdata::Generated g;
        QVERIFY(reviewdata::addFacilities(*m_a, rng, 2, &g));
        QVERIFY(reviewdata::addReviews(*m_a, rng, 9, 4, 2, &g));
        QVERIFY(m_a->scalar(QStringLiteral("select count(*) from DMMR")).toInt() >= 3);
        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("new.lmx"));
        QVERIFY(exportAll(path));

        // The reader is driven section by section instead of through Import. Facilities, reviews,
        // test results and drugs are read in file order, and reading stops before the home details
        // section.
        clsMetaRecordset reader;
        // The reviews loaded by the parent import are collected in reviews, and the two child
        // imports use that set to decide which rows to take.
        LoadedIds facilities, reviews;
        QVERIFY(reader.OpenFile(path, clsMetaRecordset::kRead));
        QVERIFY(m_b->beginTrans());
        // Facilities have no time stamp field, so an empty name is passed for it.
        QVERIFY(reader.ImportParentRecordsetFromFile(*m_b, QStringLiteral("nursing_home!NHID"),
                                                     QString(), facilities, FacilityTables()));
        QVERIFY(reader.ImportParentRecordsetFromFile(
            *m_b, QStringLiteral("patient_details!ReviewID"),
            QStringLiteral("patient_details!lstmoddate"), reviews, ReviewTables()));
        QVERIFY(reader.ImportChildRecordsetFromFile(*m_b, QStringLiteral("test_results!ReviewID"),
                                                    reviews, {QStringLiteral("test_results")}));
        QVERIFY(reader.ImportChildRecordsetFromFile(*m_b, QStringLiteral("drugs!ReviewID"), reviews,
                                                    {QStringLiteral("drugs")}));
        QVERIFY(m_b->commitTrans());
        reader.CloseFile();
        // All nine reviews were loaded, which shows the parent import found every review in the
        // file.
        QCOMPARE(reviews.size(), 9);
        for (const QString& t : lumira::ReviewTables() + QStringList{"Nursing_home"}) {
            // DMMR is skipped here because it is the section this reader never reached; the check
            // after the loop shows it stayed empty.
            if (t == QLatin1String("DMMR"))
                continue;
            const QString sql = QStringLiteral("select * from [%1]").arg(t);
            QCOMPARE(reviewdata::rowsOf(*m_b, sql), reviewdata::rowsOf(*m_a, sql));
        }
        QCOMPARE(m_b->scalar(QStringLiteral("select count(*) from DMMR")).toInt(), 0);
    }

    // Home details are replaced with the review they belong to. A file of an earlier version
    // ends after the drugs and says nothing of them: the ones here stay.
    void homeDetailsGoWithTheirReview_data() {
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<bool>("earlierVersion");
        QTest::addColumn<QString>("expected");
        // In a the home address is "12 Bay Rd" and in b it is "3 Old St". A newer review with the
        // details brings its own address. A newer review without details removes b's row. A file
        // cut after the drugs leaves b's address in place.
        QTest::newRow("newer details") << "12 Bay Rd" << false << "12 Bay Rd";
        QTest::newRow("no longer a home review") << QString() << false << QString();
        QTest::newRow("file without home details") << "12 Bay Rd" << true << "3 Old St";
    }
    void homeDetailsGoWithTheirReview() {
        QFETCH(QString, inFile);
        QFETCH(bool, earlierVersion);
        QFETCH(QString, expected);
        // Both sides hold the same review; a's copy is a month newer, so keep-newest replaces b's
        // copy in every case.
        addFacility(*m_a, kF1, QStringLiteral("DMMR"));
        addFacility(*m_b, kF1, QStringLiteral("DMMR"));
        addReview(*m_a, kR1, kF1, QStringLiteral("new"), QDateTime(QDate(2024, 2, 1), QTime(0, 0)),
                  {"Aspirin"});
        addReview(*m_b, kR1, kF1, QStringLiteral("old"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                  {"Digoxin"});
        if (!inFile.isEmpty())
            QVERIFY(m_a->execute(QStringLiteral("insert into DMMR (ReviewID, Addr1, Medicare, "
                                                "VaccFlu) values (?, ?, '2123 45670 1', True)"),
                                 {kR1, inFile}));
        // b always has home details of its own to be replaced, removed or kept.
        QVERIFY(m_b->execute(QStringLiteral("insert into DMMR (ReviewID, Addr1) values (?, ?)"),
                             {kR1, QStringLiteral("3 Old St")}));
        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("home.lmx"));
        QVERIFY(exportAll(path));
        if (earlierVersion) {
            const QByteArray bytes = readFile(path);
            // at(4) is where the home details section starts, so the cut file ends after the
            // drugs, like a file with only four sections.
            writeFile(path, bytes.left(sectionStarts(bytes).at(4)));
        }
        QVERIFY(importInto(*m_b, path, kKeepNewest));
        QCOMPARE(boxes.last().text, QStringLiteral("Import was complete."));
        // The review itself is replaced in all three cases; only what happens to DMMR differs.
        QCOMPARE(reviewState(*m_b, kR1), expectedState("new", {"Aspirin"}));
        const QString sql = QStringLiteral("select * from DMMR");
        if (expected.isEmpty())
            QCOMPARE(reviewdata::rowsOf(*m_b, sql).size(), 0);
        else if (earlierVersion)
            QCOMPARE(m_b->scalar(QStringLiteral("select Addr1 from DMMR")).toString(), expected);
        else
            QCOMPARE(reviewdata::rowsOf(*m_b, sql), reviewdata::rowsOf(*m_a, sql));
    }

    // A review converted from an old version may lack one of its one-row tables: it travels
    // all the same, and the missing row is made where it arrives, as the editor would make it.
    void reviewLackingARowTravels_data() {
        QTest::addColumn<QString>("table");
        // One case for each one-row table that can be missing, taken from the tables reviewState
        // checks after Patient_Details.
        for (const char* t : {"Comprehensive_Med_Review", "Intervention_Record_Form",
                              "Medical_Problems", "Patient_History", "therapy"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void reviewLackingARowTravels() {
        QFETCH(QString, table);
        addFacility(*m_a, kF1, QStringLiteral("Rosewood"));
        // R1 is whole and R2 loses a row below, so the test can also check that a whole review
        // next to a partial one is unaffected.
        addReview(*m_a, kR1, kF1, QStringLiteral("whole"), QVariant(), {"Aspirin"});
        addReview(*m_a, kR2, kF1, QStringLiteral("part"), QVariant(), {"Digoxin", "Sotalol"});
        QVERIFY(
            m_a->execute(QStringLiteral("delete from [%1] where ReviewID = ?").arg(table), {kR2}));
        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("part.lmx"));
        QVERIFY(exportAll(path));
        QVERIFY(importInto(*m_b, path, kKeepNewest));
        QCOMPARE(boxes.last().text, QStringLiteral("Import was complete."));
        QCOMPARE(reviewState(*m_b, kR1), expectedState("whole", {"Aspirin"}));
        // The part's own rows all arrive; the missing one is there, empty.
        QStringList expected = expectedState("part", {"Digoxin", "Sotalol"});
        // Maps the table to its place in reviewState. For example "therapy" is at index 3, so the
        // agent is expected to be empty while the other six markers stay "part".
        const int missing =
            QStringList{"Patient_Details", "Patient_History",          "Medical_Problems",
                        "therapy",         "Comprehensive_Med_Review", "Intervention_Record_Form"}
                .indexOf(table);
        expected[missing] = QString();
        QCOMPARE(reviewState(*m_b, kR2), expected);
        // Exactly one row exists for R2 in the table that was missing, which shows the import made
        // it instead of leaving the gap.
        QCOMPARE(
            m_b->scalar(QStringLiteral("select count(*) from [%1] where ReviewID = ?").arg(table),
                        {kR2})
                .toInt(),
            1);
        // Rows of other reviews in that table must match a exactly, so making the missing row
        // touched nothing else.
        const QString sql = QStringLiteral("select * from [%1] where ReviewID <> ?").arg(table);
        QCOMPARE(reviewdata::rowsOf(*m_b, sql, {kR2}), reviewdata::rowsOf(*m_a, sql, {kR2}));
    }

    void chosenReviewsOnly() {
        addFacility(*m_a, kF1, QStringLiteral("Rosewood"));
        addFacility(*m_a, kF2, QStringLiteral("Elm Court"));
        addReview(*m_a, kR1, kF1, QStringLiteral("one"), QVariant(), {"Aspirin"});
        addReview(*m_a, kR2, kF2, QStringLiteral("two"), QVariant(), {"Digoxin"});
        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("one.lmx"));
        clsImportExportLM ex(*m_a);
        // Only reviews of facility F1 are exported, and only that facility goes with them. b then
        // holds one review and one facility, not two.
        QVERIFY(ex.Export(QStringLiteral("select ReviewID from patient_details where NHID = '") +
                              kF1 + QLatin1Char('\''),
                          path));
        QVERIFY(importInto(*m_b, path, kKeepNewest));
        QCOMPARE(reviewState(*m_b, kR1), expectedState(QStringLiteral("one"), {"Aspirin"}));
        QCOMPARE(m_b->scalar(QStringLiteral("select count(*) from Patient_Details")).toInt(), 1);
        QCOMPARE(m_b->scalar(QStringLiteral("select count(*) from Nursing_home")).toInt(), 1);
    }

    // Characters the file's code page lacks are named, review by review and field by field,
    // before anything is written; OK exports them as "?", Cancel leaves an older file of that
    // name as it was.
    void uncarriedCharactersAreNamed_data() {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void uncarriedCharactersAreNamed() {
        QFETCH(bool, goOn);
        addFacility(*m_a, kF1, QStringLiteral("Rosewood"));
        addReview(*m_a, kR1, kF1, QStringLiteral("Smith"), QVariant(), {"Metoprolol"});
        addReview(*m_a, kR2, kF1, QStringLiteral("Jones"), QVariant(), {"Digoxin"});
        // R1 gets characters the file cannot carry in two tables and R2 in two others, so the
        // message has to group the fields review by review.
        QVERIFY(m_a->execute(QStringLiteral("update Comprehensive_Med_Review set Findings = ? "
                                            "where ReviewID = ?"),
                             {QStringLiteral("β-blocker for ≥ 2 weeks"), kR1}));
        // "–" and "é" in this text are not named in the warning and arrive unchanged after the
        // import, so the file carries them. Only "≥" here is named, and only once.
        QVERIFY(m_a->execute(QStringLiteral("update DRUGS set STRENGTH = ? where ReviewID = ?"),
                             {QStringLiteral("if HR ≥ 60 – café"), kR1}));
        QVERIFY(
            m_a->execute(QStringLiteral("update Test_Results set RESULT = ? where ReviewID = ?"),
                         {QStringLiteral("K⁺ 3.1"), kR2}));
        // Home details are covered too: DMMR.Suburb is listed under R2.
        QVERIFY(m_a->execute(QStringLiteral("insert into DMMR (ReviewID, Suburb) values (?, ?)"),
                             {kR2, QStringLiteral("Tāmaki")}));
        const QString path = file(QStringLiteral("chars.lmx"));
        // An older file at the same path shows whether Cancel leaves it untouched.
        writeFile(path, "an older export");

        ui::ScriptedMessageBoxes boxes;
        // The scripted boxes answer the warning with OK or Cancel depending on the row.
        boxes.answer(goOn ? ui::Answer::Ok : ui::Answer::Cancel);
        QCOMPARE(exportAll(path), goOn);
        // The warning is the first box shown, before any "Export was complete." message.
        const ui::MessageRecord asked = boxes.shown().value(0);
        QCOMPARE(asked.text,
                 QStringLiteral(
                     "These texts hold characters that an exchange file cannot carry:\n\n"
                     "Smith, Ann (review of 01/05/2023): Comprehensive_Med_Review.Findings, "
                     "DRUGS.STRENGTH (\"β\", \"≥\")\n"
                     "Jones, Ann (review of 01/05/2023): Test_Results.RESULT, DMMR.Suburb "
                     "(\"⁺\", \"ā\")\n\n"
                     "In the file each such character becomes \"?\". Choose OK to export anyway, "
                     "or Cancel to change the texts first."));
        QCOMPARE(asked.title, QStringLiteral("Export Lumira Reviews"));
        QCOMPARE(asked.icon, ui::Icon::Warning);
        QCOMPARE(asked.buttons, ui::Buttons::OkCancel);
        // Cancel is the default button, so pressing Enter does not export the changed texts.
        QCOMPARE(asked.defaultButton, ui::DefaultButton::Second);
        if (!goOn) {
            QCOMPARE(boxes.shown().size(), 1);
            // With Cancel nothing was written, not even a partial file over the older one.
            QCOMPARE(readFile(path), QByteArray("an older export"));
            return;
        }
        QCOMPARE(boxes.last().text, QStringLiteral("Export was complete."));
        QVERIFY(importInto(*m_b, path, kKeepNewest));
        // "β" and "≥" became "?" while the rest of the text is kept.
        QCOMPARE(m_b->scalar(QStringLiteral("select Findings from Comprehensive_Med_Review "
                                            "where ReviewID = ?"),
                             {kR1})
                     .toString(),
                 QStringLiteral("?-blocker for ? 2 weeks"));
        QCOMPARE(m_b->scalar(QStringLiteral("select STRENGTH from DRUGS where ReviewID = ?"), {kR1})
                     .toString(),
                 QStringLiteral("if HR ? 60 – café"));
    }

    // The doctors export asks the same, naming each doctor.
    void uncarriedCharactersOfDoctors() {
        // The first doctor has a character the file cannot carry and the second has one it can
        // ("ë"), so only the first is named.
        QVERIFY(m_a->execute(QStringLiteral("insert into Doctor (DoctorID, Name, Suburb) values "
                                            "(?, ?, ?)"),
                             {kD1, QStringLiteral("Dr Ōno"), QStringLiteral("Carlton")}));
        QVERIFY(m_a->execute(QStringLiteral("insert into Doctor (DoctorID, Name) values (?, ?)"),
                             {QStringLiteral("DDDDDDDD-0000-0000-0000-000000000002"),
                              QStringLiteral("Dr Zoë Lee")}));
        const QString path = file(QStringLiteral("doctors.drx"));
        ui::ScriptedMessageBoxes boxes;
        boxes.answer(ui::Answer::Cancel);
        clsImportExportLM ex(*m_a);
        // With Cancel the export returns false and shows only the warning.
        QVERIFY(!ex.ExportDoctors(path));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("Export Lumira Doctors"));
        QVERIFY2(boxes.last().text.contains(QStringLiteral("\n\nDr Ōno: Doctor.Name (\"Ō\")\n\n")),
                 qPrintable(boxes.last().text));
        // No doctors file is created when the export is cancelled.
        QVERIFY(!QFile::exists(path));
    }

    void doctorsRoundTrip() {
        // One doctor has many fields filled, including a null EMail and a time stamp with seconds;
        // the other has only a key and a name. Both must arrive exactly.
        QVERIFY(m_a->execute(
            QStringLiteral("insert into Doctor (DoctorID, Name, Employment_Place, EMail, Suburb, "
                           "LstModDate) values (?, ?, ?, ?, ?, ?)"),
            {kD1, QStringLiteral("Dr Zoë O’Brien"), QStringLiteral("Bay Clinic"), QString(),
             QStringLiteral("Carlton"), QDateTime(QDate(2022, 2, 2), QTime(8, 0, 1))}));
        QVERIFY(m_a->execute(
            QStringLiteral("insert into Doctor (DoctorID, Name) values (?, ?)"),
            {QStringLiteral("DDDDDDDD-0000-0000-0000-000000000002"), QStringLiteral("Dr Lee")}));
        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("doctors.drx"));
        clsImportExportLM ex(*m_a);
        QVERIFY(ex.ExportDoctors(path));
        QCOMPARE(boxes.last().text, QStringLiteral("Export was complete."));
        QCOMPARE(boxes.last().title, QStringLiteral("Export Lumira Doctors"));
        clsImportExportLM im(*m_b);
        QVERIFY(im.ImportDoctors(path));
        QCOMPARE(boxes.last().text, QStringLiteral("Import was complete."));
        // The import titles its boxes "Import Doctors", unlike the export's "Export Lumira
        // Doctors".
        QCOMPARE(boxes.last().title, QStringLiteral("Import Doctors"));
        const QString sql = QStringLiteral("select * from Doctor");
        QCOMPARE(reviewdata::rowsOf(*m_b, sql), reviewdata::rowsOf(*m_a, sql));
        QCOMPARE(reviewdata::rowsOf(*m_b, sql).size(), 2);
    }

    // A review without drugs or tests writes empty sections; importing it over an older copy
    // still takes the older copy's drugs away.
    void emptySectionsReplaceChildren() {
        addFacility(*m_a, kF1, QStringLiteral("Rosewood"));
        addReview(*m_a, kR1, kF1, QStringLiteral("new"), QDateTime(QDate(2024, 2, 1), QTime(9, 0)),
                  {});
        // The newer copy has neither drugs nor test results, so both child sections hold no rows
        // for it.
        QVERIFY(m_a->execute(QStringLiteral("delete from Test_Results")));
        addFacility(*m_b, kF1, QStringLiteral("Rosewood"));
        addReview(*m_b, kR1, kF1, QStringLiteral("old"), QDateTime(QDate(2024, 1, 1), QTime(9, 0)),
                  {"Aspirin", "Digoxin"});
        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("nodrugs.lmx"));
        QVERIFY(exportAll(path));
        QVERIFY(importInto(*m_b, path, kKeepNewest));
        // Six markers are "new". The last two places, the test result and the drug list, are empty
        // because b's older rows were removed and none came in.
        QCOMPARE(reviewState(*m_b, kR1),
                 (QStringList{"new", "new", "new", "new", "new", "new", "", ""}));
    }

    // ---- time stamps and import styles ---------------------------------------------------

    void timeStamps_data() {
        QTest::addColumn<QVariant>("local");
        QTest::addColumn<QVariant>("inFile");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("asked");
        // The two stamps are one second apart. Answers follow the row names: 1 keeps the newest
        // copy, 2 keeps the file's copy, 3 keeps the local copy.
        const QVariant older = QDateTime(QDate(2024, 1, 1), QTime(9, 0, 0));
        const QVariant newer = QDateTime(QDate(2024, 1, 1), QTime(9, 0, 1));
        QTest::newRow("older here, keep newest") << older << newer << 1 << true << true;
        QTest::newRow("newer here, keep newest") << newer << older << 1 << false << true;
        QTest::newRow("same time, keep newest") << older << older << 1 << false << true;
        QTest::newRow("newer here, keep the file's") << newer << older << 2 << true << true;
        QTest::newRow("older here, keep Lumira's") << older << newer << 3 << false << true;
        // When only one side has a stamp, the result is fixed and no question is asked: a stamp
        // only in the file replaces, even with answer 3, and a stamp only here keeps the local
        // copy, even with answer 2.
        QTest::newRow("none here, one in the file") << QVariant() << older << 3 << true << false;
        QTest::newRow("one here, none in the file") << older << QVariant() << 2 << false << false;
        // With no stamp on either side the question is asked. Keep-newest then keeps the local
        // copy, and keep-the-file's replaces it.
        QTest::newRow("none on either side, keep newest")
            << QVariant() << QVariant() << 1 << false << true;
        QTest::newRow("none on either side, keep the file's")
            << QVariant() << QVariant() << 2 << true << true;
    }
    void timeStamps() {
        QFETCH(QVariant, local);
        QFETCH(QVariant, inFile);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        QFETCH(bool, asked);
        addFacility(*m_a, kF1, QStringLiteral("Rosewood"));
        // Two reviews with the same stamps show that one answer covers every review of the import.
        addReview(*m_a, kR1, kF1, QStringLiteral("file"), inFile, {"FileDrug"});
        addReview(*m_a, kR2, kF1, QStringLiteral("file2"), inFile, {"FileDrug2"});
        addFacility(*m_b, kF1, QStringLiteral("Rosewood"));
        addReview(*m_b, kR1, kF1, QStringLiteral("local"), local, {"LocalDrug1", "LocalDrug2"});
        addReview(*m_b, kR2, kF1, QStringLiteral("local2"), local, {"LocalDrug3"});

        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("stamps.lmx"));
        QVERIFY(exportAll(path));
        QVERIFY(importInto(*m_b, path, answer));
        QCOMPARE(m_questions, asked ? 1 : 0); // once for the whole import
        QCOMPARE(reviewState(*m_b, kR1),
                 replaced ? expectedState("file", {"FileDrug"})
                          : expectedState("local", {"LocalDrug1", "LocalDrug2"}));
        QCOMPARE(reviewState(*m_b, kR2), replaced ? expectedState("file2", {"FileDrug2"})
                                                  : expectedState("local2", {"LocalDrug3"}));
        // Still two reviews: whether a review is replaced or kept, it is never duplicated.
        QCOMPARE(m_b->scalar(QStringLiteral("select count(*) from Patient_Details")).toInt(), 2);
    }

    // The program's own question window answers when nothing replaces it.
    void importStyleWindowIsAsked() {
        // Equal stamps on both sides, so the style has to be asked and the default window is used.
        const QVariant stamp = QDateTime(QDate(2024, 1, 1), QTime(9, 0));
        addFacility(*m_a, kF1, QStringLiteral("Rosewood"));
        addReview(*m_a, kR1, kF1, QStringLiteral("file"), stamp, {"FileDrug"});
        addFacility(*m_b, kF1, QStringLiteral("Rosewood"));
        addReview(*m_b, kR1, kF1, QStringLiteral("local"), stamp, {"LocalDrug"});
        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("style.lmx"));
        QVERIFY(exportAll(path));

        int shown = 0;
        // The window is modal, so a timer running every 20 ms looks for it and clicks cmdFile, the
        // button that keeps the file's copy.
        QTimer clicker;
        connect(&clicker, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() == QLatin1String("frmImportStyle")) {
                ++shown;
                QCOMPARE(modal->windowTitle(), QStringLiteral("Import Lumira Data"));
                modal->findChild<QPushButton*>(QStringLiteral("cmdFile"))->click();
            }
        });
        clicker.start(20);
        clsImportExportLM im(*m_b);
        QVERIFY(im.Import(path));
        // The window showed exactly once, and the review now holds the file's data.
        QCOMPARE(shown, 1);
        QCOMPARE(reviewState(*m_b, kR1), expectedState("file", {"FileDrug"}));
    }

    void existingFacilityKeepsLocalDetails() {
        // F1 exists in both databases with different names; F2 exists only in a.
        addFacility(*m_a, kF1, QStringLiteral("Rosewood (theirs)"));
        addFacility(*m_a, kF2, QStringLiteral("Elm Court"));
        addReview(*m_a, kR1, kF1, QStringLiteral("one"), QVariant(), {});
        addReview(*m_a, kR2, kF2, QStringLiteral("two"), QVariant(), {});
        addFacility(*m_b, kF1, QStringLiteral("Rosewood (ours)"));
        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("facilities.lmx"));
        QVERIFY(exportAll(path));
        QVERIFY(importInto(*m_b, path, kKeepNewest));
        // A facility b already has keeps b's own details, while the new facility arrives in full.
        QCOMPARE(m_b->scalar(QStringLiteral("select Name from Nursing_home where NHID = ?"), {kF1})
                     .toString(),
                 QStringLiteral("Rosewood (ours)"));
        QCOMPARE(m_b->scalar(QStringLiteral("select Name from Nursing_home where NHID = ?"), {kF2})
                     .toString(),
                 QStringLiteral("Elm Court"));
    }

    // Thirty loaded reviews take more than 1000 characters of keys: two deletions per child
    // table, and every older drug is gone.
    void childDeletionsInPieces() {
        addFacility(*m_a, kF1, QStringLiteral("Rosewood"));
        addFacility(*m_b, kF1, QStringLiteral("Rosewood"));
        QStringList ids;
        for (int i = 0; i < 30; ++i) {
            // IDs are zero-padded to twelve digits so every key has the same length.
            const QString id =
                QStringLiteral("BBBBBBBB-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0'));
            ids << id;
            addReview(*m_a, id, kF1, QStringLiteral("new"),
                      QDateTime(QDate(2024, 2, 1), QTime(0, 0)), {"New"});
            addReview(*m_b, id, kF1, QStringLiteral("old"),
                      QDateTime(QDate(2024, 1, 1), QTime(0, 0)), {"Old1", "Old2"});
        }
        const QList<QStringList> pieces = ChunkKeysForDeletion(ids);
        // 30 keys split into a first piece of 26 and a second of 4, in their original order.
        QCOMPARE(pieces.size(), 2);
        QCOMPARE(pieces.at(0).size(), 26); // 26 * 39 - 1 = 1013 characters
        QCOMPARE(pieces.at(0) + pieces.at(1), ids);

        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("thirty.lmx"));
        QVERIFY(exportAll(path));
        // The counter is passed to the trace callback through its context pointer.
        struct Count {
            int drugDeletes = 0;
        } count;
        sqlite3_trace_v2(
            m_b->handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* ctx, void*, void* text) -> int {
                // Statements as they start; triggers they fire come as "--" comments.
                const QString sql = QString::fromUtf8(static_cast<const char*>(text)).toUpper();
                // Only drug deletions that use an IN list are counted, one per piece of keys.
                if (sql.startsWith(QLatin1String("DELETE")) &&
                    sql.contains(QLatin1String("DRUGS")) && sql.contains(QLatin1String(" IN ")))
                    ++static_cast<Count*>(ctx)->drugDeletes;
                return 0;
            },
            &count);
        QVERIFY(importInto(*m_b, path, kKeepNewest));
        // Tracing is switched off before the checks below, so their own statements are not counted
        // and the callback never points at a counter that no longer exists.
        sqlite3_trace_v2(m_b->handle(), 0, nullptr, nullptr);
        QCOMPARE(count.drugDeletes, 2);
        // None of b's older drugs are left, so both pieces of keys took effect.
        QCOMPARE(m_b->scalar(QStringLiteral("select count(*) from DRUGS where NAME like 'Old*'"))
                     .toInt(),
                 0);
        QCOMPARE(
            m_b->scalar(QStringLiteral("select count(*) from DRUGS where NAME = 'New'")).toInt(),
            30);
    }

    // ---- files that must be refused ------------------------------------------------------

    void openFileFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // Each row names a way to fail and the exact message, with %1 as the path. Only the last
        // row exports; the others import into b.
        QTest::newRow("missing") << "missing"
                                 << "Import file does not exist.\n\"%1\""
                                 << "Import Lumira Reviews";
        QTest::newRow("foreign") << "foreign"
                                 << "File is not a Lumira Export/Import file.\n\"%1\""
                                 << "Import Lumira Reviews";
        QTest::newRow("empty file") << "empty"
                                    << "File is not a Lumira Export/Import file.\n\"%1\""
                                    << "Import Lumira Reviews";
        QTest::newRow("a folder") << "folder"
                                  << "Error 75, Path/File access error\n(Import file is \"%1\")"
                                  << "Import Lumira Reviews";
        QTest::newRow("export into a missing folder")
            << "nofolder"
            << "Error 76, Path not found\n(Export file is \"%1\")"
            << "Export Lumira Reviews";
    }
    void openFileFailures() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QString path = file(QStringLiteral("x.lmx"));
        if (kind == QLatin1String("foreign"))
            writeFile(path, "\x0fLumira Reviewz\r\n");
        else if (kind == QLatin1String("empty"))
            writeFile(path, QByteArray());
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("nofolder"))
            path = file(QStringLiteral("nowhere/x.lmx"));
        const QStringList before = reviewdata::exactContents(*m_b);
        ui::ScriptedMessageBoxes boxes;
        clsImportExportLM ex(*m_b);
        // b is the source for the export as well. It has no reviews, but the failure comes from
        // the path before any reading.
        const bool ok =
            kind == QLatin1String("nofolder")
                ? ex.Export(QStringLiteral("select ReviewID from patient_details"), path)
                : ex.Import(path);
        QVERIFY(!ok);
        QCOMPARE(boxes.shown().size(), 1); // nothing after OpenFile's own message
        // The path goes into the message as given, without native separators, unlike refusedText.
        QCOMPARE(boxes.last().text, text.arg(path));
        QCOMPARE(boxes.last().title, title);
        QCOMPARE(reviewdata::exactContents(*m_b), before);
        // A failed export leaves no file and no folder behind.
        QVERIFY(!QFile::exists(file(QStringLiteral("nowhere/x.lmx"))));
    }

    void wrongKindOfFile_data() {
        QTest::addColumn<bool>("doctorsIntoReviews");
        QTest::newRow("doctors file to the review import") << true;
        QTest::newRow("review file to the doctors import") << false;
    }
    void wrongKindOfFile() {
        QFETCH(bool, doctorsIntoReviews);
        // Database a holds both a doctor and a review, so each file is a real export of its kind.
        QVERIFY(m_a->execute(QStringLiteral("insert into Doctor (DoctorID, Name) values (?, ?)"),
                             {kD1, QStringLiteral("Dr Lee")}));
        addFacility(*m_a, kF1, QStringLiteral("Rosewood"));
        addReview(*m_a, kR1, kF1, QStringLiteral("one"), QVariant(), {"Aspirin"});
        addFacility(*m_b, kF2, QStringLiteral("Elm Court"));
        // The file has no extension, so the importers cannot judge it by its name.
        const QString path = file(QStringLiteral("wrong"));
        ui::ScriptedMessageBoxes boxes;
        clsImportExportLM ex(*m_a);
        QVERIFY(doctorsIntoReviews
                    ? ex.ExportDoctors(path)
                    : ex.Export(QStringLiteral("select ReviewID from patient_details"), path));
        const QStringList before = reviewdata::exactContents(*m_b);
        // Boxes from the export are cleared, so only the import's single message is counted.
        boxes.clear();
        clsImportExportLM im(*m_b);
        QVERIFY(!(doctorsIntoReviews ? im.Import(path) : im.ImportDoctors(path)));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().icon, ui::Icon::Critical);
        if (doctorsIntoReviews) {
            QCOMPARE(boxes.last().text, refusedText(path));
            QCOMPARE(boxes.last().title, QStringLiteral("Import Lumira Reviews"));
            // The log records an error entry for the import and ends with the failure line.
            QVERIFY(log().contains(QStringLiteral("\tclsImportExportLM.Import.2: ")));
            QVERIFY(log().endsWith(QStringLiteral("\tLumira Reviews import failed\n")));
        } else {
            QCOMPARE(boxes.last().text,
                     QStringLiteral("Doctors import failed.\nThe file is damaged or incomplete, "
                                    "or it is not a Doctors file; nothing was imported.\n\"%1\"")
                         .arg(QDir::toNativeSeparators(path)));
            QCOMPARE(boxes.last().title, QStringLiteral("Import Doctors"));
            QVERIFY(log().contains(QStringLiteral("\tclsImportExportLM.ImportDoctors.2: ")));
            QVERIFY(log().endsWith(QStringLiteral("\tDoctors import failed\n")));
        }
        QCOMPARE(reviewdata::exactContents(*m_b), before);
        // No transaction is left open after the refused file.
        QVERIFY(!m_b->inTransaction());
    }

    // A file is read to its end before anything is written: one whose sections, counts and
    // length do not account for every byte is refused by name, and the database is left as it
    // was, without even a change rolled back.
    void damagedFilesChangeNothing_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<double>("where");
        QTest::newRow("header only") << "cut" << 0.0;
        QTest::newRow("cut in the reviews") << "cut" << 0.4;
        QTest::newRow("last byte missing") << "cut" << 1.0;
        QTest::newRow("drug rows claimed beyond their end") << "more drugs" << 0.0;
        QTest::newRow("drug rows lowered, the last left unread") << "fewer drugs" << 0.0;
        QTest::newRow("100 garbage bytes appended") << "garbage" << 0.0;
        QTest::newRow("an empty section after the last") << "empty section" << 0.0;
        QTest::newRow("the drugs section again at the end") << "drugs again" << 0.0;
        QTest::newRow("the reviews section repeated") << "reviews twice" << 0.0;
    }
    void damagedFilesChangeNothing() {
        QFETCH(QString, damage);
        QFETCH(double, where);
        addFacility(*m_a, kF1, QStringLiteral("Rosewood"));
        addFacility(*m_b, kF1, QStringLiteral("Rosewood"));
        // Five reviews on each side, each with one drug, so the drug section's row count is 5.
        for (int i = 0; i < 5; ++i) {
            const QString id =
                QStringLiteral("CCCCCCCC-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0'));
            addReview(*m_a, id, kF1, QStringLiteral("new"),
                      QDateTime(QDate(2024, 2, 1), QTime(0, 0)), {"New"});
            addReview(*m_b, id, kF1, QStringLiteral("old"),
                      QDateTime(QDate(2024, 1, 1), QTime(0, 0)), {"Old"});
        }
        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("damaged.lmx"));
        QVERIFY(exportAll(path));
        QByteArray bytes = readFile(path);
        // Facilities, reviews, test results, drugs (and what follows), then the end.
        const QList<qsizetype> starts = sectionStarts(bytes);
        QVERIFY(starts.size() >= 5);
        if (damage == QLatin1String("cut")) {
            // The first byte gives the header length, so header is where the first section begins.
            // At 0.0 the file keeps only its header; at 0.4 it keeps the header and 40% of the
            // rest; at 1.0 it loses its last byte.
            const int header = 1 + uchar(bytes.at(0));
            bytes.truncate(where >= 1.0 ? bytes.size() - 1
                                        : header + int((bytes.size() - header) * where));
        } else if (damage.endsWith(QLatin1String("drugs"))) {
            // starts at index 3 is the drugs section: facilities, reviews, test results, then
            // drugs.
            const qsizetype at = rowCountAt(bytes, starts.at(3));
            const qint32 rows = qFromLittleEndian<qint32>(bytes.constData() + at);
            QCOMPARE(rows, 5);
            // Claiming 6 rows makes the reader run past the section's end. Claiming 4 leaves the
            // fifth drug row to be read as if it were the next section.
            qToLittleEndian<qint32>(damage.startsWith(QLatin1String("more")) ? rows + 1 : rows - 1,
                                    bytes.data() + at);
        } else if (damage == QLatin1String("garbage")) {
            for (int i = 0; i < 100; ++i)
                bytes += char(0xA5 ^ (i * 37));
        } else if (damage == QLatin1String("empty section")) {
            bytes += QByteArray(6, '\0');
        } else if (damage == QLatin1String("drugs again")) {
            // The drugs section is copied from its start to the start of the next section and
            // appended after everything else.
            bytes += bytes.mid(starts.at(3), starts.at(4) - starts.at(3));
        } else {
            // The reviews section is inserted again right after itself, before the test results
            // section.
            bytes.insert(starts.at(2), bytes.mid(starts.at(1), starts.at(2) - starts.at(1)));
        }
        writeFile(path, bytes);
        const QStringList before = reviewdata::exactContents(*m_b);
        // The total change count of the connection is taken before the import. Equal counts
        // afterwards show that nothing was written at all.
        const int changes = sqlite3_total_changes(m_b->handle());
        boxes.clear();
        // Keep-newest would replace all five reviews if the file were read, so any write would
        // show up in the checks.
        QVERIFY(!importInto(*m_b, path, kKeepNewest));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text, refusedText(path));
        QCOMPARE(boxes.last().title, QStringLiteral("Import Lumira Reviews"));
        QCOMPARE(boxes.last().icon, ui::Icon::Critical);
        QCOMPARE(sqlite3_total_changes(m_b->handle()), changes);
        QCOMPARE(reviewdata::exactContents(*m_b), before);
        QVERIFY(!m_b->inTransaction());
        QVERIFY(log().contains(QStringLiteral("\tclsImportExportLM.Import.")));
        QVERIFY(log().endsWith(QStringLiteral("\tLumira Reviews import failed\n")));
    }

    // Names and identifiers are the file's: nothing it says may reach a statement unchecked.
    // Names are refused before anything is read into the database, values as they are met.
    void hostileFilesAreRefused_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("unread");
        QTest::newRow("review id with a quote") << "quote" << false;
        QTest::newRow("facility id of a review not an identifier") << "nhid" << false;
        QTest::newRow("a table the section has no business with") << "table" << true;
        QTest::newRow("a field name with brackets") << "field" << true;
        QTest::newRow("lower-case review id") << "lower" << false;
    }
    void hostileFilesAreRefused() {
        QFETCH(QString, what);
        QFETCH(bool, unread);
        addFacility(*m_b, kF1, QStringLiteral("Rosewood"));
        addReview(*m_b, kR1, kF1, QStringLiteral("old"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                  {"Old"});
        const QStringList before = reviewdata::exactContents(*m_b);

        // Only hand-made files can carry these values. Each case damages one name or value, and
        // the rest are proper.
        Section facilities{{"nursing_home]nhid", "nursing_home]name"}, {{kF2, "New place"}}};
        QString reviewId = kR2;
        QString nhid = kF2;
        if (what == QLatin1String("quote"))
            reviewId = QStringLiteral("x' or '1'='1");
        else if (what == QLatin1String("lower"))
            reviewId = kR2.toLower();
        else if (what == QLatin1String("nhid"))
            nhid = QStringLiteral("') --");
        else if (what == QLatin1String("table"))
            facilities.names[1] = QStringLiteral("system_parameters]company");
        else if (what == QLatin1String("field"))
            facilities.names[1] = QStringLiteral("nursing_home]name]; drop table doctor");
        // The therapy row carries the same review ID, so a tampered ID reaches a child table as
        // well as Patient_Details.
        const Section reviews{{"patient_details]reviewid", "patient_details]nhid",
                               "patient_details]surname", "therapy]reviewid"},
                              {{reviewId, nhid, "Hacker", reviewId}}};
        const QString path = file(QStringLiteral("hostile.lmx"));
        writeFile(path, handMadeFile({facilities, reviews, emptySection(), emptySection()}));

        ui::ScriptedMessageBoxes boxes;
        const int changes = sqlite3_total_changes(m_b->handle());
        // Keep-from-file is the answer, so a value that passed its checks would be written.
        QVERIFY(!importInto(*m_b, path, kKeepFromFile));
        QCOMPARE(boxes.last().text,
                 unread ? refusedText(path) : QStringLiteral("Lumira Reviews import failed."));
        QCOMPARE(reviewdata::exactContents(*m_b), before);
        if (unread)
            QCOMPARE(sqlite3_total_changes(m_b->handle()), changes);
        // Every case is logged as a file-format error.
        QVERIFY(log().contains(QStringLiteral("Invalid file format")));
    }

    // The same hand-made file with proper values loads: the refusals above are about the values.
    void handMadeFileLoads() {
        // Same structure as the hostile file, but with proper IDs and names, and an agent for
        // therapy.
        const Section facilities{{"nursing_home]nhid", "nursing_home]name"}, {{kF2, "New place"}}};
        const Section reviews{{"patient_details]reviewid", "patient_details]nhid",
                               "patient_details]surname", "therapy]reviewid", "therapy]agent"},
                              {{kR2, kF2, "Ng", kR2, "penicillin"}}};
        const QString path = file(QStringLiteral("made.lmx"));
        writeFile(path, handMadeFile({facilities, reviews, emptySection(), emptySection()}));
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(importInto(*m_b, path, kKeepFromFile));
        QCOMPARE(
            m_b->scalar(QStringLiteral("select Surname from Patient_Details where ReviewID = ?"),
                        {kR2})
                .toString(),
            QStringLiteral("Ng"));
        QCOMPARE(m_b->scalar(QStringLiteral("select agent from therapy where ReviewID = ?"), {kR2})
                     .toString(),
                 QStringLiteral("penicillin"));
        // Required fields the file leaves out are filled as a new row's.
        QCOMPARE(
            m_b->scalar(QStringLiteral("select WorkflowRequired from Patient_Details")).toInt(), 0);
        // A facility's EMail becomes an empty string, not null, when the file leaves it out.
        QCOMPARE(m_b->scalar(QStringLiteral("select EMail from Nursing_home")).toString(),
                 QString(""));
    }

    // ---- cancel --------------------------------------------------------------------------

    void cancelledImportRollsBack() {
        addFacility(*m_a, kF1, QStringLiteral("Rosewood"));
        addFacility(*m_b, kF1, QStringLiteral("Rosewood"));
        addReview(*m_a, kR1, kF1, QStringLiteral("new"), QDateTime(QDate(2024, 2, 1), QTime(0, 0)),
                  {"New"});
        // R2 has no stamp and does not exist in b, so it would be added if the import were not
        // cancelled.
        addReview(*m_a, kR2, kF1, QStringLiteral("new2"), QVariant(), {"New"});
        addReview(*m_b, kR1, kF1, QStringLiteral("old"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                  {"Old"});
        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("cancel.lmx"));
        QVERIFY(exportAll(path));
        const QStringList before = reviewdata::exactContents(*m_b);

        // Every look at the clock is a second later: every row reports progress.
        auto tick = std::make_shared<qint64>(0);
        const QDateTime start = m_now;
        // The counter is shared by the copies of the lambda, so each clock read advances one
        // second.
        sys::setClock([tick, start] { return start.addSecs((*tick)++); });
        // The user presses Cancel as soon as the progress window shows.
        int cancels = 0;
        // A zero-delay single shot fires once the event loop runs, which happens while the import
        // shows its progress window. It clicks Cancel on the visible window.
        QTimer::singleShot(0, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<lumira::frmProgress*>(w); p && p->isVisible()) {
                    QCOMPARE(p->lblTask->text(), QStringLiteral("Importing review data ..."));
                    p->cmdCancel->click();
                    ++cancels;
                }
        });
        boxes.clear();
        // Keep-newest needs no question here, so the cancel is the only thing that stops the
        // import.
        QVERIFY(!importInto(*m_b, path, kKeepNewest));
        QCOMPARE(cancels, 1);
        QCOMPARE(boxes.shown().size(), 1);
        // A cancel gives the short failure message, not the refusal with a path.
        QCOMPARE(boxes.last().text, QStringLiteral("Lumira Reviews import failed."));
        QCOMPARE(reviewdata::exactContents(*m_b), before);
        QVERIFY(log().endsWith(QStringLiteral("\tLumira Reviews import failed\n")));
        // The log ends with the failure line but holds no error entry from Import.
        QVERIFY(
            !log().contains(QStringLiteral("clsImportExportLM.Import."))); // a cancel is no error
    }

    void cancelledExportLeavesNoFile() {
        addFacility(*m_a, kF1, QStringLiteral("Rosewood"));
        addReview(*m_a, kR1, kF1, QStringLiteral("one"), QVariant(), {"Aspirin"});
        auto tick = std::make_shared<qint64>(0);
        const QDateTime start = m_now;
        // The clock again moves one second per read, so the export reports progress and the window
        // is shown.
        sys::setClock([tick, start] { return start.addSecs((*tick)++); });
        // Hiding the progress window is treated the same as Cancel.
        QTimer::singleShot(0, this, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<lumira::frmProgress*>(w); p && p->isVisible())
                    p->hide(); // closing the window counts as Cancel
        });
        ui::ScriptedMessageBoxes boxes;
        const QString path = file(QStringLiteral("cancelled.lmx"));
        // An older file at the path is removed by the cancelled export. This differs from a Cancel
        // at the character warning, which leaves the older file as it was.
        writeFile(path, "an older export");
        QVERIFY(!exportAll(path));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("Export was cancelled."));
        QCOMPARE(boxes.last().title, QStringLiteral("Export Lumira Reviews"));
        QCOMPARE(boxes.last().icon, ui::Icon::Warning);
        QVERIFY(!QFile::exists(path));
    }
};

// QTEST_MAIN creates the QApplication that the modal windows, timers and progress windows above
// need, and runs every private slot as a test.
QTEST_MAIN(TestExchangeFiles)
#include "tst_exchange_files.moc"
