/*
 * Builds the three reference tabs from definitions and adds the parts where they differ. Each def
 * function fills a ReferencePageDef that ReferencePage turns into a list and boxes. The subclasses
 * override remove, and Doctors also overrides add, edit and setEditing. A facility is deleted
 * through DeleteFacilityCascade in one transaction, while a doctor or pharmacist is found by its
 * list key and removed as a single row through the data source. After a delete the page returns to
 * list mode.
 */
#include "ReferencePages.h"

#include "FacilityDelete.h"
#include "frmSysOpt.h"

#include "bound/BoundList.h"
#include "bound/BoundTextBox.h"
#include "bound/DataSource.h"
#include "exchange/ExchangeCommands.h"
#include "helpers/ErrorLog.h"
#include "helpers/FormLinks.h"
#include "helpers/ReviewsDb.h"
#include "helpers/clsShowHourglass.h"
#include "ui/MsgBox.h"

#include <QBoxLayout>
#include <QPushButton>

using lumira::LogError;
using lumira::LogLine;

namespace {

// The boxes every reference tab shares after its first ones.
QList<ReferencePageDef::Box> contactBoxes(const QString& addr1, const QString& addr2,
                                          const QString& addr3) {
    // The address column names differ by table, so they are passed in. The two empty captions put
    // lines two and three under the one "Address:" label.
    return {{QStringLiteral("Phone:"), QStringLiteral("Phone")},
            {QStringLiteral("Fax:"), QStringLiteral("Fax")},
            {QStringLiteral("EMail:"), QStringLiteral("EMail")},
            {QStringLiteral("Address:"), addr1},
            {QString(), addr2},
            {QString(), addr3},
            {QStringLiteral("Suburb:"), QStringLiteral("Suburb")},
            {QStringLiteral("State:"), QStringLiteral("State")},
            {QStringLiteral("Postcode:"), QStringLiteral("Postcode")}};
}

// Facilities use NHID both as the list's bound key and as the column a new row's identifier goes
// into.
ReferencePageDef facilitiesDef() {
    ReferencePageDef s;
    s.name = QStringLiteral("Facilities");
    s.listCaption = QStringLiteral("Current List of Facilities / Homes");
    s.source = QStringLiteral("SELECT * FROM nursing_home ORDER BY name");
    s.listField = QStringLiteral("Name");
    s.keyField = QStringLiteral("NHID");
    s.newKeyField = QStringLiteral("NHID");
    s.detailCaption = QStringLiteral("Facility / Nursing Home Details");
    s.boxes = {{QStringLiteral("Name:"), QStringLiteral("Name")},
               {QStringLiteral("Contact:"), QStringLiteral("Contact")}};
    s.boxes += contactBoxes(QStringLiteral("Address_line1"), QStringLiteral("Address_line2"),
                            QStringLiteral("Address_line3"));
    s.editFocusField = QStringLiteral("Name");
    s.emptyNameMessage = QStringLiteral("You have not entered a valid Nursing home name, please "
                                        "enter it in correctly or cancel.");
    s.saveFailureTitle = QStringLiteral("Save Facility");
    s.saveFailureWhat = QStringLiteral("the facility");
    return s;
}

// Doctors are listed, found and deleted by Name, while a new row's identifier goes into DoctorID.
// When two doctors share a name, findFirst lands on the first of them.
ReferencePageDef doctorsDef() {
    ReferencePageDef s;
    s.name = QStringLiteral("Doctors");
    s.listCaption = QStringLiteral("Current List of Doctors");
    s.source = QStringLiteral("SELECT * FROM doctor ORDER BY name");
    s.listField = QStringLiteral("Name");
    s.keyField = QStringLiteral("Name");
    s.newKeyField = QStringLiteral("DoctorID");
    s.detailCaption = QStringLiteral("Doctor's Details");
    s.boxes = {{QStringLiteral("Name:"), QStringLiteral("Name")},
               {QStringLiteral("Practice:"), QStringLiteral("Employment_Place")}};
    s.boxes +=
        contactBoxes(QStringLiteral("Addr1"), QStringLiteral("Addr2"), QStringLiteral("Addr3"));
    // Edit puts the focus on the practice box rather than on the Name box, which Add focuses.
    s.editFocusField = QStringLiteral("Employment_Place");
    s.emptyNameMessage = QStringLiteral(
        "You have not entered a valid Doctor name, please enter it in correctly or cancel.");
    s.saveFailureTitle = QStringLiteral("Save Doctor");
    s.saveFailureWhat = QStringLiteral("the doctor");
    return s;
}

ReferencePageDef pharmacistsDef() {
    ReferencePageDef s;
    s.name = QStringLiteral("Pharmacists");
    s.listCaption = QStringLiteral("Current List of Pharmacists");
    // Pharmacists are the rows of User_Details, keyed by UserID for both finding and new rows.
    s.source = QStringLiteral("SELECT * FROM User_Details ORDER BY name");
    s.listField = QStringLiteral("Name");
    s.keyField = QStringLiteral("UserID");
    s.newKeyField = QStringLiteral("UserID");
    s.detailCaption = QStringLiteral("Pharmacist's Details");
    s.boxes = {{QStringLiteral("Name:"), QStringLiteral("Name")},
               {QStringLiteral("Mobile:"), QStringLiteral("Mobile")}};
    s.boxes +=
        contactBoxes(QStringLiteral("Addr1"), QStringLiteral("Addr2"), QStringLiteral("Addr3"));
    // Edit puts the focus on the first address line; Add still focuses the Name box.
    s.editFocusField = QStringLiteral("Addr1");
    s.emptyNameMessage = QStringLiteral(
        "You have not entered a valid User, please enter it in correctly or cancel.");
    s.saveFailureTitle = QStringLiteral("Save Pharmacist");
    s.saveFailureWhat = QStringLiteral("the pharmacist");
    return s;
}

// Calls SetUpdate on the main window's link when one is available; with none, nothing happens.
void tellMainWindow() {
    if (lumira::MainWindowLink* main = lumira::MainWindow())
        main->SetUpdate();
}

// Shared text for the three delete failures. For "the doctor" the first line reads "Lumira could
// not delete the doctor; nothing has been deleted.", and the second gives the error's number and
// text.
QString failureText(const QString& what, const db::Error& error) {
    return QStringLiteral("Lumira could not delete ") + what +
           QStringLiteral("; nothing has been "
                          "deleted.") +
           QLatin1Char('\n') + QString::number(error.number) + QStringLiteral(", ") + error.text;
}

} // namespace

// ---- Facilities ---------------------------------------------------------------------------

FacilitiesPage::FacilitiesPage(frmSysOpt* host, QWidget* parent)
    : ReferencePage(facilitiesDef(), host, parent) {}

// A written facility is passed on to the main window.
void FacilitiesPage::afterSave() {
    tellMainWindow();
}

void FacilitiesPage::remove() {
    const QString id = chosenKey();
    // The find both checks that the chosen key still exists and positions the data source on the
    // row, so its Name can be read next. An empty key, a failed find and no match all get the same
    // message.
    if (id.isEmpty() || !data()->findFirst(QStringLiteral("NHID = ?"), {id}) || data()->noMatch()) {
        ui::MsgBox(QStringLiteral("There are no Facilities or you have not selected one for "
                                  "deletion."),
                   ui::Icon::Information, ui::Buttons::Ok, QStringLiteral("Delete Facility"), this);
        return;
    }
    const QString name = data()->recordset()->value(QStringLiteral("Name")).toString();
    // The reviews are counted before the questions so the second warning can state how many go
    // with the facility.
    const int n = lumira::FacilityReviewCount(lumira::ReviewsDb(), id);
    const QString title = QStringLiteral("Delete Facility - ") + name;
    if (ui::MsgBox(QStringLiteral("Do you want to delete the Facility:") + QLatin1Char('\n') +
                       name + QLatin1Char('?'),
                   ui::Icon::Question, ui::Buttons::YesNo, title, this,
                   ui::DefaultButton::Second) != ui::Answer::Yes)
        return;
    // The second, stronger question is asked only when reviews exist. Both questions default to
    // No.
    if (n > 0) {
        const QString count = QString::number(n);
        if (ui::MsgBox(QStringLiteral("You have ") + count +
                           QStringLiteral(" Lumira reviews for this facility.") +
                           QLatin1Char('\n') +
                           QStringLiteral("Deleting the facility will also delete all the "
                                          "reviews.") +
                           QLatin1Char('\n') + QStringLiteral("THIS OPERATION IS NOT REVERSIBLE.") +
                           QLatin1Char('\n') +
                           QStringLiteral("We recommend you have a backup of the review data "
                                          "before you delete it.") +
                           QStringLiteral("\n\n") + QStringLiteral("Do you wish to delete these ") +
                           count + QStringLiteral(" reviews?"),
                       ui::Icon::Critical, ui::Buttons::YesNo, title, this,
                       ui::DefaultButton::Second) != ui::Answer::Yes)
            return;
    }
    // The busy object lives until the method returns, covering the whole delete and reload.
    lumira::clsShowHourglass busy;
    LogLine(QStringLiteral("Delete NursingHome Name = ") + name + QStringLiteral(" (") + id +
            QStringLiteral(") with ") + QString::number(n) + QStringLiteral(" reviews"));
    // The main window is told before the delete runs, whether or not the delete then succeeds.
    tellMainWindow();
    db::Error error;
    // The facility, its reviews and all their rows go together, or nothing goes.
    if (!lumira::DeleteFacilityCascade(lumira::ReviewsDb(), id, &error)) {
        LogError(QStringLiteral("frmSysOpt.DeleteFacility"), error);
        ui::MsgBox(failureText(QStringLiteral("the facility"), error), ui::Icon::Critical,
                   ui::Buttons::Ok, title, this);
    }
    // The rows are read again in both outcomes: after a success the facility leaves the list, and
    // after a failure the unchanged rows are shown.
    reload();
    listMode();
}

// ---- Doctors ------------------------------------------------------------------------------

DoctorsPage::DoctorsPage(frmSysOpt* host, QWidget* parent)
    : ReferencePage(doctorsDef(), host, parent) {
    cmdExportDoctors = new QPushButton(QStringLiteral("Export All Doctors ..."), this);
    cmdExportDoctors->setObjectName(QStringLiteral("cmdExportDoctors"));
    cmdImportDoctors = new QPushButton(QStringLiteral("Import Doctors ..."), this);
    cmdImportDoctors->setObjectName(QStringLiteral("cmdImportDoctors"));
    // Below the list, on the left.
    auto* row = new QHBoxLayout();
    row->addWidget(cmdExportDoctors);
    row->addWidget(cmdImportDoctors);
    // The buttons go under the list only when the list's frame has the vertical layout
    // ReferencePage gives it; otherwise the row is not added.
    if (auto* listFrame = list()->parentWidget())
        if (auto* layout = qobject_cast<QVBoxLayout*>(listFrame->layout()))
            layout->addLayout(row);
    connect(cmdExportDoctors, &QPushButton::clicked, this, &DoctorsPage::exportDoctors);
    connect(cmdImportDoctors, &QPushButton::clicked, this, &DoctorsPage::importDoctors);
}

// Export and import are locked together with the list while an edit is open.
void DoctorsPage::setEditing(bool editing) {
    ReferencePage::setEditing(editing);
    cmdExportDoctors->setEnabled(!editing);
    cmdImportDoctors->setEnabled(!editing);
}

void DoctorsPage::add() {
    // The host is marked as having changed doctors before the add starts, even when the add then
    // fails.
    host()->setDoctorsChanged();
    ReferencePage::add();
}

void DoctorsPage::edit() {
    host()->setDoctorsChanged();
    ReferencePage::edit();
}

void DoctorsPage::remove() {
    // For doctors the list's bound key is the Name, so this is the doctor's name.
    const QString name = chosenKey();
    if (name.isEmpty()) {
        ui::MsgBox(QStringLiteral("There are no Doctors or you have not selected one for "
                                  "deletion."),
                   ui::Icon::Information, ui::Buttons::Ok, QStringLiteral("Delete Doctor"), this);
        return;
    }
    const QString title = QStringLiteral("Delete Doctor - ") + name;
    if (ui::MsgBox(QStringLiteral("Do you want to delete this Doctor?"), ui::Icon::Critical,
                   ui::Buttons::YesNo, title, this, ui::DefaultButton::Second) != ui::Answer::Yes)
        return;
    // The quoted form only goes into the log line; the find itself binds the name as a parameter.
    const QString findText = QStringLiteral("Name = \"") + name + QLatin1Char('"');
    // The find runs after the confirmation and positions the data source on the row deleteRow then
    // removes.
    if (!data()->findFirst(QStringLiteral("Name = ?"), {name}) || data()->noMatch()) {
        ui::MsgBox(QStringLiteral("Lumira could not deleted the selected Doctor.") +
                       QLatin1Char('\n') +
                       QStringLiteral("Restart Lumira before trying to delete this Doctor again."),
                   ui::Icon::Critical, ui::Buttons::Ok, title, this);
        return;
    }
    LogLine(QStringLiteral("Delete Doctor Name = ") +
            data()->recordset()->value(QStringLiteral("Name")).toString() + QStringLiteral(" (") +
            findText + QLatin1Char(')'));
    // The host is marked before the delete, so it counts as a change even when the delete fails.
    host()->setDoctorsChanged();
    if (!data()->deleteRow()) {
        LogError(QStringLiteral("frmSysOpt.DeleteDoctor"), data()->lastError());
        ui::MsgBox(failureText(QStringLiteral("the doctor"), data()->lastError()),
                   ui::Icon::Critical, ui::Buttons::Ok, title, this);
        // Only a failed delete reads the rows again here.
        reload();
    }
    listMode();
}

void DoctorsPage::exportDoctors() {
    exchange::ExportDoctorsCommand(this, lumira::ReviewsDb());
}

void DoctorsPage::importDoctors() {
    // A false result leaves everything as it was. Only a completed import marks the change, tells
    // the main window and reloads the list.
    if (!exchange::ImportDoctorsCommand(this, lumira::ReviewsDb()))
        return;
    host()->setDoctorsChanged();
    tellMainWindow();
    reload();
    listMode();
}

// ---- Pharmacists --------------------------------------------------------------------------

PharmacistsPage::PharmacistsPage(frmSysOpt* host, QWidget* parent)
    : ReferencePage(pharmacistsDef(), host, parent) {}

void PharmacistsPage::remove() {
    const QString id = chosenKey();
    // The id is the bound UserID, used for the find; the name is the list's shown text, used only
    // in the question.
    const QString name = list()->text();
    if (id.isEmpty()) {
        ui::MsgBox(QStringLiteral("There are no Pharmacists or you have not selected one for "
                                  "deletion."),
                   ui::Icon::Information, ui::Buttons::Ok, QStringLiteral("Delete Pharmacist"),
                   this);
        return;
    }
    if (ui::MsgBox(
            QStringLiteral("Do you want to delete this Pharmacist?") + QLatin1Char('\n') + name,
            ui::Icon::Critical, ui::Buttons::YesNo, QStringLiteral("Delete Pharmacist - ") + name,
            this, ui::DefaultButton::Second) != ui::Answer::Yes)
        return;
    // The quoted form is logged whether or not the find succeeds; the find binds the id as a
    // parameter.
    const QString findText = QStringLiteral("UserID = \"") + id + QLatin1Char('"');
    if (!data()->findFirst(QStringLiteral("UserID = ?"), {id}) || data()->noMatch()) {
        ui::MsgBox(QStringLiteral("Data link to pharmacist is broken.  Pharmacist not delete."),
                   ui::Icon::Critical, ui::Buttons::Ok, QStringLiteral("Delete Pharmacist"), this);
        LogLine(QStringLiteral("Failed to delete pharmacist (") + findText + QLatin1Char(')'));
        return;
    }
    LogLine(QStringLiteral("Delete User Name = ") +
            data()->recordset()->value(QStringLiteral("Name")).toString() + QStringLiteral(" (") +
            findText + QLatin1Char(')'));
    // As for doctors, a failed delete is logged, reported with the error and followed by a reload.
    if (!data()->deleteRow()) {
        LogError(QStringLiteral("frmSysOpt.DeletePharmacist"), data()->lastError());
        ui::MsgBox(failureText(QStringLiteral("the pharmacist"), data()->lastError()),
                   ui::Icon::Critical, ui::Buttons::Ok, QStringLiteral("Delete Pharmacist"), this);
        reload();
    }
    listMode();
}
