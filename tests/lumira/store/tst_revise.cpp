// The schema upgrade works on any database it is given and only reports: no start-up needed.
#include "db/Database.h"
#include "db/Recordset.h"
#include "store/ReviewSchema.h"
#include "store/ReviseDatabase.h"
#include "store/SchemaPatches.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lumira;

// Each data row starts from a newly created reviews database, alters it with one statement, and
// checks what ReviseDatabase returns and the order in which it called the progress hooks.
class tst_Revise : public QObject {
    Q_OBJECT

private slots:
    // The error column holds the number and the text separated by a space, and the progress column
    // holds the hook calls separated by spaces.
    void revise_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("patch");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("progress");
        QTest::newRow("current") << QString() << int(ReviseResult::Current) << 0 << QString()
                                 << "upgrading advance done";
        // Setting the revision one lower adds exactly one extra advance before done.
        QTest::newRow("one patch behind")
            << "UPDATE System_Parameters SET DBRevision = 19" << int(ReviseResult::Current) << 0
            << QString() << "upgrading advance advance done";
        // Revision 0 of a database whose tables have the current shape: the patches that
        // need the old key columns cannot run.
        QTest::newRow("no revision yet (Null)")
            << "UPDATE System_Parameters SET DBRevision = Null" << int(ReviseResult::PatchFailed)
            << 2 << "3061 no such column: PatientKey"
            << "upgrading advance advance";
        // No hook is called at all, so the expected progress is empty.
        QTest::newRow("no DBRevision field")
            << "ALTER TABLE System_Parameters DROP COLUMN DBRevision"
            << int(ReviseResult::Incompatible) << 0 << QString() << QString();
    }
    void revise() {
        QFETCH(QString, change);
        QFETCH(int, outcome);
        QFETCH(int, patch);
        QFETCH(QString, error);
        QFETCH(QString, progress);
        // A directory per row keeps one row's change from reaching the next.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Lumira.mdb"));
        QString why;
        QVERIFY2(ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &why),
                 qPrintable(why));
        db::Database database;
        QVERIFY(database.open(path));
        if (!change.isEmpty())
            QVERIFY2(database.execute(change), qPrintable(database.lastError().text));
        // Opened before the upgrade; ReviseDatabase receives it, and the check at the end reads
        // DBRevision through it.
        db::Recordset params(database);
        QVERIFY(params.openTable(QStringLiteral("System_Parameters")));

        QStringList seen;
        ReviseProgress hooks;
        // upgrading(true) records "upgrading" and upgrading(false) records "done", so a finished
        // upgrade is framed by both.
        hooks.upgrading = [&seen](bool on) { seen << (on ? "upgrading" : "done"); };
        hooks.advance = [&seen]() { seen << "advance"; };
        const ReviseResult result = ReviseDatabase(database, params, hooks);

        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.patch, patch);
        // An unset error becomes an empty string, matching the rows that expect none.
        QCOMPARE(result.error.isSet()
                     ? QString::number(result.error.number) + QLatin1Char(' ') + result.error.text
                     : QString(),
                 error);
        QCOMPARE(seen.join(QLatin1Char(' ')), progress);
        // Beyond the current revision there is no patch, and nothing changes.
        if (result.outcome == ReviseResult::Current) {
            SchemaPatches patches(database, params);
            QCOMPARE(patches.ApplyPatch(ReviewSchema::kCurrentRevision + 1), 1);
            QVERIFY(params.isOpen());
            QCOMPARE(params.value(QStringLiteral("DBRevision")).toInt(),
                     ReviewSchema::kCurrentRevision);
        }
    }
};

QTEST_GUILESS_MAIN(tst_Revise)
#include "tst_revise.moc"
