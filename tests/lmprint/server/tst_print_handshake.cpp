// The save hand-shake between the real lmprint and the main window as the program wires it: the
// window saves the open review, writes the next PrintSynch token, and the server goes on once it
// reads that token through its own connection.
#include "../../lumira/mainwindow/MainWindowFixture.h"

#include "helpers/FormLinks.h"
#include "mainwindow/frmMain.h"
#include "printclient/LMPrintClient.h"
#include "ui/MsgBox.h"

#include <QFile>
#include <QTest>

using namespace lumira;

namespace {

// The review editor as the main window sees it: its save writes one field of the review.
class EditorSaving : public ReviewEditorLink {
public:
    bool saves = true;
    int writes = 0;
    QWidget widget;
    void Home() override {}
    void ShowPMP() override {}
    bool WriteDatabase() override {
        ++writes;
        return saves && ReviewsDb().execute(QStringLiteral("UPDATE System_Parameters SET "
                                                           "Company = ?"),
                                            {QStringLiteral("Saved before print")});
    }
    QWidget* window() override { return &widget; }
    void HideSections() override {}
    bool InitDoctorDictionary() override { return true; }
};

} // namespace

class TestPrintHandShake : public QObject {
    Q_OBJECT
private slots:
    void mainWindowAnswers_data() {
        QTest::addColumn<bool>("saves");
        QTest::addColumn<bool>("printGoesOn");
        QTest::newRow("saved") << true << true;
        // The window returns no token when the save fails; the print must still be refused.
        QTest::newRow("save failed") << false << false;
    }

    void mainWindowAnswers() {
        QFETCH(bool, saves);
        QFETCH(bool, printGoesOn);
        fixture::Db db;
        QVERIFY(db.setUp());
        QVERIFY(QFile::link(QStringLiteral(LUMIRA_PROGRAM_DIR "/lmprint"),
                            db.dir.filePath(QStringLiteral("lmprint"))));
        ui::ScriptedMessageBoxes boxes;
        EditorSaving editor;
        editor.saves = saves;
        {
            frmMain main;
            SetReviewEditorLink(&editor);
            LMPrintClient print;
            QVERIFY2(print.create(db.dir.path()), qPrintable(print.errorText()));
            QVERIFY(print.SetCallback(
                [&main](bool* cancelPrint) { return main.RequestUpdateBeforePrint(cancelPrint); }));
            const int before =
                db.scalar(QStringLiteral("SELECT PrintSynch FROM System_Parameters")).toInt();
            bool reached = false;
            QCOMPARE(print.RequestUpdateBeforePrintOk(&reached), printGoesOn);
            QVERIFY2(reached, qPrintable(print.errorText()));
            QCOMPARE(editor.writes, 1);
            QCOMPARE(db.scalar(QStringLiteral("SELECT PrintSynch FROM System_Parameters")).toInt(),
                     saves ? before + 1 : before);
            print.release();
        }
        SetReviewEditorLink(nullptr);
        // No question: either the token was seen at once or the save refused the print.
        QVERIFY(boxes.shown().isEmpty());
        db.tearDown();
    }
};

QTEST_MAIN(TestPrintHandShake)
#include "tst_print_handshake.moc"
