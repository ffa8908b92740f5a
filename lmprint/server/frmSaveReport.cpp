/*
 * Builds and runs the dialog that exports the current report as PDF or RTF and then either saves
 * it where the user picks or attaches it to a new e-mail. The constructor lays out the widgets,
 * proposes a file name from the print dialog's selection and today's date, and looks up the
 * selected reviews' doctor and facility in the shared print state's database. enableEmailControls
 * keeps the e-mail widgets in step with the output choice and with which recipients were found,
 * while the event filter and nameEdited keep the file name to allowed characters. ok chooses the
 * path, may store the addresses, calls exportTo and then confirms the save or hands the file to
 * the mail sender.
 */
#include "frmSaveReport.h"

#include "ReportFileChooser.h"
#include "ReportFileName.h"
#include "ReportMail.h"
#include "frmPrinting.h"
#include "modLMPrint.h"

#include "report/Report.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Message box titles: the first for the save path and export errors, the second for the send path.
const QString kSaveTitle = QStringLiteral("Save Lumira Report");
const QString kSendTitle = QStringLiteral("Send Lumira Report");

// Sets the object name and returns the same pointer, so a widget can be built, named and stored in
// one expression.
template <class T> T* named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// Every widget is parented to the dialog or one of its group boxes, so Qt deletes it with the
// dialog. The frmPrinting reference is read only here, for the selection and the facility text.
frmSaveReport::frmSaveReport(frmPrinting& dialog, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSaveReport"));
    setWindowTitle(QStringLiteral("Save / Send Report"));

    auto* format = new QGroupBox(this);
    m_optPDF =
        named(new QRadioButton(
                  QStringLiteral("Acrobat PDF Document (best quality and smaller file)"), format),
              "optPDF");
    m_optRTF = named(new QRadioButton(QStringLiteral("Microsoft RTF Document (for Word)"), format),
                     "optRTF");
    // Radio buttons sharing a parent are auto-exclusive in Qt, so PDF and RTF exclude each other
    // inside this box.
    m_optPDF->setChecked(true);
    auto* formatLayout = new QVBoxLayout(format);
    formatLayout->addWidget(m_optPDF);
    formatLayout->addWidget(m_optRTF);

    auto* output = new QGroupBox(this);
    m_optEmail = named(new QRadioButton(QStringLiteral("Create an email"), output), "optEmail");
    m_optFile = named(new QRadioButton(QStringLiteral("Save to file"), output), "optFile");
    // Save to file starts checked, so the enableEmailControls call at the end of the constructor
    // starts every e-mail control disabled.
    m_optFile->setChecked(true);
    auto* outputLayout = new QVBoxLayout(output);
    outputLayout->addWidget(m_optEmail);
    outputLayout->addWidget(m_optFile);

    auto* lblName = new QLabel(QStringLiteral("Report File Name"), this);
    m_txtFileName = named(new QLineEdit(this), "txtFileName");
    lblName->setBuddy(m_txtFileName);

    m_fraEmail =
        named(new QGroupBox(QStringLiteral("Send To These EMail Addresses"), this), "fraEmail");
    m_chkDoctor = named(new QCheckBox(QStringLiteral("Doctor:"), m_fraEmail), "chkDoctor");
    m_lblDoctor = named(new QLabel(m_fraEmail), "lblDoctor");
    m_txtDoctor = named(new QLineEdit(m_fraEmail), "txtDoctor");
    m_chkFacility = named(new QCheckBox(QStringLiteral("Facility:"), m_fraEmail), "chkFacility");
    m_lblFacility = named(new QLabel(m_fraEmail), "lblFacility");
    m_txtFacility = named(new QLineEdit(m_fraEmail), "txtFacility");
    m_lblOther =
        named(new QLabel(QStringLiteral("Other EMail addresses.  (Separate multiple with commas.)"),
                         m_fraEmail),
              "lblOther");
    m_txtOther = named(new QLineEdit(m_fraEmail), "txtOther");
    m_lblOther->setBuddy(m_txtOther);
    m_chkRemember = named(
        new QCheckBox(QStringLiteral("(Remember Doctor and Facility EMail addresses)"), m_fraEmail),
        "chkRemember");
    // Ticked by default: unless the user clears it, ok stores whatever is in the doctor and
    // facility fields.
    m_chkRemember->setChecked(true);
    // The filter lets a click on a name toggle its check box. The minimum width keeps the grid
    // steady whether or not a name was found.
    for (QLabel* l : {m_lblDoctor, m_lblFacility}) {
        l->setMinimumWidth(180);
        l->installEventFilter(this);
    }
    auto* mail = new QGridLayout(m_fraEmail);
    mail->addWidget(m_chkDoctor, 0, 0);
    mail->addWidget(m_lblDoctor, 0, 1);
    mail->addWidget(m_txtDoctor, 0, 2);
    mail->addWidget(m_chkFacility, 1, 0);
    mail->addWidget(m_lblFacility, 1, 1);
    mail->addWidget(m_txtFacility, 1, 2);
    mail->addWidget(m_lblOther, 2, 0, 1, 3);
    mail->addWidget(m_txtOther, 3, 0, 1, 3);
    mail->addWidget(m_chkRemember, 4, 0, 1, 3);
    // Only the address column stretches, so extra width goes to the address fields.
    mail->setColumnStretch(2, 1);

    auto* notice = named(
        new QLabel(QStringLiteral(
                       "NOTE: In their privacy guidelines some medical professional bodies "
                       "recommend against sending any patient information via unsecured email.  "
                       "These bodies recommend that you arrange email encryption between yourself "
                       "and any email recipient."),
                   this),
        "lblNotice");
    notice->setWordWrap(true);

    m_cmdOK = named(new QPushButton(QStringLiteral("&OK"), this), "cmdOK");
    // As the default button, OK is pressed by Enter from any field.
    m_cmdOK->setDefault(true);
    m_cmdCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel");

    auto* top = new QHBoxLayout;
    top->addWidget(format, 1);
    top->addWidget(output);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(lblName);
    nameRow->addWidget(m_txtFileName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(nameRow);
    layout->addWidget(m_fraEmail);
    layout->addWidget(notice);
    layout->addLayout(buttons);

    // toggled fires on both check and uncheck, so choosing Save to file also runs this, because
    // Email is unchecked by the exclusivity.
    connect(m_optEmail, &QRadioButton::toggled, this, &frmSaveReport::enableEmailControls);
    // textChanged also fires on program-set text, including the default name set below and
    // nameEdited's own setText; that second pass finds clean text and returns.
    connect(m_txtFileName, &QLineEdit::textChanged, this, &frmSaveReport::nameEdited);
    // Typed characters are stopped in eventFilter before they land; pasted text only passes
    // through nameEdited.
    m_txtFileName->installEventFilter(this);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmSaveReport::ok);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmSaveReport::reject);

    // At load: the default name and who the selection's reviews belong to.
    m_txtFileName->setText(lmprint::DefaultReportFileName(dialog.SingleSelection(),
                                                          dialog.FacilityText(), sys::Today()));
    // The recipients come from the same SQL and parameters as the print selection.
    lmprint::PrintState& s = lmprint::state();
    m_known =
        lmprint::LookupRecipients(s.database, dialog.SelectionSQL(), dialog.SelectionParams());
    // When a recipient is not known, its label and field stay blank and enableEmailControls keeps
    // that row disabled.
    if (m_known.facilityKnown) {
        m_lblFacility->setText(m_known.facilityName);
        m_txtFacility->setText(m_known.facilityEmail);
    }
    if (m_known.doctorKnown) {
        m_lblDoctor->setText(m_known.doctorName);
        m_txtDoctor->setText(m_known.doctorEmail);
    }
    // The enabled state is applied before sizing, so the layout is measured as it will first be
    // shown.
    enableEmailControls();
    adjustSize();
    // The width is at least 560 and the size is then fixed, so the dialog cannot be resized.
    setFixedSize(qMax(width(), 560), height());
}

// Example: Email chosen, doctor known, facility not: the doctor row and Remember are enabled and
// the facility row is disabled. With Save to file chosen, every e-mail control is disabled.
void frmSaveReport::enableEmailControls() {
    const bool on = m_optEmail->isChecked();
    const bool doctor = on && m_known.doctorKnown;
    const bool facility = on && m_known.facilityKnown;
    for (QWidget* w : {static_cast<QWidget*>(m_chkDoctor), static_cast<QWidget*>(m_lblDoctor),
                       static_cast<QWidget*>(m_txtDoctor)})
        w->setEnabled(doctor);
    for (QWidget* w : {static_cast<QWidget*>(m_chkFacility), static_cast<QWidget*>(m_lblFacility),
                       static_cast<QWidget*>(m_txtFacility)})
        w->setEnabled(facility);
    m_chkRemember->setEnabled(doctor || facility);
    m_lblOther->setEnabled(on);
    m_txtOther->setEnabled(on);
    m_fraEmail->setEnabled(on);
}

// Key presses in the name field: a single printable character that IsFileNameChar rejects beeps
// and is swallowed by returning true. Control keys, empty text and multi-character input pass on.
// A mouse release on an enabled name label toggles its check box, and that event is still passed
// on.
bool frmSaveReport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_txtFileName && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1 && text.at(0).isPrint() && !lmprint::IsFileNameChar(text.at(0))) {
            QApplication::beep();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // Clicking a name ticks its box.
        if (watched == m_lblDoctor && m_chkDoctor->isEnabled())
            m_chkDoctor->toggle();
        else if (watched == m_lblFacility && m_chkFacility->isEnabled())
            m_chkFacility->toggle();
    }
    return QDialog::eventFilter(watched, event);
}

// CleanFileName also reports how many removed characters lay before the caret, so the caret can
// stay beside the same text. Example: caret at 7 with two characters removed before it puts the
// caret at 5. qMax keeps the position from going below zero.
void frmSaveReport::nameEdited(const QString& text) {
    int removedBefore = 0;
    const int caret = m_txtFileName->cursorPosition();
    const QString clean = lmprint::CleanFileName(text, caret, &removedBefore);
    if (clean == text)
        return;
    m_txtFileName->setText(clean);
    m_txtFileName->setCursorPosition(qMax(0, caret - removedBefore));
    QApplication::beep();
}

// Reports go beside the database file. When no database path has been set yet, the program folder
// is used.
QString frmSaveReport::reportsFolder() const {
    const lmprint::PrintState& s = lmprint::state();
    const QString data =
        s.databasePath.isEmpty() ? s.programDir : QFileInfo(s.databasePath).absolutePath();
    return lmprint::ReportsFolder(data);
}

// Returns false without a message when there is no report holder or no prepared report. On an
// engine failure the warning shows the engine's number and description, plus the operating
// system's error text when systemError is not zero.
bool frmSaveReport::exportTo(const QString& path) {
    lmprint::PrintState& s = lmprint::state();
    report::Report* r = s.report ? s.report->Report() : nullptr;
    if (!r)
        return false;
    const report::ExportFormat format =
        m_optRTF->isChecked() ? report::ExportFormat::Rtf : report::ExportFormat::Pdf;
    if (r->exportToFile(format, path))
        return true;
    const report::EngineError& e = r->lastError();
    QString text = QStringLiteral("Error %1, %2\n").arg(e.number).arg(e.description);
    if (e.systemError != 0)
        text += QStringLiteral("SysErr %1\n").arg(e.systemError) + qt_error_string(e.systemError);
    ui::MsgBox(text, ui::Icon::Warning, ui::Buttons::Ok, kSaveTitle, this);
    return false;
}

// The format, destination and trimmed name are read once, at the start, so the rest of the method
// works on one consistent choice.
void frmSaveReport::ok() {
    const bool rtf = m_optRTF->isChecked();
    const bool toFile = m_optFile->isChecked();
    const QString folder = reportsFolder();
    const QString name = m_txtFileName->text().trimmed();
    QString path;
    if (toFile) {
        // Made each time: it may have gone since the last save (failures ignored).
        QDir().mkpath(folder);
        lmprint::SaveFileRequest request;
        request.title = QStringLiteral("Choose Lumira Report Destination");
        request.folder = folder;
        // Only a plain name is proposed: the folder is the user's choice in the dialog.
        request.fileName = lmprint::IsPlainReportName(name) ? name : QString();
        request.filter = rtf ? QStringLiteral("Word Rich Text Format (RTF)|*.rtf")
                             : QStringLiteral("Acrobat PDF|*.pdf");
        request.suffix = rtf ? QStringLiteral("rtf") : QStringLiteral("pdf");
        // An empty path means the chooser was cancelled, and the dialog stays open.
        path = lmprint::ChooseSaveFile(this, request);
        if (path.isEmpty())
            return;
    } else {
        // An empty path means the name cannot form a report file, and the dialog stays open for a
        // new name.
        path = lmprint::ReportFilePath(folder, name, rtf);
        if (path.isEmpty()) {
            ui::MsgBox(QStringLiteral("Please specify a filename for the report\n"
                                      "to attach to the email"),
                       ui::Icon::Warning, ui::Buttons::Ok, kSendTitle, this);
            return;
        }
        QDir().mkpath(folder);
        // Any file already at the path is deleted before the export writes it. The result of the
        // removal is not checked.
        QFile::remove(path);
    }
    // The edited fields are stored before the export, so they are kept even when the export or the
    // mail fails.
    if (m_chkRemember->isChecked())
        lmprint::RememberAddresses(lmprint::state().database, m_known, m_txtDoctor->text(),
                                   m_txtFacility->text());
    // exportTo has already shown any error, and returning here leaves the dialog open.
    if (!exportTo(path))
        return;
    if (toFile) {
        ui::MsgBox(QStringLiteral("Report file saved.\n") + QDir::toNativeSeparators(path),
                   ui::Icon::Information, ui::Buttons::Ok, kSaveTitle, this);
    } else {
        // Recipients are built from the check boxes, both address fields and the free-text field
        // of other addresses.
        const lmprint::MailError e = lmprint::SendReportMail(
            lmprint::MailRecipients(m_chkDoctor->isChecked(), m_txtDoctor->text(),
                                    m_chkFacility->isChecked(), m_txtFacility->text(),
                                    m_txtOther->text()),
            path);
        if (e.isSet()) {
            ui::MsgBox(QStringLiteral("Error %1, %2\nCould not send mail.")
                           .arg(e.number)
                           .arg(e.description),
                       ui::Icon::Warning, ui::Buttons::Ok, kSendTitle, this);
            // Nothing took the file: it goes. A message handed over keeps it, as the mail
            // program reads the attachment only when the user sends.
            QFile::remove(path);
        }
    }
    // This is reached after a save, after a mail was handed over, or after a mail error was shown,
    // and each of these closes the dialog as accepted.
    accept();
}
