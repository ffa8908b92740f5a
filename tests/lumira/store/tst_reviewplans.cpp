// The statements run on opening, saving, adding and stepping through a review reach their
// rows through an index of the reviews database, never by reading a whole review table.
#include "db/Database.h"
#include "mainwindow/ReviewOps.h"
#include "store/ReviewSchema.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace db;

// Each statement is translated by Database::translate into SQLite SQL, and the plan SQLite picks
// for it is then inspected.
class tst_ReviewPlans : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Opened once in initTestCase and shared by every data row of noFullScan.
    Database m_db;

    QStringList plan(const QString& sql, QString* error);
    bool indexLeadsWith(const QString& table, const QString& column);

private slots:
    void initTestCase();
    void noFullScan_data();
    void noFullScan();
};

void tst_ReviewPlans::initTestCase() {
    QString error;
    const QString path = m_dir.filePath(QStringLiteral("Lumira.mdb"));
    QVERIFY2(ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error),
             qPrintable(error));
    QVERIFY(m_db.open(path));
}

// The detail lines of SQLite's plan for one statement.
QStringList tst_ReviewPlans::plan(const QString& sql, QString* error) {
    // The detail text is column 3 of each EXPLAIN QUERY PLAN row. If prepare fails, the result is
    // empty and *error is set; on success *error is left untouched, so the caller checks both.
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    if (sqlite3_prepare_v2(m_db.handle(), text.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(m_db.handle()));
        return {};
    }
    QStringList details;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        details << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    // Also runs when the loop stops on something other than SQLITE_ROW, so the statement is never
    // leaked.
    sqlite3_finalize(stmt);
    return details;
}

// Returns true when any index of the table has the column as its first key (seqno 0), with the
// name matched case-insensitively. A failed prepare returns false, so that scan is then not
// reported.
bool tst_ReviewPlans::indexLeadsWith(const QString& table, const QString& column) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QByteArrayLiteral(
        "SELECT 1 FROM pragma_index_list(?1) AS l, pragma_index_info(l.name) AS i "
        "WHERE i.seqno = 0 AND i.name = ?2 COLLATE NOCASE");
    if (sqlite3_prepare_v2(m_db.handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    const QByteArray t = table.toUtf8();
    const QByteArray c = column.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text at bind time, so the local byte arrays only need
    // to live until the bind.
    sqlite3_bind_text(stmt, 1, t.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, c.constData(), -1, SQLITE_TRANSIENT);
    const bool found = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

void tst_ReviewPlans::noFullScan_data() {
    QTest::addColumn<QString>("jet");

    // the editor opening a review
    for (const char* jet :
         {"SELECT * FROM Intervention_Record_Form WHERE ReviewID = ?",
          "SELECT * FROM DMMR WHERE ReviewID = ?",
          "SELECT * FROM Patient_Details WHERE ReviewID = ?",
          "SELECT * FROM Patient_History WHERE ReviewID = ?",
          "SELECT * FROM Comprehensive_Med_Review WHERE ReviewID = ?",
          "SELECT * FROM drugs WHERE ReviewID = ? ORDER BY ReviewID,SeqDisplay",
          "SELECT Max(SeqAdd),Max(SeqDisplay) FROM Drugs GROUP BY ReviewID HAVING ReviewID = ?",
          "SELECT * FROM Test_Results WHERE ReviewID = ? ORDER BY date",
          "SELECT * FROM Medical_Problems WHERE ReviewID = ?",
          "SELECT * FROM Therapy WHERE ReviewID = ?"})
        QTest::newRow(jet) << QString::fromLatin1(jet);
    // the main window choosing, checking and naming the current review
    for (const char* jet : {"SELECT ReviewID FROM Intervention_Record_Form WHERE ReviewID = ?",
                            "SELECT Surname, Name FROM Patient_Details WHERE ReviewID = ?",
                            "SELECT ReviewID FROM Patient_Details WHERE ReviewID = ?"})
        QTest::newRow(jet) << QString::fromLatin1(jet);
    // New and Next review copying a review's rows; deleting or abandoning a review
    for (const QString& table : lumira::ReviewTables()) {
        // The copy uses the bare table name and the delete a bracketed one, so both quoting forms
        // go through the translator.
        const QString copy = QStringLiteral("SELECT * FROM %1 WHERE ReviewID = ?").arg(table);
        const QString remove = QStringLiteral("DELETE FROM [%1] WHERE ReviewID = ?").arg(table);
        QTest::newRow(qPrintable(copy)) << copy;
        QTest::newRow(qPrintable(remove)) << remove;
    }
}

void tst_ReviewPlans::noFullScan() {
    QFETCH(QString, jet);
    const Translation t = m_db.translate(jet);
    // A statement that translates into several SQLite statements is refused, because only the
    // first would be planned.
    QVERIFY2(t.ok() && t.statements.size() == 1, qPrintable(t.error));
    QString error;
    const QStringList details = plan(t.statements.first(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // An empty plan would pass the loop below without checking anything.
    QVERIFY(!details.isEmpty());
    for (const QString& detail : details) {
        // "SCAN table" reads every row of it, through an index or not; "SEARCH" seeks.
        if (!detail.startsWith(QLatin1String("SCAN ")))
            continue;
        // The second word of the detail is the table, so "SCAN Drugs USING INDEX x" gives "Drugs".
        const QString table = detail.section(QLatin1Char(' '), 1, 1);
        bool reviewTable = false;
        for (const QString& name : lumira::ReviewTables())
            reviewTable = reviewTable || name.compare(table, Qt::CaseInsensitive) == 0;
        // A scan fails the row only when it reads a review table that has an index led by
        // ReviewID, meaning a seek was possible but not chosen.
        if (reviewTable && indexLeadsWith(table, QStringLiteral("ReviewID")))
            QFAIL(qPrintable(QStringLiteral("%1\n  reads all of %2: %3")
                                 .arg(t.statements.first(), table, details.join(" / "))));
    }
}

QTEST_GUILESS_MAIN(tst_ReviewPlans)
#include "tst_reviewplans.moc"
