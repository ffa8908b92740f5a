// Print from the main program to a printer, with the real lmprint: the main window answers the
// printing server's save request through the editor's save, which changes a field of the review;
// the user presses "Print PMP" in the server's dialog; the PDF that the CUPS printer writes shows
// the changed field. When the main program's token never shows, the server asks its question
// and prints nothing on No.
#include "../../lumira/mainwindow/MainWindowFixture.h"
#include "../../support/PrivateCups.h"
#include "../ReviewFixture.h"

#include "helpers/FormLinks.h"
#include "mainwindow/frmMain.h"
#include "printclient/LMPrintClient.h"
#include "ui/MsgBox.h"

#include <QFile>
#include <QTest>

using namespace lumira;

namespace {

const QString Queue = QStringLiteral("LumiraPDF");
const QString Changed = QStringLiteral("Room 7, changed before print");
const QString TimeOutQuestion = QStringLiteral(
    "Lumira Print|The data currently being edited in Lumira has not refreshed to the "
    "database.\\nDo you want to print your selections anyway?");

// The review editor as the main window sees it, with a field changed since it was loaded: its
// save writes that field.
class EditorWithChange : public ReviewEditorLink {
public:
    QString review;
    int writes = 0;
    QWidget widget;
    void Home() override {}
    void ShowPMP() override {}
    bool WriteDatabase() override {
        ++writes;
        return ReviewsDb().execute(
            QStringLiteral("UPDATE Patient_Details SET Bed_RoomNum = ? WHERE ReviewID = ?"),
            {Changed, review});
    }
    QWidget* window() override { return &widget; }
    void HideSections() override {}
    bool InitDoctorDictionary() override { return true; }
};

} // namespace

class TestPrintEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void printedPdfShowsTheSavedChange();
    void tokenNeverSeenAsksAndPrintsNothing();

private:
    QString newPdfText() const;
    int jobs() const;
    QString boxLog() const;

    support::PrivateCups m_cups;
    QSet<QString> m_before;
    fixture::Db* m_db = nullptr;
    QString m_review;
};

void TestPrintEndToEnd::initTestCase() {
    const QString missing = support::PrivateCups::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QString error;
    QVERIFY2(m_cups.start(&error), qPrintable(error));
    QVERIFY2(m_cups.addPdfQueue(Queue, QStringLiteral("Lumira test PDF"), &error),
             qPrintable(error));
}

void TestPrintEndToEnd::init() {
    m_before = support::PrivateCups::pdfFiles();
    m_db = new fixture::Db;
    QVERIFY(m_db->setUp());
    QVERIFY(QFile::link(QStringLiteral(LUMIRA_PROGRAM_DIR "/lmprint"),
                        m_db->dir.filePath(QStringLiteral("lmprint"))));
    m_review = fixture::addReview(m_db->db(),
                                  fixture::addFacility(m_db->db(), QStringLiteral("Wattle Lodge")),
                                  QStringLiteral("Quokkason"), QStringLiteral("Merle"));
    fixture::fillReview(m_db->db(), m_review, false);
    // Printed, not previewed.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE System_Parameters SET Preview = False, "
                                      "PrintAll = False")));
    qputenv("QT_PLUGIN_PATH", LUMIRA_TEST_PLUGINS);
    qputenv("QT_QPA_GENERIC_PLUGINS", "boxanswer,clickscript");
    qputenv("LUMIRA_BOX_LOG", m_db->dir.filePath(QStringLiteral("boxes.log")).toLocal8Bit());
    qputenv("LUMIRA_CLICK_SCRIPT", "cmdPMP");
}

void TestPrintEndToEnd::cleanup() {
    for (const char* v :
         {"QT_QPA_GENERIC_PLUGINS", "LUMIRA_CLICK_SCRIPT", "LUMIRA_BOX_ANSWERS", "LUMIRA_BOX_LOG"})
        qunsetenv(v);
    SetReviewEditorLink(nullptr);
    if (m_db)
        m_db->tearDown();
    delete m_db;
    m_db = nullptr;
    support::PrivateCups::removePdfsSince(m_before);
}

QString TestPrintEndToEnd::newPdfText() const {
    return support::PrivateCups::pdfTextSince(m_before);
}

int TestPrintEndToEnd::jobs() const {
    return int(support::PrivateCups::run(
                   QStringLiteral("lpstat"),
                   {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), Queue})
                   .count(QLatin1Char('\n')));
}

QString TestPrintEndToEnd::boxLog() const {
    QFile f(m_db->dir.filePath(QStringLiteral("boxes.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void TestPrintEndToEnd::printedPdfShowsTheSavedChange() {
    ui::ScriptedMessageBoxes boxes;
    EditorWithChange editor;
    editor.review = m_review;
    frmMain main;
    SetReviewEditorLink(&editor);
    LMPrintClient print;
    QVERIFY2(print.create(m_db->dir.path()), qPrintable(print.errorText()));
    QVERIFY(print.SetCallback(
        [&main](bool* cancelPrint) { return main.RequestUpdateBeforePrint(cancelPrint); }));
    QVERIFY(print.ShowPrintForm(m_review));
    // The server's dialog presses Print PMP; its save request is answered here meanwhile.
    QTRY_VERIFY2_WITH_TIMEOUT(newPdfText().contains(Changed), qPrintable(m_cups.log()), 90000);
    QVERIFY(newPdfText().contains(QLatin1String("QUOKKASON"), Qt::CaseInsensitive));
    QCOMPARE(editor.writes, 1);
    QCOMPARE(boxLog(), QString());
    QVERIFY(boxes.shown().isEmpty());
    print.release();
}

void TestPrintEndToEnd::tokenNeverSeenAsksAndPrintsNothing() {
    qputenv("LUMIRA_BOX_ANSWERS", "no");
    const int jobsBefore = jobs();
    LMPrintClient print;
    QVERIFY2(print.create(m_db->dir.path()), qPrintable(print.errorText()));
    int raised = 0;
    // A main program that says it saved but whose token never reaches the database.
    QVERIFY(print.SetCallback([&raised](bool*) -> qint32 {
        ++raised;
        return 4242;
    }));
    QVERIFY(print.ShowPrintForm(m_review));
    QTRY_COMPARE_WITH_TIMEOUT(boxLog().trimmed(), TimeOutQuestion, 60000);
    QCOMPARE(raised, 1);
    // Once the server has ended, every job it sent would be known to the scheduler.
    const qint64 pid = print.processId();
    print.release();
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)), 20000);
    QCOMPARE(jobs(), jobsBefore);
    QCOMPARE(newPdfText(), QString());
}

QTEST_MAIN(TestPrintEndToEnd)
#include "tst_print_endtoend.moc"
