// The real lmprint executable driven across the process boundary through the main program's
// LMPrintClient: the save hand-shake, restarts and a server that cannot be reached.
#include "../../support/ProcessProbe.h"
#include "../ReviewFixture.h"
#include "printclient/LMPrintClient.h"
#include "ui/MsgBox.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

// LUMIRA_PROGRAM_DIR is set at compile time to the folder that holds the built lmprint program.
const QString BuildDir = QStringLiteral(LUMIRA_PROGRAM_DIR);
const QString Unreachable = QStringLiteral("Lumira Printing could not be shown because the "
                                           "printing program is not responding.");
// This is the line the box-answer plugin writes to its log: the title, a '|', then the text. The
// line break inside the text is written as the two characters backslash and n.
const QString TimeOutQuestion = QStringLiteral(
    "Lumira Print|The data currently being edited in Lumira has not refreshed to the "
    "database.\\nDo you want to print your selections anyway?");

} // namespace

class TestPrintServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void handShake_data();
    void handShake();
    void killedServerIsStartedAgainWithItsCallback();
    void createNeedsTheProgram();
    void hungServerDoesNotHang();

private:
    // Returns an empty string when the log file does not exist, meaning the server showed no
    // message box.
    QString boxLog() const;
    // The token the main program writes after its save.
    qint32 writeToken();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    QString m_review;
};

void TestPrintServer::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Started from a folder of its own, the server opens that folder's reviews database.
    QVERIFY(QFile::link(BuildDir + QStringLiteral("/lmprint"), m_dir->filePath("lmprint")));
    QString error;
    m_db = fixture::makeDatabase(m_dir->path(), &error);
    QVERIFY2(!m_db.isEmpty(), qPrintable(error));
    db::Database d;
    QVERIFY(d.open(m_db));
    m_review = fixture::addReview(d, fixture::addFacility(d, QStringLiteral("Wattle Lodge")),
                                  QStringLiteral("Citizen"), QStringLiteral("Jane"));
    // The started server inherits these variables. Through QT_QPA_GENERIC_PLUGINS, Qt loads the
    // plugin named boxanswer from QT_PLUGIN_PATH, which logs the server's message boxes to
    // boxes.log.
    qputenv("QT_PLUGIN_PATH", LUMIRA_TEST_PLUGINS);
    qputenv("QT_QPA_GENERIC_PLUGINS", "boxanswer");
    qputenv("LUMIRA_BOX_LOG", m_dir->filePath("boxes.log").toLocal8Bit());
    // Unset so that only handShake rows that set their own answers have any.
    qunsetenv("LUMIRA_BOX_ANSWERS");
}

void TestPrintServer::cleanup() {
    qunsetenv("QT_QPA_GENERIC_PLUGINS");
    m_dir.reset();
}

QString TestPrintServer::boxLog() const {
    QFile f(m_dir->filePath("boxes.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Adds one to PrintSynch and writes it back, returning the new value, or 0 when opening or
// updating the database fails. A stored 7, for example, becomes 8 and is returned.
qint32 TestPrintServer::writeToken() {
    db::Database d;
    if (!d.open(m_db))
        return 0;
    const qint32 token =
        d.scalar(QStringLiteral("SELECT PrintSynch FROM System_Parameters")).toInt() + 1;
    return d.execute(QStringLiteral("UPDATE System_Parameters SET PrintSynch = ?"), {token}) ? token
                                                                                             : 0;
}

// "save" writes the token it returns, so printing goes on without a question. "fail" sets cancel,
// so printing stops. "silent" returns 4242, which is never written, so the server asks whether to
// print anyway, and the scripted answer decides.
void TestPrintServer::handShake_data() {
    QTest::addColumn<QString>("client");  // how the main program answers the event
    QTest::addColumn<QString>("answers"); // what the user answers in the server
    QTest::addColumn<bool>("printGoesOn");
    QTest::addColumn<bool>("asked"); // the time-out question was shown

    QTest::newRow("nobody attached") << "none"
                                     << "" << true << false;
    QTest::newRow("saved at once") << "save"
                                   << "" << true << false;
    QTest::newRow("save failed") << "fail"
                                 << "" << false << false;
    QTest::newRow("token never seen, print anyway") << "silent"
                                                    << "yes" << true << true;
    QTest::newRow("token never seen, do not print") << "silent"
                                                    << "no" << false << true;
}

void TestPrintServer::handShake() {
    QFETCH(QString, client);
    QFETCH(QString, answers);
    QFETCH(bool, printGoesOn);
    QFETCH(bool, asked);
    qputenv("LUMIRA_BOX_ANSWERS", answers.toLatin1());

    ui::ScriptedMessageBoxes boxes;
    lumira::LMPrintClient print;
    QVERIFY2(print.create(m_dir->path()), qPrintable(print.errorText()));
    int raised = 0;
    // For the "none" row no callback is registered, so the server has nobody to ask to save.
    if (client != QLatin1String("none")) {
        QVERIFY2(print.SetCallback([&](bool* cancel) -> qint32 {
            ++raised;
            if (client == QLatin1String("fail")) {
                *cancel = true;
                return 0;
            }
            // "silent" answers with a token it never writes.
            return client == QLatin1String("save") ? writeToken() : 4242;
        }),
                 qPrintable(print.errorText()));
    }
    bool reached = false;
    // Returns whether printing goes on; reached reports whether the server answered at all.
    QCOMPARE(print.RequestUpdateBeforePrintOk(&reached), printGoesOn);
    QVERIFY2(reached, qPrintable(print.errorText()));
    QCOMPARE(raised, client == QLatin1String("none") ? 0 : 1);
    QCOMPARE(boxLog().trimmed(), asked ? TimeOutQuestion : QString());
    // The client shows no boxes itself; any question appears in the server and lands in its log.
    QVERIFY(boxes.shown().isEmpty());
}

void TestPrintServer::killedServerIsStartedAgainWithItsCallback() {
    ui::ScriptedMessageBoxes boxes;
    lumira::LMPrintClient print;
    QVERIFY2(print.create(m_dir->path()), qPrintable(print.errorText()));
    int raised = 0;
    QVERIFY(print.SetCallback([&](bool*) -> qint32 {
        ++raised;
        return writeToken();
    }));
    QVERIFY(print.setPharmacist(QStringLiteral("  Ann Chemist ")));
    QVERIFY(print.ShowPrintForm(m_review));
    const qint64 first = print.processId();
    // SIGKILL ends the server at once. QTRY_VERIFY then polls until the process is gone.
    QVERIFY(::kill(pid_t(first), SIGKILL) == 0);
    QTRY_VERIFY(!processAlive(first));

    // The next call starts a new server, which gets the callback again.
    QVERIFY2(print.ShowPrintForm(m_review), qPrintable(print.errorText()));
    QVERIFY(print.processId() != first);
    QVERIFY(processAlive(print.processId()));
    bool reached = false;
    QVERIFY(print.RequestUpdateBeforePrintOk(&reached));
    QVERIFY(reached);
    QCOMPARE(raised, 1);
    QVERIFY(boxes.shown().isEmpty());
}

void TestPrintServer::createNeedsTheProgram() {
    // Without the linked program, create fails and the error text names the missing path.
    QVERIFY(QFile::remove(m_dir->filePath("lmprint")));
    lumira::LMPrintClient print;
    QVERIFY(!print.create(m_dir->path()));
    QCOMPARE(print.errorText(),
             QStringLiteral("The program %1 was not found.").arg(m_dir->filePath("lmprint")));
}

void TestPrintServer::hungServerDoesNotHang() {
    ui::ScriptedMessageBoxes boxes;
    lumira::LMPrintClient print;
    QVERIFY2(print.create(m_dir->path()), qPrintable(print.errorText()));
    print.setTimeout(300);
    const qint64 pid = print.processId();
    // SIGSTOP freezes the server so it cannot answer. With the short timeout, ShowPrintForm gives
    // up and the client shows one message.
    QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);
    QVERIFY(!print.ShowPrintForm(m_review));
    ::kill(pid_t(pid), SIGCONT);
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.last().text, Unreachable);
    QCOMPARE(boxes.last().title, QStringLiteral("Lumira"));
}

QTEST_MAIN(TestPrintServer)
#include "tst_lmprint_server.moc"
