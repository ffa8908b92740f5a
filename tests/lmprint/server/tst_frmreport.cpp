// The preview, save and send windows in-process, on a reviews database of their own: the report
// shown page by page, its export buttons, the saved PDF and RTF read back, the e-mail handed to a
// recording xdg-email put first on PATH, every message with its text, and the "Posted / sent"
// task of a review printed from the preview.
#include "../../support/ModalWindow.h"
#include "../DocText.h"
#include "../ReviewFixture.h"
#include "ReportFileChooser.h"
#include "ReportViewer.h"
#include "db/Recordset.h"
#include "frmPrinting.h"
#include "frmReport.h"
#include "frmSaveReport.h"
#include "modLMPrint.h"
#include "review/WorkflowStage.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs each private slot as a test, with init before and cleanup after every one, so each
// test gets its own database, form, PATH and temporary folder.
class TestReportWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void previewShowsTheReportPageByPage();
    void exportButtonOpensTheSaveWindow();
    void saveToFile_data();
    void saveToFile();
    void exportFailureKeepsTheWindow();
    void fileNameBoxRefusesCharacters();
    void emailControlsFollowTheChoice();
    void emailGoesToXdgEmail();
    void emailFailureIsReported();
    void emailWithoutANameWarns();
    void printingFromThePreviewTicksPostedSent();

private:
    // Finds a child widget or action anywhere below w by its object name. Callers use the result
    // without a null check, so the names given must match the forms' object names.
    template <class T> T* in(QWidget* w, const char* name) const {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    // The list's selection made the current selection, and the report prepared for it.
    void prepare(const QString& kind);
    // The folder the save window proposes for report files. It sits inside the per-test temporary
    // folder, so each test starts with it absent or empty.
    QString reportsFolder() const { return m_dir->filePath(QStringLiteral("Reports")); }
    // Saves a picture of the widget only when LUMIRA_SHOTS names a folder; otherwise it does
    // nothing, so the tests do not depend on it.
    void shot(QWidget* w, const char* name);
    // The file where the recording xdg-email script writes each argument on its own line. The
    // copied attachment sits beside it under the same name with ".attached" added.
    QString recordFile() const { return m_dir->filePath(QStringLiteral("xdg-email.args")); }

    // Recreated in every init and reset in cleanup, which deletes the database, the script and any
    // saved reports with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Created in init and deleted in cleanup. It is a raw pointer, so the order in cleanup decides
    // when it goes.
    frmPrinting* m_form = nullptr;
    // Row IDs the fixture returns. m_smith is the review every test prepares; m_jones and m_manor
    // give a second facility for the multi-review case.
    QString m_lodge, m_manor, m_smith, m_jones, m_doctor;
    // PATH as it stood before any test changed it. Each init prepends to this value, so PATH does
    // not grow from test to test, and cleanup restores it.
    QByteArray m_path;
};

// Runs once before all tests.
void TestReportWindows::initTestCase() {
    // A fixed day: the default names carry it.
    sys::setClock([]() { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); });
    // Read here, before the first init prepends its own folder, so the saved value is the
    // untouched PATH.
    m_path = qgetenv("PATH");
}

void TestReportWindows::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QString error;
    // On failure it returns an empty path and fills error, which QVERIFY2 then prints.
    const QString path = fixture::makeDatabase(m_dir->path(), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    {
        // Opened in its own block so this connection closes before frmPrinting opens the same
        // file.
        db::Database d;
        QVERIFY(d.open(path));
        m_lodge = fixture::addFacility(d, QStringLiteral("Wattle Lodge"));
        m_manor = fixture::addFacility(d, QStringLiteral("Banksia Manor"));
        m_smith = fixture::addReview(d, m_lodge, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                     QDate(2004, 3, 5));
        // Only Smith's review gets contents. The report checks later look for its medicine lines,
        // such as "metformin 1000mg tablet".
        fixture::fillReview(d, m_smith, false);
        m_jones = fixture::addReview(d, m_manor, QStringLiteral("Jones"), QStringLiteral("Bob"),
                                     QDate(2026, 1, 5));
        // The doctor whose name and address the e-mail controls show for Smith's review.
        // emailGoesToXdgEmail expects its EMail to be overwritten.
        m_doctor = fixture::newId();
        QVERIFY(fixture::insert(
            d, QStringLiteral("Doctor"),
            {{"DoctorID", m_doctor}, {"Name", "Dr Anh Nguyen"}, {"EMail", "anh@clinic.example"}}));
    }
    // The mail program: a stand-in that writes down its arguments and keeps the attachment.
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QFile script(bin + QStringLiteral("/xdg-email"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script first empties the record file, so each run leaves only its own arguments. It then
    // logs every argument and copies the one after --attach, because the report's own file can be
    // gone once sending is over. It exits with LUMIRA_MAIL_EXIT, or 0 when that is unset.
    script.write("#!/bin/sh\n"
                 ": > \"$LUMIRA_MAIL_RECORD\"\n"
                 "prev=\n"
                 "for a in \"$@\"; do\n"
                 "  printf '%s\\n' \"$a\" >> \"$LUMIRA_MAIL_RECORD\"\n"
                 "  [ \"$prev\" = --attach ] && cp \"$a\" \"$LUMIRA_MAIL_RECORD.attached\"\n"
                 "  prev=$a\n"
                 "done\n"
                 "exit ${LUMIRA_MAIL_EXIT:-0}\n");
    script.close();
    // Without the owner execute bit, the script could not be started when it is looked up on PATH.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Putting the script's folder first makes it win over any xdg-email installed on the system. A
    // colon separates PATH entries.
    qputenv("PATH", bin.toLocal8Bit() + ':' + m_path);
    qputenv("LUMIRA_MAIL_RECORD", recordFile().toLocal8Bit());
    // emailFailureIsReported sets a failing exit code. Unsetting it here keeps that code from
    // reaching the next test.
    qunsetenv("LUMIRA_MAIL_EXIT");

    // Set before the form is built. The check after FinishStartUp confirms the form opened a
    // database, which here is the fixture's.
    lmprint::state().programDir = m_dir->path();
    m_form = new frmPrinting;
    m_form->FinishStartUp();
    QVERIFY(lmprint::state().database.isOpen());
    QVERIFY(m_form->preview());
}

void TestReportWindows::cleanup() {
    // An empty chooser drops the lambda saveToFile installed, because that lambda captures locals
    // of a test that has already returned.
    lmprint::setSaveFileChooser({});
    qputenv("PATH", m_path);
    // The form is deleted before the report and database are released. The database is closed
    // before the temporary folder is removed.
    delete m_form;
    m_form = nullptr;
    lmprint::state().report.reset();
    lmprint::state().database.close();
    m_dir.reset();
}

// Shows the print dialog for Smith's review, checks that the selection names only that review, and
// prepares a report of the given kind ("PMP", "CMR" or "IRF").
void TestReportWindows::prepare(const QString& kind) {
    {
        // Without a printer the dialog says so once, just after it is first shown; that
        // message is the printing dialog's own (tst_frmprinting), not these windows'.
        ui::ScriptedMessageBoxes noPrinter;
        m_form->ShowPrintForm(m_smith);
        QCoreApplication::processEvents();
    }
    const QString formula = m_form->SelectionFormula();
    QCOMPARE(formula,
             QStringLiteral("{patient_details.ReviewID} in ['") + m_smith + QStringLiteral("']"));
    QVERIFY(lmprint::ReportHolder().Prepare(kind, formula));
}

void TestReportWindows::shot(QWidget* w, const char* name) {
    const QString shots = qEnvironmentVariable("LUMIRA_SHOTS");
    if (!shots.isEmpty())
        QVERIFY(w->grab().save(QDir(shots).filePath(QString::fromLatin1(name))));
}

// Display runs the preview modally, so the checks happen in the callback given to onModal, which
// receives the window that opened. The callback ends by closing the preview so that Display
// returns.
void TestReportWindows::previewShowsTheReportPageByPage() {
    prepare(QStringLiteral("PMP"));
    frmReport* preview = m_form->preview();
    preview->setWindowTitle(QStringLiteral("Lumira Report Preview - PMP"));
    int pages = 0;
    QString firstPage, secondPage;
    // Proves that the callback ran; without it, every check inside could be skipped and the test
    // would still pass.
    bool seen = false;
    onModal([&](QWidget* w) {
        seen = true;
        QCOMPARE(w, static_cast<QWidget*>(preview));
        QVERIFY(preview->windowState() & Qt::WindowMaximized);
        ReportViewer* viewer = preview->viewer();
        QCOMPARE(viewer->geometry(), preview->rect());
        pages = viewer->pageCount();
        // At least two pages are needed so that the Next-page step below has a page to move to.
        QVERIFY(pages >= 2);
        auto* label = in<QLabel>(viewer, "lblPage");
        QCOMPARE(label->text(), QStringLiteral("Page 1 of %1").arg(pages));
        QVERIFY(!in<QAction>(viewer, "actPreviousPage")->isEnabled());
        // Read while the preview still holds the report, since closing it empties the viewer
        // (pageCount 0 below).
        firstPage = doctext::page(viewer->document()->pages.at(0));
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        shot(preview, "frmReport.png");
        in<QAction>(viewer, "actNextPage")->trigger();
        // currentPage counts from zero: after one Next it is 1 while the label reads "Page 2 of
        // N".
        QCOMPARE(viewer->currentPage(), 1);
        QCOMPARE(label->text(), QStringLiteral("Page 2 of %1").arg(pages));
        in<QAction>(viewer, "actLastPage")->trigger();
        QVERIFY(!in<QAction>(viewer, "actNextPage")->isEnabled());
        preview->close();
    });
    preview->Display();
    QVERIFY(seen);
    QVERIFY(firstPage.contains(QStringLiteral("SMITH, Ann")));
    QVERIFY(firstPage.contains(QStringLiteral("metformin 1000mg tablet")));
    // Closed: hidden, the report let go.
    QVERIFY(!preview->isVisible());
    QVERIFY(!lmprint::state().report);
    QCOMPARE(preview->viewer()->pageCount(), 0);
    // No report: the preview does not open.
    preview->Display();
    QVERIFY(!preview->isVisible());
}

void TestReportWindows::exportButtonOpensTheSaveWindow() {
    prepare(QStringLiteral("CMR"));
    frmReport* preview = m_form->preview();
    QString title, name;
    // The inner onModal is set before actExport fires, so it handles the save window that the
    // export opens on top of the preview.
    onModal([&](QWidget*) {
        onModal([&](QWidget* save) {
            title = save->windowTitle();
            name = in<QLineEdit>(save, "txtFileName")->text();
            QVERIFY(QTest::qWaitForWindowExposed(save));
            shot(save, "frmSaveReport.png");
            in<QPushButton>(save, "cmdCancel")->click();
        });
        in<QAction>(preview->viewer(), "actExport")->trigger();
        // Back in the preview, which stays open with its report.
        QVERIFY(preview->isVisible());
        QVERIFY(lmprint::state().report);
        preview->close();
    });
    preview->Display();
    QCOMPARE(title, QStringLiteral("Save / Send Report"));
    // The default name is surname, given name and birth date as yyyyMMdd: Smith, Ann, born 5 March
    // 2004, gives "Smith Ann 20040305".
    QCOMPARE(name, QStringLiteral("Smith Ann 20040305"));
}

// Each row runs saveToFile once, first for PDF and then for RTF.
void TestReportWindows::saveToFile_data() {
    QTest::addColumn<bool>("rtf");
    QTest::newRow("PDF") << false;
    QTest::newRow("RTF") << true;
}

void TestReportWindows::saveToFile() {
    QFETCH(bool, rtf);
    prepare(QStringLiteral("PMP"));
    lmprint::SaveFileRequest asked;
    QString chosen;
    // Replaces the file dialog. It records the request and answers with folder/name.suffix, for
    // example Reports/Smith Ann 20040305.pdf.
    lmprint::setSaveFileChooser([&](QWidget*, const lmprint::SaveFileRequest& r) {
        asked = r;
        chosen = QDir(r.folder).filePath(r.fileName + QLatin1Char('.') + r.suffix);
        return chosen;
    });
    ui::ScriptedMessageBoxes boxes;
    // The dialog is never shown. Clicking OK saves synchronously, and accepting the dialog sets
    // its result.
    frmSaveReport save(*m_form);
    in<QRadioButton>(&save, rtf ? "optRTF" : "optPDF")->setChecked(true);
    QVERIFY(in<QRadioButton>(&save, "optFile")->isChecked());
    in<QPushButton>(&save, "cmdOK")->click();

    QCOMPARE(asked.title, QStringLiteral("Choose Lumira Report Destination"));
    QCOMPARE(asked.folder, reportsFolder());
    QCOMPARE(asked.fileName, QStringLiteral("Smith Ann 20040305"));
    // The filter has the form "description|pattern", one description and one pattern per format.
    QCOMPARE(asked.filter, rtf ? QStringLiteral("Word Rich Text Format (RTF)|*.rtf")
                               : QStringLiteral("Acrobat PDF|*.pdf"));
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.last().title, QStringLiteral("Save Lumira Report"));
    QCOMPARE(boxes.last().text, QStringLiteral("Report file saved.\n") + chosen);
    QCOMPARE(boxes.last().icon, ui::Icon::Information);
    QCOMPARE(save.result(), int(QDialog::Accepted));

    QString text;
    if (rtf) {
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        QVERIFY(data.startsWith("{\\rtf1"));
        // Tracks brace nesting through the RTF. A backslash skips the next byte, so an escaped
        // brace does not count. Depth may reach zero only at one of the last two bytes, which
        // allows one trailing byte. For example, in "{\rtf1 a}\n" the closing brace is the
        // second-to-last byte.
        int depth = 0;
        for (int i = 0; i < data.size(); ++i) {
            if (data.at(i) == '\\') {
                ++i; // an escaped brace is text
                continue;
            }
            depth += data.at(i) == '{' ? 1 : data.at(i) == '}' ? -1 : 0;
            QVERIFY2(depth > 0 || i == data.size() - 2 || i == data.size() - 1,
                     "the document closes before its end");
        }
        QCOMPARE(depth, 0);
        // unrtf and pdftotext are external tools and must be installed for this test.
        text = doctext::run(QStringLiteral("unrtf"), {QStringLiteral("--text"), chosen});
    } else {
        text = doctext::run(QStringLiteral("pdftotext"), {chosen, QStringLiteral("-")});
    }
    // Joining the words with single spaces removes the line breaks and runs of spaces the
    // extractors produce, so a phrase like "ELIQUIS apixaban 5mg tablet" matches as one string.
    const QString words = doctext::words(text).join(QLatin1Char(' '));
    QVERIFY2(words.contains(QStringLiteral("SMITH")), qPrintable(words.left(400)));
    QVERIFY(words.contains(QStringLiteral("ELIQUIS apixaban 5mg tablet")));
    QVERIFY(words.contains(QStringLiteral("Wattle Lodge")));
}

void TestReportWindows::exportFailureKeepsTheWindow() {
    prepare(QStringLiteral("PMP"));
    // The folder does not exist, so writing the report there has to fail.
    const QString chosen = m_dir->filePath(QStringLiteral("no such folder/report.pdf"));
    lmprint::setSaveFileChooser([&](QWidget*, const lmprint::SaveFileRequest&) { return chosen; });
    ui::ScriptedMessageBoxes boxes;
    frmSaveReport save(*m_form);
    save.show();
    in<QPushButton>(&save, "cmdOK")->click();
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.last().title, QStringLiteral("Save Lumira Report"));
    QCOMPARE(boxes.last().icon, ui::Icon::Warning);
    const QString text = boxes.last().text;
    // The expected message has this shape: "Error 503, The file '<path>' cannot be written:
    // <reason>", then "SysErr 2" and the system's text for that code, each on its own line.
    QVERIFY2(text.startsWith(QStringLiteral("Error 503, The file '") + chosen +
                             QStringLiteral("' cannot be written: ")),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\nSysErr 2\n") + qt_error_string(2)), qPrintable(text));
    // After a failed save the dialog stays open with result 0, so another destination can be
    // tried.
    QVERIFY(save.isVisible());
    QCOMPARE(save.result(), 0);
}

void TestReportWindows::fileNameBoxRefusesCharacters() {
    prepare(QStringLiteral("PMP"));
    frmSaveReport save(*m_form);
    save.show();
    auto* box = in<QLineEdit>(&save, "txtFileName");
    box->clear();
    // Typed one key at a time, the box drops '.', '/' and ',' and keeps letters, digits, spaces,
    // '_' and '-'. "../Smith, A.n_n-1" therefore becomes "Smith An_n-1".
    QTest::keyClicks(box, QStringLiteral("../Smith, A.n_n-1"));
    QCOMPARE(box->text(), QStringLiteral("Smith An_n-1"));
    // A paste keeps the caret where it stood among the kept characters.
    box->setText(QStringLiteral("ab"));
    box->setCursorPosition(1);
    box->insert(QStringLiteral("/x/"));
    QCOMPARE(box->text(), QStringLiteral("axb"));
    QCOMPARE(box->cursorPosition(), 2);
}

void TestReportWindows::emailControlsFollowTheChoice() {
    prepare(QStringLiteral("PMP"));
    {
        frmSaveReport save(*m_form);
        auto* frame = in<QGroupBox>(&save, "fraEmail");
        auto* doctor = in<QCheckBox>(&save, "chkDoctor");
        QVERIFY(!frame->isEnabled());
        QVERIFY(in<QCheckBox>(&save, "chkRemember")->isChecked());
        QCOMPARE(in<QLabel>(&save, "lblDoctor")->text(), QStringLiteral("Dr Anh Nguyen"));
        QCOMPARE(in<QLineEdit>(&save, "txtDoctor")->text(), QStringLiteral("anh@clinic.example"));
        QCOMPARE(in<QLabel>(&save, "lblFacility")->text(), QStringLiteral("Wattle Lodge"));
        in<QRadioButton>(&save, "optEmail")->setChecked(true);
        QVERIFY(frame->isEnabled());
        QVERIFY(doctor->isEnabled());
        QVERIFY(in<QCheckBox>(&save, "chkFacility")->isEnabled());
        QVERIFY(!doctor->isChecked());
        // Clicking the doctor's name label ticks the doctor check box.
        QTest::mouseClick(in<QLabel>(&save, "lblDoctor"), Qt::LeftButton);
        QVERIFY(doctor->isChecked());
        in<QRadioButton>(&save, "optFile")->setChecked(true);
        QVERIFY(!frame->isEnabled());
    }
    // Reviews of two facilities and doctors: only other addresses.
    QVERIFY(fixture::update(lmprint::state().database, QStringLiteral("Patient_Details"), m_jones,
                            {{QStringLiteral("DocKey"), QStringLiteral("Dr Lee")}}));
    m_form->list()->selectAll();
    QVERIFY(!m_form->SelectionFormula().isEmpty());
    frmSaveReport save(*m_form);
    // With more than one review the default name is "MMRs" plus the day as yyyyMMdd, taken from
    // the fixed clock.
    QCOMPARE(in<QLineEdit>(&save, "txtFileName")->text(), QStringLiteral("MMRs20261214"));
    in<QRadioButton>(&save, "optEmail")->setChecked(true);
    QVERIFY(!in<QCheckBox>(&save, "chkDoctor")->isEnabled());
    QVERIFY(!in<QCheckBox>(&save, "chkFacility")->isEnabled());
    QVERIFY(!in<QCheckBox>(&save, "chkRemember")->isEnabled());
    QVERIFY(in<QLineEdit>(&save, "txtOther")->isEnabled());
}

void TestReportWindows::emailGoesToXdgEmail() {
    prepare(QStringLiteral("PMP"));
    ui::ScriptedMessageBoxes boxes;
    frmSaveReport save(*m_form);
    in<QRadioButton>(&save, "optEmail")->setChecked(true);
    in<QCheckBox>(&save, "chkDoctor")->setChecked(true);
    in<QLineEdit>(&save, "txtDoctor")->setText(QStringLiteral("anh.nguyen@clinic.example"));
    in<QCheckBox>(&save, "chkFacility")->setChecked(true);
    in<QLineEdit>(&save, "txtFacility")->setText(QStringLiteral("office@wattle.example"));
    // "Mrs Smith" holds no address. The expected argument list below shows it is left out while
    // the two real addresses are passed on.
    in<QLineEdit>(&save, "txtOther")
        ->setText(QStringLiteral("gp2@clinic.example, Mrs Smith, nok@family.example"));
    save.show();
    QVERIFY(QTest::qWaitForWindowExposed(&save));
    shot(&save, "frmSaveReport_email.png");
    in<QPushButton>(&save, "cmdOK")->click();
    // On failure, prints the text of the last message box.
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.last().text));
    QCOMPARE(save.result(), int(QDialog::Accepted));

    const QString file = reportsFolder() + QStringLiteral("/Smith Ann 20040305.pdf");
    QFile record(recordFile());
    QVERIFY(record.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the final newline. The recipients follow in this
    // order: doctor, facility, then the other addresses.
    QCOMPARE(QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{"--utf8", "--subject", "Medication Review Report", "--attach", file,
                          "anh.nguyen@clinic.example", "office@wattle.example",
                          "gp2@clinic.example", "nok@family.example"}));
    QFile attached(recordFile() + QStringLiteral(".attached"));
    QVERIFY(attached.open(QIODevice::ReadOnly));
    // "%PDF-" is the signature every PDF file begins with, so this shows the attachment was the
    // saved PDF.
    QVERIFY(attached.read(5) == "%PDF-");
    // The addresses are remembered.
    db::Recordset rs(lmprint::state().database);
    QVERIFY(rs.open(QStringLiteral("select EMail from Doctor where DoctorID = ?"),
                    db::RecordsetType::Snapshot, {m_doctor}));
    QCOMPARE(rs.value(0).toString(), QStringLiteral("anh.nguyen@clinic.example"));
    db::Recordset nh(lmprint::state().database);
    QVERIFY(nh.open(QStringLiteral("select EMail from Nursing_Home where NHID = ?"),
                    db::RecordsetType::Snapshot, {m_lodge}));
    QCOMPARE(nh.value(0).toString(), QStringLiteral("office@wattle.example"));
}

void TestReportWindows::emailFailureIsReported() {
    prepare(QStringLiteral("IRF"));
    // The script exits with 3, and the message below reports the same number.
    qputenv("LUMIRA_MAIL_EXIT", "3");
    ui::ScriptedMessageBoxes boxes;
    frmSaveReport save(*m_form);
    in<QRadioButton>(&save, "optEmail")->setChecked(true);
    in<QRadioButton>(&save, "optRTF")->setChecked(true);
    in<QLineEdit>(&save, "txtOther")->setText(QStringLiteral("gp2@clinic.example"));
    in<QPushButton>(&save, "cmdOK")->click();
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.last().title, QStringLiteral("Send Lumira Report"));
    QCOMPARE(boxes.last().icon, ui::Icon::Warning);
    QCOMPARE(boxes.last().text,
             QStringLiteral("Error 3, No mail program is set up on this computer.\n"
                            "Could not send mail."));
    // The file went to the stand-in, which kept a copy; the report's own file is gone.
    QVERIFY(QFile::exists(recordFile() + QStringLiteral(".attached")));
    QVERIFY(!QFile::exists(reportsFolder() + QStringLiteral("/Smith Ann 20040305.rtf")));

    // Without any xdg-email at all.
    qputenv("PATH", m_dir->filePath(QStringLiteral("empty")).toLocal8Bit());
    // Cleared so that last() is this attempt's message.
    boxes.clear();
    frmSaveReport again(*m_form);
    in<QRadioButton>(&again, "optEmail")->setChecked(true);
    in<QPushButton>(&again, "cmdOK")->click();
    QCOMPARE(boxes.last().text,
             QStringLiteral("Error 127, The mail program xdg-email could not be started.\n"
                            "Could not send mail."));
}

void TestReportWindows::emailWithoutANameWarns() {
    prepare(QStringLiteral("PMP"));
    ui::ScriptedMessageBoxes boxes;
    frmSaveReport save(*m_form);
    save.show();
    in<QRadioButton>(&save, "optEmail")->setChecked(true);
    // A name of spaces only counts as no name.
    in<QLineEdit>(&save, "txtFileName")->setText(QStringLiteral("   "));
    in<QPushButton>(&save, "cmdOK")->click();
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.last().title, QStringLiteral("Send Lumira Report"));
    QCOMPARE(boxes.last().icon, ui::Icon::Warning);
    QCOMPARE(boxes.last().text,
             QStringLiteral("Please specify a filename for the report\nto attach to the email"));
    QVERIFY(save.isVisible());
    // The script empties or creates the record file on every run, so its absence shows xdg-email
    // was never started.
    QVERIFY(!QFile::exists(recordFile()));
    QVERIFY(QDir(reportsFolder()).entryList(QDir::Files).isEmpty());
}

void TestReportWindows::printingFromThePreviewTicksPostedSent() {
    // Printing needs at least one installed printer; without one the test is skipped.
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("no printer is installed to print to");
    using namespace review::wf;
    {
        db::Database& d = lmprint::state().database;
        // Marks every task as required and the PMP, IRF-comment and CMR tasks as already done, so
        // that printing adds only the sent task.
        QVERIFY(fixture::update(
            d, QStringLiteral("Patient_Details"), m_smith,
            {{QStringLiteral("WorkflowRequired"), int(kAllTasks)},
             {QStringLiteral("WorkflowComplete"), int(kPmpTasks | kIrfComments | kCmrTasks)},
             {QStringLiteral("WorkflowManual"), int(kNewReviewManual)}}));
    }
    prepare(QStringLiteral("PMP"));
    frmReport* preview = m_form->preview();
    // Triggering print closes the preview, as the checks below show: it is hidden and the report
    // has been released.
    onModal([&](QWidget*) { in<QAction>(preview->viewer(), "actPrint")->trigger(); });
    preview->Display();
    QVERIFY(!preview->isVisible());
    QVERIFY(!lmprint::state().report);
    db::Recordset rs(lmprint::state().database);
    QVERIFY(rs.open(QStringLiteral("select WorkflowComplete, Sent from Patient_Details "
                                   "where ReviewID = ?"),
                    db::RecordsetType::Snapshot, {m_smith}));
    // Printing sets the kSent bit and stores the fixed clock's day as the Sent date.
    QVERIFY(rs.value(0).toLongLong() & kSent);
    QCOMPARE(rs.value(1).toDate(), QDate(2026, 12, 14));
}

QTEST_MAIN(TestReportWindows)
#include "tst_frmreport.moc"
