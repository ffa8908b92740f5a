/*
 * Shows the patient of a review and moves all of that patient's reviews to a facility chosen in an
 * editable combo, then tells the main window which reviews changed. The constructor reads the
 * patient, loads the facilities sorted by name and picks a starting one. The combo's items are in
 * the same order as m_facilities, and m_current, set only by showFacility, is the index of the
 * facility shown. When the combo loses focus, typed text is resolved to a facility, to a new
 * facility the user agrees to create, or to the nearest one by name. Ok asks for an exact name
 * before it moves anything.
 */
#include "frmMovePatient.h"

#include "ReviewOps.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/DateEntry.h"
#include "helpers/ErrorLog.h"
#include "helpers/FormLinks.h"
#include "helpers/NewGuidText.h"
#include "helpers/ReviewsDb.h"
#include "ui/MsgBox.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace lumira;

namespace {
const QString kMoveTitle = QStringLiteral("Move Patient");
// A name holding "DMMR" in any case counts as home, so "Old dmmr wing" does; the starting facility
// and the nearest-name pick use this to keep to one side of such names.
bool isHome(const QString& name) {
    return name.contains(QLatin1String("DMMR"), Qt::CaseInsensitive);
}
} // namespace

// The widgets are built before the review is read, so an early return still leaves a complete
// dialog, with empty labels and isLoaded() false.
frmMovePatient::frmMovePatient(const QString& reviewId, const QString& currentNhid, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmMovePatient"));
    setWindowTitle(QStringLiteral("Move Patient"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Move all of this patient's reviews from their current Facility to a new "
                       "Facility..."),
        this));
    auto* frame = new QGroupBox(QStringLiteral("Patient Details"), this);
    auto* form = new QFormLayout(frame);
    m_lblSurname = new QLabel(frame);
    m_lblSurname->setObjectName(QStringLiteral("lblSurname"));
    m_lblName = new QLabel(frame);
    m_lblName->setObjectName(QStringLiteral("lblName"));
    m_lblDOB = new QLabel(frame);
    m_lblDOB->setObjectName(QStringLiteral("lblDOB"));
    form->addRow(QStringLiteral("Surname:"), m_lblSurname);
    form->addRow(QStringLiteral("Name:"), m_lblName);
    form->addRow(QStringLiteral("Date of Birth:"), m_lblDOB);
    layout->addWidget(frame);
    layout->addWidget(
        new QLabel(QStringLiteral("Select a new Facility / Nursing Home for this patient:"), this));
    m_dbcSelNH = new QComboBox(this);
    m_dbcSelNH->setObjectName(QStringLiteral("dbcSelNH"));
    m_dbcSelNH->setEditable(true);
    m_dbcSelNH->setInsertPolicy(QComboBox::NoInsert);
    // Both the combo and its line edit are watched, because focus can leave from either;
    // eventFilter turns that into ResolveTypedFacility.
    m_dbcSelNH->installEventFilter(this);
    m_dbcSelNH->lineEdit()->installEventFilter(this);
    layout->addWidget(m_dbcSelNH);
    auto* buttons = new QHBoxLayout();
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &frmMovePatient::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_dbcSelNH, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { showFacility(index); });

    // A failed query or a review with no patient row returns here, before the facilities are
    // loaded, so the combo stays empty.
    db::Recordset rs(ReviewsDb());
    if (!rs.open(
            QStringLiteral("SELECT Surname, Name, DOB FROM Patient_Details WHERE ReviewID = ?"),
            db::RecordsetType::Snapshot, {reviewId}) ||
        rs.eof())
        return;
    // The raw values are kept so that listing and moving the patient's reviews in Ok look the
    // patient up by the values exactly as stored.
    m_surname = rs.value(0);
    m_name = rs.value(1);
    m_dob = rs.value(2);
    m_lblSurname->setText(m_surname.toString());
    m_lblName->setText(m_name.toString());
    m_lblDOB->setText(FormatDateValue(m_dob));
    loadFacilities();
    // The start is the review's own facility, else the first facility not named like a home, else
    // the first of all; with facilities [A DMMR, B] and an unknown current id it is 1. It stays -1
    // only when there are no facilities, which shows empty text.
    int start = -1;
    for (int i = 0; i < m_facilities.size() && start < 0; ++i)
        if (m_facilities[i].nhid == currentNhid)
            start = i;
    if (start < 0)
        start = firstNotHome();
    if (start < 0 && !m_facilities.isEmpty())
        start = 0;
    showFacility(start);
    m_loaded = true;
}

void frmMovePatient::loadFacilities() {
    m_facilities.clear();
    db::Recordset rs(ReviewsDb());
    if (rs.open(QStringLiteral("SELECT NHID, Name FROM Nursing_Home ORDER BY Name"),
                db::RecordsetType::Snapshot))
        for (; !rs.eof(); rs.moveNext())
            m_facilities.append({rs.value(0).toString(), rs.value(1).toString()});
    // The blocker keeps clearing and refilling the combo from emitting its signals.
    const QSignalBlocker block(m_dbcSelNH);
    m_dbcSelNH->clear();
    // Each item carries its facility id, and combo index i is facility i, which showFacility
    // relies on.
    for (const Facility& f : std::as_const(m_facilities))
        m_dbcSelNH->addItem(f.name, f.nhid);
}

int frmMovePatient::firstNotHome() const {
    for (int i = 0; i < m_facilities.size(); ++i)
        if (!isHome(m_facilities[i].name))
            return i;
    return -1;
}

// The edit text is set explicitly because the editable combo may still hold what the user typed;
// -1 clears it.
void frmMovePatient::showFacility(int index) {
    m_current = index;
    const QSignalBlocker block(m_dbcSelNH);
    m_dbcSelNH->setCurrentIndex(index);
    m_dbcSelNH->setEditText(index >= 0 ? m_facilities[index].name : QString());
}

// Empty while no facility is shown.
QString frmMovePatient::chosenNhid() const {
    return m_current >= 0 ? m_facilities[m_current].nhid : QString();
}

void frmMovePatient::ResolveTypedFacility() {
    // A message box below takes focus from the combo and sends another FocusOut; this guard keeps
    // that from starting a second resolution inside the first.
    if (m_resolving)
        return;
    const QString text = m_dbcSelNH->currentText().trimmed();
    // Text that already names the shown facility, in any case, needs nothing.
    if (m_current >= 0 && m_facilities[m_current].name.compare(text, Qt::CaseInsensitive) == 0)
        return;
    m_resolving = true;
    // The typed text is matched as plain text, never as a pattern.
    for (int i = 0; i < m_facilities.size(); ++i) {
        // The first facility, in name order, whose name holds the text: "oak" picks "Broadoaks"
        // before "Oakridge". Empty text matches nothing here and goes on to the question.
        if (!text.isEmpty() && m_facilities[i].name.contains(text, Qt::CaseInsensitive)) {
            showFacility(i);
            m_resolving = false;
            return;
        }
    }
    m_dbcSelNH->setFocus();
    const ui::Answer a = ui::MsgBox(
        QStringLiteral("Do you wish to create a new Facility") + QLatin1Char('\n') +
            QLatin1Char('"') + text + QLatin1Char('"') + QLatin1Char('?'),
        ui::Icon::Question, ui::Buttons::YesNo, QStringLiteral("New Lumira Facility"), this);
    if (a == ui::Answer::Yes && !text.isEmpty()) {
        // The new facility gets a fresh id; the list is reloaded so that it takes its sorted place
        // and is then found by that id. SetUpdate makes the main window rebuild its tree for the
        // new facility.
        const QString nhid = NewGuidText();
        if (!ReviewsDb().execute(
                QStringLiteral("INSERT INTO Nursing_Home (NHID, Name) VALUES (?, ?)"),
                {nhid, text})) {
            LogError(QStringLiteral("frmMovePatient.dbcSelNH"), ReviewsDb().lastError());
            ui::MsgBox(QStringLiteral("The facility could not be created.") + QLatin1Char('\n') +
                           ReviewsDb().lastError().text,
                       ui::Icon::Critical, ui::Buttons::Ok, kMoveTitle, this);
        } else {
            loadFacilities();
            for (int i = 0; i < m_facilities.size(); ++i)
                if (m_facilities[i].nhid == nhid)
                    showFacility(i);
            if (MainWindowLink* main = MainWindow())
                main->SetUpdate();
            ui::MsgBox(QStringLiteral("A new facility name \"") + text +
                           QStringLiteral("\" has been created.") + QLatin1Char('\n') +
                           QStringLiteral("Don't forget you can edit more facility details in "
                                          "Options/Maintain Facilities/Homes"),
                       ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Fast-Add Facility"),
                       this);
        }
        m_resolving = false;
        return;
    }
    // With the creation declined and no facility at all there is nothing to fall back on, so focus
    // stays in the combo.
    if (m_facilities.isEmpty()) {
        ui::MsgBox(QStringLiteral("You must create a new Facility name to continue."),
                   ui::Icon::Critical, ui::Buttons::Ok, kMoveTitle, this);
        m_dbcSelNH->setFocus();
        m_resolving = false;
        return;
    }
    // Fallback: home-like text picks the first home facility; other text picks the first non-home
    // facility that compares at or after it, else the last non-home one. With [Ash, Birch, Cedar],
    // "Bx" picks Cedar and "Zed" also picks Cedar; when none qualifies, index 0 is shown.
    int pick = -1;
    if (isHome(text)) {
        for (int i = 0; i < m_facilities.size() && pick < 0; ++i)
            if (isHome(m_facilities[i].name))
                pick = i;
    } else {
        // The first facility at or after the text, else the last one; never a home one.
        for (int i = 0; i < m_facilities.size() && pick < 0; ++i)
            if (!isHome(m_facilities[i].name) &&
                m_facilities[i].name.compare(text, Qt::CaseInsensitive) >= 0)
                pick = i;
        for (int i = m_facilities.size() - 1; i >= 0 && pick < 0; --i)
            if (!isHome(m_facilities[i].name))
                pick = i;
    }
    showFacility(pick < 0 ? 0 : pick);
    m_resolving = false;
}

void frmMovePatient::Ok() {
    const QString text = m_dbcSelNH->currentText().trimmed();
    // The case-sensitive test sends text that differs from the shown name only in case through the
    // lookup, which then shows the stored spelling.
    if (m_current < 0 || m_facilities[m_current].name != text) {
        int match = -1;
        for (int i = 0; i < m_facilities.size() && match < 0; ++i)
            if (m_facilities[i].name.compare(text, Qt::CaseInsensitive) == 0)
                match = i;
        if (match < 0) {
            ui::MsgBox(QStringLiteral("Could not match the entered Facility Name to a facility.") +
                           QLatin1Char('\n') +
                           QStringLiteral("Please choose from the dropdown list."),
                       ui::Icon::Warning, ui::Buttons::Ok, kMoveTitle, this);
            return;
        }
        showFacility(match);
    }
    const Facility& target = m_facilities[m_current];
    if (ui::MsgBox(QStringLiteral("Do you wish to move this patient's reviews to:") +
                       QLatin1Char('\n') + target.name + QLatin1Char('?'),
                   ui::Icon::Question, ui::Buttons::YesNo, kMoveTitle, this) != ui::Answer::Yes)
        return;
    db::Error error;
    // The ids are taken before the move so that the main window can be told which reviews changed
    // once it is done.
    const QStringList moving = PatientReviewIds(ReviewsDb(), m_surname, m_name, m_dob, QString());
    // On failure the error is logged and shown, and the dialog stays open for another try.
    if (!MovePatientReviews(ReviewsDb(), m_surname, m_name, m_dob, target.nhid, nullptr, &error)) {
        LogError(QStringLiteral("frmMovePatient.cmdOK"), error);
        ui::MsgBox(QStringLiteral("The patient's reviews could not be moved; nothing has been "
                                  "changed.") +
                       QLatin1Char('\n') + QString::number(error.number) + QStringLiteral(", ") +
                       error.text,
                   ui::Icon::Critical, ui::Buttons::Ok, kMoveTitle, this);
        return;
    }
    // moved() lets the caller know that a move was made after the dialog is accepted.
    m_moved = true;
    if (MainWindowLink* main = MainWindow())
        main->ReviewsChanged(moving);
    accept();
}

// Focus lost to the combo's own drop-down, or because the whole window was deactivated, does not
// resolve, so opening the list or switching programs in mid-typing asks nothing. Nothing is
// resolved while the dialog is hidden, and the event is always passed on.
bool frmMovePatient::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut &&
        (watched == m_dbcSelNH || watched == m_dbcSelNH->lineEdit()) && isVisible()) {
        auto* fe = static_cast<QFocusEvent*>(event);
        if (fe->reason() != Qt::PopupFocusReason && fe->reason() != Qt::ActiveWindowFocusReason)
            ResolveTypedFacility();
    }
    return QDialog::eventFilter(watched, event);
}
