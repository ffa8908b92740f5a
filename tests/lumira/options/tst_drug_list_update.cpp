// Bringing the drug list up to date through the program's own command: the real product files
// build, check and replace the list while the real drugs dictionary is stopped and started again;
// a damaged or foreign file leaves the list in use as it was, and says which file it was.
#include "../../support/Clipping.h"
#include "../../support/ScriptedDrugs.h"
#include "DrugList.h"
#include "helpers/AppState.h"
#include "helpers/DrugListFile.h"
#include "mainwindow/frmAboutLM.h"
#include "options/frmDrugListUpdate.h"
#include "ui/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// Returns the file's whole contents, or an empty array when it cannot be opened. This lets the
// byte comparisons against m_before report a difference instead of failing to open.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestDrugListUpdate : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh temporary data folder and a snapshot of the global app state, which
    // cleanup puts back. ProgramDir points at the built program folder, while DataDir, the notes
    // database and the drug list all live in the temporary folder.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // The snapshot is taken before any field changes, so cleanup restores the whole state as
        // it was.
        m_saved = lumira::state();
        lumira::AppState& s = lumira::state();
        s.ProgramDir = QStringLiteral(LUMIRA_PROGRAM_DIR);
        s.DataDir = m_dir->path();
        // The path is cleared so DrugListPath() has to find the list itself. The QCOMPARE below
        // checks that it resolves to artg.mdb in the data folder.
        s.DrugListPath.clear();
        s.NotesDbPath = m_dir->filePath(QStringLiteral("LMNotes.mdb"));
        // A blank notes database is copied from the program folder. setPermissions then makes the
        // copy writable by its owner, whatever bits the source had.
        QVERIFY(QFile::copy(QStringLiteral(LUMIRA_PROGRAM_DIR "/LMNtsBlk.mdb"), s.NotesDbPath));
        QVERIFY(QFile::setPermissions(s.NotesDbPath, QFile::ReadOwner | QFile::WriteOwner));
        // The list in use: one product from an old file.
        QString error;
        // Seeds the list in use with one recognisable product and one source dated January 2020.
        // The OLDLIST name and that date are what later checks use to tell the old list from a new
        // one.
        QVERIFY2(artg::writeDrugList(
                     list(),
                     {artg::Product{1, QStringLiteral("OLDLIST simvastatin 5mg tablet"), 0}},
                     {artg::ListSource{QStringLiteral("US Food and Drug Administration, Orange "
                                                      "Book products"),
                                       QStringLiteral("fda-orange-book-2020-01.zip"),
                                       QDate(2020, 1, 1), QString(), 1}},
                     &error),
                 qPrintable(error));
        QCOMPARE(lumira::DrugListPath(), list());
        // Byte snapshot of the old list, used later to show whether the file was replaced.
        m_before = fileBytes(list());
    }
    // The dictionary is released before m_dir.reset, so nothing still uses artg.mdb when the
    // temporary folder is removed. The chooser is unset so no later test gets this test's file
    // list.
    void cleanup() {
        frmDrugListUpdate::setFilesChooser({});
        lumira::DrugsDictionary().release();
        lumira::state() = m_saved;
        m_dir.reset();
    }

    void updateFromProductFiles() {
        // The dictionary starts with an empty script, so nothing is typed into it yet.
        QVERIFY(testsupport::startScriptedDrugs(""));
        const QDir products(QStringLiteral(LUMIRA_ARTG_PRODUCTS));
        QStringList files;
        // The chooser hands back every .zip in the product folder. An empty folder would prove
        // nothing, so the check below stops the test and names the folder.
        for (const QString& name : products.entryList({QStringLiteral("*.zip")}, QDir::Files))
            files << products.filePath(name);
        QVERIFY2(!files.isEmpty(), LUMIRA_ARTG_PRODUCTS);
        frmDrugListUpdate::setFilesChooser([files](QWidget*) { return files; });

        // The form is given the path the new list is written to and InstallDrugList as the step
        // that puts it in use.
        frmDrugListUpdate w(lumira::UpdatedDrugListPath(), lumira::InstallDrugList);
        w.show();
        QCOMPARE(w.lblCurrent->text(), QStringLiteral("Drug list in use: US Food and Drug "
                                                      "Administration, Orange Book products "
                                                      "(January 2020)"));
        // Update stays disabled until Choose has filled the file list.
        QVERIFY(!w.cmdUpdate->isEnabled());
        QTest::mouseClick(w.cmdChoose, Qt::LeftButton);
        QCOMPARE(w.lstFiles->count(), files.size());
        QVERIFY(w.cmdUpdate->isEnabled());
        QSignalSpy done(&w, &frmDrugListUpdate::finished);
        QList<int> seen;
        // Records each progress value so the test can show the bar moved in several steps rather
        // than jumping straight to 100.
        connect(w.prgUpdate, &QProgressBar::valueChanged, this, [&seen](int v) { seen << v; });
        // The dictionary started again on the new list finds by either international name.
        qputenv("QT_PLUGIN_PATH", LUMIRA_TEST_PLUGINS);
        qputenv("QT_QPA_GENERIC_PLUGINS", "dictscript");
        qputenv("LUMIRA_DICT_SCRIPT", "type:paracetamol 500 tab;key:Return");
        // Message boxes are recorded instead of shown. Success means none appeared, and otherwise
        // the last one's text is printed.
        ui::ScriptedMessageBoxes boxes;
        QTest::mouseClick(w.cmdUpdate, Qt::LeftButton);
        // Straight after the click the form reports busy and Close is disabled, so the work goes
        // on while the spy waits.
        QVERIFY(w.isBusy());
        QVERIFY(!w.cmdClose->isEnabled());
        // Allows up to four minutes for building the list from the real product files.
        QVERIFY(done.wait(240000));
        qunsetenv("LUMIRA_DICT_SCRIPT");
        qunsetenv("QT_QPA_GENERIC_PLUGINS");
        // The first argument of finished is the success flag.
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.last().text));
        QVERIFY(seen.size() > 3);
        QCOMPARE(w.prgUpdate->value(), 100);
        // The label now carries the newer Orange Book date, with a second source after the
        // semicolon.
        QVERIFY(w.lblCurrent->text().startsWith(
            QStringLiteral("Drug list in use: US Food and Drug Administration, Orange Book "
                           "products (November 2024); Health Canada Drug Product Database")));
        QVERIFY(clipping::saveShot(&w, QStringLiteral("drug-list-update.png")));

        // The restarted lookup window names the new list's sources, as the reports do.
        QCOMPARE(lumira::DrugsDictionary().ListNote(), w.lblCurrent->text());
        // The list file was replaced, and neither the .previous copy nor the .new work file is
        // left beside it.
        QVERIFY(fileBytes(list()) != m_before);
        QVERIFY(!QFile::exists(list() + QStringLiteral(".previous")));
        QVERIFY(!QFile::exists(list() + QStringLiteral(".new")));
        // The scripted lookup typed "paracetamol 500 tab" and finds it under acetaminophen, the
        // other international name.
        const QString found = testsupport::lookupDrug();
        QVERIFY2(found.contains(QStringLiteral("acetaminophen (paracetamol) 500mg")),
                 qPrintable(found));
    }

    // The About window and the lookup name the list in use, and say nothing without one.
    void listInUseIsNamed() {
        // The line joins the source name with its month and year, here January 2020 from the list
        // written in init.
        const QString line = QStringLiteral("Drug list in use: US Food and Drug Administration, "
                                            "Orange Book products (January 2020)");
        QVERIFY(testsupport::startScriptedDrugs(""));
        QCOMPARE(lumira::DrugsDictionary().ListNote(), line);
        {
            frmAboutLM about;
            auto* label = about.findChild<QLabel*>(QStringLiteral("lblDrugList"));
            QVERIFY(label);
            QCOMPARE(label->text(), line);
        }
        // Released first so the list file can be removed. Once no list exists, the About window
        // has no lblDrugList label at all, not an empty one.
        lumira::DrugsDictionary().release();
        QVERIFY(QFile::remove(list()));
        lumira::state().ProgramDir = m_dir->path(); // and no list in the program folder either
        frmAboutLM about;
        QVERIFY(!about.findChild<QLabel*>(QStringLiteral("lblDrugList")));
    }

    // One row is a truncated zip whose message names just the file. The other is a zip-like file
    // under an unknown name, whose message says it is not a product file and names it.
    void damagedOrForeignFilesLeaveTheList_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("named");
        QTest::newRow("damaged zip")
            << "fda-orange-book-2026-01.zip" << QByteArray("PK\x03\x04 cut short")
            << "fda-orange-book-2026-01.zip";
        QTest::newRow("foreign file") << "prices-2026-01.zip" << QByteArray("PK\x05\x06")
                                      << "Not a product file of the US Orange Book or Health "
                                         "Canada Drug Product Database: prices-2026-01.zip";
    }
    void damagedOrForeignFilesLeaveTheList() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, named);
        // The dictionary starts on the old list with a script typing "oldl". The final lookup
        // therefore shows whether it still answers from the old list after the failure.
        QVERIFY(testsupport::startScriptedDrugs("type:oldl;key:Return"));
        const QString file = m_dir->filePath(name);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        frmDrugListUpdate::setFilesChooser([file](QWidget*) { return QStringList{file}; });
        frmDrugListUpdate w(lumira::UpdatedDrugListPath(), lumira::InstallDrugList);
        w.show();
        QTest::mouseClick(w.cmdChoose, Qt::LeftButton);
        QSignalSpy done(&w, &frmDrugListUpdate::finished);
        ui::ScriptedMessageBoxes boxes;
        QTest::mouseClick(w.cmdUpdate, Qt::LeftButton);
        QVERIFY(done.wait(60000));
        // A false flag means failure. Exactly one warning appears, with a fixed first and last
        // line and the file's name in between.
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("Update Drug List"));
        QCOMPARE(boxes.last().icon, ui::Icon::Warning);
        QVERIFY2(boxes.last().text.startsWith(QStringLiteral("The drug list was not updated:\n")),
                 qPrintable(boxes.last().text));
        QVERIFY2(boxes.last().text.contains(named), qPrintable(boxes.last().text));
        QVERIFY(boxes.last().text.endsWith(
            QStringLiteral("\n\nThe drug list in use has not been changed.")));
        // The list is byte for byte as before, no .new file remains, and Close is usable again.
        QCOMPARE(fileBytes(list()), m_before);
        QVERIFY(!QFile::exists(list() + QStringLiteral(".new")));
        QVERIFY(w.cmdClose->isEnabled());
        // The dictionary that held the old list still answers from it.
        QCOMPARE(testsupport::lookupDrug(), QStringLiteral("OLDLIST simvastatin 5mg tablet"));
    }

private:
    // The list's path inside the temporary data folder. It is only valid between init and cleanup,
    // because cleanup resets m_dir.
    QString list() const { return m_dir->filePath(QStringLiteral("artg.mdb")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    lumira::AppState m_saved;
    QByteArray m_before;
};

QTEST_MAIN(TestDrugListUpdate)
#include "tst_drug_list_update.moc"
