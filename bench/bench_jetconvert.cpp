// Times the start-up's conversion of an Access (Jet 4) reviews database at revision 12 into our
// format and its upgrade to the current revision, against the floor of the same work: mdbtools'
// own mdb-export of the same tables (the program that the conversion runs for the rows, with
// the same options, its output read and thrown away). The file is written by the tests' Jet
// writer: reviews with history, problems, therapy, medication review, intervention record,
// five drugs and two tests each, and a home review for every third.
//   build/bench/bench_jetconvert [reviews [copy.mdb]]   (default 5000; keeps a copy of the file)
#include "../tests/lumira/store/OldReviewsDb.h"
#include "../tests/support/JetCopy.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "store/JetImport.h"
#include "store/ReviseDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Builds the revision-12 old schema in d, then adds every review in one transaction. Each review
// gets a Patient_Details row keyed 1000 + i, one row in each of five child tables, five drugs and
// two tests, all tied by PatientKey. It returns false at the first failed statement, with why
// holding that statement and its error.
bool fill(db::Database& d, int reviews, QString* why) {
    if (!oldreviews::build(d, 12, why) || !d.beginTrans())
        return false;
    // Runs one statement; on failure it records the SQL and the database's error text in why
    // before returning false.
    auto run = [&](const QString& sql, const QVariantList& params) {
        if (d.execute(sql, params))
            return true;
        *why = sql + QStringLiteral(": ") + d.lastError().text;
        return false;
    };
    // The accented and symbol characters push non-ASCII text through the export and conversion.
    const QString note = QStringLiteral("Reviewed with the daughter; café visits, 5 µg at 25 °C.");
    for (int i = 0; i < reviews; ++i) {
        const int key = 1000 + i;
        // Dates cycle over 4000 days from 1 Jan 2006, so review 4000 gets 1 Jan 2006 again.
        const QDate day = QDate(2006, 1, 1).addDays(i % 4000);
        // NHKey alternates between homes 1 and 2, and the modification time's minute is i % 60.
        if (!run(QStringLiteral("INSERT INTO Patient_Details (Surname, Name, Gender, DOB, "
                                "RelSocHist, FstRevDate, LstRevDate, LstModDate, IVRDate, [key], "
                                "NHKey, Deceased) VALUES (?, ?, 'F', ?, ?, ?, ?, ?, ?, ?, ?, "
                                "False)"),
                 {QStringLiteral("Surname%1").arg(i % 900), QStringLiteral("Given%1").arg(i),
                  QDate(1925 + i % 60, 1 + i % 12, 1 + i % 28), note, day, day,
                  QDateTime(day, QTime(10, i % 60)), day, key, 1 + i % 2}) ||
            !run(QStringLiteral("INSERT INTO Patient_History (SigMedHist, FoodRest, PatientKey) "
                                "VALUES (?, ?, ?)"),
                 {note, QStringLiteral("No gluten"), key}) ||
            !run(QStringLiteral("INSERT INTO Medical_Problems (Prob3, ExistingProb, PatientKey) "
                                "VALUES (True, ?, ?)"),
                 {note, key}) ||
            !run(QStringLiteral("INSERT INTO therapy (agent, reaction, PatientKey) VALUES (?, ?, "
                                "?)"),
                 {QStringLiteral("Penicillin"), QStringLiteral("Rash"), key}) ||
            !run(QStringLiteral("INSERT INTO Comprehensive_Med_Review (CMR_date, Findings, "
                                "Recommendations, PatientKey) VALUES (?, ?, ?, ?)"),
                 {day, note, note, key}) ||
            !run(QStringLiteral("INSERT INTO Intervention_Record_Form (REVIEWDATE, PS1, REC, "
                                "ClinSig, PatientKey) VALUES (?, 'Y', ?, 'Moderate', ?)"),
                 {day, note, key}))
            return false;
        // Drug names cycle over 700 values; i = 200, k = 3 gives (1003 % 700) = "Drug 303 500 mg
        // tablets". SeqDisplay is passed as a double and SeqAdd as an int.
        for (int k = 1; k <= 5; ++k)
            if (!run(QStringLiteral("INSERT INTO DRUGS (NAME, STRENGTH, START, PRESCRIBER, "
                                    "PURPOSE, ModDate, PatientKey, SeqDisplay, SeqAdd) VALUES "
                                    "(?, ?, '2010', 'Dr Who', 'Pain', ?, ?, ?, ?)"),
                     {QStringLiteral("Drug %1 500 mg tablets").arg((i * 5 + k) % 700),
                      QStringLiteral("1 mane"), day, key, double(k), k}))
                return false;
        // Test dates are written as dd/MM/yyyy text, not as date values.
        for (int k = 1; k <= 2; ++k)
            if (!run(QStringLiteral("INSERT INTO Test_Results ([DATE], TEST, RESULT, PatientKey) "
                                    "VALUES (?, 'eGFR', '45 mL/min', ?)"),
                     {day.toString(QStringLiteral("dd/MM/yyyy")), key}))
                return false;
        // Only reviews 0, 3, 6, … get a DMMR row; 5000 reviews give 1667 of them.
        if (i % 3 == 0 && !run(QStringLiteral("INSERT INTO DMMR (Addr1, Suburb, IssueVision, "
                                              "PatientKey) VALUES ('12 Elm St', 'Glebe', True, "
                                              "?)"),
                               {key}))
            return false;
    }
    return d.commitTrans();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A non-numeric argument gives 0 reviews through toInt.
    const int reviews = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 5000;
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.db"));
    const QString jet = dir.filePath(QStringLiteral("Lumira.mdb"));
    QList<jetwriter::Table> tables;
    QString why;
    {
        db::Database d;
        // The rows are built in a scratch database, read back as tables, and written out as the
        // Access file. Any step's failure leaves its reason in why.
        if (!d.create(source) || !fill(d, reviews, &why) ||
            !jetwriter::tablesOf(d, &tables, &why) || !jetwriter::writeFile(jet, tables, &why)) {
            out << "cannot make the Access file: " << why << Qt::endl;
            return 1;
        }
    }
    // The optional copy keeps the generated Access file, since the temporary directory is removed
    // on exit. QFile::copy does not overwrite an existing file.
    if (argc > 2)
        QFile::copy(jet, QString::fromLocal8Bit(argv[2]));
    out << reviews << " reviews, Access file " << QFileInfo(jet).size() / 1024 << " KiB, "
        << tables.size() << " tables" << Qt::endl;

    // Floor: mdb-export of every table, as the conversion runs it.
    QElapsedTimer t;
    t.start();
    qint64 bytes = 0;
    for (const jetwriter::Table& table : std::as_const(tables)) {
        QProcess p;
        // Each table is exported in its own process, with dates and times formatted as %Y-%m-%d
        // %H:%M:%S and binary columns stripped. Only the size of the output is kept.
        p.start(QStringLiteral("mdb-export"),
                {QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-T"),
                 QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-b"), QStringLiteral("strip"),
                 jet, table.name});
        // A timeout of -1 waits with no limit, so a slow table is never cut short.
        p.waitForFinished(-1);
        bytes += p.readAllStandardOutput().size();
    }
    const qint64 exportMs = t.elapsed();
    out << "mdb-export of every table:   " << exportMs << " ms (" << bytes / 1024 << " KiB of CSV)"
        << Qt::endl;

    // The restart keeps the mdb-export time out of the conversion's measurement.
    t.restart();
    const QString target = dir.filePath(QStringLiteral("Lumira.converted.mdb"));
    lumira::JetImport import;
    if (!import.convert(jet, target)) {
        out << "conversion failed: " << import.error() << Qt::endl;
        return 1;
    }
    const qint64 convertMs = t.elapsed();
    out << "conversion (JetImport):      " << convertMs << " ms" << Qt::endl;

    t.restart();
    db::Database d;
    db::Recordset params(d);
    // The System_Parameters recordset is opened here because ReviseDatabase takes it alongside the
    // connection.
    if (!d.open(target) || !params.openTable(QStringLiteral("System_Parameters"))) {
        out << "cannot open the converted file" << Qt::endl;
        return 1;
    }
    // Time between the upgrade's progress steps (each patch, and each table of the key
    // conversion), to show where it spends its time.
    QElapsedTimer step;
    step.start();
    QStringList steps;
    lumira::ReviseProgress progress;
    // Each call records the milliseconds since the previous step. The first entry also includes
    // everything from step.start() up to that first step.
    progress.advance = [&]() { steps << QString::number(step.restart()); };
    const lumira::ReviseResult result = lumira::ReviseDatabase(d, params, progress);
    const qint64 upgradeMs = t.elapsed();
    // Any outcome other than Current counts as failure, and the patch it stopped at is printed.
    if (result.outcome != lumira::ReviseResult::Current) {
        out << "upgrade failed at patch " << result.patch << ": " << result.error.text << Qt::endl;
        return 1;
    }
    out << "upgrade 12 -> 20:            " << upgradeMs
        << " ms (ms after each step: " << steps.join(QLatin1Char(' ')) << ")" << Qt::endl;
    // qMax keeps the divisor at least 1 ms. For example, a conversion of 900 ms against an export
    // of 300 ms prints 3.
    out << "conversion / mdb-export:     " << double(convertMs) / double(qMax<qint64>(exportMs, 1))
        << Qt::endl;
    out << "conversion + upgrade:        " << convertMs + upgradeMs << " ms" << Qt::endl;
    return 0;
}
