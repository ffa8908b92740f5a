// What the save and send window decides without a window: the file's default name and the
// characters it may hold, the reports folder, the doctor and facility of a selection and their
// remembered addresses, the mail's recipients and xdg-email's arguments, and the "Posted / sent"
// task a printed review gets.
#include "../ReviewFixture.h"
#include "ReportFileName.h"
#include "ReportMail.h"
#include "ReportRecipients.h"
#include "SentTask.h"
#include "db/Recordset.h"
#include "review/WorkflowStage.h"

#include <QTemporaryDir>
#include <QTest>

// Runs the save-and-send window's decisions as plain functions against a fresh database for each
// test row, which starts with two facilities and no doctors or reviews.
class TestReportFiles : public QObject {
    Q_OBJECT
private slots:
    // Each row gets its own temporary folder and database, so rows never see one another's
    // doctors, reviews or stored addresses; a failed makeDatabase stops the row with its error
    // text.
    void init();
    // The connection is closed first, and then the temporary folder is deleted along with the
    // database file inside it.
    void cleanup();
    void defaultName_data();
    void defaultName();
    void typedNameIsCleaned_data();
    void typedNameIsCleaned();
    void namesStayInTheReportsFolder_data();
    void namesStayInTheReportsFolder();
    void recipientsOfTheSelection();
    void aSharedDoctorNameIsNobody();
    void rememberedAddresses();
    void mailRecipients_data();
    void mailRecipients();
    void xdgEmailArguments();
    void plainAddresses_data();
    void plainAddresses();
    void sentTaskAfterPrinting_data();
    void sentTaskAfterPrinting();

private:
    // Inserts a Doctor row under a fresh id and returns that id, so a test can read the row back
    // later, as rememberedAddresses does.
    QString addDoctor(const QString& name, const QString& email);
    // Returns the first column of the first row, or an invalid QVariant when the query fails or
    // finds nothing, so a missing row compares unequal to any expected text.
    QVariant value(const QString& sql, const QVariantList& params);

    // Held through a pointer so that init can make a new folder each time and cleanup can delete
    // it with reset.
    std::unique_ptr<QTemporaryDir> m_dir;
    db::Database m_db;
    // The NHIDs that addFacility returned in init.
    QString m_lodge, m_manor;
};

void TestReportFiles::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QString error;
    const QString path = fixture::makeDatabase(m_dir->path(), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    QVERIFY(m_db.open(path));
    m_lodge = fixture::addFacility(m_db, QStringLiteral("Wattle Lodge"));
    m_manor = fixture::addFacility(m_db, QStringLiteral("Banksia Manor"));
}

void TestReportFiles::cleanup() {
    m_db.close();
    m_dir.reset();
}

QString TestReportFiles::addDoctor(const QString& name, const QString& email) {
    const QString id = fixture::newId();
    fixture::insert(m_db, QStringLiteral("Doctor"),
                    {{"DoctorID", id}, {"Name", name}, {"EMail", email}});
    return id;
}

QVariant TestReportFiles::value(const QString& sql, const QVariantList& params) {
    db::Recordset rs(m_db);
    if (!rs.open(sql, db::RecordsetType::Snapshot, params) || rs.eof())
        return QVariant();
    return rs.value(0);
}

// For one review, the entry text loses its comma and the date is written as yyyyMMdd: "Smith, Ann
// - 5/03/2004" with 5 March 2004 gives "Smith Ann 20040305", and with no date the text stays
// "Smith Ann - ". Several reviews give the facility name and the day passed in, which is 14
// December 2026, so 20261214. "All Nursing Homes", or a name that cleans down to nothing, falls
// back to "MMRs" and that day.
void TestReportFiles::defaultName_data() {
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("facility");
    QTest::addColumn<QString>("name");
    const QDate march(2004, 3, 5);
    QTest::newRow("one review: the comma goes")
        << true << "Smith, Ann - 5/03/2004" << march << "All Nursing Homes"
        << "Smith Ann 20040305";
    QTest::newRow("one review without a date")
        << true << "Smith, Ann - " << QDate() << "Wattle Lodge"
        << "Smith Ann - ";
    QTest::newRow("several reviews of one facility") << false << "" << QDate() << "Wattle Lodge"
                                                     << "Wattle Lodge 20261214";
    QTest::newRow("a facility's refused characters")
        << false << "" << QDate() << "St. Mary's Hostel"
        << "St Marys Hostel 20261214";
    QTest::newRow("every facility") << false << "" << QDate() << "All Nursing Homes"
                                    << "MMRs20261214";
    QTest::newRow("nothing left after cleaning") << true << "..., ..." << QDate() << ""
                                                 << "MMRs20261214";
}

// The day is passed in, so the expected names do not depend on the clock.
void TestReportFiles::defaultName() {
    QFETCH(bool, single);
    QFETCH(QString, entry);
    QFETCH(QDate, date);
    QFETCH(QString, facility);
    QFETCH(QString, name);
    lmprint::SelectedEntry e;
    e.single = single;
    e.text = entry;
    e.date = date;
    QCOMPARE(lmprint::DefaultReportFileName(e, facility, QDate(2026, 12, 14)), name);
}

// removedBefore counts only the removed characters that stood before the caret. With
// "../../etc/passwd" and the caret at 16, four dots and three slashes go, which makes 7. With
// "Zoë.rtf" and the caret at 3, only the ë at index 2 counts, so 1, even though the dot is removed
// as well.
void TestReportFiles::typedNameIsCleaned_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("removedBefore");
    QTest::newRow("plain") << "Smith Ann-2004_1" << 16 << "Smith Ann-2004_1" << 0;
    QTest::newRow("path pasted") << "../../etc/passwd" << 16 << "etcpasswd" << 7;
    QTest::newRow("caret in the middle") << "a/b/c" << 2 << "abc" << 1;
    QTest::newRow("accents and dots") << "Zoë.rtf" << 3 << "Zortf" << 1;
}

void TestReportFiles::typedNameIsCleaned() {
    QFETCH(QString, pasted);
    QFETCH(int, caret);
    QFETCH(QString, kept);
    QFETCH(int, removedBefore);
    // Starting at -1 shows that the count is written even when nothing is removed.
    int removed = -1;
    QCOMPARE(lmprint::CleanFileName(pasted, caret, &removed), kept);
    QCOMPARE(removed, removedBefore);
}

// A name is refused when it is empty, blank or "..", or when it holds a slash or a backslash.
void TestReportFiles::namesStayInTheReportsFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("a name") << "Smith Ann 20040305" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces") << "   " << false;
    QTest::newRow("up a folder") << ".." << false;
    QTest::newRow("a path") << "x/y" << false;
    QTest::newRow("absolute") << "/tmp/x" << false;
    QTest::newRow("backslash") << "..\\x" << false;
}

// ReportsFolder appends "/Reports" to the given folder. With true as the third argument,
// ReportFilePath trims an accepted name and adds ".rtf", and it returns an empty path for any name
// that IsPlainReportName refuses.
void TestReportFiles::namesStayInTheReportsFolder() {
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(lmprint::IsPlainReportName(name), plain);
    const QString folder = lmprint::ReportsFolder(m_dir->path());
    QCOMPARE(folder, m_dir->path() + QStringLiteral("/Reports"));
    const QString path = lmprint::ReportFilePath(folder, name, true);
    if (plain)
        QCOMPARE(path, folder + QLatin1Char('/') + name.trimmed() + QStringLiteral(".rtf"));
    else
        QVERIFY(path.isEmpty());
}

// The doctor's address is stored wrapped in quotes and spaces, and the lookup returns it bare.
void TestReportFiles::recipientsOfTheSelection() {
    addDoctor(QStringLiteral("Dr Anh Nguyen"), QStringLiteral("\" anh@clinic.example \""));
    const QString a =
        fixture::addReview(m_db, m_lodge, QStringLiteral("Smith"), QStringLiteral("Ann"));
    const QString b =
        fixture::addReview(m_db, m_lodge, QStringLiteral("Jones"), QStringLiteral("Bob"));
    const QString c =
        fixture::addReview(m_db, m_manor, QStringLiteral("Brown"), QStringLiteral("Cy"));
    for (const QString& id : {a, b})
        QVERIFY(fixture::update(m_db, QStringLiteral("Patient_Details"), id,
                                {{QStringLiteral("DocKey"), QStringLiteral("Dr Anh Nguyen")}}));
    QVERIFY(fixture::update(m_db, QStringLiteral("Patient_Details"), c,
                            {{QStringLiteral("DocKey"), QStringLiteral("Dr Lee")}}));
    QVERIFY(m_db.execute(QStringLiteral("update Nursing_Home set EMail = ? where NHID = ?"),
                         {QStringLiteral("office@wattle.example"), m_lodge}));

    // Reviews a and b share the Lodge and one doctor's name, so both the facility and the doctor
    // are known. The where clause is text with ? placeholders, bound from the list.
    const lmprint::Recipients one =
        lmprint::LookupRecipients(m_db, QStringLiteral(" where ReviewID in (?, ?)"), {a, b});
    QVERIFY(one.facilityKnown);
    QCOMPARE(one.nhid, m_lodge);
    QCOMPARE(one.facilityName, QStringLiteral("Wattle Lodge"));
    QCOMPARE(one.facilityEmail, QStringLiteral("office@wattle.example"));
    QVERIFY(one.doctorKnown);
    QCOMPARE(one.doctorName, QStringLiteral("Dr Anh Nguyen"));
    QCOMPARE(one.doctorEmail, QStringLiteral("anh@clinic.example"));

    // Two facilities and two doctors: neither is known.
    const lmprint::Recipients many =
        lmprint::LookupRecipients(m_db, QStringLiteral(" where ReviewID in (?, ?)"), {a, c});
    QVERIFY(!many.facilityKnown);
    QVERIFY(!many.doctorKnown);
    // An empty clause with no parameters gives no known facility.
    QVERIFY(!lmprint::LookupRecipients(m_db, QString(), {}).facilityKnown);
}

// Two Doctor rows share one name, so that name cannot pick a row: the doctor stays unknown, while
// the facility is still known.
void TestReportFiles::aSharedDoctorNameIsNobody() {
    addDoctor(QStringLiteral("Dr Lee"), QStringLiteral("lee1@clinic.example"));
    addDoctor(QStringLiteral("Dr Lee"), QStringLiteral("lee2@clinic.example"));
    const QString a =
        fixture::addReview(m_db, m_lodge, QStringLiteral("Smith"), QStringLiteral("Ann"));
    QVERIFY(fixture::update(m_db, QStringLiteral("Patient_Details"), a,
                            {{QStringLiteral("DocKey"), QStringLiteral("Dr Lee")}}));
    const lmprint::Recipients r =
        lmprint::LookupRecipients(m_db, QStringLiteral(" where ReviewID in (?)"), {a});
    QVERIFY(!r.doctorKnown);
    QVERIFY(r.facilityKnown);
}

void TestReportFiles::rememberedAddresses() {
    const QString doctor =
        addDoctor(QStringLiteral("Dr Anh Nguyen"), QStringLiteral("old@x.example"));
    lmprint::Recipients known;
    known.doctorKnown = true;
    known.doctorId = doctor;
    known.doctorEmail = QStringLiteral("old@x.example");
    known.facilityKnown = true;
    known.nhid = m_lodge;
    // A quote in the box would have ended the old statement's text: it is cleaned and bound.
    lmprint::RememberAddresses(m_db, known, QStringLiteral(" \"new@x.example\" "),
                               QStringLiteral("o'brien@lodge.example"));
    QCOMPARE(
        value(QStringLiteral("select EMail from Doctor where DoctorID = ?"), {doctor}).toString(),
        QStringLiteral("new@x.example"));
    QCOMPARE(value(QStringLiteral("select EMail from Nursing_Home where NHID = ?"), {m_lodge})
                 .toString(),
             QStringLiteral("o'brien@lodge.example"));
    // An emptied box never clears what is stored.
    known.doctorEmail = QStringLiteral("new@x.example");
    // A blank doctor box and an empty facility box leave both stored addresses as they were.
    lmprint::RememberAddresses(m_db, known, QStringLiteral("  "), QString());
    QCOMPARE(
        value(QStringLiteral("select EMail from Doctor where DoctorID = ?"), {doctor}).toString(),
        QStringLiteral("new@x.example"));
    QCOMPARE(value(QStringLiteral("select EMail from Nursing_Home where NHID = ?"), {m_lodge})
                 .toString(),
             QStringLiteral("o'brien@lodge.example"));
}

// Only ticked boxes count. Each box and each comma-separated part of others is trimmed, and any
// part without an @ is dropped, while the order of what remains is kept.
void TestReportFiles::mailRecipients_data() {
    QTest::addColumn<bool>("doctor");
    QTest::addColumn<QString>("doctorBox");
    QTest::addColumn<bool>("facility");
    QTest::addColumn<QString>("facilityBox");
    QTest::addColumn<QString>("others");
    QTest::addColumn<QStringList>("to");
    QTest::newRow("both ticked") << true << " dr@x.example " << true << "nh@y.example"
                                 << "" << QStringList{"dr@x.example", "nh@y.example"};
    QTest::newRow("unticked boxes stay out") << false << "dr@x.example" << false << "nh@y.example"
                                             << "" << QStringList{};
    QTest::newRow("a box without @") << true << "Dr Nguyen" << true << "nh@y.example"
                                     << "" << QStringList{"nh@y.example"};
    QTest::newRow("two others and a part without @")
        << false << "" << false << ""
        << "a@x.example, b@y.example, Mrs Brown" << QStringList{"a@x.example", "b@y.example"};
}

void TestReportFiles::mailRecipients() {
    QFETCH(bool, doctor);
    QFETCH(QString, doctorBox);
    QFETCH(bool, facility);
    QFETCH(QString, facilityBox);
    QFETCH(QString, others);
    QFETCH(QStringList, to);
    QCOMPARE(lmprint::MailRecipients(doctor, doctorBox, facility, facilityBox, others), to);
}

// The options come first, then the attachment path, then one argument for each recipient in the
// order given.
void TestReportFiles::xdgEmailArguments() {
    QCOMPARE(
        lmprint::XdgEmailArguments({QStringLiteral("a@x.example"), QStringLiteral("b@y.example")},
                                   QStringLiteral("/data/Reports/Smith Ann 20040305.pdf")),
        (QStringList{"--utf8", "--subject", "Medication Review Report", "--attach",
                     "/data/Reports/Smith Ann 20040305.pdf", "a@x.example", "b@y.example"}));
}

// Only a bare user@domain passes. A leading "--", a name with angle brackets, a "?" part, a second
// @ or an empty user part are all refused.
void TestReportFiles::plainAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("plain");
    QTest::newRow("address") << "anh.nguyen+mmr@clinic.example.au" << true;
    QTest::newRow("an option") << "--attach=/etc/passwd@x" << false;
    QTest::newRow("a name with it") << "Anh <anh@clinic.example>" << false;
    QTest::newRow("mailto fields") << "a@x.example?attach=/etc/passwd" << false;
    QTest::newRow("two at signs") << "a@b@c" << false;
    QTest::newRow("no user") << "@clinic.example" << false;
}

void TestReportFiles::plainAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, plain);
    QCOMPARE(lmprint::IsPlainAddress(address), plain);
}

// Each row sets the review's required, complete and manual task masks and its deceased flag, and
// says whether printing should tick Sent.
void TestReportFiles::sentTaskAfterPrinting_data() {
    using namespace review::wf;
    QTest::addColumn<int>("required");
    QTest::addColumn<int>("complete");
    QTest::addColumn<int>("manual");
    QTest::addColumn<bool>("deceased");
    QTest::addColumn<bool>("ticked");
    // Finished forms mean the PMP, IRF and CMR task bits together.
    const int forms = int(kPmpTasks | kIrfComments | kCmrTasks);
    const int all = int(kAllTasks);
    QTest::newRow("forms finished") << all << forms << int(kNewReviewManual) << false << true;
    QTest::newRow("CMR still open") << all << int(kPmpTasks | kIrfComments) << 0 << false << false;
    // When the required mask carries kOnlyOneOfIrfOrCmr, CMR alone with PMP is enough, even
    // without IRF.
    QTest::newRow("one of IRF or CMR is enough")
        << int(kAllTasks | kOnlyOneOfIrfOrCmr) << int(kPmpTasks | kCmrTasks) << 0 << false << true;
    // kSent in the manual mask means the task was unticked by hand, and the tick is then withheld.
    QTest::newRow("untick by hand stays") << all << forms << int(kSent) << false << false;
    // A deceased patient's review is ticked with nothing complete.
    QTest::newRow("a deceased patient's review") << all << 0 << 0 << true << true;
    // With nothing required and nothing done, the tick is still given.
    QTest::newRow("nothing required, nothing done") << 0 << 0 << 0 << false << true;
}

void TestReportFiles::sentTaskAfterPrinting() {
    QFETCH(int, required);
    QFETCH(int, complete);
    QFETCH(int, manual);
    QFETCH(bool, deceased);
    QFETCH(bool, ticked);
    const QString id =
        fixture::addReview(m_db, m_lodge, QStringLiteral("Smith"), QStringLiteral("Ann"));
    // Sent starts at 31 December 1899, so a row left untouched can be told apart from one stamped
    // with the print day.
    const QDate placeholder(1899, 12, 31);
    QVERIFY(fixture::update(m_db, QStringLiteral("Patient_Details"), id,
                            {{QStringLiteral("WorkflowRequired"), required},
                             {QStringLiteral("WorkflowComplete"), complete},
                             {QStringLiteral("WorkflowManual"), manual},
                             {QStringLiteral("Deceased"), deceased},
                             {QStringLiteral("Sent"), placeholder}}));
    const QDate day(2026, 12, 14);
    // The second id holds quotes and matches no review, so the returned list must be only the real
    // review, or empty when no tick is due.
    const QStringList done = lmprint::TickSentTask(m_db, {id, QStringLiteral("x' or '1'='1")}, day);
    QCOMPARE(done, ticked ? QStringList{id} : QStringList{});
    const qint64 stored = value(QStringLiteral("select WorkflowComplete from Patient_Details "
                                               "where ReviewID = ?"),
                                {id})
                              .toLongLong();
    const QDate sent =
        value(QStringLiteral("select Sent from Patient_Details where ReviewID = ?"), {id}).toDate();
    // A tick ORs kSent into the complete mask and sets Sent to the day. For example, in the "one
    // of IRF or CMR is enough" row, PMP|CMR becomes PMP|CMR|kSent. Without a tick, both columns
    // keep the values written above.
    QCOMPARE(stored, qint64(ticked ? (complete | int(review::wf::kSent)) : complete));
    QCOMPARE(sent, ticked ? day : placeholder);
}

// Produces main, which runs every slot, with init and cleanup around each data row.
QTEST_MAIN(TestReportFiles)
#include "tst_report_files.moc"
