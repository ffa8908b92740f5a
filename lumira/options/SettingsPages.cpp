/*
 * Four option pages let the user view, edit and store either part of the settings row or the list
 * of report sections. The options window drives a cycle on each page. arrive disables the controls
 * and sets Browse mode, and the settings pages also load the stored values at that point. edit
 * enables the controls and sets Edit mode. save writes the values and returns to Browse, and
 * cancel puts back the stored values. The settings pages share settingsRow, writeSettings and
 * setting, which all work on the one shared settings recordset. The report sections page writes to
 * its own table and keeps the in-memory section list in step with it. A failed save leaves the
 * page in its edit, still holding what the user entered.
 */
#include "SettingsPages.h"

#include "bound/TextLimit.h"
#include "db/Database.h"
#include "frmSysOpt.h"
#include "printclient/LMPrintClient.h"

#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "editor/drugs/usrSortOrder.h"
#include "helpers/ErrorLog.h"
#include "helpers/FormLinks.h"
#include "helpers/ReportSections.h"
#include "helpers/ReviewsDb.h"
#include "ui/MsgBox.h"
#include "workflow/usrWorkflow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

using namespace lumira;

namespace {

// Dynamic property name used to mark the box of a required section.
const char kTagProperty[] = "tag";

// A word-wrapped label, owned by parent, used for the pages' explanatory notes.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The settings row, with a message when it cannot be read.
db::Recordset* settingsRow() {
    // Returns null when the recordset is closed or has no row. When no edit is open it first moves
    // to the first row; during an open edit it stays where it is, so the pending changes are kept.
    db::Recordset& sp = SystemParameters();
    if (!sp.isOpen())
        return nullptr;
    if (sp.editMode() == db::EditMode::None)
        sp.moveFirst();
    return sp.eof() ? nullptr : &sp;
}

// Writes the fields into the settings row. False, nothing written, with *error set.
bool writeSettings(const QList<QPair<QString, QVariant>>& fields, db::Error* error) {
    db::Recordset* sp = settingsRow();
    if (!sp) {
        *error = SystemParameters().lastError();
        // When the recordset reports no error of its own, the caller still gets a number and text
        // to show: 3021, No current record.
        if (!error->isSet()) {
            error->number = 3021;
            error->text = QStringLiteral("No current record.");
        }
        return false;
    }
    bool ok = true;
    // The && stops calling SetFieldIfChanged after the first failure, so the later fields are not
    // touched.
    for (const auto& [field, value] : fields)
        ok = ok && db::SetFieldIfChanged(*sp, field, value);
    // The row is written only if it is in an edit once the fields are set; when it is not, nothing
    // is updated and the result is true.
    if (ok && sp->editMode() != db::EditMode::None)
        ok = sp->update();
    // On any failure the edit is cancelled, so the shared row carries no half-set change into the
    // next read or save.
    if (!ok) {
        *error = sp->lastError();
        sp->cancelUpdate();
    }
    return ok;
}

// A field of the settings row, or an invalid QVariant when there is no row. The callers show that
// as empty text, an unticked box or a blank day box.
QVariant setting(const QString& field) {
    db::Recordset* sp = settingsRow();
    return sp ? sp->value(field) : QVariant();
}

// Logs the error under where, then shows "Error <number>, <text>" with what on the next line, as a
// critical message with no title.
void saveFailed(const QString& where, const QString& what, const db::Error& error,
                QWidget* parent) {
    LogError(where, error);
    ui::MsgBox(QStringLiteral("Error ") + QString::number(error.number) + QStringLiteral(", ") +
                   error.text + QLatin1Char('\n') + what,
               ui::Icon::Critical, ui::Buttons::Ok, QString(), parent);
}

} // namespace

// Trims spaces, then rounds to the nearest whole day, with halves rounded away from zero. For
// example, " 7 " gives 7 and "2.5" gives 3. "", "abc" and "-1" give 0. Any value above the largest
// 32-bit int also gives 0 rather than overflowing.
int DaysFromText(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > std::numeric_limits<qint32>::max())
        return 0;
    return int(std::lround(value));
}

// ---- Report Sections ------------------------------------------------------------------------

ReportSectionsPage::ReportSectionsPage(frmSysOpt* host, QWidget* parent)
    : OptionsPage(host, parent) {
    setObjectName(QStringLiteral("fraReportSections"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note(QStringLiteral("Click the Edit button and then Tick the sections to be "
                                          "printed / hidden on each report."),
                           this));
    auto* frames = new QHBoxLayout();
    m_pmp = new QGroupBox(QStringLiteral("PMP"), this);
    m_pmp->setObjectName(QStringLiteral("fraPMP"));
    m_cmr = new QGroupBox(QStringLiteral("CMR"), this);
    m_cmr->setObjectName(QStringLiteral("fraCMR"));
    auto* pmpLayout = new QVBoxLayout(m_pmp);
    auto* cmrLayout = new QVBoxLayout(m_cmr);
    // Sections whose report is PMP go in the PMP frame, and every other report name goes in the
    // CMR frame. Boxes are appended in list order, which showSections and save rely on to pair box
    // i with entry i.
    for (const ReportSection& s : std::as_const(ReportSectionList())) {
        const bool pmp = s.ReportName == QLatin1String("PMP");
        QGroupBox* frame = pmp ? m_pmp : m_cmr;
        auto* box = new QCheckBox(s.SecTitle, frame);
        // The name joins the report name and sequence; for example, PMP with sequence 3 gives
        // chkSectionPMP(3).
        box->setObjectName(QStringLiteral("chkSection%1(%2)").arg(s.ReportName).arg(s.SecSeq));
        if (!s.SecOptional) {
            box->setProperty(kTagProperty, QStringLiteral("Required"));
            // A required section can only be shown as printed: a click leaves the grey tick.
            connect(box, &QCheckBox::clicked, box,
                    [box] { box->setCheckState(Qt::PartiallyChecked); });
        }
        (pmp ? pmpLayout : cmrLayout)->addWidget(box);
        m_boxes << box;
    }
    pmpLayout->addStretch();
    cmrLayout->addStretch();
    frames->addWidget(m_pmp);
    frames->addWidget(m_cmr);
    layout->addLayout(frames, 1);
    layout->addWidget(
        note(QStringLiteral("Sections with grey ticks are required and cannot be cleared."), this));
    layout->addWidget(note(QStringLiteral("Even if a section is not printed on any report it will "
                                          "still be visible (but disabled) in the data entry "
                                          "forms."),
                           this));
    // The boxes start from the stored print flags.
    showSections();
}

void ReportSectionsPage::showSections() {
    const QList<ReportSection>& list = ReportSectionList();
    // Stops at the shorter of the box list and the section list. A section set to print shows a
    // full tick and any other shows an empty box; this applies to required sections too, until
    // they are clicked.
    for (int i = 0; i < m_boxes.size() && i < list.size(); ++i)
        m_boxes.at(i)->setCheckState(list.at(i).SecPrint ? Qt::Checked : Qt::Unchecked);
}

void ReportSectionsPage::setEditing(bool editing) {
    // Only the two frames change. Disabling a frame disables every box inside it, so no box can be
    // clicked in Browse mode.
    m_pmp->setEnabled(editing);
    m_cmr->setEnabled(editing);
}

void ReportSectionsPage::arrive() {
    setEditing(false);
    host()->setMode(frmSysOpt::Mode::Browse);
}

void ReportSectionsPage::edit() {
    setEditing(true);
    host()->setMode(frmSysOpt::Mode::Edit);
}

void ReportSectionsPage::save() {
    QList<ReportSection>& list = ReportSectionList();
    db::Recordset rs(ReviewsDb());
    bool ok =
        rs.openTable(QStringLiteral("ReportSections")) && rs.setIndex(QStringLiteral("PrimaryKey"));
    // Only entries whose box differs from the stored flag are written, and a grey-ticked required
    // box counts as printed. The loop ends at the first failed step.
    for (int i = 0; ok && i < m_boxes.size() && i < list.size(); ++i) {
        ReportSection& entry = list[i];
        const bool print = m_boxes.at(i)->checkState() != Qt::Unchecked;
        if (print == entry.SecPrint)
            continue;
        // Finds the row by report name and sequence through PrimaryKey. A row that is missing, or
        // whose title differs from the entry's title, is skipped and that entry's flag is left as
        // it was.
        ok = rs.seek(QStringLiteral("="), {entry.ReportName, entry.SecSeq});
        if (!ok || rs.noMatch() ||
            rs.value(QStringLiteral("SecTitle")).toString() != entry.SecTitle)
            continue;
        // The in-memory entry changes only after its row has been written, so the list matches the
        // table for every entry written. A failed edit or update is cancelled.
        ok = rs.edit() && rs.setValue(QStringLiteral("SecPrint"), print) && rs.update();
        if (ok)
            entry.SecPrint = print;
        else
            rs.cancelUpdate();
    }
    if (!ok) {
        // The boxes keep what the user ticked; what was written stays written.
        saveFailed(QStringLiteral("frmSysOpt.SaveReportSections"),
                   QStringLiteral("Could not save the report layouts."), rs.lastError(), this);
        return;
    }
    rs.close();
    // After the table changes, an open review editor hides its sections again.
    if (ReviewEditorLink* editor = ReviewEditor())
        editor->HideSections();
    // The printing server reads the sections again for its next report.
    if (LMPrint().isCreated())
        LMPrint().ResetHiddenSections();
    // The frames are disabled only when every step has succeeded; after a failure they stay
    // enabled for another try or Cancel.
    setEditing(false);
    host()->setMode(frmSysOpt::Mode::Browse);
}

void ReportSectionsPage::cancel() {
    // Puts back the flags from the list, which save updates only for rows it actually wrote.
    showSections();
    setEditing(false);
    host()->setMode(frmSysOpt::Mode::Browse);
}

// ---- System Options -------------------------------------------------------------------------

SystemOptionsPage::SystemOptionsPage(frmSysOpt* host, QWidget* parent) : OptionsPage(host, parent) {
    setObjectName(QStringLiteral("fraSystemOptions"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("Pharmacy: "), this));
    txtPharmacy = new QLineEdit(this);
    txtPharmacy->setObjectName(QStringLiteral("txtPharmacy"));
    txtPharmacy->setMinimumWidth(360);
    // The box is limited by the definition of the Company field in System_Parameters.
    bound::limitToField(
        txtPharmacy,
        ReviewsDb().tableDef(QStringLiteral("System_Parameters")).field(QStringLiteral("Company")));
    row->addWidget(txtPharmacy, 1);
    layout->addLayout(row);
    layout->addStretch();
}

void SystemOptionsPage::reload() {
    txtPharmacy->setText(setting(QStringLiteral("Company")).toString());
}

void SystemOptionsPage::arrive() {
    reload();
    // Besides filling the box, arrive gives the stored name to the print client.
    LMPrint().setPharmacy(setting(QStringLiteral("Company")).toString());
    txtPharmacy->setEnabled(false);
    host()->setMode(frmSysOpt::Mode::Browse);
}

void SystemOptionsPage::edit() {
    txtPharmacy->setEnabled(true);
    txtPharmacy->setFocus();
    host()->setMode(frmSysOpt::Mode::Edit);
}

void SystemOptionsPage::save() {
    db::Error error;
    // Only the Company field is written. Unlike the other pages, this failure message carries its
    // own title.
    if (!writeSettings({{QStringLiteral("Company"), txtPharmacy->text()}}, &error)) {
        // The name typed stays in the box, and the edit open, for another try or Cancel.
        LogError(QStringLiteral("frmSysOpt.SavePharmacyName"), error);
        ui::MsgBox(QStringLiteral("Error ") + QString::number(error.number) + QStringLiteral(", ") +
                       error.text + QLatin1Char('\n') +
                       QStringLiteral("Could not save pharmacy name."),
                   ui::Icon::Critical, ui::Buttons::Ok, QStringLiteral("Save Pharmacy Name"), this);
        return;
    }
    // The box is refilled from the row, so it shows what was stored rather than what was typed.
    reload();
    txtPharmacy->setEnabled(false);
    host()->setMode(frmSysOpt::Mode::Browse);
}

void SystemOptionsPage::cancel() {
    // Discards the typed name by loading the stored one again.
    arrive();
}

// ---- Workflow / Tasks -----------------------------------------------------------------------

WorkflowPage::WorkflowPage(frmSysOpt* host, QWidget* parent) : OptionsPage(host, parent) {
    setObjectName(QStringLiteral("fraWorkflow"));
    auto* layout = new QHBoxLayout(this);
    usrWorkflow1 = new usrWorkflow(this);
    usrWorkflow1->setObjectName(QStringLiteral("usrWorkflow1"));
    usrWorkflow1->setMinimumWidth(240);
    layout->addWidget(usrWorkflow1);

    auto* right = new QVBoxLayout();
    auto* notes = new QGroupBox(QStringLiteral("Notes"), this);
    auto* notesLayout = new QVBoxLayout(notes);
    for (const QString& text :
         {QStringLiteral("The main menu screen can display the status of various Workflow tasks "
                         "for the selected review.  This can help a pharmacist track and organise "
                         "review progress.  Use is optional."),
          QStringLiteral("On this screen you can edit the default \"Required Tasks\" for new "
                         "reviews.  Requirements for each individual review can be adjusted on "
                         "the main screen."),
          QStringLiteral("The \"Posted / Sent\" task will become checked when a completed review "
                         "is printed."),
          QStringLiteral("\"Bill\" and \"Follow up\" require the pharmacist to manually tick "
                         "these tasks when completed."),
          QStringLiteral("Lumira attempts to determine when tasks are completed for each review, "
                         "but the pharmacist can manually uncheck or check any task on a review.  "
                         "Once the pharmacist has manually changed a task status, it is up to "
                         "the pharmacist to manage the status of that task for that review.")})
        notesLayout->addWidget(note(text, notes));
    right->addWidget(notes);

    // Each day row is a label, a box of at most 9 characters, and the word "days.". Nine digits
    // stay below the 32-bit limit that DaysFromText checks: 999999999 against 2147483647.
    auto dayRow = [this, right](const QString& before, const char* name) {
        auto* row = new QHBoxLayout();
        row->addWidget(new QLabel(before, this));
        auto* box = new QLineEdit(this);
        box->setObjectName(QLatin1String(name));
        box->setMaxLength(9);
        box->setFixedWidth(70);
        row->addWidget(box);
        row->addWidget(new QLabel(QStringLiteral("days."), this));
        row->addStretch();
        right->addLayout(row);
        return box;
    };
    txtDaysUntilFollowUp =
        dayRow(QStringLiteral("Show a \"Follow Up\" task after"), "txtDaysUntilFollowUp");
    txtDaysUntilNextReview =
        dayRow(QStringLiteral("Show a \"Next Review\" task after"), "txtDaysUntilNextReview");
    right->addWidget(new QLabel(QStringLiteral("(Leave blank for no task warning.)"), this));
    right->addStretch();
    layout->addLayout(right, 1);
}

void WorkflowPage::setEditing(bool editing) {
    usrWorkflow1->setEnabled(editing);
    txtDaysUntilFollowUp->setEnabled(editing);
    txtDaysUntilNextReview->setEnabled(editing);
}

void WorkflowPage::arrive() {
    // The required tasks shown come from the stored WorkflowDefault mask, displayed in the
    // control's defaults mode.
    usrWorkflow1->Populate(MaskFromValue(setting(QStringLiteral("WorkflowDefault"))), 0,
                           wf::kFollowUp, usrWorkflow::DefaultsMode, QString());
    // A stored 0, or a value that cannot be read, shows as a blank box, matching the rule that
    // blank means no warning. A stored 30 shows as "30".
    auto days = [](const QString& field) {
        bool ok = false;
        const qint64 n = setting(field).toLongLong(&ok);
        return ok && n != 0 ? QString::number(n) : QString();
    };
    txtDaysUntilFollowUp->setText(days(QStringLiteral("FollowUpDaysOld")));
    txtDaysUntilNextReview->setText(days(QStringLiteral("WarnReviewDaysOld")));
    setEditing(false);
    host()->setMode(frmSysOpt::Mode::Browse);
}

void WorkflowPage::edit() {
    setEditing(true);
    host()->setMode(frmSysOpt::Mode::Edit);
}

void WorkflowPage::save() {
    db::Error error;
    // All three fields go through one write of the row, and a blank day box is written as 0. On
    // failure the edit is cancelled.
    if (!writeSettings(
            {{QStringLiteral("WorkflowDefault"), MaskToLong(usrWorkflow1->Required())},
             {QStringLiteral("WarnReviewDaysOld"), DaysFromText(txtDaysUntilNextReview->text())},
             {QStringLiteral("FollowUpDaysOld"), DaysFromText(txtDaysUntilFollowUp->text())}},
            &error)) {
        saveFailed(QStringLiteral("frmSysOpt.SaveWorkflow"),
                   QStringLiteral("Could not save the workflow defaults."), error, this);
        return;
    }
    // Reloading shows the values as stored, so a day box that held "abc" or "-5" comes back blank.
    arrive();
}

void WorkflowPage::cancel() {
    arrive();
}

// ---- PMP Medications ------------------------------------------------------------------------

MedicationsPage::MedicationsPage(frmSysOpt* host, QWidget* parent) : OptionsPage(host, parent) {
    setObjectName(QStringLiteral("fraMedications"));
    auto* layout = new QVBoxLayout(this);
    usrSortOrder1 = new usrSortOrder(this);
    usrSortOrder1->setObjectName(QStringLiteral("usrSortOrder1"));
    layout->addWidget(usrSortOrder1, 1);
    auto* purposes = new QGroupBox(QStringLiteral("Medication Purposes"), this);
    auto* purposesLayout = new QHBoxLayout(purposes);
    chkLookupPurpose = new QCheckBox(QStringLiteral("Lookup medication purposes"), purposes);
    chkLookupPurpose->setObjectName(QStringLiteral("chkLookupPurpose"));
    purposesLayout->addWidget(chkLookupPurpose);
    purposesLayout->addWidget(
        note(QStringLiteral("When you select a medication on the PMP using the dropdown list, "
                            "Lumira can look up what purpose/s you have entered previously for "
                            "that medication.  On some computers this may cause a delay."),
             purposes),
        1);
    layout->addWidget(purposes);
}

void MedicationsPage::setEditing(bool editing) {
    usrSortOrder1->setEnabled(editing);
    chkLookupPurpose->setEnabled(editing);
}

void MedicationsPage::arrive() {
    // The sort order is stored as the text that usrSortOrder encodes, and the first sort field is
    // selected on each arrival.
    usrSortOrder1->setEncoded(setting(QStringLiteral("DrugSortOrder")).toString());
    usrSortOrder1->lstSortFields->setCurrentRow(0);
    // With no settings row this reads as false, leaving the box unticked.
    chkLookupPurpose->setChecked(setting(QStringLiteral("LookupPurpose")).toBool());
    setEditing(false);
    host()->setMode(frmSysOpt::Mode::Browse);
}

void MedicationsPage::edit() {
    setEditing(true);
    host()->setMode(frmSysOpt::Mode::Edit);
}

void MedicationsPage::save() {
    db::Error error;
    if (!writeSettings({{QStringLiteral("DrugSortOrder"), usrSortOrder1->Encoded()},
                        {QStringLiteral("LookupPurpose"), chkLookupPurpose->isChecked()}},
                       &error)) {
        // The window stays in the edit with the user's choice, which would otherwise vanish.
        saveFailed(QStringLiteral("frmSysOpt.SaveMedications"),
                   QStringLiteral("The sort order could not be saved."), error, this);
        return;
    }
    // Loads the stored order back and disables the controls.
    arrive();
}

void MedicationsPage::cancel() {
    arrive();
}
