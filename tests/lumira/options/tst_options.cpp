// The options window: its tabs and shared buttons, the facilities, doctors and pharmacists
// kept there, the settings tabs, the backup launch, and the welcome window of a first start.
#include "../../support/Clipping.h"
#include "../../support/ModalWindow.h"
#include "../mainwindow/MainWindowFixture.h"

#include "bound/BoundList.h"
#include "bound/BoundTextBox.h"
#include "editor/drugs/usrSortOrder.h"
#include "exchange/ExchangeCommands.h"
#include "helpers/ErrorLog.h"
#include "helpers/FormLinks.h"
#include "helpers/ReportSections.h"
#include "helpers/ShutDownRequest.h"
#include "mainwindow/frmMain.h"
#include "options/BackupLaunch.h"
#include "options/BackupPage.h"
#include "options/FacilityDelete.h"
#include "options/ReferencePages.h"
#include "options/SettingsPages.h"
#include "options/frmFirstTime.h"
#include "options/frmSysOpt.h"
#include "sys/CommandLineText.h"
#include "ui/MsgBox.h"
#include "workflow/usrWorkflow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <sqlite3.h>

using namespace lumira;
using fixture::id;

namespace {

using fixture::EditorDouble;

// The main window as the options window reaches it.
struct MainDouble : MainWindowLink {
    // Counts SetUpdate calls so tests can see whether a change asked the main window to refresh.
    // Facility saves and deletes do; doctor and pharmacist changes do not.
    int updates = 0;
    void SetUpdate() override { ++updates; }
    // The other overrides do nothing. window() returns nullptr, so dialogs opened through this
    // double get no main-window parent.
    void ShowMainWindow() override {}
    QWidget* window() override { return nullptr; }
    void ShowOptions(int) override {}
};

// Facility keys from fixture::id, numbered apart from the review and doctor ids 1 to 9 used in the
// tests.
const QString kElm = id(901);
const QString kOak = id(902);

// Every table with a ReviewID column.
const QStringList kReviewTables = {"Patient_Details",
                                   "Patient_History",
                                   "Medical_Problems",
                                   "Therapy",
                                   "Test_Results",
                                   "DRUGS",
                                   "Comprehensive_Med_Review",
                                   "Intervention_Record_Form",
                                   "DMMR"};

} // namespace

class TestOptions : public QObject {
    Q_OBJECT

private:
    // m_db and m_opt are rebuilt for each test. m_editor and m_main live for the whole run, so
    // init clears what they recorded.
    std::unique_ptr<fixture::Db> m_db;
    std::unique_ptr<ui::ScriptedMessageBoxes> m_boxes;
    std::unique_ptr<frmSysOpt> m_opt;
    EditorDouble m_editor;
    MainDouble m_main;

    // Builds a new options window on the given tab, destroying any window the test opened before.
    frmSysOpt* open(int tab) {
        m_opt = std::make_unique<frmSysOpt>();
        m_opt->selectTab(tab);
        return m_opt.get();
    }
    // Returns nullptr when the tab's widget is not a T.
    template <typename T> T* tabOf(int index) { return qobject_cast<T*>(m_opt->tab(index)); }
    // What the shared buttons show: a letter per button shown, upper case when enabled.
    QString buttons() {
        // For example, a reference tab in list mode with no row chosen gives "AedC": Add and Close
        // enabled, Edit and Delete shown but disabled. In edit mode it gives "aSdX". Hidden
        // buttons add nothing, so "EC" means only Edit and Close are shown.
        QString out;
        const std::pair<QPushButton*, char> all[] = {
            {m_opt->cmdAdd, 'a'},    {m_opt->cmdEdit, 'e'},  {m_opt->cmdSave, 's'},
            {m_opt->cmdDelete, 'd'}, {m_opt->cmdClose, 'c'}, {m_opt->cmdCancel, 'x'}};
        for (const auto& [b, c] : all)
            if (!b->isHidden())
                out += b->isEnabled() ? QChar(c).toUpper() : QChar(c);
        return out;
    }
    // Tabs that can be chosen, as their indexes.
    QList<int> enabledTabs() {
        QList<int> out;
        // Collects the indexes of the tabs that can be selected.
        for (int i = 0; i < m_opt->SSTabSysOpt->count(); ++i)
            if (m_opt->SSTabSysOpt->isTabEnabled(i))
                out << i;
        return out;
    }
    // Clicks the centre of the row so the selection goes through the mouse path. It then checks
    // that the bound list reports that text, and fails naming the text when no row matches
    // exactly.
    void clickRow(bound::BoundListBox* list, const QString& text) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(text));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
        QCOMPARE(list->text(), text);
    }
    // The where text is appended straight after the bracketed table name, so it must begin with a
    // space, as in " WHERE ReviewID = ?".
    int rows(const QString& table, const QString& where = QString(),
             const QVariantList& params = {}) {
        return m_db
            ->scalar(QStringLiteral("SELECT Count(*) FROM [") + table + QLatin1Char(']') + where,
                     params)
            .toInt();
    }
    // Returns an empty string when the log file cannot be opened.
    QString readLog() {
        QFile f(LogFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // A review with a row in every table that has a ReviewID.
    void addFullReview(const QString& reviewId, const QString& nhid, const QString& surname) {
        // addReview supplies the rows in the other review tables. DRUGS gets two rows per review,
        // which the delete tests count as perReview = 2.
        QVERIFY(m_db->addReview({reviewId, nhid, surname, QStringLiteral("Ann"), QDate(1930, 2, 1),
                                 QDate(2024, 2, 1)}));
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO Test_Results (ReviewID) VALUES (?)"),
                           {reviewId}));
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO DRUGS (NAME, ReviewID) VALUES ('A', ?)"),
                           {reviewId}));
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO DRUGS (NAME, ReviewID) VALUES ('B', ?)"),
                           {reviewId}));
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO DMMR (ReviewID) VALUES (?)"), {reviewId}));
    }
    // Saves a PNG only when LUMIRA_SHOTS names a folder, creating it if needed. Otherwise the call
    // does nothing.
    void shot(QWidget* w, const QString& name) {
        if (const QString shots = qEnvironmentVariable("LUMIRA_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            w->grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
        }
    }

private slots:
    // Each test gets a fresh database with the report sections loaded from it. Both link doubles
    // are installed, and their recorded calls are cleared because they outlive each test.
    void init() {
        m_db = std::make_unique<fixture::Db>();
        QVERIFY(m_db->setUp());
        state().ReviewsDbPath = m_db->db().path();
        state().NotesDbPath = m_db->dir.filePath(QStringLiteral("LMNotes.mdb"));
        QVERIFY(LoadReportSections());
        m_boxes = std::make_unique<ui::ScriptedMessageBoxes>();
        m_editor.calls.clear();
        m_main.updates = 0;
        SetReviewEditorLink(&m_editor);
        SetMainWindowLink(&m_main);
    }
    // The window is destroyed first, while the links and database it may use still exist. The
    // hooks, report sections and database are dropped after it.
    void cleanup() {
        m_opt.reset();
        exchange::setFileChooser({});
        SetReviewEditorLink(nullptr);
        SetMainWindowLink(nullptr);
        setShutDownHandler({});
        m_boxes.reset();
        ReportSectionList().clear();
        m_db->tearDown();
        m_db.reset();
    }

    // ---- The window and its modes ------------------------------------------------------

    void arrivalOnEachTab_data() {
        // Index 5 and the backup tab (6) have no row here. The check below shows index 5 is never
        // enabled.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("buttons");
        // Reference tabs arrive in list mode, the others in browse mode without Add and Delete.
        QTest::newRow("report sections") << 0 << "System Options - Report Sections"
                                         << "EC";
        QTest::newRow("doctors") << 1 << "System Options - Doctors"
                                 << "AedC";
        QTest::newRow("facilities") << 2 << "System Options - Facilities/Homes"
                                    << "AedC";
        QTest::newRow("system options") << 3 << "System Options - System Options"
                                        << "EC";
        QTest::newRow("pharmacists") << 4 << "System Options - Pharmacists/Users"
                                     << "AedC";
        QTest::newRow("workflow") << 7 << "System Options - Workflow/Tasks"
                                  << "EC";
        QTest::newRow("medications") << 8 << "System Options - PMP Medications"
                                     << "EC";
    }
    void arrivalOnEachTab() {
        QFETCH(int, tab);
        QFETCH(QString, caption);
        QFETCH(QString, buttons);
        open(tab);
        QCOMPARE(m_opt->currentTabIndex(), tab);
        QCOMPARE(m_opt->windowTitle(), caption);
        QCOMPARE(this->buttons(), buttons);
        // Whichever tab opened, tabs 0 to 4 and 6 to 8 can be chosen.
        QCOMPARE(enabledTabs(), (QList<int>{0, 1, 2, 3, 4, 6, 7, 8}));
        QVERIFY(!m_opt->SSTabSysOpt->isTabVisible(frmSysOpt::DispensaryLinkTab));
        // Only the current panel can be used.
        for (int i = 0; i < m_opt->SSTabSysOpt->count(); ++i)
            QCOMPARE(m_opt->SSTabSysOpt->widget(i)->isEnabled(), i == tab);
        // Edit mode: only this tab, Save and Cancel instead of Edit and Close.
        const bool reference = buttons.startsWith(QLatin1Char('A'));
        // Reference tabs, recognised by an enabled Add, enter edit mode through Add and show
        // "aSdX". The others use Edit and show "SX". In both cases only the current tab stays
        // selectable until Cancel restores browse mode.
        if (reference)
            m_opt->cmdAdd->click();
        else
            m_opt->cmdEdit->click();
        QCOMPARE(this->buttons(), reference ? QStringLiteral("aSdX") : QStringLiteral("SX"));
        QCOMPARE(enabledTabs(), QList<int>{tab});
        m_opt->cmdCancel->click();
        QCOMPARE(this->buttons(), buttons);
        QCOMPARE(enabledTabs(), (QList<int>{0, 1, 2, 3, 4, 6, 7, 8}));
    }

    // The backup tab leaves the buttons as they were, and they do nothing there.
    void backupTabKeepsTheButtons() {
        // From the facilities tab, the backup tab keeps "AedC", and Add there adds no Nursing_home
        // row.
        open(frmSysOpt::FacilitiesTab);
        QCOMPARE(buttons(), QStringLiteral("AedC"));
        m_opt->selectTab(frmSysOpt::BackupTab);
        QCOMPARE(m_opt->windowTitle(), QStringLiteral("System Options - Backup/Compress"));
        QCOMPARE(buttons(), QStringLiteral("AedC"));
        const int before = rows(QStringLiteral("Nursing_home"));
        m_opt->cmdAdd->click();
        QCOMPARE(buttons(), QStringLiteral("AedC"));
        QCOMPARE(rows(QStringLiteral("Nursing_home")), before);
        // Reaching the backup tab from System Options shows "EC" instead. The backup tab keeps
        // whatever buttons the previous tab left.
        m_opt->selectTab(frmSysOpt::SystemOptionsTab);
        m_opt->selectTab(frmSysOpt::BackupTab);
        QCOMPARE(buttons(), QStringLiteral("EC"));
    }

    // The close box during an edit is refused; Cancel then Close works. Escape does nothing
    // during the edit.
    void closeRefusedDuringAnEdit() {
        open(frmSysOpt::SystemOptionsTab);
        m_opt->show();
        m_opt->cmdEdit->click();
        // close() returns false during an edit and shows one warning. Escape then neither closes
        // the window nor adds a box, which is why the count is still 1 at the end.
        QVERIFY(!m_opt->close());
        QVERIFY(m_opt->isVisible());
        QCOMPARE(m_boxes->shown().size(), 1);
        QCOMPARE(m_boxes->last().text, QStringLiteral("Please Save or Cancel the current edit."));
        QCOMPARE(m_boxes->last().title, QStringLiteral("Close Lumira Options"));
        QCOMPARE(m_boxes->last().icon, ui::Icon::Warning);
        QTest::keyClick(m_opt.get(), Qt::Key_Escape);
        QVERIFY(m_opt->isVisible());
        m_opt->cmdCancel->click();
        m_opt->cmdClose->click();
        QVERIFY(!m_opt->isVisible());
        QCOMPARE(m_boxes->shown().size(), 1);
    }

    // ---- Facilities, doctors and pharmacists --------------------------------------------

    void referenceRowsAreEditedAndSaved_data() {
        // editFocus is the box that receives focus on Edit, which differs per table. emptyName is
        // that table's message for a blank name.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("editFocus");
        QTest::addColumn<QString>("emptyName");
        QTest::newRow("facilities")
            << 2 << "Nursing_home"
            << "NHID"
            << "txtName"
            << "You have not entered a valid Nursing home name, please enter it in correctly or "
               "cancel.";
        QTest::newRow("doctors")
            << 1 << "Doctor"
            << "DoctorID"
            << "txtEmployment_Place"
            << "You have not entered a valid Doctor name, please enter it in correctly or cancel.";
        QTest::newRow("pharmacists")
            << 4 << "User_Details"
            << "UserID"
            << "txtAddr1"
            << "You have not entered a valid User, please enter it in correctly or cancel.";
    }
    void referenceRowsAreEditedAndSaved() {
        QFETCH(int, tab);
        QFETCH(QString, table);
        QFETCH(QString, keyField);
        QFETCH(QString, editFocus);
        QFETCH(QString, emptyName);
        // Names with quotes reach the finds as values.
        const QString first = QStringLiteral("Al \"Doc\" O'Hara");
        // The table and key column are put into the SQL text, while the key and name are bound.
        // This is how the quoted name is stored as is.
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO [%1] (%2, Name, Phone) VALUES (?, ?, '1')")
                               .arg(table, keyField),
                           {id(1), first}));
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO [%1] (%2, Name, Phone) VALUES (?, ?, '2')")
                               .arg(table, keyField),
                           {id(2), QStringLiteral("Bea")}));
        open(tab);
        m_opt->show();
        auto* t = tabOf<ReferencePage>(tab);
        QVERIFY(t);
        // In list mode the list is usable and every box stays disabled until Edit or Add.
        QVERIFY(t->list()->isEnabled());
        for (auto* b : t->boxes())
            QVERIFY(!b->isEnabled());
        clickRow(t->list(), first);
        // Selecting a row enables Edit and Delete, giving "AEDC". Clicking another row reloads the
        // boxes, so Phone goes from 1 to 2.
        QCOMPARE(buttons(), QStringLiteral("AEDC"));
        QCOMPARE(t->box(QStringLiteral("Phone"))->text(), QStringLiteral("1"));
        clickRow(t->list(), QStringLiteral("Bea"));
        QCOMPARE(t->box(QStringLiteral("Phone"))->text(), QStringLiteral("2"));

        // Edit: boxes open, list closed, the first box of the kind has the focus.
        m_opt->cmdEdit->click();
        QCOMPARE(buttons(), QStringLiteral("aSdX"));
        QVERIFY(!t->list()->isEnabled());
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->objectName() == editFocus);
        t->box(QStringLiteral("Phone"))->setText(QStringLiteral("555"));
        // A blank name makes Save refuse with the table's message and no icon. The window stays in
        // edit mode, "aSdX", until a valid name is given.
        t->box(QStringLiteral("Name"))->setText(QString());
        m_opt->cmdSave->click();
        QCOMPARE(m_boxes->last().text, emptyName);
        QCOMPARE(m_boxes->last().icon, ui::Icon::None);
        QCOMPARE(buttons(), QStringLiteral("aSdX"));
        t->box(QStringLiteral("Name"))->setText(QStringLiteral("Bea Two"));
        m_opt->cmdSave->click();
        // After a valid save the window returns to list mode, the new phone is stored, and the
        // list shows the new name.
        QCOMPARE(buttons(), QStringLiteral("AedC"));
        QVERIFY(!t->box(QStringLiteral("Name"))->isEnabled());
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT Phone FROM [%1] WHERE Name = 'Bea Two'").arg(table))
                .toString(),
            QStringLiteral("555"));
        QVERIFY(!t->list()->findItems(QStringLiteral("Bea Two"), Qt::MatchExactly).isEmpty());

        // Add: a new key in the identifier shape; Cancel drops the row.
        m_opt->cmdAdd->click();
        // Add puts the focus on Name. Cancel after Add leaves the table at its two rows.
        QTRY_COMPARE(QApplication::focusWidget(), t->box(QStringLiteral("Name")));
        t->box(QStringLiteral("Name"))->setText(QStringLiteral("Cy"));
        m_opt->cmdCancel->click();
        QCOMPARE(rows(table), 2);
        m_opt->cmdAdd->click();
        t->box(QStringLiteral("Name"))->setText(QStringLiteral("Cy"));
        m_opt->cmdSave->click();
        QCOMPARE(rows(table), 3);
        // The key of the added row must be uppercase hex grouped 8-4-4-4-12.
        const QString key =
            m_db->scalar(
                    QStringLiteral("SELECT %1 FROM [%2] WHERE Name = 'Cy'").arg(keyField, table))
                .toString();
        QVERIFY2(
            QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                              "[0-9A-F]{12}$"))
                .match(key)
                .hasMatch(),
            qPrintable(key));
        // Only a facility change calls SetUpdate on the main window, and only a doctor change sets
        // doctorsChanged.
        QCOMPARE(m_main.updates > 0, tab == frmSysOpt::FacilitiesTab);
        QCOMPARE(m_opt->doctorsChanged(), tab == frmSysOpt::DoctorsTab);
    }

    // Each box takes no more than its column holds.
    void boxesHoldTheirColumnsSizes_data() {
        // Each row gives a box's field and the maxLength it must have. The pharmacy box on System
        // Options is checked in every row and must be 100.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("size");
        QTest::newRow("facility name") << 2 << "Name" << 50;
        QTest::newRow("facility contact") << 2 << "Contact" << 40;
        QTest::newRow("facility address") << 2 << "Address_line3" << 40;
        QTest::newRow("facility state") << 2 << "State" << 17;
        QTest::newRow("facility postcode") << 2 << "Postcode" << 6;
        QTest::newRow("doctor practice") << 1 << "Employment_Place" << 50;
        QTest::newRow("doctor suburb") << 1 << "Suburb" << 25;
        QTest::newRow("pharmacist mobile") << 4 << "Mobile" << 20;
        QTest::newRow("pharmacist email") << 4 << "EMail" << 50;
    }
    void boxesHoldTheirColumnsSizes() {
        QFETCH(int, tab);
        QFETCH(QString, field);
        QFETCH(int, size);
        open(tab);
        auto* box = tabOf<ReferencePage>(tab)->box(field);
        QVERIFY(box);
        QCOMPARE(box->maxLength(), size);
        QCOMPARE(tabOf<SystemOptionsPage>(frmSysOpt::SystemOptionsTab)->txtPharmacy->maxLength(),
                 100);
    }

    // A facility with three reviews: two questions, then the facility, its reviews and every row
    // of them go, in one step; another facility's review stays whole.
    void facilityDeleteTakesItsReviews() {
        // Elm gets three full reviews and Oak one. The per-table counts taken before the delete
        // let the test prove that exactly Elm's rows went.
        QVERIFY(m_db->addFacility(kElm, QStringLiteral("Elm")));
        QVERIFY(m_db->addFacility(kOak, QStringLiteral("Oak")));
        for (int i = 1; i <= 3; ++i)
            addFullReview(id(i), kElm, QStringLiteral("Smith"));
        addFullReview(id(9), kOak, QStringLiteral("Jones"));
        QMap<QString, int> before;
        for (const QString& t : kReviewTables)
            before[t] = rows(t);
        open(frmSysOpt::FacilitiesTab);
        m_opt->show();
        auto* t = tabOf<FacilitiesPage>(frmSysOpt::FacilitiesTab);
        clickRow(t->list(), QStringLiteral("Elm"));
        // The two queued Yes answers are used in order by the two questions.
        m_boxes->answer(ui::Answer::Yes);
        m_boxes->answer(ui::Answer::Yes);
        m_opt->cmdDelete->click();
        QCOMPARE(m_boxes->shown().size(), 2);
        const ui::MessageRecord first = m_boxes->shown().at(0);
        QCOMPARE(first.text, QStringLiteral("Do you want to delete the Facility:\nElm?"));
        QCOMPARE(first.title, QStringLiteral("Delete Facility - Elm"));
        QCOMPARE(first.icon, ui::Icon::Question);
        QCOMPARE(first.buttons, ui::Buttons::YesNo);
        // Second is the default button on both questions, so pressing Enter alone answers No.
        QCOMPARE(first.defaultButton, ui::DefaultButton::Second);
        const ui::MessageRecord second = m_boxes->shown().at(1);
        QCOMPARE(second.text,
                 QStringLiteral("You have 3 Lumira reviews for this facility.\nDeleting the "
                                "facility will also delete all the reviews.\nTHIS OPERATION IS "
                                "NOT REVERSIBLE.\nWe recommend you have a backup of the review "
                                "data before you delete it.\n\nDo you wish to delete these 3 "
                                "reviews?"));
        QCOMPARE(second.title, QStringLiteral("Delete Facility - Elm"));
        QCOMPARE(second.icon, ui::Icon::Critical);
        QCOMPARE(second.defaultButton, ui::DefaultButton::Second);
        for (const QString& table : kReviewTables) {
            for (int i = 1; i <= 3; ++i)
                QVERIFY2(rows(table, QStringLiteral(" WHERE ReviewID = ?"), {id(i)}) == 0,
                         qPrintable(table));
            // DRUGS loses 3 × 2 = 6 rows and every other table loses 3. Oak's review keeps its 2
            // or 1 rows.
            const int perReview = table == QLatin1String("DRUGS") ? 2 : 1;
            QCOMPARE(rows(table), before[table] - 3 * perReview);
            QCOMPARE(rows(table, QStringLiteral(" WHERE ReviewID = ?"), {id(9)}), perReview);
        }
        QCOMPARE(rows(QStringLiteral("Nursing_home"), QStringLiteral(" WHERE NHID = ?"), {kElm}),
                 0);
        QCOMPARE(rows(QStringLiteral("Nursing_home"), QStringLiteral(" WHERE NHID = ?"), {kOak}),
                 1);
        QVERIFY(t->list()->findItems(QStringLiteral("Elm"), Qt::MatchExactly).isEmpty());
        QVERIFY(m_main.updates > 0);
        // The log line names the facility, its key in brackets and the review count.
        QVERIFY2(readLog().contains(QStringLiteral("Delete NursingHome Name = Elm (") + kElm +
                                    QStringLiteral(") with 3 reviews")),
                 qPrintable(readLog()));
        QCOMPARE(buttons(), QStringLiteral("AedC"));
    }

    // No at either question deletes nothing; a facility without reviews is asked about once.
    void facilityDeleteQuestions_data() {
        // A facility without reviews is asked one question. With reviews, a first No stops before
        // the second question, and a second No still deletes nothing. Only all-Yes deletes.
        QTest::addColumn<int>("reviews");
        QTest::addColumn<QList<ui::Answer>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("no reviews, yes") << 0 << QList<ui::Answer>{ui::Answer::Yes} << 1 << true;
        QTest::newRow("no reviews, no") << 0 << QList<ui::Answer>{ui::Answer::No} << 1 << false;
        QTest::newRow("first no") << 2 << QList<ui::Answer>{ui::Answer::No} << 1 << false;
        QTest::newRow("second no")
            << 2 << QList<ui::Answer>{ui::Answer::Yes, ui::Answer::No} << 2 << false;
    }
    void facilityDeleteQuestions() {
        QFETCH(int, reviews);
        QFETCH(QList<ui::Answer>, answers);
        QFETCH(int, questions);
        QFETCH(bool, deleted);
        QVERIFY(m_db->addFacility(kElm, QStringLiteral("Elm")));
        for (int i = 1; i <= reviews; ++i)
            addFullReview(id(i), kElm, QStringLiteral("Smith"));
        open(frmSysOpt::FacilitiesTab);
        m_opt->show();
        clickRow(tabOf<FacilitiesPage>(frmSysOpt::FacilitiesTab)->list(), QStringLiteral("Elm"));
        for (ui::Answer a : answers)
            m_boxes->answer(a);
        m_opt->cmdDelete->click();
        QCOMPARE(m_boxes->shown().size(), questions);
        QCOMPARE(rows(QStringLiteral("Nursing_home"), QStringLiteral(" WHERE NHID = ?"), {kElm}),
                 deleted ? 0 : 1);
        // When nothing is deleted, DRUGS keeps its two rows per review.
        QCOMPARE(rows(QStringLiteral("DRUGS")), deleted ? 0 : 2 * reviews);
    }

    // A table that refuses its delete leaves every row of the facility where it was.
    void facilityCascadeIsOneTransaction() {
        QVERIFY(m_db->addFacility(kElm, QStringLiteral("Elm")));
        addFullReview(id(1), kElm, QStringLiteral("Smith"));
        char* message = nullptr;
        // The trigger aborts any DMMR delete. DeleteFacilityCascade must then fail with the error
        // set and leave every review row and the facility in place, so the deletes in other tables
        // were rolled back.
        QCOMPARE(sqlite3_exec(m_db->db().handle(),
                              "CREATE TRIGGER keep_dmmr BEFORE DELETE ON DMMR BEGIN "
                              "SELECT RAISE(ABORT, 'kept'); END",
                              nullptr, nullptr, &message),
                 SQLITE_OK);
        // sqlite3_free accepts nullptr, so this is harmless when no message was returned.
        sqlite3_free(message);
        db::Error error;
        QVERIFY(!DeleteFacilityCascade(m_db->db(), kElm, &error));
        QVERIFY(error.isSet());
        for (const QString& table : kReviewTables)
            QVERIFY2(rows(table, QStringLiteral(" WHERE ReviewID = ?"), {id(1)}) > 0,
                     qPrintable(table));
        QCOMPARE(rows(QStringLiteral("Nursing_home"), QStringLiteral(" WHERE NHID = ?"), {kElm}),
                 1);
    }

    void nothingChosenToDelete_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("facilities")
            << 2 << "There are no Facilities or you have not selected one for deletion."
            << "Delete Facility";
        QTest::newRow("doctors") << 1
                                 << "There are no Doctors or you have not selected one for "
                                    "deletion."
                                 << "Delete Doctor";
        QTest::newRow("pharmacists")
            << 4 << "There are no Pharmacists or you have not selected one for deletion."
            << "Delete Pharmacist";
    }
    void nothingChosenToDelete() {
        QFETCH(int, tab);
        QFETCH(QString, text);
        QFETCH(QString, title);
        open(tab);
        // remove() is called directly with no row selected. It shows an Information box with the
        // text and title for that kind.
        m_opt->tab(tab)->remove();
        QCOMPARE(m_boxes->shown().size(), 1);
        QCOMPARE(m_boxes->last().text, text);
        QCOMPARE(m_boxes->last().title, title);
        QCOMPARE(m_boxes->last().icon, ui::Icon::Information);
    }

    // Deleting a doctor leaves the reviews that name him as they are.
    void doctorDeleteKeepsTheReviews() {
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO Doctor (DoctorID, Name) VALUES (?, ?)"),
                           {id(1), QStringLiteral("Dr \"Who\"")}));
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO Doctor (DoctorID, Name) VALUES (?, ?)"),
                           {id(2), QStringLiteral("Dr Ng")}));
        QVERIFY(m_db->addFacility(kElm, QStringLiteral("Elm")));
        addFullReview(id(5), kElm, QStringLiteral("Smith"));
        // The review names the doctor by text in DocKey, and that text must survive the delete
        // unchanged.
        QVERIFY(m_db->exec(QStringLiteral("UPDATE Patient_Details SET DocKey = ?"),
                           {QStringLiteral("Dr \"Who\"")}));
        open(frmSysOpt::DoctorsTab);
        m_opt->show();
        auto* t = tabOf<DoctorsPage>(frmSysOpt::DoctorsTab);
        clickRow(t->list(), QStringLiteral("Dr \"Who\""));
        // The first attempt is answered No and keeps both doctors. The question is Critical with
        // No as the default.
        m_boxes->answer(ui::Answer::No);
        m_opt->cmdDelete->click();
        QCOMPARE(rows(QStringLiteral("Doctor")), 2);
        QCOMPARE(m_boxes->last().text, QStringLiteral("Do you want to delete this Doctor?"));
        QCOMPARE(m_boxes->last().title, QStringLiteral("Delete Doctor - Dr \"Who\""));
        QCOMPARE(m_boxes->last().icon, ui::Icon::Critical);
        QCOMPARE(m_boxes->last().defaultButton, ui::DefaultButton::Second);
        clickRow(t->list(), QStringLiteral("Dr \"Who\""));
        m_boxes->answer(ui::Answer::Yes);
        m_opt->cmdDelete->click();
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Name FROM Doctor")).toString(),
                 QStringLiteral("Dr Ng"));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT DocKey FROM Patient_Details")).toString(),
                 QStringLiteral("Dr \"Who\""));
        // The log line repeats the doctor's name, inner quotes included, inside a Name = "..."
        // part.
        QVERIFY(readLog().contains(
            QStringLiteral("Delete Doctor Name = Dr \"Who\" (Name = \"Dr \"Who\"\")")));
        QVERIFY(m_opt->doctorsChanged());
        QCOMPARE(buttons(), QStringLiteral("AedC"));
    }

    void pharmacistDelete() {
        // A single Yes deletes the pharmacist, and the log names the UserID in quotes.
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO User_Details (UserID, Name) VALUES (?, ?)"),
                           {id(1), QStringLiteral("Pat")}));
        open(frmSysOpt::PharmacistsTab);
        m_opt->show();
        clickRow(tabOf<PharmacistsPage>(frmSysOpt::PharmacistsTab)->list(), QStringLiteral("Pat"));
        m_boxes->answer(ui::Answer::Yes);
        m_opt->cmdDelete->click();
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("Do you want to delete this Pharmacist?\nPat"));
        QCOMPARE(m_boxes->last().title, QStringLiteral("Delete Pharmacist - Pat"));
        QCOMPARE(m_boxes->last().icon, ui::Icon::Critical);
        QCOMPARE(rows(QStringLiteral("User_Details")), 0);
        QVERIFY(readLog().contains(QStringLiteral("Delete User Name = Pat (UserID = \"") + id(1) +
                                   QStringLiteral("\")")));
    }

    // Export, delete, import: the doctors come back, and the editor's doctors list is rebuilt
    // when the window goes.
    void doctorsRoundTrip() {
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO Doctor (DoctorID, Name, Suburb) VALUES "
                                          "(?, 'Dr Ng', 'Kew')"),
                           {id(1)}));
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO Doctor (DoctorID, Name, Suburb) VALUES "
                                          "(?, 'Dr \"Who\"', 'Ryde')"),
                           {id(2)}));
        // The chooser returns the same path for export and import. The path has a space in its
        // file name.
        const QString file = m_db->dir.filePath(QStringLiteral("all doctors.drx"));
        exchange::setFileChooser([file](QWidget*, const exchange::FileChoice&) { return file; });
        open(frmSysOpt::DoctorsTab);
        auto* t = tabOf<DoctorsPage>(frmSysOpt::DoctorsTab);
        t->cmdExportDoctors->click();
        QVERIFY(QFile::exists(file));
        // Export alone does not set doctorsChanged; import does, and the list shows both doctors
        // again.
        QVERIFY(!m_opt->doctorsChanged());
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM Doctor")));
        t->cmdImportDoctors->click();
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Suburb FROM Doctor WHERE Name = ?"),
                              {QStringLiteral("Dr \"Who\"")})
                     .toString(),
                 QStringLiteral("Ryde"));
        QCOMPARE(rows(QStringLiteral("Doctor")), 2);
        QCOMPARE(t->list()->count(), 2);
        QVERIFY(m_opt->doctorsChanged());
        // The editor's doctor dictionary is not rebuilt during the import. It is rebuilt once,
        // when Close ends the window.
        QVERIFY(m_editor.calls.isEmpty());
        m_opt->show();
        m_opt->cmdClose->click();
        QCOMPARE(m_editor.calls, QStringList{"InitDoctorDictionary"});
    }

    // ---- Report sections, pharmacy, workflow, medications ----------------------------------

    void reportSections() {
        open(frmSysOpt::ReportSectionsTab);
        auto* t = tabOf<ReportSectionsPage>(frmSysOpt::ReportSectionsTab);
        // Boxes are named chkSection followed by the report and sequence number. Required boxes
        // carry the tag "Required", and CMR section 11 starts unchecked.
        auto* required = m_opt->findChild<QCheckBox*>(QStringLiteral("chkSectionPMP(1)"));
        auto* optional = m_opt->findChild<QCheckBox*>(QStringLiteral("chkSectionPMP(2)"));
        auto* unprinted = m_opt->findChild<QCheckBox*>(QStringLiteral("chkSectionCMR(11)"));
        QVERIFY(required && optional && unprinted);
        QCOMPARE(required->text(), QStringLiteral("Resident Details"));
        QCOMPARE(required->property("tag").toString(), QStringLiteral("Required"));
        QCOMPARE(unprinted->checkState(), Qt::Unchecked);
        QCOMPARE(t->sectionBoxes().size(), ReportSectionList().size());
        // The boxes' panel stays disabled until Edit.
        QVERIFY(!required->parentWidget()->isEnabled());
        m_opt->show();
        m_opt->cmdEdit->click();
        QVERIFY(required->parentWidget()->isEnabled());
        // A required box cannot be cleared: a click leaves the grey tick.
        required->click();
        QCOMPARE(required->checkState(), Qt::PartiallyChecked);
        optional->click();
        unprinted->click();
        // Cancel puts back every box, including the optional one that started checked. Nothing is
        // sent to the editor.
        m_opt->cmdCancel->click();
        QCOMPARE(optional->checkState(), Qt::Checked);
        QCOMPARE(required->checkState(), Qt::Checked);
        QVERIFY(m_editor.calls.isEmpty());
        m_opt->cmdEdit->click();
        required->click();
        optional->click();
        unprinted->click();
        // After Save, PMP 1 stays printed, PMP 2 is turned off and CMR 11 is turned on. The
        // in-memory section list changes too, and the editor is told once to hide sections.
        m_opt->cmdSave->click();
        QCOMPARE(buttons(), QStringLiteral("EC"));
        auto printed = [this](const char* report, int seq) {
            return m_db
                ->scalar(QStringLiteral("SELECT SecPrint FROM ReportSections WHERE ReportName = ? "
                                        "AND SecSeq = ?"),
                         {QLatin1String(report), seq})
                .toBool();
        };
        QVERIFY(printed("PMP", 1));
        QVERIFY(!printed("PMP", 2));
        QVERIFY(printed("CMR", 11));
        QVERIFY(!FindReportSection(QStringLiteral("PMP"), QStringLiteral("RelevantSocialHistory"))
                     ->SecPrint);
        QCOMPARE(m_editor.calls, QStringList{"HideSections"});
    }

    void pharmacyName() {
        open(frmSysOpt::SystemOptionsTab);
        // "Test Pharmacy" comes from the fixture. Cancel restores it, and Save stores the name
        // with its quotes as typed.
        auto* box = tabOf<SystemOptionsPage>(frmSysOpt::SystemOptionsTab)->txtPharmacy;
        QCOMPARE(box->text(), QStringLiteral("Test Pharmacy"));
        QVERIFY(!box->isEnabled());
        m_opt->cmdEdit->click();
        QVERIFY(box->isEnabled());
        box->setText(QStringLiteral("Kew \"Corner\" Chemist"));
        m_opt->cmdCancel->click();
        QCOMPARE(box->text(), QStringLiteral("Test Pharmacy"));
        m_opt->cmdEdit->click();
        box->setText(QStringLiteral("Kew \"Corner\" Chemist"));
        m_opt->cmdSave->click();
        QVERIFY(!box->isEnabled());
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Company FROM System_Parameters")).toString(),
                 QStringLiteral("Kew \"Corner\" Chemist"));
    }

    void dayBoxes_data() {
        // A blank, negative or non-numeric entry is stored as 0 and shown blank. " 12.6 " is
        // trimmed and rounded to 13.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number") << "30" << 30 << "30";
        QTest::newRow("blank") << "" << 0 << "";
        QTest::newRow("negative") << "-5" << 0 << "";
        QTest::newRow("not a number") << "abc" << 0 << "";
        QTest::newRow("fraction") << " 12.6 " << 13 << "13";
    }
    void dayBoxes() {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(QString, shown);
        open(frmSysOpt::WorkflowTab);
        auto* t = tabOf<WorkflowPage>(frmSysOpt::WorkflowTab);
        // 180 and 14 are the fixture's values. Only the next-review box is changed, so
        // FollowUpDaysOld must stay 14.
        QCOMPARE(t->txtDaysUntilNextReview->text(), QStringLiteral("180"));
        QCOMPARE(t->txtDaysUntilFollowUp->text(), QStringLiteral("14"));
        // The workflow control shows defaults and stays disabled until Edit.
        QVERIFY(t->usrWorkflow1->defaultsMode());
        QVERIFY(!t->usrWorkflow1->isEnabled());
        m_opt->cmdEdit->click();
        QVERIFY(t->usrWorkflow1->isEnabled());
        t->txtDaysUntilNextReview->setText(typed);
        m_opt->cmdSave->click();
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT WarnReviewDaysOld FROM System_Parameters")).toInt(),
            stored);
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT FollowUpDaysOld FROM System_Parameters")).toInt(),
            14);
        QCOMPARE(t->txtDaysUntilNextReview->text(), shown);
        QVERIFY(!t->txtDaysUntilNextReview->isEnabled());
    }

    // The required tasks ticked in the control become the defaults of new reviews.
    void workflowDefaults() {
        open(frmSysOpt::WorkflowTab);
        auto* t = tabOf<WorkflowPage>(frmSysOpt::WorkflowTab);
        const WorkflowMask before = t->usrWorkflow1->Required();
        // 251663167 is the default mask the fixture stores.
        QCOMPARE(qint64(MaskToLong(before)), qint64(251663167));
        m_opt->cmdEdit->click();
        auto* tasks = t->usrWorkflow1->findChild<QTreeWidget*>(QStringLiteral("tvwWorkflow"));
        QVERIFY(tasks);
        QTreeWidgetItem* bill = nullptr;
        // Finds the top-level task whose bits role equals wf::kBill. Its check state is then
        // flipped.
        for (int i = 0; i < tasks->topLevelItemCount(); ++i)
            if (tasks->topLevelItem(i)->data(0, usrWorkflow::kBitsRole).toUInt() == wf::kBill)
                bill = tasks->topLevelItem(i);
        QVERIFY(bill);
        bill->setCheckState(0, bill->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        m_opt->cmdSave->click();
        const WorkflowMask saved = MaskFromValue(
            m_db->scalar(QStringLiteral("SELECT WorkflowDefault FROM System_Parameters")));
        // Toggling one task and saving stores the old mask with that single bit flipped.
        QCOMPARE(saved, before ^ wf::kBill);
    }

    void sortOrderAndPurposeLookup() {
        open(frmSysOpt::MedicationsTab);
        auto* t = tabOf<MedicationsPage>(frmSysOpt::MedicationsTab);
        // The order reads as the tokens bidF, bidS, dI and bcnD. Selecting row 2 (dI) and moving
        // it up twice gives dI, bidF, bidS, bcnD, which is stored as "dIbidFbidSbcnD".
        QCOMPARE(t->usrSortOrder1->Encoded(), QStringLiteral("bidFbidSdIbcnD"));
        QVERIFY(t->chkLookupPurpose->isChecked());
        QVERIFY(!t->usrSortOrder1->isEnabled());
        m_opt->cmdEdit->click();
        t->usrSortOrder1->lstSortFields->setCurrentRow(2);
        t->usrSortOrder1->cmdSortMoveUp->click();
        t->usrSortOrder1->cmdSortMoveUp->click();
        t->chkLookupPurpose->setChecked(false);
        m_opt->cmdSave->click();
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT DrugSortOrder FROM System_Parameters")).toString(),
            QStringLiteral("dIbidFbidSbcnD"));
        QVERIFY(
            !m_db->scalar(QStringLiteral("SELECT LookupPurpose FROM System_Parameters")).toBool());
        QCOMPARE(buttons(), QStringLiteral("EC"));
    }

    // A sort order longer than its field is refused with a message; the edit stays open with
    // the user's choice and the stored setting is unchanged.
    void sortOrderTooLongIsSaid() {
        open(frmSysOpt::MedicationsTab);
        auto* t = tabOf<MedicationsPage>(frmSysOpt::MedicationsTab);
        m_opt->cmdEdit->click();
        // A quoted token of 60 x's ahead of bcnD makes the order longer than its field.
        const QString longer =
            QStringLiteral("\"") + QString(60, QLatin1Char('x')) + QStringLiteral("\"bcnD");
        t->usrSortOrder1->setEncoded(longer);
        m_opt->cmdSave->click();
        QVERIFY2(m_boxes->last().text.endsWith(QStringLiteral("\nThe sort order could not be "
                                                              "saved.")),
                 qPrintable(m_boxes->last().text));
        // After the refusal the window is still in edit mode ("SX"), the control keeps the long
        // order, and the stored value stays "FSID".
        QCOMPARE(buttons(), QStringLiteral("SX"));
        QVERIFY(t->usrSortOrder1->Encoded().contains(QString(60, QLatin1Char('x'))));
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT DrugSortOrder FROM System_Parameters")).toString(),
            QStringLiteral("FSID"));
    }

    // ---- Backup -------------------------------------------------------------------------

    void commandLineRoundTrip_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain") << QStringList{"/opt/lumira/dbwarden", "dbwarden2", "compress",
                                              "/data/Lumira.mdb", ""};
        QTest::newRow("spaces and quotes")
            << QStringList{"/my apps/dbwarden", "dbwarden2", "backupc",
                           "/home/jo/Jo's \"data\"/Lumira.mdb", "/media/usb stick/"};
    }
    void commandLineRoundTrip() {
        QFETCH(QStringList, arguments);
        // Quoting each argument and joining with spaces must split back to the same list,
        // including empty arguments and ones with spaces or quotes.
        QStringList quoted;
        for (const QString& a : arguments)
            quoted << sys::QuoteArgument(a);
        QCOMPARE(sys::SplitCommandLine(quoted.join(QLatin1Char(' '))), arguments);
        // Runs of spaces only separate arguments, while "" stands for one empty argument.
        QCOMPARE(sys::SplitCommandLine(QStringLiteral("a  \"\" b")), (QStringList{"a", "", "b"}));
    }

    void backupCommand_data() {
        // The command splits into six pieces: programDir/dbwarden, "dbwarden2", the action word,
        // the database path, the folder, and programDir/lumira.
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("pieces");
        // For compress the folder is dropped: "/media/x/" becomes "". Backup uses the word
        // "backupc" and keeps the folder.
        QTest::newRow("compress") << "/opt/lumira" << int(BackupAction::Compress) << "/media/x/"
                                  << QStringList{
                                         "/opt/lumira/dbwarden", "dbwarden2", "compress",
                                         "/d/Lumira.mdb",        "",          "/opt/lumira/lumira"};
        QTest::newRow("backup, spaces and quotes")
            << "/my \"apps\"" << int(BackupAction::Backup) << "/media/usb stick/"
            << QStringList{"/my \"apps\"/dbwarden", "dbwarden2",         "backupc",
                           "/d/Lumira.mdb",         "/media/usb stick/", "/my \"apps\"/lumira"};
        QTest::newRow("restore") << "/opt/lumira" << int(BackupAction::Restore) << "/b/"
                                 << QStringList{
                                        "/opt/lumira/dbwarden", "dbwarden2", "restore",
                                        "/d/Lumira.mdb",        "/b/",       "/opt/lumira/lumira"};
    }
    void backupCommand() {
        QFETCH(QString, programDir);
        QFETCH(int, action);
        QFETCH(QString, folder);
        QFETCH(QStringList, pieces);
        const QString command = BuildShutdownCommand(programDir, BackupAction(action),
                                                     QStringLiteral("/d/Lumira.mdb"), folder);
        QCOMPARE(sys::SplitCommandLine(command), pieces);
    }

    void backupTab() {
        // The folder name holds a space and quotes, which the restore command must carry through.
        QTemporaryDir backups(QDir::tempPath() + QStringLiteral("/lumira backup \"x\" XXXXXX"));
        QVERIFY(backups.isValid());
        state().ProgramDir = QStringLiteral("/opt/lumira");
        open(frmSysOpt::BackupTab);
        auto* t = tabOf<BackupPage>(frmSysOpt::BackupTab);
        // Compress is chosen at first, with no folder shown and the drive chooser disabled.
        // Choosing Backup enables it.
        QCOMPARE(t->cmdBackup->text(), QStringLiteral("Do: Compress Only"));
        QVERIFY(t->lblBackupPath->text().isEmpty());
        QVERIFY(!t->drvBackup->isEnabled());
        t->optBackup->setChecked(true);
        QCOMPARE(t->cmdBackup->text(), QStringLiteral("Do: Compress And Backup"));
        QVERIFY(t->drvBackup->isEnabled());
        t->setBackupFolder(backups.path());
        // The folder shown gets a trailing slash.
        QCOMPARE(t->lblBackupPath->text(), backups.path() + QLatin1Char('/'));
        t->optRestore->setChecked(true);
        QCOMPARE(t->cmdBackup->text(), QStringLiteral("Do: Restore"));

        // Nothing to restore from: said, and the program goes on.
        m_opt->show();
        // Restoring from a folder with nothing to restore shows an Information box, sets no
        // command, and leaves the window open.
        t->cmdBackup->click();
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("No backup file found to restore\nfrom the specified folder"));
        QCOMPARE(m_boxes->last().title, QStringLiteral("Restore Database"));
        QCOMPARE(m_boxes->last().icon, ui::Icon::Information);
        QVERIFY(state().ShutdownCommand.isEmpty());
        QVERIFY(m_opt->isVisible());

        // The database's own folder holds the live file and its side files, not a backup.
        t->setBackupFolder(m_db->dir.path());
        QFile side(m_db->dir.filePath(QStringLiteral("Lumira.mdb.PreCompact")));
        QVERIFY(side.open(QIODevice::WriteOnly));
        side.close();
        t->cmdBackup->click();
        QCOMPARE(m_boxes->shown().size(), 2);
        QVERIFY(state().ShutdownCommand.isEmpty());

        // A piece is there: the command is set and the window closes.
        t->setBackupFolder(backups.path());
        QFile piece(QDir(backups.path()).filePath(QStringLiteral("Lumira.mdb.p1")));
        QVERIFY(piece.open(QIODevice::WriteOnly));
        piece.close();
        t->cmdBackup->click();
        QCOMPARE(m_boxes->shown().size(), 2);
        QVERIFY(!m_opt->isVisible());
        QCOMPARE(sys::SplitCommandLine(state().ShutdownCommand),
                 (QStringList{"/opt/lumira/dbwarden", "dbwarden2", "restore", m_db->db().path(),
                              backups.path() + QLatin1Char('/'), "/opt/lumira/lumira"}));
        // The command lives in the global state, so it is cleared for the tests that follow.
        state().ShutdownCommand.clear();
    }

    // ---- The main window ----------------------------------------------------------------

    void mainWindowOpensTheRightTab_data() {
        // Each row names a main-window button or menu action and the tab the options window must
        // open on.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("tab");
        QTest::newRow("facilities button") << "cmdNH" << 2;
        QTest::newRow("options button") << "cmdCfg" << 0;
        QTest::newRow("doctors") << "mnuDoctors" << 1;
        QTest::newRow("facilities") << "mnuFacilities" << 2;
        QTest::newRow("sort order") << "mnuSortOrder" << 8;
        QTest::newRow("pharmacists") << "mnuPharmacists" << 4;
        QTest::newRow("report layouts") << "mnuReportLayouts" << 0;
        QTest::newRow("system options") << "mnuSystemOptions" << 3;
        QTest::newRow("workflow") << "mnuWorkflowDefaults" << 7;
        QTest::newRow("backup") << "mnuBackup" << 6;
    }
    void mainWindowOpensTheRightTab() {
        QFETCH(QString, command);
        QFETCH(int, tab);
        // MainDouble is unset so the real main window is the one running.
        SetMainWindowLink(nullptr);
        frmMain main;
        int shownTab = -1;
        // The handler receives the modal options window, records its current tab and closes it, so
        // the click that opened it returns.
        onModal([&](QWidget* w) {
            auto* opt = qobject_cast<frmSysOpt*>(w);
            QVERIFY(opt);
            shownTab = opt->currentTabIndex();
            opt->close();
        });
        // Buttons are looked up first. Otherwise the name is taken to be a QAction and triggered.
        if (auto* b = main.findChild<QPushButton*>(command))
            b->click();
        else
            main.findChild<QAction*>(command)->trigger();
        QCOMPARE(shownTab, tab);
    }

    // A pharmacy name saved in the options shows on the main window when it closes; a backup
    // chosen there ends the program.
    void mainWindowAfterTheOptions() {
        // The first modal handler edits and saves the pharmacy name. When ShowOptions returns, the
        // main window's label shows it.
        SetMainWindowLink(nullptr);
        frmMain main;
        main.show();
        int ended = 0;
        // The shutdown handler only counts calls, so the test can see the program would end.
        setShutDownHandler([&ended]() { ++ended; });
        onModal([&](QWidget* w) {
            auto* opt = qobject_cast<frmSysOpt*>(w);
            QVERIFY(opt);
            opt->cmdEdit->click();
            opt->findChild<QLineEdit*>(QStringLiteral("txtPharmacy"))
                ->setText(QStringLiteral("Elm Chemist"));
            opt->cmdSave->click();
            opt->close();
        });
        main.ShowOptions(frmSysOpt::SystemOptionsTab);
        QCOMPARE(main.findChild<QLabel*>(QStringLiteral("lblPharmacy"))->text(),
                 QStringLiteral("Elm Chemist"));
        QCOMPARE(ended, 0);
        // ProgramDir is pointed at the database folder, and Backup is clicked with the default
        // Compress choice. This ends the program once.
        state().ProgramDir = m_db->dir.path();
        onModal([&](QWidget* w) {
            auto* opt = qobject_cast<frmSysOpt*>(w);
            QVERIFY(opt);
            opt->findChild<QPushButton*>(QStringLiteral("cmdBackup"))->click();
        });
        main.ShowOptions(frmSysOpt::BackupTab);
        QCOMPARE(ended, 1);
        // mid(1, 3) skips the program path and keeps the marker, the action word and the database
        // path.
        QCOMPARE(sys::SplitCommandLine(state().ShutdownCommand).mid(1, 3),
                 (QStringList{"dbwarden2", "compress", m_db->db().path()}));
    }

    // The welcome window of a first start: the pharmacy name and the pharmacist it asks for
    // appear on the main window.
    void welcomeWindowOnFirstStart() {
        // An empty Company makes the welcome window appear after the main window is shown. QTRY
        // waits for it.
        QVERIFY(m_db->exec(QStringLiteral("UPDATE System_Parameters SET Company = ''")));
        SetMainWindowLink(nullptr);
        frmMain main;
        main.show();
        frmFirstTime* welcome = nullptr;
        QTRY_VERIFY((welcome = main.findChild<frmFirstTime*>()) && welcome->isVisible());
        QCOMPARE(welcome->windowTitle(), QStringLiteral("Welcome"));
        QVERIFY(welcome->isModal());
        welcome->txtPharmacy->setText(QStringLiteral("Oak Pharmacy"));
        welcome->txtPharmacist->setText(QStringLiteral("Jo Bloggs"));
        shot(welcome, QStringLiteral("options-welcome"));
        // OK stores the pharmacy, adds the pharmacist to User_Details, selects them in the user
        // box and sets CurrentPharmacist. It also shows a box titled Fast-Add Pharmacist.
        welcome->cmdOK->click();
        QCOMPARE(main.findChild<QLabel*>(QStringLiteral("lblPharmacy"))->text(),
                 QStringLiteral("Oak Pharmacy"));
        QCOMPARE(main.findChild<QComboBox*>(QStringLiteral("dbcUser"))->currentText(),
                 QStringLiteral("Jo Bloggs"));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Name FROM User_Details")).toString(),
                 QStringLiteral("Jo Bloggs"));
        QCOMPARE(state().CurrentPharmacist, QStringLiteral("Jo Bloggs"));
        QCOMPARE(m_boxes->last().title, QStringLiteral("Fast-Add Pharmacist"));
        // Not again once there is a pharmacy.
        QTRY_VERIFY(!main.findChild<frmFirstTime*>());
    }

    void welcomeWindowNotWhenSetUp_data() {
        // Either a pharmacy name or an existing pharmacist is enough to keep the welcome window
        // away.
        QTest::addColumn<QString>("company");
        QTest::addColumn<bool>("pharmacist");
        QTest::newRow("pharmacy name") << "Oak" << false;
        QTest::newRow("pharmacist") << "" << true;
    }
    void welcomeWindowNotWhenSetUp() {
        QFETCH(QString, company);
        QFETCH(bool, pharmacist);
        QVERIFY(m_db->exec(QStringLiteral("UPDATE System_Parameters SET Company = ?"), {company}));
        if (pharmacist)
            QVERIFY(m_db->exec(
                QStringLiteral("INSERT INTO User_Details (UserID, Name) VALUES (?, 'Pat')"),
                {id(1)}));
        SetMainWindowLink(nullptr);
        frmMain main;
        main.show();
        // The short wait gives the window time to appear if it were going to.
        QTest::qWait(50);
        QVERIFY(!main.findChild<frmFirstTime*>());
    }

    // ---- Screenshots --------------------------------------------------------------------

    // Every tab reads whole at the window's size; its picture goes to LUMIRA_SHOTS.
    void screenshots() {
        // One facility and one doctor are added so their tabs have a row to show filled in.
        QVERIFY(m_db->addFacility(kElm, QStringLiteral("Elm Lodge Aged Care")));
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO Doctor (DoctorID, Name) VALUES (?, ?)"),
                           {id(1), QStringLiteral("Dr Mary Ng")}));
        open(frmSysOpt::ReportSectionsTab);
        m_opt->show();
        // Index 5 is skipped, since it is never enabled. On reference tabs the first row is
        // clicked so the boxes show values.
        for (int tab : {0, 1, 2, 3, 4, 6, 7, 8}) {
            m_opt->selectTab(tab);
            if (auto* ref = qobject_cast<ReferencePage*>(m_opt->tab(tab));
                ref && ref->list()->count())
                clickRow(ref->list(), ref->list()->item(0)->text());
            // Backup is chosen so the folder controls are enabled in the picture.
            if (tab == frmSysOpt::BackupTab)
                tabOf<BackupPage>(tab)->optBackup->setChecked(true);
            // Pending events are processed so the layout has settled before the grab and the
            // clipping check.
            QApplication::processEvents();
            shot(m_opt.get(), QStringLiteral("options-tab%1").arg(tab));
            // clippedTexts lists texts that do not fit their widgets. The failure message names
            // the tab and each cut text.
            const QStringList cut = clipping::clippedTexts(m_opt.get());
            QVERIFY2(cut.isEmpty(),
                     qPrintable(QStringLiteral("tab %1: ").arg(tab) + cut.join(QLatin1Char('\n'))));
        }
    }
};

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
