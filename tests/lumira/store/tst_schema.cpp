// A new reviews database holds exactly the tables, keys and rows the program expects.
#include "db/Database.h"
#include "db/Recordset.h"
#include "store/ReviewSchema.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace db;

// One database is shared by all slots, which QtTest runs in declaration order;
// homeReviewRowNeedsOnlyItsKey deletes the row it adds, so the shared file ends as it was made.
class tst_Schema : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    Database m_db;

private slots:
    void initTestCase() {
        QString error;
        const QString path = m_dir.filePath(QStringLiteral("Lumira.mdb"));
        QVERIFY2(ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error),
                 qPrintable(error));
        QVERIFY(m_db.open(path));
    }

    // Names are compared exactly, in case and in order, so "DRUGS" and "therapy" must be spelled
    // as created.
    void tables() {
        QCOMPARE(
            m_db.tableNames(),
            QStringList({"Abbreviations", "Comprehensive_Med_Review", "DMMR", "DRUGS", "Doctor",
                         "Intervention_Record_Form", "Medical_Problems", "Nursing_home",
                         "Patient_Details", "Patient_History", "ReportSections",
                         "System_Parameters", "Test_Results", "User_Details", "therapy"}));
    }

    void columnsAndKeys_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("columns");
        // Each index is written as name(fields) in the order of TableDef::indexes, joined by
        // single spaces; an empty string, as for System_Parameters, means the table has no
        // indexes.
        QTest::addColumn<QString>("indexes"); // name(fields)! for unique
        QTest::newRow("Patient_Details")
            << "Patient_Details" << 30
            << "LstModDate(LstModDate) NHID(NHID) OnePatient(Surname,Name,NHID) "
               "PrimaryKey(ReviewID)! Selected(Selected)";
        QTest::newRow("Patient_History") << "Patient_History" << 26 << "PrimaryKey(ReviewID)!";
        QTest::newRow("Medical_Problems") << "Medical_Problems" << 36 << "PrimaryKey(ReviewID)!";
        QTest::newRow("therapy") << "therapy" << 5 << "PrimaryKey(ReviewID)!";
        QTest::newRow("Test_Results") << "Test_Results" << 4 << "ReviewID(ReviewID)";
        QTest::newRow("DRUGS")
            << "DRUGS" << 12
            << "DrugDisplayOrder(ReviewID,SeqDisplay) DrugLookup(DrugLookup,ModDate) "
               "DrugLookupExact(NAME,ModDate) ReviewID(ReviewID)";
        QTest::newRow("Comprehensive_Med_Review")
            << "Comprehensive_Med_Review" << 7 << "PrimaryKey(ReviewID)!";
        QTest::newRow("Intervention_Record_Form")
            << "Intervention_Record_Form" << 90 << "PrimaryKey(ReviewID)!";
        QTest::newRow("DMMR") << "DMMR" << 27 << "PrimaryKey(ReviewID)!";
        QTest::newRow("Nursing_home") << "Nursing_home" << 12 << "PrimaryKey(NHID)!";
        QTest::newRow("Doctor") << "Doctor" << 13 << "PrimaryKey(DoctorID)!";
        QTest::newRow("User_Details") << "User_Details" << 12 << "PrimaryKey(UserID)!";
        QTest::newRow("ReportSections")
            << "ReportSections" << 6 << "PrimaryKey(ReportName,SecSeq)!";
        QTest::newRow("Abbreviations")
            << "Abbreviations" << 3
            << "AbbreviationID(AbbreviationID) AbbreviationKeyword(Keyword) "
               "PrimaryKey(AbbreviationID)!";
        QTest::newRow("System_Parameters") << "System_Parameters" << 16 << "";
    }

    void columnsAndKeys() {
        QFETCH(QString, table);
        QFETCH(int, columns);
        QFETCH(QString, indexes);
        // Columns and indexes are checked against the definition read back from the file.
        const TableDef t = m_db.tableDef(table);
        QCOMPARE(t.fields.size(), columns);
        QStringList seen;
        for (const IndexDef& i : t.indexes)
            seen << i.name + QLatin1Char('(') + i.fields.join(QLatin1Char(',')) + QLatin1Char(')') +
                        (i.unique ? QStringLiteral("!") : QString());
        QCOMPARE(seen.join(QLatin1Char(' ')), indexes);
    }

    // Sizes are in characters for text; Date and Double have 8, Long 4, Boolean 1 and Memo 0. A
    // default of "\"\"" is a quoted empty string, while "" means no default.
    void fieldProperties_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("defaultValue");
        QTest::newRow("surname") << "Patient_Details"
                                 << "Surname" << int(dbText) << 50 << false << "";
        QTest::newRow("height") << "Patient_Details"
                                << "Height" << int(dbText) << 7 << false << "";
        QTest::newRow("dob") << "Patient_Details"
                             << "DOB" << int(dbDate) << 8 << false << "";
        QTest::newRow("deceased") << "Patient_Details"
                                  << "Deceased" << int(dbBoolean) << 1 << true << "0";
        QTest::newRow("workflow") << "Patient_Details"
                                  << "WorkflowRequired" << int(dbLong) << 4 << true << "";
        QTest::newRow("social") << "Patient_Details"
                                << "RelSocHist" << int(dbMemo) << 0 << false << "";
        QTest::newRow("review id") << "Patient_Details"
                                   << "ReviewID" << int(dbText) << 40 << true << "";
        QTest::newRow("drug name") << "DRUGS"
                                   << "NAME" << int(dbText) << 255 << false << "";
        QTest::newRow("display") << "DRUGS"
                                 << "SeqDisplay" << int(dbDouble) << 8 << false << "";
        QTest::newRow("test date") << "Test_Results"
                                   << "DATE" << int(dbText) << 15 << false << "";
        QTest::newRow("pack") << "Patient_History"
                              << "PackPerDay" << int(dbText) << 12 << false << "";
        QTest::newRow("dmmr suburb") << "DMMR"
                                     << "Suburb" << int(dbText) << 25 << true << "\"\"";
        QTest::newRow("dmmr memo") << "DMMR"
                                   << "HandlingAndExpiry" << int(dbMemo) << 0 << true << "\"\"";
        QTest::newRow("facility mail") << "Nursing_home"
                                       << "EMail" << int(dbText) << 50 << true << "\"\"";
        QTest::newRow("doctor mail") << "Doctor"
                                     << "EMail" << int(dbText) << 50 << true << "\"\"";
        QTest::newRow("user fax") << "User_Details"
                                  << "Fax" << int(dbText) << 20 << true << "\"\"";
        QTest::newRow("user state") << "User_Details"
                                    << "State" << int(dbText) << 17 << true << "\"\"";
        QTest::newRow("user mobile") << "User_Details"
                                     << "Mobile" << int(dbText) << 20 << false << "";
        QTest::newRow("title") << "ReportSections"
                               << "SecTitle" << int(dbText) << 50 << true << "";
        QTest::newRow("keyword") << "Abbreviations"
                                 << "Keyword" << int(dbText) << 20 << true << "";
        QTest::newRow("font size") << "System_Parameters"
                                   << "PrintFontSize" << int(dbText) << 3 << false << "";
        QTest::newRow("clin sig") << "Intervention_Record_Form"
                                  << "ClinSig" << int(dbText) << 50 << false << "";
        QTest::newRow("nocom") << "Intervention_Record_Form"
                               << "NOCOM8" << int(dbBoolean) << 1 << true << "0";
    }

    void fieldProperties() {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(bool, required);
        QFETCH(QString, defaultValue);
        const TableDef t = m_db.tableDef(table);
        const FieldDef* f = t.field(field);
        QVERIFY(f);
        QCOMPARE(f->type, type);
        QCOMPARE(f->size, size);
        QCOMPARE(f->required, required);
        QCOMPARE(f->defaultValue, defaultValue);
        // Every field in the table above must also accept a zero-length value.
        QVERIFY(f->allowZeroLength);
    }

    // Intervention_Record_Form has 90 columns; positions 0, 52, 53, 83 and the last one (89) pin
    // down their order.
    void interventionColumnsInOrder() {
        const TableDef t = m_db.tableDef(QStringLiteral("Intervention_Record_Form"));
        QStringList names;
        for (const FieldDef& f : t.fields)
            names << f.name;
        QCOMPARE(names.first(), QStringLiteral("REVIEWDATE"));
        QCOMPARE(names.at(52), QStringLiteral("RR3"));
        QCOMPARE(names.at(53), QStringLiteral("REC"));
        QCOMPARE(names.at(83), QStringLiteral("NOCOM8"));
        QCOMPARE(names.last(), QStringLiteral("ReviewID"));
    }

    // The settings table must hold exactly one row, with each value compared as a QVariant;
    // QVariant() stands for a Null field.
    void settingsRow() {
        Recordset rs(m_db);
        QVERIFY(rs.openTable(QStringLiteral("System_Parameters")));
        QCOMPARE(rs.recordCount(), 1);
        const QList<QPair<QString, QVariant>> expected = {{"Company", QString("")},
                                                          {"Version", QString("")},
                                                          {"DBRevision", 20},
                                                          {"Viewport", false},
                                                          {"Tabs", false},
                                                          {"PrintSynch", QVariant()},
                                                          {"PrintFont", QVariant()},
                                                          {"Preview", false},
                                                          {"PrintAll", false},
                                                          {"Copies", 1},
                                                          {"PrintFontSize", QVariant()},
                                                          {"WarnReviewDaysOld", 180},
                                                          {"FollowUpDaysOld", 14},
                                                          {"WorkflowDefault", 251663167},
                                                          {"DrugSortOrder", QString("FSID")},
                                                          {"LookupPurpose", true}};
        for (const auto& [name, value] : expected)
            QCOMPARE(rs.value(name), value);
    }

    // Sorting by ReportName descending puts PMP rows before CMR rows; in the rows shown, index 3
    // holds PMP 4, and CMR 9 sits at index 24.
    void reportSections() {
        Recordset rs(m_db);
        QVERIFY(rs.open(
            QStringLiteral("select * from ReportSections order by ReportName desc, SecSeq")));
        QCOMPARE(rs.recordCount(), 28);
        QStringList rows;
        for (; !rs.eof(); rs.moveNext())
            rows << QStringLiteral("%1 %2 [%3] %4%5 %6")
                        .arg(rs.value("ReportName").toString())
                        .arg(rs.value("SecSeq").toInt())
                        .arg(rs.value("SecTitle").toString())
                        .arg(rs.value("SecOptional").toBool() ? "T" : "F")
                        .arg(rs.value("SecPrint").toBool() ? "T" : "F")
                        .arg(rs.value("Workflow").toInt());
        QCOMPARE(rows.at(3), QStringLiteral("PMP 4 [    Smoking History] TT 0"));
        QCOMPARE(rows.at(8), QStringLiteral("PMP 9 [    Significant Surgical History] TT 4"));
        QCOMPARE(rows.at(14), QStringLiteral("PMP 15 [    Current Medications] FT 32"));
        QCOMPARE(rows.at(24), QStringLiteral("CMR 9 [Summary of Results / Outcomes] TT 67108864"));
        QCOMPARE(rows.at(26), QStringLiteral("CMR 11 [Nurse's Notes] TF 0"));
        QCOMPARE(rows.at(27), QStringLiteral("CMR 12 [Doctor's Declaration] TF 0"));
    }

    // These tables start with no rows at all.
    void emptyOfPeopleAndPlaces() {
        for (const char* t : {"Patient_Details", "Nursing_home", "Doctor", "User_Details",
                              "Abbreviations", "DRUGS"})
            QCOMPARE(
                m_db.scalar(QStringLiteral("select count(*) from ") + QLatin1String(t)).toInt(), 0);
    }

    // Only the key is given, so Addr1 must take its '' default and VaccFlu false. The row is
    // deleted afterwards with Jet's "delete *" form.
    void homeReviewRowNeedsOnlyItsKey() {
        QVERIFY2(m_db.execute(QStringLiteral("INSERT INTO DMMR (ReviewID) VALUES ('R')")),
                 qPrintable(m_db.lastError().text));
        QCOMPARE(m_db.scalar(QStringLiteral("select Addr1 from DMMR")), QVariant(QString("")));
        QCOMPARE(m_db.scalar(QStringLiteral("select VaccFlu from DMMR")), QVariant(false));
        QVERIFY(m_db.execute(QStringLiteral("delete * from DMMR")));
    }

    // The notes kind creates a separate file with its own two tables.
    void notesDatabase() {
        QString error;
        const QString path = m_dir.filePath(QStringLiteral("LMNotes.mdb"));
        QVERIFY(ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Notes, &error));
        Database notes;
        QVERIFY(notes.open(path));
        QCOMPARE(notes.tableNames(),
                 (QStringList{QStringLiteral("Notes"), QStringLiteral("OwnDrugs")}));
        const TableDef t = notes.tableDef(QStringLiteral("Notes"));
        QVERIFY(t.index(QStringLiteral("NotesID")) && t.index(QStringLiteral("NotesID"))->unique);
        QVERIFY(t.field(QStringLiteral("Keywords")) && t.field(QStringLiteral("FullText")));
        // Never over an existing file.
        QVERIFY(!ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Notes, &error));
        QVERIFY(QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(tst_Schema)
#include "tst_schema.moc"
