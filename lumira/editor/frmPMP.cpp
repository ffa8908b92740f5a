/*
 * Runs the review editor window: eleven bound data sources over the open review's tables, seven
 * sheets of bound controls stacked in one scrolled page, and a separate toolbar window whose PMP,
 * IRF and CMR toggles choose which sheets are stacked. ShowPMP opens the sources on the current
 * review ID. SizeScrollArea then stacks the chosen sheets, rebuilds the section tabs and sets the
 * scroll bar. A 200 ms focus timer keeps the focused field in view and moves large text boxes into
 * the Viewport pane. Saving runs RequiredFieldsCheck and then WriteDatabase inside one
 * transaction, and m_loadingReview and m_saving silence validation and repositioning while a load
 * or a save runs.
 */
#include "frmPMP.h"

#include "DoctorChoice.h"
#include "FacilityChoice.h"
#include "PageScroll.h"
#include "drugs/DrugsGrid.h"
#include "frmPMPMenu.h"
#include "history/BodyMassIndex.h"
#include "history/HistorySheet.h"
#include "history/HomeReviewSection.h"
#include "history/LabTestsGrid.h"
#include "history/MedProblemsChecklist.h"
#include "irf/IrfSheet.h"

#include "bound/FieldText.h"
#include "bound/RecordsetModel.h"
#include "db/Database.h"
#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "dictclient/DictionaryClient.h"
#include "dictclient/DoctorDictionary.h"
#include "dictclient/TextInsertion.h"
#include "dictclient/TextSourceCreatinine.h"
#include "dictclient/frmDictionaryClient.h"
#include "helpers/AppState.h"
#include "helpers/DateEntry.h"
#include "helpers/ErrorLog.h"
#include "helpers/FormPlacement.h"
#include "helpers/LoadProgress.h"
#include "helpers/LoadedForms.h"
#include "helpers/NewGuidText.h"
#include "helpers/ReportSections.h"
#include "helpers/ReviewsDb.h"
#include "helpers/ShutDownRequest.h"
#include "helpers/SqlText.h"
#include "helpers/clsShowHourglass.h"
#include "mainwindow/ReviewOps.h"
#include "printclient/LMPrintClient.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"
#include "ui/Twips.h"
#include "workflow/WorkflowCore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace lumira;

namespace {

// The focus timer's interval in milliseconds. runFocusTimerNow shortens a single tick to 1 ms, and
// focusTimerTick sets this interval back.
constexpr int kFocusTickMs = 200;
// The margin around the tab strip and the page, in twips; px converts it.
constexpr int kEdgeTwips = 30;
// The margin kept between a focused field and the page's top or bottom edge when it is scrolled
// into view, in twips.
constexpr int kViewMarginTwips = 480;
// The fixed height of each memo box on the page, in pixels rather than twips.
constexpr int kMemoHeight = 70;

// One shower for every editor, kept in a function-local static. It stays empty until setTipsShower
// fills it, and showHelp does nothing while it is empty.
frmPMP::TipsShower& tipsShower() {
    static frmPMP::TipsShower shower;
    return shower;
}

// Converts vertical twips to pixels; horizontal lengths use toPixelsX directly.
int px(int twips) {
    return ui::Twips::toPixelsY(twips);
}

// Multi-line text boxes: these are the ones that share a section tag with their frame and can move
// into the Viewport.
bool isMemo(QWidget* w) {
    return qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w);
}

// The double ampersand is parked on a placeholder character so that removing the single markers
// cannot eat it: "&&Save &Now" becomes "&Save Now".
QString plainCaption(QString text) {
    // Access-key markers are not part of the title.
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Builds the error logged for a stored date the date pattern cannot show and for an unreadable
// review date.
db::Error typeMismatch() {
    db::Error e;
    e.number = 13;
    e.text = QStringLiteral("Type mismatch");
    return e;
}

} // namespace

// Replaces the shared shower; an empty one turns the F1 tips off.
void frmPMP::setTipsShower(TipsShower shower) {
    tipsShower() = std::move(shower);
}

// Sets the name and the data field before handing the control to its source, and returns the
// control so that creating and binding fit in one expression.
template <typename T>
T* frmPMP::bind(T* control, const char* name, bound::DataSource* source, const char* field) {
    control->setObjectName(QLatin1String(name));
    control->setDataField(QLatin1String(field));
    control->setDataSource(source);
    return control;
}

// Owns the doctors dictionary client. It registers itself as the loaded review editor, creates the
// sources, builds every widget and only then collects the section controls, because that scan
// needs all the widgets to exist.
frmPMP::frmPMP(QWidget* parent)
    : QMainWindow(parent), moDoctorDictionary(std::make_unique<DictionaryClient>()) {
    setObjectName(QStringLiteral("frmPMP"));
    // The window must outlive a close: outside shutdown, closeEvent ignores the close and hides
    // the editor, which then serves the next review.
    setAttribute(Qt::WA_DeleteOnClose, false);
    RegisterLoadedForm(this);
    SetReviewEditorLink(this);
    RegisterPlacementWindow(PlacementWindow::ReviewEditor, this);

    // Each source works on the reviews database, is owned by the window and is kept in m_sources,
    // which the save, rollback, error and typed-text loops walk.
    auto source = [this](const char* name) {
        auto* s = new bound::DataSource(this);
        s->setObjectName(QLatin1String(name));
        s->setDatabase(ReviewsDb());
        m_sources << s;
        return s;
    };
    datDMMR = source("datDMMR");
    datPat = source("datPat");
    datNH = source("datNH");
    datDrugs = source("datDrugs");
    datTherapy = source("datTherapy");
    datPatHist = source("datPatHist");
    datMedProb = source("datMedProb");
    datTstRes = source("datTstRes");
    datCMR = source("datCMR");
    datIVR = source("datIVR");
    datIRFDrugs = source("datIRFDrugs");

    buildWindow();
    buildSheets();

    // Sections: a control tagged "Sec:<name>", or a text box inside a frame so tagged.
    for (QWidget* w : findChildren<QWidget*>()) {
        QString tag = w->property("Tag").toString();
        if (!tag.startsWith(QLatin1String("Sec:")) && isMemo(w) && w->parentWidget())
            tag = w->parentWidget()->property("Tag").toString();
        if (tag.startsWith(QLatin1String("Sec:")))
            m_sectionControls[tag.mid(4)].append(w);
    }

    // Started when the window becomes active and stopped when another window, other than the
    // toolbar, takes over.
    tmrFocus = new QTimer(this);
    tmrFocus->setObjectName(QStringLiteral("tmrFocus"));
    tmrFocus->setInterval(kFocusTickMs);
    connect(tmrFocus, &QTimer::timeout, this, &frmPMP::focusTimerTick);

    // Moving the patient row re-runs the facility, form and scroll setup (patientRepositioned).
    connect(datPat, &bound::DataSource::reposition, this, &frmPMP::patientRepositioned);

    // The toolbar is a window of its own; it is deleted explicitly in the destructor.
    m_menu = new frmPMPMenu(this);
    // The toolbar's Viewport and Tabs from the last run; a missing row leaves the design.
    db::Recordset& sp = SystemParameters();
    if (sp.isOpen() && !sp.eof()) {
        m_menu->setViewport(bound::truthOf(sp.value(QStringLiteral("Viewport"))));
        m_menu->setTabs(bound::truthOf(sp.value(QStringLiteral("Tabs"))));
    }
    // An application-wide filter: key presses, focus changes and the doctor field's clicks all
    // reach eventFilter here, which acts only on widgets of this window.
    qApp->installEventFilter(this);
    // Never narrower than the widest sheet needs, so no sheet's controls are squeezed together.
    int sheetWidth = 0;
    for (QFrame* sheet : m_sheets)
        sheetWidth = qMax(sheetWidth, sheet->minimumSizeHint().width());
    // Both sides: twice the edge margin plus the container's frame width. The minimum width adds
    // the widest sheet and the scroll bar, and the minimum height is 480.
    const int frame = 2 * (px(kEdgeTwips) + fraScrollContainer->frameWidth());
    setMinimumSize(sheetWidth + frame + vscPMP->sizeHint().width(), 480);
    // Wide enough for a medication's full name and directions beside its other columns.
    resize(qMax(1100, minimumWidth()), 760);
}

// The filter is removed first, so no event reaches eventFilter while the window is being torn
// down. The review editor link is cleared only if it still points at this window.
frmPMP::~frmPMP() {
    qApp->removeEventFilter(this);
    // The grid's lookups must not reach the doctors list this editor owned.
    lumira::drugs::DrugsGrid::setDictionary(lumira::drugs::DrugsGrid::Dictionary::Doctors, nullptr);
    if (ReviewEditor() == this)
        SetReviewEditorLink(nullptr);
    RegisterPlacementWindow(PlacementWindow::ReviewEditor, nullptr);
    UnregisterLoadedForm(this);
    // Deleted here, before the base destructor deletes the remaining children.
    delete m_menu;
}

// ---- Building the window -------------------------------------------------------------------

void frmPMP::buildWindow() {
    // The two plain actions sit directly on the menu bar. Quick Insert gets the dictionary sources
    // first and then the calculator entry.
    setWindowTitle(state().AppTitle + QStringLiteral("Patient Review"));
    auto* mnuMain = menuBar()->addAction(QStringLiteral("&Save (and return to Main Menu)"));
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    connect(mnuMain, &QAction::triggered, this, &frmPMP::saveAndLeave);
    auto* mnuPrint = menuBar()->addAction(QStringLiteral("&Print"));
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    connect(mnuPrint, &QAction::triggered, this, &frmPMP::saveAndPrint);
    QMenu* mnuQuickInsert = menuBar()->addMenu(QStringLiteral("&Quick Insert"));
    mnuQuickInsert->setObjectName(QStringLiteral("mnuQuickInsert"));
    AddDictionarySources(m_quickInsert);
    // The calculator opens from the menu only; it starts from the open review's patient.
    m_quickInsert.add(
        {QStringLiteral("Creatinine"), QStringLiteral("&Creatinine Clearance"), 10, 0, [this] {
             // A new source is built on each use, so it reads the date of birth, weight and gender
             // as they stand at that moment.
             return std::make_unique<lumira::clsTextSourceCreatinine>(creatininePatient());
         }});
    // Whatever the chosen source produces goes into the field that has the focus
    // (InsertFromTextSource).
    m_quickInsert.attachMenu(mnuQuickInsert,
                             [this](ITextSource& source) { InsertFromTextSource(source); });

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("frmPMPClient"));
    setCentralWidget(central);

    // The strip never takes the focus. The filter notes the current tab when a press starts, and
    // tabClicked uses that to ignore a click on the tab that was already current.
    tsSections = new QTabBar(central);
    tsSections->setObjectName(QStringLiteral("tsSections"));
    tsSections->setFocusPolicy(Qt::NoFocus);
    tsSections->setDrawBase(false);
    tsSections->installEventFilter(this);
    connect(tsSections, &QTabBar::tabBarClicked, this, &frmPMP::tabClicked);

    // The container clips the view. The contents widget has no layout: the sheets are placed on it
    // by hand, and it scrolls by moving to a negative y.
    fraScrollContainer = new QFrame(central);
    fraScrollContainer->setObjectName(QStringLiteral("fraScrollContainer"));
    fraScrollContainer->setFrameShape(QFrame::StyledPanel);
    fraScrollContents = new QWidget(fraScrollContainer);
    fraScrollContents->setObjectName(QStringLiteral("fraScrollContents"));

    // The starting range and steps in pixels; setScrollBar replaces the maximum and the page step
    // after each layout. Every value change, from the mouse or from setValue, scrolls the page
    // through ScrollTo.
    vscPMP = new QScrollBar(Qt::Vertical, central);
    vscPMP->setObjectName(QStringLiteral("vscPMP"));
    vscPMP->setRange(0, 840);
    vscPMP->setSingleStep(24);
    vscPMP->setPageStep(420);
    vscPMP->setFocusPolicy(Qt::NoFocus);
    connect(vscPMP, &QScrollBar::valueChanged, this, [this](int value) { ScrollTo(value); });

    // The Viewport pane across the bottom of the window. picViewport is a placeholder: while a
    // memo is edited in the pane, the placeholder takes the memo's place on the page, with
    // lblViewportLabel covering it.
    fraViewport = new QFrame(central);
    fraViewport->setObjectName(QStringLiteral("fraViewport"));
    fraViewport->setFrameShape(QFrame::Box);
    fraViewport->hide();
    lblViewportTitle = new QLabel(QStringLiteral("  Viewport:"), fraViewport);
    lblViewportTitle->setObjectName(QStringLiteral("lblViewportTitle"));
    lblViewportHint =
        new QLabel(QStringLiteral("( Press TAB for next field or SHIFT+TAB for previous field )"),
                   fraViewport);
    lblViewportHint->setObjectName(QStringLiteral("lblViewportHint"));
    lblViewportHint->hide();
    picViewport = new QFrame(fraViewport);
    picViewport->setObjectName(QStringLiteral("picViewport"));
    lblViewportLabel = new QLabel(picViewport);
    lblViewportLabel->setObjectName(QStringLiteral("lblViewportLabel"));
    lblViewportLabel->setAlignment(Qt::AlignCenter);
    lblViewportLabel->setWordWrap(true);
    lblViewportLabel->setText(
        QStringLiteral(" Select a (large) text field ... you can edit it in this Viewport while "
                       "\"scrolling\" the rest of the Review (eg by using PgUp/PgDn) "));
    lblViewportLabel->setFrameShape(QFrame::Box);
}

// Sheets start as hidden children of the central widget. frameIncluded moves a sheet into the
// scrolled contents, and frameNotUsed moves it back. An empty text adds no heading; every call
// here passes one.
QFrame* frmPMP::newSheet(const char* name, const QString& text) {
    auto* sheet = new QFrame(centralWidget());
    sheet->setObjectName(QLatin1String(name));
    sheet->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(8, 6, 8, 10);
    if (!text.isEmpty())
        layout->addWidget(heading(text, sheet));
    sheet->hide();
    return sheet;
}

// The anchor vector grows to fit the index. Indices 0 to 8 are used, and a tab whose data is "kN"
// jumps to anchor N.
QWidget* frmPMP::tabPoint(int index, QWidget* parent) {
    // A disabled anchor: Ctrl+Tab enables and focuses it for a moment, so that the focus lands on
    // the first field after it.
    auto* anchor = new QLineEdit(parent);
    anchor->setObjectName(QStringLiteral("txtTabPoint(%1)").arg(index));
    anchor->setFixedSize(2, 2);
    anchor->setFrame(false);
    anchor->setEnabled(false);
    if (m_tabPoints.size() <= index)
        m_tabPoints.resize(index + 1);
    m_tabPoints[index] = anchor;
    return anchor;
}

void frmPMP::buildSheets() {
    // A help image with its hint beside it, where the user reads it without hovering.
    auto helpImage = [this](int index, const QString& tip, QWidget* parent) {
        auto* frame = new QWidget(parent);
        frame->setObjectName(QStringLiteral("fraHelp(%1)").arg(index));
        auto* h = new QHBoxLayout(frame);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        auto* img = new QToolButton(frame);
        img->setObjectName(QStringLiteral("imgHelp(%1)").arg(index));
        img->setText(QStringLiteral("?"));
        img->setToolTip(QStringLiteral("Keyboard tips (F1)"));
        img->setFocusPolicy(Qt::NoFocus);
        img->setAutoRaise(true);
        connect(img, &QToolButton::clicked, this, [this, index] { showHelp(index); });
        if (!tip.isEmpty()) {
            auto* hint = new QLabel(tip, frame);
            hint->setObjectName(QStringLiteral("lblHelp(%1)").arg(index));
            h->addWidget(hint);
        }
        h->addWidget(img);
        m_helpArea[index] = img;
        return frame;
    };
    // Tab leaves the box instead of typing a tab character, and the scroll bar always shows.
    auto memo = [](QWidget* parent) {
        auto* m = new bound::BoundPlainTextEdit(parent);
        m->setFixedHeight(kMemoHeight);
        m->setTabChangesFocus(true);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return m;
    };
    // Each box takes as many characters as its column holds (set when a review is loaded).
    auto line = [](QWidget* parent) { return new bound::BoundLineEdit(parent); };

    // Sheet 1: patient / resident details.
    QFrame* s0 = newSheet("fraPMPSheet(0)", QString());
    auto* s0l = static_cast<QVBoxLayout*>(s0->layout());
    {
        auto* top = new QHBoxLayout;
        top->addWidget(tabPoint(0, s0));
        top->addWidget(heading(QStringLiteral("Patient / Resident Details"), s0));
        top->addStretch();
        top->addWidget(helpImage(0, QStringLiteral("(Ctrl+TAB for next section)"), s0));
        s0l->addLayout(top);
    }
    auto* form = new QGridLayout;
    s0l->addLayout(form);
    int row = 0;
    // Captures the row counter by reference: the caption goes in column 0, the field in column 1,
    // any extra widget in column 2, and the next call uses the next row.
    auto addRow = [&](const QString& caption, QWidget* field, QWidget* extra = nullptr) {
        auto* l = new QLabel(caption, s0);
        form->addWidget(l, row, 0);
        form->addWidget(field, row, 1);
        if (extra)
            form->addWidget(extra, row, 2);
        ++row;
        return l;
    };
    txtSurname = bind(line(s0), "txtSurname", datPat, "Surname");
    addRow(QStringLiteral("Surname: "), txtSurname);
    txtName = bind(line(s0), "txtName", datPat, "Name");
    addRow(QStringLiteral("Given Name/s: "), txtName);
    // A plain line edit; the date mask is attached when it takes the focus
    // (InstallDateMaskOnFocus, in the dates setup below).
    mskDOB = bind(new bound::BoundLineEdit(s0), "mskDOB", datPat, "DOB");
    lblDOBFormat = new QLabel(s0);
    lblDOBFormat->setObjectName(QStringLiteral("lblDOBFormat"));
    addRow(QStringLiteral("Date of Birth: "), mskDOB, lblDOBFormat);
    // The list shows the facility names from datNH, and the bound value is the NHID. Typed names
    // are never inserted as list items: validateFacility deals with them when the box loses the
    // focus.
    dbcSelNH = bind(new bound::BoundComboBox(s0), "dbcSelNH", datPat, "NHID");
    dbcSelNH->setEditable(true);
    dbcSelNH->setInsertPolicy(QComboBox::NoInsert);
    dbcSelNH->setRowSource(datNH);
    dbcSelNH->setListField(QStringLiteral("Name"));
    dbcSelNH->setBoundColumn(QStringLiteral("NHID"));
    // F1 and the help image use this number: 1 opens the facility tips.
    dbcSelNH->setProperty("HelpContextID", 1);
    addRow(QStringLiteral("Facility / Home: "), dbcSelNH,
           helpImage(1, QStringLiteral("(Alt+DownArrow)"), s0));
    txtDoc = bind(line(s0), "txtDoc", datPat, "DocKey");
    cmdChooseDoc = new QPushButton(QString(QChar(0x2026)), s0);
    cmdChooseDoc->setObjectName(QStringLiteral("cmdChooseDoc"));
    cmdChooseDoc->setFixedWidth(28);
    connect(cmdChooseDoc, &QPushButton::clicked, this, &frmPMP::ChooseDoctor);
    addRow(QStringLiteral("Doctor: "), txtDoc, cmdChooseDoc);
    {
        auto* box = new QWidget(s0);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        optfemale = new QRadioButton(QStringLiteral("Female"), box);
        optfemale->setObjectName(QStringLiteral("optfemale"));
        optmale = new QRadioButton(QStringLiteral("Male"), box);
        optmale->setObjectName(QStringLiteral("optmale"));
        h->addWidget(optfemale);
        h->addWidget(optmale);
        h->addStretch();
        // The stored gender lives in this hidden box. Each radio button writes its letter only
        // when the box holds a different one, so turning on the button that matches the stored
        // value writes nothing.
        txtGender = bind(line(box), "txtGender", datPat, "Gender");
        txtGender->hide();
        connect(optfemale, &QRadioButton::toggled, this, [this](bool on) {
            if (on && txtGender->text() != QLatin1String("F"))
                txtGender->setText(QStringLiteral("F"));
        });
        connect(optmale, &QRadioButton::toggled, this, [this](bool on) {
            if (on && txtGender->text() != QLatin1String("M"))
                txtGender->setText(QStringLiteral("M"));
        });
        addRow(QStringLiteral("Gender: "), box);
    }
    {
        auto* box = new QWidget(s0);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        txtHeight = bind(line(box), "txtHeight", datPat, "Height");
        txtWeight = bind(line(box), "txtWeight", datPat, "Weight");
        h->addWidget(new QLabel(QStringLiteral("Height (cm): "), box));
        h->addWidget(txtHeight);
        h->addWidget(new QLabel(QStringLiteral("Weight (kg): "), box));
        h->addWidget(txtWeight);
        h->addWidget(new QLabel(QStringLiteral("BMI: "), box));
        lblBMIVal = new QLabel(box);
        lblBMIVal->setObjectName(QStringLiteral("lblBMIVal"));
        lblBMIVal->setMinimumWidth(40);
        h->addWidget(lblBMIVal);
        h->addStretch();
        // BMI is recalculated whenever either box changes, including when a review loads its
        // values.
        for (QLineEdit* e :
             {static_cast<QLineEdit*>(txtHeight), static_cast<QLineEdit*>(txtWeight)})
            connect(e, &QLineEdit::textChanged, this, [this] {
                lblBMIVal->setText(editor::BodyMassIndexText(txtHeight->text(), txtWeight->text()));
            });
        addRow(QString(), box);
    }
    txtPhone = bind(line(s0), "txtPhone", datPat, "Phone");
    addRow(QStringLiteral("Phone: "), txtPhone);

    // Facility fields, or the home address for a home review.
    auto* fraFacility = new QGroupBox(s0);
    fraFacility->setObjectName(QStringLiteral("fraFacilityDetails"));
    {
        auto* f = new QFormLayout(fraFacility);
        txtBedNum = bind(line(fraFacility), "txtBedNum", datPat, "Bed_RoomNum");
        txtPenNum = bind(line(fraFacility), "txtPenNum", datPat, "PensionNum");
        txtSafeNum = bind(line(fraFacility), "txtSafeNum", datPat, "SafetyNetNum");
        f->addRow(QStringLiteral("Bed/Room No: "), txtBedNum);
        f->addRow(QStringLiteral("Pension No: "), txtPenNum);
        f->addRow(QStringLiteral("Safety Net No: "), txtSafeNum);
    }
    s0l->addWidget(fraFacility);
    m_facilityFields << fraFacility;
    fraHomeAddress = new QGroupBox(s0);
    fraHomeAddress->setObjectName(QStringLiteral("fraHomeAddress"));
    {
        auto* f = new QFormLayout(fraHomeAddress);
        // The home address fields come from the DMMR record, not from the patient row.
        txtMedicare = bind(line(fraHomeAddress), "txtMedicare", datDMMR, "Medicare");
        txtDVA = bind(line(fraHomeAddress), "txtDVA", datDMMR, "DVA");
        txtAddr1 = bind(line(fraHomeAddress), "txtAddr1", datDMMR, "Addr1");
        txtAddr2 = bind(line(fraHomeAddress), "txtAddr2", datDMMR, "Addr2");
        txtSuburb = bind(line(fraHomeAddress), "txtSuburb", datDMMR, "Suburb");
        cmbState = bind(new bound::BoundComboBox(fraHomeAddress), "cmbState", datDMMR, "State");
        cmbState->setEditable(true);
        cmbState->setInsertPolicy(QComboBox::NoInsert);
        cmbState->addItems(editor::StateList());
        txtPostCode = bind(line(fraHomeAddress), "txtPostCode", datDMMR, "PostCode");
        f->addRow(QStringLiteral("Medicare no: "), txtMedicare);
        f->addRow(QStringLiteral("DVA no: "), txtDVA);
        f->addRow(QStringLiteral("Address: "), txtAddr1);
        f->addRow(QString(), txtAddr2);
        f->addRow(QStringLiteral("Suburb: "), txtSuburb);
        f->addRow(QStringLiteral("State: "), cmbState);
        f->addRow(QStringLiteral("Post Code: "), txtPostCode);
    }
    s0l->addWidget(fraHomeAddress);
    m_homeFields << fraHomeAddress;
    {
        auto* h = new QHBoxLayout;
        // Both boxes stay hidden and disabled unless the system parameters' Version reads QRX
        // (ShowPMP).
        chkMDU =
            bind(new bound::BoundCheckBox(QStringLiteral("MDU used"), s0), "chkMDU", datPat, "MDU");
        chkGen = bind(new bound::BoundCheckBox(QStringLiteral("Generic Preferred"), s0), "chkGen",
                      datPat, "Generic");
        h->addWidget(chkMDU);
        h->addWidget(chkGen);
        h->addStretch();
        s0l->addLayout(h);
    }
    auto* lblRelSocHist = new QLabel(QStringLiteral("Relevant Social History"), s0);
    lblRelSocHist->setObjectName(QStringLiteral("lblRelSocHist"));
    // The label and its memo share one tag, so HideSections enables or disables them together.
    lblRelSocHist->setProperty("Tag", QStringLiteral("Sec:RelevantSocialHistory"));
    s0l->addWidget(lblRelSocHist);
    txtRelSocHist = bind(memo(s0), "txtRelSocHist", datPat, "RelSocHist");
    txtRelSocHist->setProperty("Tag", QStringLiteral("Sec:RelevantSocialHistory"));
    s0l->addWidget(txtRelSocHist);
    txtDispNum = bind(new bound::BoundLineEdit(s0), "txtDispNum", datPat, "DispNum");
    txtDispNum->hide();

    // Sheet 2: the home-review details.
    fraDMMR = newSheet("fraDMMR", QString());
    {
        auto* top = new QHBoxLayout;
        top->addWidget(tabPoint(1, fraDMMR));
        top->addWidget(heading(QStringLiteral("DMMR Additional Details"), fraDMMR));
        top->addStretch();
        top->addWidget(helpImage(2, QString(), fraDMMR));
        static_cast<QVBoxLayout*>(fraDMMR->layout())->addLayout(top);
        // The focus box belongs to the window; the home-review lists and the problems checklist
        // are tracked by it.
        picHighlight = new editor::ListFocusBox(this);
        homeReview = new editor::HomeReviewSection(fraDMMR, datDMMR, picHighlight);
    }

    // Sheet 3: history.
    QFrame* s1 = newSheet("fraPMPSheet(1)", QString());
    auto* s1l = static_cast<QVBoxLayout*>(s1->layout());
    {
        auto* top = new QHBoxLayout;
        top->addWidget(tabPoint(2, s1));
        top->addWidget(heading(QStringLiteral("Health and Medical History"), s1));
        top->addStretch();
        s1l->addLayout(top);
        auto* frames = new QGridLayout;
        // Four frames in a two-column grid, placed at row i/2, column i%2: smoking (0,0), caffeine
        // (0,1), alcohol (1,0), diet (1,1). HistorySheet finds them by name.
        const struct {
            const char* name;
            const char* title;
            const char* section;
        } hist[] = {{"fraSmokeHist", "Smoking History", "SmokingHistory"},
                    {"fraCafHist", "Caffeine History", "CaffeineHistory"},
                    {"fraAlcoHist", "Alcohol History", "AlcoholHistory"},
                    {"fraDietHist", "Dietary History", "DietaryHistory"}};
        int i = 0;
        for (const auto& h : hist) {
            auto* g = new QGroupBox(QLatin1String(h.title), s1);
            g->setObjectName(QLatin1String(h.name));
            g->setProperty("Tag", QStringLiteral("Sec:") + QLatin1String(h.section));
            g->setMinimumHeight(40);
            frames->addWidget(g, i / 2, i % 2);
            ++i;
        }
        s1l->addLayout(frames);
        history = new editor::HistorySheet(
            s1->findChild<QGroupBox*>(QStringLiteral("fraSmokeHist")),
            s1->findChild<QGroupBox*>(QStringLiteral("fraCafHist")),
            s1->findChild<QGroupBox*>(QStringLiteral("fraAlcoHist")),
            s1->findChild<QGroupBox*>(QStringLiteral("fraDietHist")), datPatHist);
        auto* l1 = new QLabel(QStringLiteral("Significant Medical History"), s1);
        l1->setProperty("Tag", QStringLiteral("Sec:SignificantMedicalHistory"));
        s1l->addWidget(l1);
        txtSigMedHist = bind(memo(s1), "txtSigMedHist", datPatHist, "SigMedHist");
        txtSigMedHist->setProperty("Tag", QStringLiteral("Sec:SignificantMedicalHistory"));
        s1l->addWidget(txtSigMedHist);
        auto* l2 = new QLabel(QStringLiteral("Significant Surgical History"), s1);
        l2->setProperty("Tag", QStringLiteral("Sec:SignificantSurgicalHistory"));
        s1l->addWidget(l2);
        txtSigSurgHist = bind(memo(s1), "txtSigSurgHist", datPatHist, "SigSurgHist");
        txtSigSurgHist->setProperty("Tag", QStringLiteral("Sec:SignificantSurgicalHistory"));
        s1l->addWidget(txtSigSurgHist);
    }

    // Sheet 4: existing conditions and laboratory tests.
    QFrame* s2 = newSheet("fraPMPSheet(2)", QString());
    auto* s2l = static_cast<QVBoxLayout*>(s2->layout());
    {
        auto* cond = new QGroupBox(QStringLiteral("Existing Conditions/Problems/Symptoms"), s2);
        cond->setObjectName(QStringLiteral("fraExistProb"));
        auto* cl = new QVBoxLayout(cond);
        // Anchors 3 and 4 sit inside group boxes, so PageExtent measures the group box, which is
        // the sheet's direct child.
        cl->addWidget(tabPoint(3, cond));
        txtExistProb = bind(memo(cond), "txtExistProb", datMedProb, "ExistingProb");
        txtExistProb->setProperty("Tag", QStringLiteral("Sec:ExistingConditions"));
        cl->addWidget(txtExistProb);
        auto* chk = new QGroupBox(cond);
        chk->setObjectName(QStringLiteral("fraMedProcChkList"));
        chk->setProperty("Tag", QStringLiteral("Sec:MedicalProblemsChecklist"));
        auto* chkOuter = new QVBoxLayout(chk);
        auto* chkl = new QHBoxLayout;
        chkOuter->addLayout(chkl);
        auto* lblChk = new QLabel(QStringLiteral("Medical Problems Checklist -  Is there evidence "
                                                 "in the notes or from the patient of the "
                                                 "following?:"),
                                  chk);
        lblChk->setProperty("Tag", QStringLiteral("Sec:MedicalProblemsChecklist"));
        chkl->addWidget(lblChk);
        chkl->addStretch();
        chkl->addWidget(helpImage(3, QStringLiteral("(select those which apply)"), chk));
        lstMedProb = new editor::MedProblemsChecklist(datMedProb, chk);
        chkOuter->addWidget(lstMedProb);
        picHighlight->track(lstMedProb);
        cl->addWidget(chk);
        s2l->addWidget(cond);
        auto* tests = new QGroupBox(
            QStringLiteral(
                "Relevant Laboratory Tests (eg. Plasma drug level, urinalysis, biochemistry)"),
            s2);
        tests->setObjectName(QStringLiteral("fraTests"));
        tests->setProperty("Tag", QStringLiteral("Sec:RelevantLaboratoryTests"));
        auto* tl = new QHBoxLayout(tests);
        tl->addWidget(tabPoint(4, tests));
        dbgTestRes = new editor::LabTestsGrid(datTstRes, datPat, tests);
        tl->addWidget(dbgTestRes, 1);
        tl->addWidget(helpImage(4, QStringLiteral("(Arrow to a cell, F2 to edit)"), tests));
        s2l->addWidget(tests);
    }

    // Sheet 5: therapeutic information and other information.
    QFrame* s3 = newSheet("fraPMPSheet(3)", QString());
    auto* s3l = static_cast<QVBoxLayout*>(s3->layout());
    {
        auto* top = new QHBoxLayout;
        top->addWidget(tabPoint(5, s3));
        top->addWidget(heading(QStringLiteral("Therapeutic Information"), s3));
        top->addStretch();
        s3l->addLayout(top);
        auto* allergies = new QGroupBox(QStringLiteral("Allergies/Drug Sensitivities:"), s3);
        allergies->setObjectName(QStringLiteral("fraAllergies"));
        allergies->setProperty("Tag", QStringLiteral("Sec:Allergies"));
        auto* al = new QGridLayout(allergies);
        al->addWidget(new QLabel(QStringLiteral("Agent"), allergies), 0, 0);
        al->addWidget(new QLabel(QStringLiteral("Reaction"), allergies), 0, 1);
        al->addWidget(new QLabel(QStringLiteral("Approx. Date"), allergies), 0, 2);
        txtAgent = bind(memo(allergies), "txtAgent", datTherapy, "agent");
        txtReaction = bind(memo(allergies), "txtReaction", datTherapy, "reaction");
        txtApproxDate = bind(memo(allergies), "txtApproxDate", datTherapy, "approxdate");
        al->addWidget(txtAgent, 1, 0);
        al->addWidget(txtReaction, 1, 1);
        al->addWidget(txtApproxDate, 1, 2);
        s3l->addWidget(allergies);
        auto* meds = new QGroupBox(QStringLiteral("Current Medications"), s3);
        meds->setObjectName(QStringLiteral("fraDrugs"));
        auto* ml = new QVBoxLayout(meds);
        // ShowPMP sets these sequence counters from the review's drug rows before it calls
        // reviewOpened.
        m_drugs = new lumira::drugs::DrugsGrid(datDrugs, datPat, datIVR, m_maxSeqAdd,
                                               m_maxSeqDisplay, meds);
        m_drugs->dbgDrugs->setProperty("HelpContextID", 5);
        ml->addWidget(m_drugs);
        m_drugs->buttonRow()->addWidget(
            helpImage(5, QStringLiteral("(Arrow to a cell, F2 to edit)"), meds));
        s3l->addWidget(meds);
        auto* other = new QHBoxLayout;
        other->addWidget(tabPoint(6, s3));
        auto* lblOth = heading(QStringLiteral("Other Information/Comments"), s3);
        lblOth->setProperty("Tag", QStringLiteral("Sec:OtherInformationComments"));
        other->addWidget(lblOth);
        other->addStretch();
        s3l->addLayout(other);
        txtOthInfo = bind(memo(s3), "txtOthInfo", datTherapy, "Comments");
        txtOthInfo->setProperty("Tag", QStringLiteral("Sec:OtherInformationComments"));
        s3l->addWidget(txtOthInfo);
    }

    // Sheet 6: the intervention record.
    fraIRF = newSheet("fraIRF", QString());
    {
        auto* l = static_cast<QVBoxLayout*>(fraIRF->layout());
        auto* top = new QHBoxLayout;
        top->addWidget(tabPoint(7, fraIRF));
        top->addWidget(heading(QStringLiteral("   INTERVENTION RECORD FORM"), fraIRF));
        top->addStretch();
        l->addLayout(top);
        auto* dateRow = new QHBoxLayout;
        dateRow->addWidget(new QLabel(QStringLiteral("Date of Review: "), fraIRF));
        mskIRFDate = bind(new bound::BoundLineEdit(fraIRF), "mskIRFDate", datIVR, "ReviewDate");
        mskIRFDate->setProperty("HelpContextID", 6);
        dateRow->addWidget(mskIRFDate);
        dateRow->addWidget(helpImage(6, QStringLiteral("(NB: Alt+G)"), fraIRF));
        dateRow->addStretch();
        l->addLayout(dateRow);
        l->addWidget(new QLabel(QStringLiteral("Overall IRF Recommendations / Comments"), fraIRF));
        txtRecommendation = bind(memo(fraIRF), "txtRecommendation", datIVR, "REC");
        l->addWidget(txtRecommendation);
        m_irf = new editor::IrfSheet(datIRFDrugs, datIVR, fraIRF);
        l->addWidget(m_irf);
        // The intervention record lists the drugs the medication grid writes, adds and deletes.
        connect(m_drugs, &lumira::drugs::DrugsGrid::drugListChanged, this,
                &frmPMP::RefreshIRFDrugs);
        auto* lists = new QHBoxLayout;
        lists->addStretch();
        lists->addWidget(helpImage(
            7, QStringLiteral("(Arrow between lists, Space to select, Alt+G to return to grid)"),
            fraIRF));
        l->addLayout(lists);
    }

    // Sheet 7: the comprehensive medication review.
    fraCMR = newSheet("fraCMR", QString());
    {
        auto* l = static_cast<QVBoxLayout*>(fraCMR->layout());
        l->addWidget(tabPoint(8, fraCMR));
        // Hidden by ShowNewForm once forms are combined.
        auto* hint = new QLabel(QStringLiteral("(Hint: On the toolbar, use \"Add Form:\" then "
                                               "\"Patient Medication Profile\".)"),
                                fraCMR);
        hint->setObjectName(QStringLiteral("lblCMRHint"));
        l->addWidget(hint);
        // Each entry fills its member through the pointer, so the four headings and boxes are
        // built by one loop.
        const struct {
            const char* caption;
            const char* name;
            const char* field;
            const char* section;
            bound::BoundPlainTextEdit** box;
        } cmr[] = {
            {"   CMR: Review Findings", "txtReviewFindings", "Findings", "ReviewFindings",
             &txtReviewFindings},
            {"   CMR: Actions and Interventions", "txtActionsInterventions",
             "Actions_interventions", "ActionsAndInterventions", &txtActionsInterventions},
            {"   CMR: Recommendations", "txtRecommendations", "Recommendations", "Recommendations",
             &txtRecommendations},
            {"   CMR: Summary of results/outcomes (if known)", "txtResultsSummary", "Summary",
             "SummaryOfResultsOutcomes", &txtResultsSummary},
        };
        for (const auto& c : cmr) {
            const QString tag = QStringLiteral("Sec:") + QLatin1String(c.section);
            auto* h = heading(QLatin1String(c.caption), fraCMR);
            h->setProperty("Tag", tag);
            l->addWidget(h);
            *c.box = bind(memo(fraCMR), c.name, datCMR, c.field);
            (*c.box)->setProperty("Tag", tag);
            l->addWidget(*c.box);
        }
    }

    // Page order. SizeScrollArea treats the first five as the PMP sheets and appends the IRF and
    // CMR sheets after them.
    m_sheets = {s0, fraDMMR, s1, s2, s3, fraIRF, fraCMR};

    // Dates: shown in DateFormat without a mask until the box gets the focus.
    const QString tip = QStringLiteral("Enter ") + state().DateFormat +
                        QStringLiteral(" (format is set from Windows regional settings when "
                                       "Lumira restarts)");
    // The filter validates each date box when it loses the focus (leaveDateBox).
    for (QLineEdit* box : {static_cast<QLineEdit*>(mskDOB), static_cast<QLineEdit*>(mskIRFDate)}) {
        box->setToolTip(tip);
        InstallDateMaskOnFocus(box);
        box->installEventFilter(this);
    }
    lblDOBFormat->setText(QStringLiteral("(") + state().DateFormat + QStringLiteral(")"));
    lblDOBFormat->setToolTip(tip);
    // The filter checks the typed facility and state when these boxes lose the focus.
    dbcSelNH->installEventFilter(this);
    cmbState->installEventFilter(this);
    // F1 opens the tips numbered like the help image of the area that holds the focus.
    cmbState->setProperty("HelpContextID", 1);
    for (QWidget* list : {static_cast<QWidget*>(homeReview->lstDMMRIssues),
                          static_cast<QWidget*>(homeReview->lstDMMRVacc)})
        list->setProperty("HelpContextID", 2);
    lstMedProb->setProperty("HelpContextID", 3);
    dbgTestRes->setProperty("HelpContextID", 4);
    // F1 on the intervention record's drug area opens tips page 6, and on its lists page 7.
    m_irf->findChild<QWidget*>(QStringLiteral("fraIRFDrugs"))->setProperty("HelpContextID", 6);
    m_irf->findChild<QWidget*>(QStringLiteral("fraIRFLists"))->setProperty("HelpContextID", 7);
    // Surrounding spaces are removed once editing ends, and the text is written back only when
    // trimming changed it.
    for (QLineEdit* box : {static_cast<QLineEdit*>(txtSurname), static_cast<QLineEdit*>(txtName)})
        connect(box, &QLineEdit::editingFinished, box, [box] {
            const QString t = box->text().trimmed();
            if (t != box->text())
                box->setText(t);
        });
    // A changed facility can switch between a home and a facility review: facilityChanged swaps
    // the address groups and may create the DMMR row.
    connect(dbcSelNH, &QComboBox::currentTextChanged, this, [this] { facilityChanged(); });
}

// ---- Opening a review ----------------------------------------------------------------------

void frmPMP::openSource(bound::DataSource* source, const QString& query) {
    source->setRecordSource(query, {state().CurrentReviewID});
    if (source->refresh() || !source->dataChanged())
        return;
    // What was typed before could not be written: the user is told, and this review still
    // opens on its own rows rather than on the rows of the review before.
    LogError(QStringLiteral("frmPMP.ShowPMP.") + source->objectName(), source->lastError());
    ui::MsgBox(QStringLiteral("Changes made to the previous review (") +
                   source->recordset()->name() + QStringLiteral(") could not be saved:\n") +
                   source->lastError().text,
               ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira"), this);
    source->cancelUpdate();
    source->refresh();
}

// Each step number goes into the log name of any failure met in that step. The window is shown
// before step 3 because SizeScrollArea does nothing while the window is hidden.
void frmPMP::ShowPMP() {
    int step = 1;
    db::Error error;
    auto failed = [&](const db::Error& e) {
        LogError(QStringLiteral("frmPMP.ShowPMP.") + QString::number(step), e);
    };
    m_loadingReview = true;
    if (MainWindow() && MainWindow()->window())
        SaveFormPlacement(MainWindow()->window());
    ApplyFormPlacement(this);
    show();
    activateWindow();
    // The hourglass stays until the function returns.
    clsShowHourglass busy;
    const QString id = state().CurrentReviewID;

    step = 3;
    SizeScrollArea();

    step = 4;
    {
        db::Recordset& sp = SystemParameters();
        const bool qrx =
            sp.isOpen() && !sp.eof() &&
            sp.value(QStringLiteral("Version")).toString().trimmed() == QLatin1String("QRX");
        for (QCheckBox* c : {static_cast<QCheckBox*>(chkMDU), static_cast<QCheckBox*>(chkGen)}) {
            c->setEnabled(qrx);
            c->setVisible(qrx);
        }
    }

    step = 5;
    // Positions the facility list on the current NHID. Failing that it takes the first name that
    // does not match the DMMR pattern, and failing that the first row.
    datNH->setRecordSource(QStringLiteral("SELECT * FROM Nursing_Home ORDER BY Name"));
    if (!datNH->refresh()) {
        failed(datNH->lastError());
    } else {
        datNH->findFirst(QStringLiteral("NHID = ?"), {state().CurrentNHID});
        if (datNH->noMatch())
            datNH->findFirst(QStringLiteral("Name not like \"*DMMR*\""));
        if (datNH->noMatch())
            datNH->moveFirst();
    }

    step = 6;
    // The intervention record opens before its drug list, which OpenDrugList reads.
    openSource(datIVR, QStringLiteral("SELECT * FROM Intervention_Record_Form WHERE ReviewID = ?"));
    m_irf->OpenDrugList();

    step = 7;
    openSource(datDMMR, QStringLiteral("SELECT * FROM DMMR WHERE ReviewID = ?"));
    openSource(datPat, QStringLiteral("SELECT * FROM Patient_Details WHERE ReviewID = ?"));
    openSource(datPatHist, QStringLiteral("SELECT * FROM Patient_History WHERE ReviewID = ?"));
    openSource(datCMR, QStringLiteral("SELECT * FROM Comprehensive_Med_Review WHERE ReviewID = ?"));
    openSource(
        datDrugs,
        QStringLiteral("SELECT * FROM drugs WHERE ReviewID = ? ORDER BY ReviewID,SeqDisplay"));
    {
        // Both counters stay 0 when the review has no drugs or the query fails; the display
        // sequence is read as a double.
        m_maxSeqAdd = 0;
        m_maxSeqDisplay = 0;
        db::Recordset max(ReviewsDb());
        if (max.open(QStringLiteral("SELECT Max(SeqAdd),Max(SeqDisplay) FROM Drugs GROUP BY "
                                    "ReviewID HAVING ReviewID = ?"),
                     db::RecordsetType::Snapshot, {id})) {
            if (!max.eof()) {
                m_maxSeqAdd = max.value(0).toInt();
                m_maxSeqDisplay = max.value(1).toDouble();
            }
        } else {
            failed(max.lastError());
        }
    }
    // Called after both counters are set.
    m_drugs->reviewOpened();
    openSource(datTstRes,
               QStringLiteral("SELECT * FROM Test_Results WHERE ReviewID = ? ORDER BY date"));
    openSource(datMedProb, QStringLiteral("SELECT * FROM Medical_Problems WHERE ReviewID = ?"));
    openSource(datTherapy, QStringLiteral("SELECT * FROM Therapy WHERE ReviewID = ?"));
    // Only sources whose query names ReviewID are checked, which leaves out datNH: its failure was
    // logged in step 5.
    for (bound::DataSource* s : std::as_const(m_sources))
        if (s->lastError().isSet() && s->recordSource().contains(QLatin1String("ReviewID")))
            failed(s->lastError());
    if (!storedDatesShowable()) {
        // A pattern that cannot hold the stored dates (a two-digit year loses the century):
        // saving would change them, so the program ends without writing anything.
        LogError(QStringLiteral("frmPMP.ShowPMP.") + QString::number(step), typeMismatch());
        ui::MsgBox(QStringLiteral("Incorrect date Format Detected, please Restart your Computer "
                                  "to fix this Problem."));
        // Loading ends before the window hides; the program then shuts down without writing
        // anything.
        m_loadingReview = false;
        HideAll();
        RequestShutDown();
        return;
    }

    step = 8;
    db::Recordset* pat = datPat->recordset();
    // Done once per new review: the patient row goes into editing, the doctor is cleared, Female
    // is the default, and the flag is reset.
    if (state().NewReview) {
        if (pat && !db::EnsureEditing(*pat))
            failed(pat->lastError());
        txtDoc->clear();
        // The button fills the hidden box only when it changes: after a female patient's
        // review it is checked already, so the box is set here.
        optfemale->setChecked(true);
        txtGender->setText(QStringLiteral("F"));
        state().NewReview = false;
    }

    step = 9;
    // A review without a history row gets one carrying its ID before history->Restore reads it.
    if (db::Recordset* hist = datPatHist->recordset(); hist && hist->eof()) {
        if (datPatHist->addNew())
            hist->setValue(QStringLiteral("ReviewID"), id);
        else
            failed(datPatHist->lastError());
    }
    history->Restore();

    step = 10;
    // The hidden gender box: the stored value, or Female just chosen for a new review.
    if (txtGender->text().trimmed() == QLatin1String("F")) {
        txtGender->setText(QStringLiteral("F"));
        optfemale->setChecked(true);
    } else {
        txtGender->setText(QStringLiteral("M"));
        optmale->setChecked(true);
    }

    step = 12;
    // The title is set before loading ends, and the focused field is then scrolled into view.
    setCaption();
    m_loadingReview = false;
    ScrollToActiveControl(true);
}

void frmPMP::RefreshIRFDrugs() {
    // A hidden intervention record reads the drugs when it is next shown (its toolbar button).
    if (m_menu->IRF())
        m_irf->RefreshIRFDrugs();
}

// Checks that each stored date survives being formatted with the current pattern and read back. A
// missing row, a null value or an invalid date passes; a value that reads back as a different date
// fails.
bool frmPMP::storedDatesShowable() const {
    const struct {
        bound::DataSource* source;
        const char* field;
    } dates[] = {{datPat, "DOB"}, {datIVR, "ReviewDate"}};
    for (const auto& d : dates) {
        db::Recordset* rs = d.source->recordset();
        if (!rs || rs->eof())
            continue;
        const QVariant v = rs->value(QLatin1String(d.field));
        const QDate date = v.toDate();
        if (!v.isNull() && date.isValid() && ParseDateText(FormatDateValue(v)) != date)
            return false;
    }
    return true;
}

// A surname under two characters leaves the plain title, and PatientDisplayName keeps its old
// value.
void frmPMP::setCaption() {
    const QString surname = txtSurname->text();
    if (surname.size() < 2) {
        setWindowTitle(state().AppTitle + QStringLiteral("Patient Review"));
    } else {
        setWindowTitle(state().AppTitle + QStringLiteral("Patient Review - ") + txtName->text() +
                       QLatin1Char(' ') + surname);
        state().PatientDisplayName = txtName->text() + QLatin1Char(' ') + surname;
    }
}

// Skipped during a save. Otherwise it sets the address groups for the facility, shows only the PMP
// form and goes back to the top of the page.
void frmPMP::patientRepositioned() {
    if (m_saving)
        return;
    facilityChanged();
    selectPmpOnly();
    Home();
}

void frmPMP::selectPmpOnly() {
    m_menu->setPMP(true);
    m_menu->setIRF(false);
    m_menu->setCMR(false);
    SizeScrollArea();
}

// setValue scrolls through the valueChanged signal. The direct ScrollTo without animation still
// moves the page when the bar was already at its minimum, which sends no signal.
void frmPMP::Home() {
    vscPMP->setValue(vscPMP->minimum());
    ScrollTo(vscPMP->minimum(), false);
    if (tsSections->count() > 0)
        tsSections->setCurrentIndex(0);
    if (txtSurname->isVisible())
        txtSurname->setFocus();
}

void frmPMP::HideAll() {
    hide();
    m_menu->hide();
}

void frmPMP::leaveEditor() {
    if (MainWindow())
        MainWindow()->ShowMainWindow();
    HideAll();
}

void frmPMP::saveAndLeave() {
    // A save that failed said why; the editor stays open with everything typed.
    if (!RequiredFieldsCheck() || !WriteDatabase())
        return;
    leaveEditor();
}

// The last active field gets the focus back first. The required fields are not checked; only the
// write must succeed, and pending events run before the print dialog opens for the current review.
void frmPMP::saveAndPrint() {
    SetPrevActiveControl();
    if (!WriteDatabase())
        return;
    QCoreApplication::processEvents();
    lumira::ShowPrintDialog(state().CurrentReviewID);
}

// ---- Facility, state, dates ----------------------------------------------------------------

bool frmPMP::isHomeReview() const {
    return editor::IsHomeFacilityName(dbcSelNH->currentText());
}

// After swapping the groups, a home review needs a DMMR row of its own. If the current row is not
// this review's, the code searches for one, and if none exists it adds a row carrying the review
// ID, writes it and moves to it. This part is skipped for facility reviews, while DMMR is closed,
// and during a save.
void frmPMP::facilityChanged() {
    const bool home = isHomeReview();
    for (QWidget* w : std::as_const(m_homeFields))
        w->setVisible(home);
    for (QWidget* w : std::as_const(m_facilityFields))
        w->setVisible(!home);
    if (!home || !datDMMR->isOpen() || m_saving)
        return;
    const QString id = state().CurrentReviewID;
    db::Recordset* rs = datDMMR->recordset();
    const bool ours =
        !rs->eof() && !rs->bof() && rs->value(QStringLiteral("ReviewID")).toString() == id;
    if (ours)
        return;
    datDMMR->findFirst(QStringLiteral("ReviewID = ?"), {id});
    if (!datDMMR->noMatch() && !rs->eof())
        return;
    if (datDMMR->addNew() && rs->setValue(QStringLiteral("ReviewID"), id) &&
        datDMMR->updateRecord())
        datDMMR->findFirst(QStringLiteral("ReviewID = ?"), {id});
    else
        LogError(QStringLiteral("frmPMP.dbcSelNH_Change"), datDMMR->lastError());
}

// Walks the facility rows once to collect names and bookmarks and to note the index of the current
// row; the walk moves the recordset. go moves to the chosen index, or back to the original row
// when the index is out of range. Whatever row is current at the end supplies the NHID written to
// the bound box.
void frmPMP::validateFacility() {
    if (!datNH->isOpen())
        return;
    const QString typed = dbcSelNH->currentText();
    db::Recordset* rs = datNH->recordset();
    QStringList names;
    QVariantList marks;
    const QVariant here = rs->eof() || rs->bof() ? QVariant() : rs->bookmark();
    int current = -1;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        if (rs->bookmark() == here)
            current = int(names.size());
        names << rs->value(QStringLiteral("Name")).toString();
        marks << rs->bookmark();
    }
    auto go = [&](int index) {
        if (index >= 0 && index < marks.size())
            datNH->setBookmark(marks.at(index));
        else if (here.isValid())
            datNH->setBookmark(here);
    };
    editor::FacilityMatch m = editor::FindTypedFacility(names, current, typed);
    // No name matched. Yes inserts a facility with a new GUID and moves onto it. No with an empty
    // list is refused. No otherwise takes the nearest name, marks the check failed when the match
    // is flagged, and warns unless the typed text names the home group.
    if (m.index < 0) {
        dbcSelNH->setFocus();
        const ui::Answer a = ui::MsgBox(QStringLiteral("Do you wish to create a new Facility\n\"") +
                                            typed + QStringLiteral("\"?"),
                                        ui::Icon::Question, ui::Buttons::YesNo,
                                        QStringLiteral("New Lumira Facility"), this);
        if (a == ui::Answer::Yes) {
            const QString nhid = NewGuidText();
            if (!ReviewsDb().execute(
                    QStringLiteral("INSERT INTO Nursing_Home (NHID, Name) VALUES (?, ?)"),
                    {nhid, typed})) {
                LogError(QStringLiteral("frmPMP.dbcSelNH_Validate"), ReviewsDb().lastError());
                m_validationFailed = true;
                go(-1);
            } else {
                datNH->refresh();
                datNH->findFirst(QStringLiteral("Name = ?"), {typed});
                ui::MsgBox(QStringLiteral("A new facility name \"") + typed +
                               QStringLiteral("\" has been created.\nDon't forget you can edit "
                                              "more facility details in Options/Maintain "
                                              "Facilities/Homes"),
                           ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Fast-Add Facility"),
                           this);
            }
        } else if (names.isEmpty()) {
            ui::MsgBox(QStringLiteral("You must create a new Facility name to continue."),
                       ui::Icon::Critical, ui::Buttons::Ok, QStringLiteral("Lumira Facility"),
                       this);
            m_validationFailed = true;
            dbcSelNH->setFocus();
            return;
        } else {
            m = editor::NearestFacility(names, typed);
            if (m.flagged)
                m_validationFailed = true;
            go(m.index);
            if (!editor::IsHomeFacilityGroup(typed))
                ui::MsgBox(QStringLiteral("Please check the cosen facility before continuing.\n"
                                          "To make sure you choose the correct facility, you can "
                                          "use the drop-down arrow to choose from a list."),
                           ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira Facility"),
                           this);
        }
    } else {
        go(m.index);
    }
    db::Recordset* now = datNH->recordset();
    if (!now->eof() && !now->bof())
        dbcSelNH->setBoundText(now->value(QStringLiteral("NHID")).toString());
}

// NormaliseState may change the text, which is then written back into the box. Separately it may
// reject it, which fails the check and warns the user.
void frmPMP::validateState() {
    const QString typed = cmbState->currentText();
    bool rejected = false;
    const QString result = editor::NormaliseState(typed, &rejected);
    if (result != typed)
        cmbState->setCurrentText(result);
    if (rejected) {
        m_validationFailed = true;
        ui::MsgBox(QStringLiteral("An invalid State was entered.\nYou can leave the State blank or "
                                  "enter a valid state."),
                   ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira"), this);
    }
}

// The date check can move the focus and so send another focus-out; while the check runs, that
// nested call returns true without checking. The mask comes off only after a passing check.
bool frmPMP::leaveDateBox(QLineEdit* box) {
    static bool inside = false; // the check's own message moves the focus
    if (inside)
        return true;
    inside = true;
    const bool ok = CheckDates();
    if (ok)
        RemoveDateMask(box);
    inside = false;
    return ok;
}

// A hidden window passes. The review date is checked only while the IRF form is shown, and
// anything other than a valid date fails, a blank one included. The date of birth is checked only
// while the PMP form is shown, and only an invalid entry fails, so a blank one passes.
bool frmPMP::CheckDates() {
    if (!isVisible())
        return true;
    if (m_menu->IRF() &&
        CheckDateEntry(mskIRFDate, QStringLiteral("Date Of Review"), false) != kDateValid)
        return false;
    if (m_menu->PMP() &&
        CheckDateEntry(mskDOB, QStringLiteral("Date Of Birth"), true) == kDateInvalid)
        return false;
    return true;
}

// ---- Required fields, save, rollback --------------------------------------------------------

bool frmPMP::RequiredFieldsCheck() {
    m_validationFailed = false;
    QWidget* focused = QApplication::focusWidget();
    if (focused == dbcSelNH || (focused && dbcSelNH->isAncestorOf(focused)))
        validateFacility();
    else if (focused == cmbState || (focused && cmbState->isAncestorOf(focused)))
        validateState();
    else if ((focused == mskDOB || focused == mskIRFDate) &&
             !leaveDateBox(static_cast<QLineEdit*>(focused)))
        m_validationFailed = true;
    if (m_validationFailed)
        return false;
    if (!datPat->isOpen() || !datPat->dataChanged())
        return true;

    // A date of birth that is no date cannot be stored: refused like a missing one, with the
    // check's own message, and the user is put back on it.
    const int dob = CheckDateEntry(mskDOB, QStringLiteral("Date Of Birth"), true);
    if (dob == kDateInvalid) {
        if (isVisible())
            showField(mskDOB);
        return false;
    }
    // A blank date of birth counts as missing only when a given name has been entered.
    const bool dobBlank = !txtName->text().isEmpty() && dob == kDateEmpty;
    const editor::MissingItem missing =
        editor::FirstMissingItem(txtSurname->text(), txtName->text(), dobBlank);
    if (missing == editor::MissingItem::None)
        return true;
    const QString item = editor::MissingItemText(missing);
    if (state().ShuttingDown)
        return false; // no questions while the program closes
    const ui::Answer a =
        ui::MsgBox(QStringLiteral("You have not entered a ") + item +
                       QStringLiteral(", do you wish to CANCEL this review?"),
                   ui::Icon::Question, ui::Buttons::YesNo, QStringLiteral("Invalid ") + item, this);
    // Yes cancels and removes the review; the result is still false, so the caller does not go on
    // to save.
    if (a == ui::Answer::Yes) {
        RollbackDatabase();
        leaveEditor();
    } else if (isVisible()) {
        Home();
        QWidget* target = missing == editor::MissingItem::Surname       ? txtSurname
                          : missing == editor::MissingItem::DateOfBirth ? mskDOB
                                                                        : txtName;
        target->setFocus();
    }
    return false;
}

// A hidden editor has nothing to save and reports success. Every failure goes through fail, which
// clears m_saving and returns false, and the review date is copied into three records before the
// transaction begins.
bool frmPMP::WriteDatabase() {
    if (!isVisible())
        return true;
    int step = 1;
    // What the user typed, to be written again should the engine undo this save.
    QList<QPointer<QWidget>> typed;
    for (bound::DataSource* s : std::as_const(m_sources))
        for (bound::BoundControl* c : s->boundControls())
            if (c->isDataChanged())
                typed << dynamic_cast<QWidget*>(c);
    auto fail = [&](const db::Error& e, QWidget* atFault = nullptr) {
        LogError(QStringLiteral("frmPMP.WriteDatabase.") + QString::number(step), e);
        // A failure met before beginTrans also takes the else branch, so the typed boxes are
        // marked changed again there too.
        if (ReviewsDb().inTransaction()) {
            ReviewsDb().commitTrans(); // what was written stays written
        } else {
            // Rolled back by the engine (a full disk): nothing of this save is stored, and
            // the boxes it wrote show as saved. Mark them typed again.
            for (const QPointer<QWidget>& w : std::as_const(typed))
                if (auto* c = dynamic_cast<bound::BoundControl*>(w.data()))
                    c->setDataChanged(true);
        }
        // Still saving while the field is shown: moving the page checks nothing.
        showSaveFailure(e, atFault);
        m_saving = false;
        return false;
    };
    auto sourceFailed = [&](bound::DataSource* s) {
        return fail(s->lastError(), dynamic_cast<QWidget*>(s->errorControl()));
    };
    // Only the save request of another window may come in while this runs.
    step = 2;
    // Pending events run before m_saving is set, so a save request queued by another window is
    // handled first.
    QCoreApplication::processEvents();
    m_saving = true;

    step = 3;
    if (!CheckDates()) {
        m_saving = false;
        return false;
    }
    // CheckDates skips the review date while the IRF form is hidden, so it is parsed here. When it
    // is unreadable, the form is shown and the date check runs again, so that its message tells
    // the user what is wrong.
    const QDate reviewDate = ParseDateText(mskIRFDate->text());
    if (!reviewDate.isValid()) {
        LogError(QStringLiteral("frmPMP.WriteDatabase.") + QString::number(step), typeMismatch());
        if (!state().ShuttingDown) {
            // Unreadable on a hidden form: shown, so that the date check says what is wrong
            // and puts the user on it.
            m_menu->setIRF(true);
            SizeScrollArea();
            leaveDateBox(mskIRFDate);
        }
        m_saving = false;
        return false;
    }
    struct DateField {
        bound::DataSource* source;
        const char* field;
    };
    // The review date goes into the CMR date, the patient's IVR date and the record's review date.
    // Each field is written only where its source has a row or is adding one.
    for (const DateField& d : {DateField{datCMR, "CMR_Date"}, DateField{datPat, "IVRDate"},
                               DateField{datIVR, "ReviewDate"}}) {
        db::Recordset* rs = d.source->recordset();
        if (rs && rs->isOpen() && (!rs->eof() || rs->editMode() == db::EditMode::Add) &&
            !db::SetFieldIfChanged(*rs, QLatin1String(d.field), reviewDate))
            return fail(rs->lastError());
    }

    step = 4;
    if (!ReviewsDb().beginTrans())
        return fail(ReviewsDb().lastError());

    step = 5;
    // Unbound choices go into their records before the records are written.
    if (!dbgTestRes->WritePending())
        return fail(dbgTestRes->recordsetModel()->lastError(), dbgTestRes);
    history->Validate();
    lstMedProb->Validate();
    homeReview->Validate();
    if (!m_drugs->writePendingRow())
        return fail(m_drugs->model()->lastError(), m_drugs->dbgDrugs);
    // The update error kUpdateWithoutEdit just means nothing was being edited. The patient row is
    // written later; the drugs were written by writePendingRow.
    for (bound::DataSource* s :
         {datPatHist, datMedProb, datTherapy, datCMR, datIRFDrugs, datIVR, datDMMR}) {
        if (!s->isOpen())
            continue;
        if (!s->updateRecord() && s->lastError().number != db::kUpdateWithoutEdit)
            return sourceFailed(s);
    }

    step = 6;
    // After the updates above, a source shows its changes mostly through a valid lastModified
    // bookmark.
    bool changed = false;
    for (bound::DataSource* s : std::as_const(m_sources)) {
        db::Recordset* rs = s->recordset();
        if (!s->isOpen())
            continue;
        if (rs->lastModified().isValid() || rs->editMode() != db::EditMode::None ||
            s->dataChanged())
            changed = true;
    }

    db::Recordset* pat = datPat->recordset();
    // Without a patient row there is nothing to stamp: the transaction is committed and the title
    // is left as it is.
    if (!pat || !pat->isOpen() || (pat->eof() && pat->editMode() == db::EditMode::None)) {
        step = 10;
        if (!ReviewsDb().commitTrans())
            return fail(ReviewsDb().lastError());
        m_saving = false;
        return true;
    }
    step = 7;
    if (changed && !db::SetFieldIfChanged(*pat, QStringLiteral("LstModDate"), sys::Now()))
        return fail(pat->lastError());

    step = 8;
    // Maps a table name to its source, and any table not listed falls back to datIVR. A source
    // with no row, open or new, gives a null value.
    auto field = [this](const char* table, const char* column) -> QVariant {
        const QString t = QLatin1String(table);
        bound::DataSource* s = t == QLatin1String("Patient_Details")            ? datPat
                               : t == QLatin1String("Patient_History")          ? datPatHist
                               : t == QLatin1String("Medical_Problems")         ? datMedProb
                               : t == QLatin1String("Comprehensive_Med_Review") ? datCMR
                                                                                : datIVR;
        db::Recordset* rs = s->recordset();
        if (!rs || !rs->isOpen() || (rs->eof() && rs->editMode() == db::EditMode::None))
            return QVariant();
        return rs->value(QLatin1String(column));
    };
    // The mask is worked out twice. The second pass starts from the mask the first pass stored and
    // wrote, and an unchanged mask makes its update a no-op (kUpdateWithoutEdit).
    for (int pass = 0; pass < 2; ++pass) {
        const WorkflowMask start = MaskFromValue(pat->value(QStringLiteral("WorkflowComplete")));
        const qint32 mask = MaskToLong(ComputeWorkflowComplete(start, field, true, true));
        if (!db::SetFieldIfChanged(*pat, QStringLiteral("WorkflowComplete"), mask))
            return fail(pat->lastError());
        if (!datPat->updateRecord() && datPat->lastError().number != db::kUpdateWithoutEdit)
            return sourceFailed(datPat);
    }

    step = 9;
    // The date is still stamped when nothing counted as changed at step 6 but the patient row now
    // has a lastModified bookmark, which the workflow update gives it when the mask changed.
    if (!changed && pat->lastModified().isValid()) {
        if (!db::SetFieldIfChanged(*pat, QStringLiteral("LstModDate"), sys::Now()) ||
            (!datPat->updateRecord() && datPat->lastError().number != db::kUpdateWithoutEdit))
            return fail(datPat->lastError().isSet() ? datPat->lastError() : pat->lastError());
    }

    step = 10;
    if (!ReviewsDb().commitTrans())
        return fail(ReviewsDb().lastError());

    m_saving = false;
    setCaption();
    return true;
}

// Shows the error's number and text, then opens the form holding the control at fault and puts the
// user on it.
void frmPMP::showSaveFailure(const db::Error& error, QWidget* atFault) {
    if (state().ShuttingDown)
        return; // logged; no questions while the program closes
    ui::MsgBox(QStringLiteral("The review could not be saved.\n") + QString::number(error.number) +
                   QStringLiteral(", ") + error.text +
                   QStringLiteral("\n\nThe review stays open with everything you typed; correct "
                                  "it or put the problem right, then save again."),
               ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira"), this);
    if (atFault)
        showField(atFault);
}

// A field on a form that is not shown turns its form on: the IRF or CMR form when it lies inside
// that sheet, otherwise PMP.
void frmPMP::showField(QWidget* field) {
    if (!field->isVisibleTo(this)) {
        // Its form is not shown: add it to what is shown.
        if (fraIRF->isAncestorOf(field))
            m_menu->setIRF(true);
        else if (fraCMR->isAncestorOf(field))
            m_menu->setCMR(true);
        else
            m_menu->setPMP(true);
        SizeScrollArea();
    }
    field->setFocus();
    ScrollToActiveControl(true);
}

// Every open source cancels its edits. The review is then deleted only when its patient row exists
// and has a blank surname.
void frmPMP::RollbackDatabase() {
    LogLine(QStringLiteral("PMP RollbackDatabase"));
    // Every source: what was typed must not be written by the next review's refresh.
    for (bound::DataSource* s : std::as_const(m_sources))
        if (s->isOpen())
            s->cancelUpdate();
    db::Recordset* pat = datPat->recordset();
    if (!pat || !pat->isOpen() || pat->eof() || pat->bof())
        return;
    if (!IsBlank(pat->value(QStringLiteral("Surname"))))
        return;
    // The review this editor holds, not the current one: once a cancel has closed the editor
    // the main window's tree makes another review current, and that one is not ours to remove.
    const QString id = pat->value(QStringLiteral("ReviewID")).toString();
    LogLine(QStringLiteral("PMP RollbackDatabase delete ReviewID =") + QuoteId(id));
    // All nine tables in one transaction: a review cut off half-way (a killed program, a
    // refused delete) would keep rows without its patient's details.
    db::Error error;
    if (!DeleteReviewRecord(ReviewsDb(), id, &error))
        LogError(QStringLiteral("frmPMP.RollbackDatabase"), error);
}

// The hidden gender box is left out because ShowPMP writes it for every review it opens.
bool frmPMP::somethingTyped() const {
    for (bound::DataSource* s : m_sources)
        for (bound::BoundControl* c : s->boundControls())
            if (c != txtGender && c->isDataChanged())
                return true;
    return false;
}

void frmPMP::closeEvent(QCloseEvent* event) {
    if (state().ShuttingDown) {
        // Closing with the program: no questions, and nothing typed is lost. A review that was
        // opened without a surname and left untouched goes, as a cancel would remove it.
        if (isVisible()) {
            if (txtSurname->text().isEmpty() && !somethingTyped())
                RollbackDatabase();
            else
                WriteDatabase();
        }
        tmrFocus->stop();
        m_menu->StoreSettings();
        m_menu->hide();
        // Its doctors list server reads the reviews database: it ends before the database
        // closes, so that the program's end leaves no log beside the file.
        moDoctorDictionary->release();
        event->accept();
        return;
    }
    if (!RequiredFieldsCheck() || !WriteDatabase()) {
        event->ignore();
        return;
    }
    // The editor is never unloaded while the program runs.
    event->ignore();
    leaveEditor();
}

// Activation tells the main window that this review changed and starts the focus timer. Losing
// activation to the toolbar keeps the timer running; losing it to any other window saves the
// placement and stops the timer.
void frmPMP::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow()) {
        // Whatever the editor does touches this review only.
        if (MainWindow())
            MainWindow()->ReviewsChanged({state().CurrentReviewID});
        tmrFocus->start(kFocusTickMs);
    } else if (!m_menu->isActiveWindow()) {
        SaveFormPlacement(this);
        tmrFocus->stop();
    }
}

// Ignored while hidden. Otherwise the page is laid out again, the focused field is brought back
// into view and the toolbar follows the window.
void frmPMP::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!isVisible())
        return;
    SizeScrollArea();
    ScrollToActiveControl(true);
    placeToolbar();
}

// ---- Layout --------------------------------------------------------------------------------

bool frmPMP::MultiPageActive() const {
    return m_menu->PMP() || (m_menu->CMR() && m_menu->IRF());
}

bool frmPMP::ViewportActive() const {
    return m_menu->Viewport() && !state().ShuttingDown && MultiPageActive();
}

// Moves the sheet onto the scrolled contents and sizes it for the contents' width. The layout's
// height-for-width is used when the layout has one, otherwise the size hint. Sheets of 300 and 500
// pixels get tops 0 and 300 and leave top at 800.
void frmPMP::frameIncluded(int* top, QFrame* sheet) {
    const int width = fraScrollContents->width();
    if (sheet->parentWidget() != fraScrollContents)
        sheet->setParent(fraScrollContents);
    QLayout* l = sheet->layout();
    const int height =
        l && l->hasHeightForWidth() ? l->totalHeightForWidth(width) : sheet->sizeHint().height();
    sheet->setGeometry(0, *top, width, height);
    sheet->show();
    *top += height;
}

// Hands the sheet back to the central widget, hidden, so it takes no space in the page.
void frmPMP::frameNotUsed(QFrame* sheet) {
    sheet->hide();
    if (sheet->parentWidget() != centralWidget())
        sheet->setParent(centralWidget());
    sheet->move(sheet->x(), 0);
    sheet->hide();
}

// A section's tab appears while any of its controls is still enabled; HideSections disables them.
// Keys not listed here always have a tab.
bool frmPMP::sectionEnabled(const QString& key) const {
    const QWidget* w = nullptr;
    if (key == QLatin1String("k2")) {
        for (const char* n : {"fraSmokeHist", "fraCafHist", "fraAlcoHist", "fraDietHist"})
            if ((w = findChild<QWidget*>(QLatin1String(n))) && w->isEnabled())
                return true;
        return txtSigMedHist->isEnabled() || txtSigSurgHist->isEnabled();
    }
    if (key == QLatin1String("k3"))
        return txtExistProb->isEnabled() ||
               findChild<QWidget*>(QStringLiteral("fraMedProcChkList"))->isEnabled();
    if (key == QLatin1String("k4"))
        return findChild<QWidget*>(QStringLiteral("fraTests"))->isEnabled();
    if (key == QLatin1String("k6"))
        return txtOthInfo->isEnabled();
    return true;
}

// Each tab's data is its key "kN", where N is the index of its anchor. The DMMR tab appears only
// for a home review, matching the sheet SizeScrollArea includes.
void frmPMP::rebuildTabs() {
    const QSignalBlocker block(tsSections);
    while (tsSections->count() > 0)
        tsSections->removeTab(0);
    auto add = [this](const char* key, const char* caption) {
        const int i = tsSections->addTab(QLatin1String(caption));
        tsSections->setTabData(i, QLatin1String(key));
    };
    if (m_menu->PMP()) {
        add("k0", "Patient Details");
        if (isHomeReview())
            add("k1", "DMMR");
        if (sectionEnabled(QStringLiteral("k2")))
            add("k2", "History");
        if (sectionEnabled(QStringLiteral("k3")))
            add("k3", "Existing Conditions");
        if (sectionEnabled(QStringLiteral("k4")))
            add("k4", "Lab Tests");
        add("k5", "Therapeutic Info");
        if (sectionEnabled(QStringLiteral("k6")))
            add("k6", "PMP Other Info");
    }
    if (m_menu->IRF())
        add("k7", "Interventions");
    if (m_menu->CMR())
        add("k8", "CMR");
}

QStringList frmPMP::tabKeys() const {
    QStringList keys;
    for (int i = 0; i < tsSections->count(); ++i)
        keys << tsSections->tabData(i).toString();
    return keys;
}

// Climbs to the sheet's direct child that holds the control; its top is its y within the sheet
// plus the sheet's y. A tab point at y 10 in a sheet placed at 800 gives 810. A control outside
// the page gives the current scroll value for both ends.
QPair<int, int> frmPMP::PageExtent(QWidget* control) const {
    QWidget* w = control;
    while (w && w->parentWidget() && w->parentWidget()->parentWidget() != fraScrollContents)
        w = w->parentWidget();
    if (!w || !w->parentWidget() || w->parentWidget()->parentWidget() != fraScrollContents)
        return {vscPMP->value(), vscPMP->value()};
    const int top = w->y() + w->parentWidget()->y();
    return {top, top + w->height()};
}

// "k7".mid(1) is 7, so each tab gets the top of anchor 7's area. A missing anchor comes back null,
// and PageExtent then gives the current scroll value.
void frmPMP::setSectionExtents() {
    m_tabTags.clear();
    for (int i = 0; i < tsSections->count(); ++i) {
        const int anchor = tsSections->tabData(i).toString().mid(1).toInt();
        m_tabTags << PageExtent(m_tabPoints.value(anchor)).first;
    }
}

// Signals are blocked, so changing the range or the value does not scroll the page. The bar sits
// just right of the container and reaches 2 pixels past it at each end.
void frmPMP::setScrollBar() {
    const editor::ScrollBarSetting s = editor::ScrollBarFor(
        fraScrollContents->height(), fraScrollContainer->height(), vscPMP->value());
    const QSignalBlocker block(vscPMP);
    vscPMP->setMaximum(s.maximum);
    if (s.enabled) {
        vscPMP->setPageStep(s.largeChange);
        vscPMP->setValue(s.value);
    }
    vscPMP->setEnabled(s.enabled);
    const QRect c = fraScrollContainer->geometry();
    vscPMP->setGeometry(c.right() + 1, c.top() - 2, vscPMP->sizeHint().width(), c.height() + 4);
}

// Does nothing while hidden. The Viewport takes the bottom third: with a client height of 900 it
// is 300 high at 600, and the page then ends at 600.
void frmPMP::SizeScrollArea() {
    if (!isVisible())
        return;
    QWidget* client = centralWidget();
    const int edge = px(kEdgeTwips);
    const int barWidth = vscPMP->sizeHint().width();
    // 1-2: the tab strip and where the page starts.
    const bool tabs = m_menu->Tabs() && MultiPageActive();
    tsSections->setVisible(tabs);
    if (m_helpArea[0])
        m_helpArea[0]->parentWidget()->setVisible(tabs);
    tsSections->setGeometry(edge, edge, client->width() - 2 * edge,
                            tsSections->sizeHint().height());
    const int containerTop = edge + (tabs ? tsSections->height() : 0) + edge;
    // 3: the page ends at the Viewport when it is on.
    const int viewportHeight = client->height() / 3;
    const int viewportTop = client->height() - viewportHeight;
    const int bottom = ViewportActive() ? viewportTop : client->height();
    fraScrollContainer->setGeometry(edge, containerTop, client->width() - 2 * edge - barWidth,
                                    qMax(0, bottom - containerTop - edge));
    // The width is set first, so that frameIncluded sizes the sheets for the new width.
    fraScrollContents->resize(fraScrollContainer->width(), fraScrollContents->height());
    fraViewport->setGeometry(0, viewportTop, client->width(), viewportHeight);

    // 4-6: the sheets of the chosen forms, and their tabs.
    rebuildTabs();
    int top = 0;
    const bool pmp = m_menu->PMP();
    // The first five sheets are PMP sheets, and the DMMR sheet among them is included only for a
    // home review.
    for (int i = 0; i < 5; ++i) {
        QFrame* sheet = m_sheets.at(i);
        if (pmp && (sheet != fraDMMR || isHomeReview()))
            frameIncluded(&top, sheet);
        else
            frameNotUsed(sheet);
    }
    if (m_menu->IRF())
        frameIncluded(&top, fraIRF);
    else
        frameNotUsed(fraIRF);
    if (m_menu->CMR())
        frameIncluded(&top, fraCMR);
    else
        frameNotUsed(fraCMR);

    // 7-8.
    fraScrollContents->resize(fraScrollContainer->width(), top);
    m_tabTags.clear();
    // With fewer than two tabs the strip has nothing to jump between, so no section tops are kept.
    if (tsSections->count() >= 2)
        setSectionExtents();

    // 9-10.
    setScrollBar();
    SetPrevActiveControl();
    ScrollToActiveControl(false);
    // The rebuilt strip starts at its first tab; it names the section being edited again.
    if (m_lastActive)
        selectTabFor(m_lastActive);
    fraViewport->setVisible(ViewportActive());
    // Keeps the page within the new range: a page scrolled beyond the new maximum is pulled up to
    // it.
    if (-fraScrollContents->y() > vscPMP->maximum())
        fraScrollContents->move(0, -vscPMP->maximum());
    else
        fraScrollContents->move(0, -vscPMP->value());
}

// A tagged group is enabled when any report section with the same key, ignoring case, is printed.
// Groups without a matching section are left alone. Enabled sections decide the tabs, so the page
// is laid out again.
void frmPMP::HideSections() {
    const QList<ReportSection>& list = ReportSectionList();
    for (auto it = m_sectionControls.cbegin(); it != m_sectionControls.cend(); ++it) {
        bool found = false;
        bool used = false;
        for (const ReportSection& r : list)
            if (r.SectionKey.compare(it.key(), Qt::CaseInsensitive) == 0) {
                found = true;
                used = used || r.SecPrint;
            }
        if (!found)
            continue;
        for (QWidget* w : it.value())
            w->setEnabled(used);
    }
    SizeScrollArea();
}

// ---- Scrolling and focus -------------------------------------------------------------------

void frmPMP::ScrollTo(int value, bool animate) {
    const int current = -fraScrollContents->y();
    if (vscPMP->value() != value) {
        const QSignalBlocker block(vscPMP);
        vscPMP->setValue(value);
    }
    if (current == 0 && value > 0 && !m_loadingReview && !m_saving && !RequiredFieldsCheck()) {
        const QSignalBlocker block(vscPMP);
        vscPMP->setValue(0);
        return;
    }
    if (animate) {
        const QVector<int> steps =
            editor::ScrollSteps(current, value, vscPMP->minimum(), vscPMP->singleStep());
        for (int pos : steps) {
            fraScrollContents->move(0, -pos);
            fraScrollContainer->repaint();
        }
    }
    fraScrollContents->move(0, -value);
    m_scrolledAway = true;
}

void frmPMP::SetPrevActiveControl() {
    if (m_lastActive && m_lastActive->isVisible() && m_lastActive->isEnabled() &&
        m_lastActive->window() == this)
        m_lastActive->setFocus();
}

// For txtSigMedHist, for example, the caption is the "Significant Medical History" label created
// just before it. Labels in the Viewport pane are skipped, and access-key markers are removed.
QString frmPMP::viewportTitleFor(QWidget* textBox) const {
    // The caption nearest before the box in page order: the heading or label of its field.
    const QList<QWidget*> all = centralWidget()->findChildren<QWidget*>();
    QString caption;
    for (QWidget* w : all) {
        if (w == textBox)
            break;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            text = g->title();
        if (!text.trimmed().isEmpty() && w->parentWidget() != fraViewport &&
            w->parentWidget() != picViewport)
            caption = plainCaption(text);
    }
    return caption;
}

// The tab is chosen from the section tops by the top of the control's area, under a signal
// blocker.
void frmPMP::selectTabFor(QWidget* control) {
    if (tsSections->count() == 0)
        return;
    // A box in the Viewport is in the section of the place it left.
    QWidget* onPage = control == m_viewportBox ? picViewport : control;
    const QSignalBlocker block(tsSections);
    tsSections->setCurrentIndex(editor::TabIndexForPosition(m_tabTags, PageExtent(onPage).first));
}

// Only a focus in this window, on a Tab-focusable widget or a radio button, is followed. A newly
// focused control is scrolled into view, remembered and its tab selected. Without a forced refresh
// the rest is skipped while the Viewport box keeps the focus, or while nothing is in the Viewport
// and the focus is not a memo.
void frmPMP::ScrollToActiveControl(bool bForceRefresh) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != this)
        return;
    if (!(focused->focusPolicy() & Qt::TabFocus) && !qobject_cast<QRadioButton*>(focused))
        return;
    if (focused != m_lastActive) {
        const QPair<int, int> extent = PageExtent(focused);
        const int value = editor::ScrollIntoViewValue(
            extent.first, extent.second, vscPMP->value(), fraScrollContainer->height(),
            px(kViewMarginTwips), vscPMP->minimum(), vscPMP->maximum());
        if (value != vscPMP->value())
            vscPMP->setValue(value);
        m_lastActive = focused;
        selectTabFor(focused);
    }
    if (!bForceRefresh) {
        if (focused == m_viewportBox && ViewportActive())
            return;
        if (!m_viewportBox && !isMemo(focused))
            return;
    }
    const QRect inner = fraViewport->contentsRect();
    auto placeInViewport = [this, inner](QWidget* w) {
        w->setGeometry(ui::Twips::toPixelsX(60), px(300), inner.width() - ui::Twips::toPixelsX(120),
                       inner.height() - px(330));
    };
    auto placeTitles = [this] {
        lblViewportTitle->adjustSize();
        lblViewportTitle->move(2, 2);
        lblViewportHint->adjustSize();
        lblViewportHint->move(lblViewportTitle->geometry().right() + 24, 2);
    };
    // Puts the box in the Viewport back in its page slot: it returns to the placeholder's parent
    // with its page height and takes the placeholder's place in the layout. The placeholder goes
    // back to the pane and the labels to their prompt.
    if (m_viewportBox) {
        QWidget* box = m_viewportBox;
        QWidget* home = picViewport->parentWidget();
        box->setParent(home);
        box->setFixedHeight(box->property("PageHeight").toInt());
        if (home && home->layout())
            delete home->layout()->replaceWidget(picViewport, box); // the old item is ours
        box->show();
        picViewport->setParent(fraViewport);
        placeInViewport(picViewport);
        picViewport->show();
        lblViewportLabel->setGeometry(picViewport->rect());
        lblViewportTitle->setText(QStringLiteral("  Viewport:"));
        lblViewportHint->hide();
        placeTitles();
        lblViewportLabel->setText(
            QStringLiteral(" Select a (large) text field ... you can edit it in this Viewport "
                           "while \"scrolling\" the rest of the Review (eg by using PgUp/PgDn) "));
        lblViewportLabel->setFrameShape(QFrame::Box);
        m_viewportBox = nullptr;
        focused->setFocus();
    } else if (bForceRefresh) {
        placeInViewport(picViewport);
        lblViewportLabel->setGeometry(picViewport->rect());
        placeTitles();
    }
    fraViewport->setVisible(ViewportActive());
    // Swaps the placeholder into the memo's place on the page and moves the memo into the pane,
    // keeping its page height in the PageHeight property for the return. The intervention record's
    // drug comments box and boxes without a parent layout stay where they are.
    if (ViewportActive() && isMemo(focused) && focused != m_irf->txtDrugComments &&
        focused->parentWidget() && focused->parentWidget()->layout()) {
        const QString title = viewportTitleFor(focused);
        QWidget* home = focused->parentWidget();
        picViewport->setParent(home);
        delete home->layout()->replaceWidget(focused, picViewport); // the old item is ours
        picViewport->setFixedHeight(focused->height());
        picViewport->show();
        lblViewportLabel->setGeometry(picViewport->rect());
        // The box takes the Viewport's height while it is there, and its own again after.
        focused->setProperty("PageHeight", focused->height());
        focused->setParent(fraViewport);
        focused->setMinimumHeight(0);
        focused->setMaximumHeight(QWIDGETSIZE_MAX);
        placeInViewport(focused);
        focused->show();
        lblViewportTitle->setText(QStringLiteral("  Viewport: ") + title);
        lblViewportHint->show();
        placeTitles();
        lblViewportLabel->setText(QStringLiteral(" edit in Viewport below "));
        m_viewportBox = focused;
        m_lastActive = focused;
        focused->setFocus();
    }
}

// The next tick runs right after the current event; focusTimerTick then restores the normal
// interval.
void frmPMP::runFocusTimerNow() {
    tmrFocus->start(1);
}

void frmPMP::focusTimerTick() {
    tmrFocus->setInterval(kFocusTickMs);
    m_irf->PlaceCommentsIfPending();
    // The address groups disagree with the stacked sheets after the facility changes between home
    // and not home, so the page is laid out again.
    if (fraHomeAddress->isVisibleTo(fraHomeAddress->parentWidget()) !=
        (fraDMMR->parentWidget() == fraScrollContents && fraDMMR->isVisibleTo(fraScrollContents)))
        SizeScrollArea();
    ScrollToActiveControl(false);
    if (m_viewportBox) {
        // The counter cycles 0 to 5: the frame turns on at 1 and off at 4, so it shows for three
        // ticks and hides for three, 600 ms each at 200 ms a tick.
        m_blink = (m_blink + 1) % 6;
        if (m_blink == 1)
            lblViewportLabel->setFrameShape(QFrame::Box);
        else if (m_blink == 4)
            lblViewportLabel->setFrameShape(QFrame::NoFrame);
        lblViewportLabel->setAlignment(Qt::AlignCenter);
    }
    placeToolbar();
}

void frmPMP::placeToolbar() {
    m_menu->setVisible(isVisible());
    if (!isVisible())
        return;
    const QRect g = geometry(); // client area in screen coordinates
    m_menu->move(g.right() - m_menu->width(), g.top());
}

// A click on the tab that was current when the press started, or on a tab without a section top,
// does nothing. The bar moves under a blocker and ScrollTo moves the page without animation, which
// can still run the required-fields check when leaving the top.
void frmPMP::tabClicked(int index) {
    if (index < 0 || index == m_pressedTab || index >= m_tabTags.size())
        return;
    const QSignalBlocker block(tsSections);
    tsSections->setCurrentIndex(index);
    const int value = qMin(m_tabTags.at(index), vscPMP->maximum());
    {
        const QSignalBlocker blockBar(vscPMP);
        vscPMP->setValue(value);
    }
    ScrollTo(value, false);
    SetPrevActiveControl();
}

// Wraps at both ends: with five tabs, +1 from tab 4 gives 0 and -1 from tab 0 gives 4. The
// section's disabled anchor is enabled only long enough to take the focus, which then passes to
// the next field; the timer then scrolls to it.
void frmPMP::nextTab(int direction) {
    const int count = tsSections->count();
    if (count == 0)
        return;
    int index = tsSections->currentIndex() + direction;
    if (index >= count)
        index = 0;
    if (index < 0)
        index = count - 1;
    {
        const QSignalBlocker block(tsSections);
        tsSections->setCurrentIndex(index);
    }
    QWidget* anchor = m_tabPoints.value(tsSections->tabData(index).toString().mid(1).toInt());
    if (!anchor)
        return;
    anchor->setEnabled(true);
    anchor->setFocus();
    anchor->setEnabled(false); // hands the focus to the next field
    runFocusTimerNow();
}

// Climbs from the focused widget up to its window and takes the first HelpContextID it finds; 0
// when none is set.
int frmPMP::helpContextOf(const QWidget* focused) {
    // The area holding the focus decides: a cell editor or a list's item belongs to its grid or
    // list, which carries the number.
    for (const QWidget* w = focused; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant id = w->property("HelpContextID");
        if (id.isValid())
            return id.toInt();
    }
    return 0;
}

// Passes the top-left corner of that page's help image in twips, or 0 and 0 for a page outside 0
// to 7 or without an image.
void frmPMP::showHelp(int page) {
    if (!tipsShower())
        return;
    double x = 0;
    double y = 0;
    if (page >= 0 && page < 8 && m_helpArea[page]) {
        const QPoint p = m_helpArea[page]->mapToGlobal(QPoint(0, 0));
        x = ui::Twips::fromPixelsX(p.x());
        y = ui::Twips::fromPixelsY(p.y());
    }
    tipsShower()(page, x, y);
}

// Runs for a toolbar form button after its click has set its checked state; the flag stops a
// nested call. A failed required-fields check turns PMP back on. With no form left on, the button
// is checked again. Add Form mode, or pressing CMR, combines forms; any other press shows that
// button's form alone. The result is true only when the button was checked at the start and still
// is at the end.
bool frmPMP::ShowNewForm(QWidget* button) {
    if (m_inShowNewForm)
        return false;
    m_inShowNewForm = true;
    auto* b = static_cast<QPushButton*>(button);
    const bool pressed = b->isChecked();
    const bool multi = m_menu->AddForm();
    const bool isCmr = button == m_menu->button("chkCMR");
    if (!RequiredFieldsCheck())
        m_menu->setPMP(true);
    if (!m_menu->PMP() && !m_menu->IRF() && !m_menu->CMR()) {
        b->setChecked(true);
        m_inShowNewForm = false;
        return false;
    }
    if (multi || (isCmr && pressed)) {
        m_menu->setAddForm(false);
        if (QWidget* hint = findChild<QWidget*>(QStringLiteral("lblCMRHint")))
            hint->hide();
    } else {
        m_menu->setPMP(false);
        m_menu->setIRF(false);
        m_menu->setCMR(false);
        b->setChecked(true);
    }
    SizeScrollArea();
    m_inShowNewForm = false;
    return pressed && b->isChecked();
}

// ---- Keys ----------------------------------------------------------------------------------

bool frmPMP::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tsSections && event->type() == QEvent::MouseButtonPress)
        m_pressedTab = tsSections->currentIndex();
    // Leaving a field validates it; a message box or a list dropping down is not leaving.
    const auto reason = event->type() == QEvent::FocusOut
                            ? static_cast<QFocusEvent*>(event)->reason()
                            : Qt::OtherFocusReason;
    // A focus-out caused by a popup or by another window becoming active does not validate. For
    // the facility the failure flag is reset first, and it is not checked while a review loads.
    if (event->type() == QEvent::FocusOut && reason != Qt::PopupFocusReason &&
        reason != Qt::ActiveWindowFocusReason) {
        if (watched == dbcSelNH && !m_loadingReview && isVisible()) {
            m_validationFailed = false;
            validateFacility();
        } else if (watched == cmbState && isVisible()) {
            validateState();
        } else if ((watched == mskDOB || watched == mskIRFDate) && isVisible()) {
            leaveDateBox(static_cast<QLineEdit*>(watched));
        }
    }
    // Reached through the application-wide filter: a click on the doctor field opens the chooser,
    // and so do the keys DoctorKeyOpensList picks, which are then consumed.
    if (watched == txtDoc && isVisible()) {
        const QEvent::Type t = event->type();
        if (t == QEvent::MouseButtonRelease) {
            ChooseDoctor();
        } else if (t == QEvent::KeyPress || t == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (DoctorKeyOpensList(k->key(), k->modifiers(), t == QEvent::KeyRelease)) {
                ChooseDoctor();
                return true;
            }
        }
    }
    // Every key press on a widget of this window, while it is shown, goes to keyPressed, whose
    // result decides whether the key is consumed.
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->isWidgetType() && w->window() == this && isVisible())
            return keyPressed(static_cast<QKeyEvent*>(event));
    }
    return QMainWindow::eventFilter(watched, event);
}

// Only Alt, Ctrl and Shift count as modifiers. Alt keys go to Quick Insert first and then to the
// toolbar shortcuts. Page Up and Page Down move the page, not the field. Ctrl+Tab and
// Ctrl+Shift+Tab change section. Plain Tab passes on but fires the timer, so the field it reaches
// is scrolled to. F1 opens the tips.
bool frmPMP::keyPressed(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
    const int key = e->key();
    if (mods == Qt::AltModifier) {
        if (m_quickInsert.runAltKey(key))
            return true;
        switch (key) {
        case Qt::Key_C:
            m_menu->CMRClick();
            return true;
        case Qt::Key_I:
            m_menu->IRFClick();
            return true;
        case Qt::Key_P:
            m_menu->PMPClick();
            return true;
        case Qt::Key_F:
            m_menu->AddFormClick();
            return true;
        case Qt::Key_T:
            m_menu->TabsClick();
            return true;
        case Qt::Key_V:
            m_menu->ViewportClick();
            return true;
        default:
            break;
        }
    }
    if (key == Qt::Key_PageDown && !mods) {
        vscPMP->setValue(
            editor::PageDownValue(vscPMP->value(), vscPMP->pageStep(), vscPMP->maximum()));
        return true;
    }
    if (key == Qt::Key_PageUp && !mods) {
        vscPMP->setValue(
            editor::PageUpValue(vscPMP->value(), vscPMP->pageStep(), vscPMP->minimum()));
        return true;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods & Qt::ControlModifier)) {
        nextTab(key == Qt::Key_Backtab || (mods & Qt::ShiftModifier) ? -1 : 1);
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        runFocusTimerNow();
        return false;
    }
    if (key == Qt::Key_F1 && !mods) {
        showHelp(helpContextOf(QApplication::focusWidget()));
        return true;
    }
    // The first real key after the page was scrolled away forgets the last active control, so the
    // next tick scrolls back to the focused field; Shift, Ctrl, Alt and Meta alone do not count.
    if (m_scrolledAway && key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt &&
        key != Qt::Key_Meta) {
        m_scrolledAway = false;
        m_lastActive = nullptr;
        runFocusTimerNow();
    }
    return false;
}

// The date of birth is set only when it parses. The weight goes as it was typed, and Female
// follows the radio button.
lumira::CreatininePatient frmPMP::creatininePatient() const {
    lumira::CreatininePatient p;
    const QDate dob = ParseDateText(mskDOB->text());
    if (dob.isValid())
        p.dob = dob;
    p.weight = txtWeight->text();
    p.female = optfemale->isChecked();
    return p;
}

// ---- Dictionaries --------------------------------------------------------------------------

bool frmPMP::Form_Load() {
    QString step = QStringLiteral("LoadProgressBarAdvance");
    AdvanceLoadProgress();
    step = QStringLiteral("InitDoctorDictionary");
    if (!InitDoctorDictionary()) {
        db::Error e;
        // 429: the object could not be created, as for the other servers.
        e.number = moDoctorDictionary->errorNumber() ? moDoctorDictionary->errorNumber() : 429;
        e.text = moDoctorDictionary->errorText();
        LogError(QStringLiteral("frmPMP.Form_Load: ") + step, e);
        return false;
    }
    return true;
}

// The grid is given the dictionary before it starts, even if the start then fails; the destructor
// takes it back.
bool frmPMP::InitDoctorDictionary() {
    // The grid's PRESCRIBER lookups use the same doctors list as the doctor field.
    lumira::drugs::DrugsGrid::setDictionary(lumira::drugs::DrugsGrid::Dictionary::Doctors,
                                            moDoctorDictionary.get());
    return lumira::InitDoctorDictionary(*moDoctorDictionary, state().ProgramDir,
                                        state().ReviewsDbPath);
}

// Inserts only into a focused widget of this window; a focus elsewhere inserts nothing.
void frmPMP::InsertFromTextSource(ITextSource& source) {
    QWidget* field = QApplication::focusWidget();
    if (!field || field->window() != this)
        return;
    lumira::InsertFromTextSource(field, source, this);
}

// The selection, or the cursor position with length 0, tells the lookup where to search: with no
// selection and the cursor at 4, start is 4 and length is 0. A chosen phrase replaces the whole
// field.
void frmPMP::ChooseDoctor() {
    // The lookup runs its own event loop: the keys and clicks that reach the field meanwhile
    // must not start a second one.
    if (m_choosingDoctor || !moDoctorDictionary->isCreated())
        return;
    m_choosingDoctor = true;
    const int start =
        txtDoc->hasSelectedText() ? txtDoc->selectionStart() : txtDoc->cursorPosition();
    const int length = txtDoc->hasSelectedText() ? int(txtDoc->selectedText().size()) : 0;
    if (frmDictionaryClient::Lookup(*moDoctorDictionary, txtDoc->text(), start, length, this,
                                    false))
        txtDoc->setText(moDoctorDictionary->SelectedPhraseText());
    m_choosingDoctor = false;
}
