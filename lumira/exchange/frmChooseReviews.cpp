/*
 * Builds a modal dialog whose four groups of radio buttons and one date box decide which
 * patient_details rows are chosen, and turns those choices into a select that lists their
 * ReviewIDs. Load resets the defaults. It then looks up the given review or facility id in the
 * database and shows and checks the facility and patient options to match. Every change goes
 * through choicesChanged, which compares the generated SQL with the last counted SQL. When they
 * differ, it restarts a 1.5 second single-shot timer, and countReviews then counts over that SQL
 * and caches both the query and its text. OK is cleared on each show and set only by the OK
 * button.
 */
#include "frmChooseReviews.h"

#include "IdentifierText.h"

#include "helpers/AppState.h"
#include "helpers/DateEntry.h"
#include "helpers/SqlText.h"

#include "db/Database.h"
#include "db/Recordset.h"
#include "sys/Clock.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace exchange {

namespace {

// The new radio button is owned by the given parent widget and carries its object name; frame()
// does the same for a group box.
QRadioButton* option(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QRadioButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QGroupBox* frame(const char* name, const QString& title, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

} // namespace

// The correlated subquery names the outer table Patient_Details, so it fits only queries whose
// outer table is patient_details, as both uses here are. A row passes when no row with the same
// Surname, Name and NHID has a later IVRDate, so several rows tied on the latest date all pass.
QString frmChooseReviews::LatestReviewCondition() {
    // A later review of the same patient rules this one out.
    return QStringLiteral(
        "Not Exists (select * from Patient_Details pd where Patient_Details.Surname = pd.Surname "
        "and Patient_Details.Name = pd.Name and Patient_Details.NHID = pd.NHID and pd.IVRDate > "
        "Patient_Details.IVRDate)");
}

// Widgets are parented to the dialog or to a frame, so Qt deletes them with it. The connections
// are made after every widget exists and before Load, so the checks Load makes already reach
// choicesChanged.
frmChooseReviews::frmChooseReviews(db::Database& database, QWidget* parent)
    : QDialog(parent), m_db(database) {
    setObjectName(QStringLiteral("frmChooseReviews"));
    setWindowTitle(QStringLiteral("Choose Reviews"));
    setModal(true);

    fraFacilityPatient = frame("fraFacilityPatient", QStringLiteral("Facility / Patient"), this);
    optAllFacilities =
        option("optAllFacilities", QStringLiteral("All Facilities"), fraFacilityPatient);
    optFacility = option("optFacility", QStringLiteral("Facility: "), fraFacilityPatient);
    optPatient = option("optPatient", QStringLiteral("Patient:"), fraFacilityPatient);
    lblPatient = new QLabel(fraFacilityPatient);
    lblPatient->setObjectName(QStringLiteral("lblPatient"));
    lblDOB = new QLabel(fraFacilityPatient);
    lblDOB->setObjectName(QStringLiteral("lblDOB"));
    auto* g1 = new QGridLayout(fraFacilityPatient);
    g1->addWidget(optAllFacilities, 0, 0, 1, 2);
    g1->addWidget(optFacility, 1, 0, 1, 2);
    g1->addWidget(optPatient, 2, 0);
    g1->addWidget(lblPatient, 2, 1);
    g1->addWidget(lblDOB, 3, 1);

    fraDeceased = frame("fraDeceased", QStringLiteral("Deceased Patients"), this);
    optAllDeceased =
        option("optAllDeceased", QStringLiteral("All reviews, including Deceased"), fraDeceased);
    optExcludeDeceased =
        option("optExcludeDeceased", QStringLiteral("Exclude Deceased"), fraDeceased);
    optOnlyDeceased =
        option("optOnlyDeceased", QStringLiteral("Only include Deceased"), fraDeceased);
    auto* g2 = new QVBoxLayout(fraDeceased);
    g2->addWidget(optAllDeceased);
    g2->addWidget(optExcludeDeceased);
    g2->addWidget(optOnlyDeceased);

    fraHistory = frame("fraHistory", QStringLiteral("Patient History"), this);
    optPriorReviews = option(
        "optPriorReviews", QStringLiteral("A Patient's prior Reviews may be included"), fraHistory);
    optLatestReview =
        option("optLatestReview", QStringLiteral("Only a Patient's latest Review may be included"),
               fraHistory);
    auto* g3 = new QVBoxLayout(fraHistory);
    g3->addWidget(optPriorReviews);
    g3->addWidget(optLatestReview);

    fraDates = frame("fraDates", QStringLiteral("Dates"), this);
    optAllDates = option("optAllDates", QStringLiteral("All dates"), fraDates);
    optDatesUpTo = option("optDatesUpTo", QStringLiteral("Dates up to ..."), fraDates);
    optExactly = option("optExactly", QStringLiteral("Exactly ..."), fraDates);
    optDatesSince = option("optDatesSince", QStringLiteral("Dates since ..."), fraDates);
    dtpDate = new QDateEdit(fraDates);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    // The display pattern is read once, here: the state's DateFormat converted to Qt's letters.
    dtpDate->setDisplayFormat(lumira::QtDateFormat(lumira::state().DateFormat));
    auto* g4 = new QGridLayout(fraDates);
    g4->addWidget(optAllDates, 0, 0);
    g4->addWidget(optDatesUpTo, 1, 0);
    g4->addWidget(optExactly, 2, 0);
    g4->addWidget(optDatesSince, 3, 0);
    // The date box spans rows 1 to 3, beside the three options that use it; All dates ignores it.
    g4->addWidget(dtpDate, 1, 1, 3, 1, Qt::AlignVCenter);

    // Each frame is a group of its own.
    for (QGroupBox* g : {fraFacilityPatient, fraDeceased, fraHistory, fraDates}) {
        // The group is owned by its frame. findChildren also searches grandchildren, but each
        // frame holds only its own options.
        auto* group = new QButtonGroup(g);
        for (QRadioButton* b : g->findChildren<QRadioButton*>())
            group->addButton(b);
    }

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    tmrCount = new QTimer(this);
    tmrCount->setObjectName(QStringLiteral("tmrCount"));
    // Each change restarts this single-shot timer, so the count runs only after the choices have
    // stayed unchanged for 1.5 seconds.
    tmrCount->setInterval(1500);
    tmrCount->setSingleShot(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblCount, 1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraFacilityPatient);
    layout->addWidget(fraDeceased);
    layout->addWidget(fraHistory);
    layout->addWidget(fraDates);
    layout->addLayout(buttons);

    // Presses on the patient name and date-of-birth labels select optPatient through eventFilter.
    lblPatient->installEventFilter(this);
    lblDOB->installEventFilter(this);
    for (QRadioButton* b : findChildren<QRadioButton*>())
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // A switch within a group toggles two buttons; reacting only to the one turned on
            // keeps it to one call.
            if (on)
                choicesChanged();
        });
    // The date also triggers this under All dates; the SQL then equals the counted one, so only
    // the cached text is restored.
    connect(dtpDate, &QDateEdit::dateChanged, this, [this] { choicesChanged(); });
    connect(tmrCount, &QTimer::timeout, this, &frmChooseReviews::countReviews);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // OK is set before hide() ends the exec() loop, so it is already true when ShowForm
        // returns. Stopping the timer keeps a pending count from running after the dialog is
        // hidden.
        OK = true;
        tmrCount->stop();
        hide();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        tmrCount->stop();
        hide();
    });

    // Starts with no review and no facility, so every option has a state even before ShowForm.
    Load(QString(), QString());
}

// Resets every choice, then narrows it. A review id that passes IsIdentifierText is looked up for
// its patient, date and facility. The facility id, taken from the review or else from the
// parameter, must exist in nursing_home; otherwise both ids are dropped and only All Facilities
// stays visible. Every exit path calls choicesChanged.
void frmChooseReviews::Load(const QString& hReviewGUID, const QString& hFacilityGUID) {
    // Blocks dateChanged while the date is reset and possibly set from the review. The radio
    // toggles are not blocked, and the explicit choicesChanged at each exit covers the date.
    const QSignalBlocker blockDate(dtpDate);
    m_reviewId.clear();
    // An id that fails IsIdentifierText counts as absent.
    m_facilityId = IsIdentifierText(hFacilityGUID) ? hFacilityGUID : QString();
    optAllFacilities->setChecked(true);
    optAllDeceased->setChecked(true);
    optLatestReview->setChecked(true);
    optAllDates->setChecked(true);
    dtpDate->setDate(sys::Today());
    optFacility->setText(QStringLiteral("Facility: "));
    optFacility->hide();
    optPatient->hide();
    lblPatient->hide();
    lblDOB->hide();

    bool mostRecent = true;
    QDate reviewDate;
    QString patient;
    QDate dob;
    if (IsIdentifierText(hReviewGUID)) {
        db::Recordset rs(m_db);
        // MostRecent is the latest-review condition evaluated for this row and read back as a
        // number; non-zero means no later review exists for this patient.
        if (rs.open(QStringLiteral("select Surname, Name, DOB, NHID, IVRDate, ") +
                        LatestReviewCondition() +
                        QStringLiteral(" as MostRecent from patient_details where ReviewID = ?"),
                    db::RecordsetType::Snapshot, {hReviewGUID}) &&
            !rs.eof()) {
            m_reviewId = hReviewGUID;
            const QString nhid = rs.value(QStringLiteral("NHID")).toString();
            // The review's NHID replaces the facility passed in, and becomes empty when it is not
            // an identifier, which then clears the review too.
            m_facilityId = IsIdentifierText(nhid) ? nhid : QString();
            const QString surname = rs.value(QStringLiteral("Surname")).toString();
            const QString name = rs.value(QStringLiteral("Name")).toString();
            // Surname "Smith" with an empty Name gives "Smith, "; only both empty give <No Name>.
            patient = surname.isEmpty() && name.isEmpty() ? QStringLiteral("<No Name>")
                                                          : surname + QStringLiteral(", ") + name;
            dob = rs.value(QStringLiteral("DOB")).toDate();
            reviewDate = rs.value(QStringLiteral("IVRDate")).toDate();
            mostRecent = rs.value(QStringLiteral("MostRecent")).toInt() != 0;
        }
    }
    QString facilityName;
    bool facilityFound = false;
    if (!m_facilityId.isEmpty()) {
        db::Recordset rs(m_db);
        facilityFound = rs.open(QStringLiteral("select Name from nursing_home where NHID = ?"),
                                db::RecordsetType::Snapshot, {m_facilityId}) &&
                        !rs.eof();
        if (facilityFound)
            facilityName = rs.value(0).toString();
    }
    // Without a facility row the review cannot be shown either, so both ids are cleared and the
    // dialog keeps All Facilities.
    if (!facilityFound) {
        m_facilityId.clear();
        m_reviewId.clear();
        choicesChanged();
        return;
    }
    optFacility->setText(QStringLiteral("Facility: ") + facilityName);
    optFacility->show();
    if (m_reviewId.isEmpty()) {
        optFacility->setChecked(true);
        choicesChanged();
        return;
    }
    lblPatient->setText(patient);
    lblDOB->setText(QStringLiteral("Date of Birth: ") + lumira::FormatDate(dob));
    optPatient->show();
    lblPatient->show();
    lblDOB->show();
    optPatient->setChecked(true);
    // An invalid review date leaves today's date in the box.
    if (reviewDate.isValid())
        dtpDate->setDate(reviewDate);
    // The latest-review default would exclude an older review and leave zero matches, so this
    // switches to prior reviews and this exact date.
    if (!mostRecent) {
        optPriorReviews->setChecked(true);
        optExactly->setChecked(true);
    }
    choicesChanged();
}

// Reparents while keeping the current window flags, since setParent without flags would turn the
// dialog into a child widget. It then loads and runs the modal loop until OK, Cancel or a close
// hides the dialog.
void frmChooseReviews::ShowForm(const QString& hReviewGUID, const QString& hFacilityGUID,
                                QWidget* owner) {
    if (owner && owner != parentWidget())
        setParent(owner, windowFlags());
    Load(hReviewGUID, hFacilityGUID);
    exec();
}

void frmChooseReviews::showEvent(QShowEvent* event) {
    // OK is cleared on every show, so closing by Escape or the title bar reads as a cancel.
    OK = false;
    QDialog::showEvent(event);
}

bool frmChooseReviews::eventFilter(QObject* watched, QEvent* event) {
    // Any mouse press on either label picks the patient option, and the event still goes on to the
    // label.
    if (event->type() == QEvent::MouseButtonPress && (watched == lblPatient || watched == lblDOB))
        optPatient->setChecked(true);
    return QDialog::eventFilter(watched, event);
}

// Adds at most one condition per frame and joins them with and. Patient counts only with a loaded
// review, and facility only with a facility id. With prior reviews, all facilities, deceased
// included and all dates it returns the bare select. Patient, latest, exclude deceased and since
// gives: where ReviewID = quoted id and the latest condition and Deceased=False and IVRDate>= the
// date literal.
QString frmChooseReviews::SQLwhichListsReviewIDs() const {
    QStringList conditions;
    if (optPatient->isChecked() && !m_reviewId.isEmpty())
        conditions << QStringLiteral("ReviewID = ") + lumira::QuoteId(m_reviewId);
    else if (optFacility->isChecked() && !m_facilityId.isEmpty())
        conditions << QStringLiteral("NHID = ") + lumira::QuoteId(m_facilityId);
    if (optLatestReview->isChecked())
        conditions << LatestReviewCondition();
    if (optOnlyDeceased->isChecked())
        conditions << QStringLiteral("Deceased=True");
    else if (optExcludeDeceased->isChecked())
        conditions << QStringLiteral("Deceased=False");
    // The literal is built even when All dates leaves it unused.
    const QString date = lumira::DateLiteral(dtpDate->date());
    if (optExactly->isChecked())
        conditions << QStringLiteral("IVRDate=") + date;
    else if (optDatesSince->isChecked())
        conditions << QStringLiteral("IVRDate>=") + date;
    else if (optDatesUpTo->isChecked())
        conditions << QStringLiteral("IVRDate<=") + date;
    QString sql = QStringLiteral("select ReviewID from patient_details");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    return sql;
}

void frmChooseReviews::choicesChanged() {
    const QString query = SQLwhichListsReviewIDs();
    // Comparing the SQL rather than the controls means that going back to the last counted choices
    // shows the cached count at once, without a query.
    if (query != m_countedQuery) {
        lblCount->setText(QStringLiteral("(Count will display here)"));
        tmrCount->start();
    } else {
        tmrCount->stop();
        lblCount->setText(m_countText);
    }
}

void frmChooseReviews::countReviews() {
    // Stops the timer in case it is still pending. repaint() draws the waiting text at once,
    // because the blocking scalar query keeps the event loop from painting.
    tmrCount->stop();
    lblCount->setText(QStringLiteral("(Counting matching reviews)..."));
    lblCount->repaint();
    const QString query = SQLwhichListsReviewIDs();
    // The listing query becomes a derived table, so its where clause is counted unchanged.
    const QVariant n =
        m_db.scalar(QStringLiteral("select count(*) from (") + query + QStringLiteral(")"));
    // After an error the query is still stored as counted, so the error text stays until the
    // choices change.
    if (m_db.lastError().isSet()) {
        m_countText =
            QStringLiteral("(Error %1 when counting reviews)").arg(m_db.lastError().number);
    } else {
        const int count = n.toInt();
        // 0, 1 and more get three wordings; 42 gives "(42 reviews match the above criteria)".
        m_countText = count == 0 ? QStringLiteral("(No reviews match the above criteria)")
                      : count == 1
                          ? QStringLiteral("(One review matches the above criteria)")
                          : QStringLiteral("(%1 reviews match the above criteria)").arg(count);
    }
    m_countedQuery = query;
    lblCount->setText(m_countText);
}

} // namespace exchange
