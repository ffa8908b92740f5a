/*
 * Builds the editor's floating toolbar, a row of six checkable buttons, and turns each left press
 * into a click handler. Each handler toggles its button, then asks the frmPMP editor to lay out
 * again, show a form or move the focus. The buttons never take the focus and act as the mouse goes
 * down, with the release swallowed. If the toolbar window itself becomes active, a one-shot timer
 * hands activation back to the editor. StoreSettings writes the Viewport and Tabs states into the
 * system parameters record for the next run.
 */
#include "frmPMPMenu.h"

#include "frmPMP.h"

#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "helpers/ReviewsDb.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

// A Qt::Tool window parented to the editor floats above it and goes with it;
// WindowDoesNotAcceptFocus and the buttons' NoFocus policy keep keyboard focus in the editor's
// fields.
frmPMPMenu::frmPMPMenu(frmPMP* editor)
    : QWidget(editor, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_editor(editor) {
    setObjectName(QStringLiteral("frmPMPMenu"));
    setAttribute(Qt::WA_ShowWithoutActivating); // the editor keeps the focus
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Buttons go into the layout left to right in this order. Their object names are what button()
    // searches for.
    m_viewport = addButton("chkViewport", QStringLiteral("&Viewport"),
                           QStringLiteral("See the text you are editing while still using PgUp/Dn "
                                          "to scroll the rest of the form"));
    m_tabs =
        addButton("chkTabs", QStringLiteral("&Tabs"), QStringLiteral("Show/hide section tabs"));
    m_addForm = addButton("chkAddForm", QStringLiteral("     Multi-&Form:"),
                          QStringLiteral("Toggle viewing multiple forms at once."));
    m_pmp =
        addButton("chkPMP", QStringLiteral("&PMP"), QStringLiteral("Patient Medication Profile"));
    m_irf = addButton("chkIRF", QStringLiteral("&IRF"), QStringLiteral("Intervention Record Form"));
    m_cmr = addButton("chkCMR", QStringLiteral("&CMR"),
                      QStringLiteral("Comprehensive Medication Review"));
    // Only PMP starts checked, so the editor opens showing the Patient Medication Profile form
    // alone.
    m_pmp->setChecked(true);
    // A press that does activate the toolbar is undone by this timer. Because it is started from
    // changeEvent, activateWindow runs on a later pass of the event loop, after the activation
    // change has been handled.
    m_focusBack = new QTimer(this);
    m_focusBack->setSingleShot(true);
    m_focusBack->setInterval(1);
    connect(m_focusBack, &QTimer::timeout, this, [this] { m_editor->activateWindow(); });
    adjustSize();
}

frmPMPMenu::~frmPMPMenu() = default;

// Each button is checkable but takes no focus, and it is filtered by this widget so that
// eventFilter sees its presses before QPushButton does.
QPushButton* frmPMPMenu::addButton(const char* name, const QString& caption, const QString& tip) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->installEventFilter(this);
    layout()->addWidget(b);
    return b;
}

// Searches all descendants by object name, for example "chkIRF". It returns nullptr when no button
// has that name.
QPushButton* frmPMPMenu::button(const char* name) const {
    return findChild<QPushButton*>(QLatin1String(name));
}

// Returning true swallows the event, so QPushButton's own press and click handling never runs and
// it never toggles itself; each handler calls toggle() instead. A double click arrives as press,
// release, double-click, release, so it toggles twice and leaves the button as it was.
bool frmPMPMenu::eventFilter(QObject* watched, QEvent* event) {
    // The buttons act as the mouse goes down; the release does nothing more.
    auto* b = qobject_cast<QPushButton*>(watched);
    if (b && (event->type() == QEvent::MouseButtonPress ||
              event->type() == QEvent::MouseButtonDblClick)) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (b == m_viewport)
                ViewportClick();
            else if (b == m_tabs)
                TabsClick();
            else if (b == m_addForm)
                AddFormClick();
            else if (b == m_pmp)
                PMPClick();
            else if (b == m_irf)
                IRFClick();
            else if (b == m_cmr)
                CMRClick();
        }
        // Presses with the right or middle button are swallowed too, without any action.
        return true;
    }
    // Without this, the release would let QPushButton emit clicked and flip the checked state a
    // second time.
    if (b && event->type() == QEvent::MouseButtonRelease)
        return true;
    return QWidget::eventFilter(watched, event);
}

// The base handler runs first; the timer starts only when this window has just become the active
// one, not when it loses activation.
void frmPMPMenu::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_focusBack->start();
}

bool frmPMPMenu::Viewport() const {
    return m_viewport->isChecked();
}
void frmPMPMenu::setViewport(bool on) {
    m_viewport->setChecked(on);
}
bool frmPMPMenu::Tabs() const {
    return m_tabs->isChecked();
}
void frmPMPMenu::setTabs(bool on) {
    m_tabs->setChecked(on);
}
bool frmPMPMenu::AddForm() const {
    return m_addForm->isChecked();
}
void frmPMPMenu::setAddForm(bool on) {
    m_addForm->setChecked(on);
}
bool frmPMPMenu::PMP() const {
    return m_pmp->isChecked();
}
void frmPMPMenu::setPMP(bool on) {
    m_pmp->setChecked(on);
}
bool frmPMPMenu::IRF() const {
    return m_irf->isChecked();
}
void frmPMPMenu::setIRF(bool on) {
    m_irf->setChecked(on);
}
bool frmPMPMenu::CMR() const {
    return m_cmr->isChecked();
}
void frmPMPMenu::setCMR(bool on) {
    m_cmr->setChecked(on);
}

// The toggle comes first, so the editor's resize of the scroll area and the forced scroll back to
// the active control both happen after the Viewport state has changed.
void frmPMPMenu::ViewportClick() {
    m_viewport->toggle();
    m_editor->SizeScrollArea();
    m_editor->ScrollToActiveControl(true);
}

void frmPMPMenu::TabsClick() {
    m_tabs->toggle();
    m_editor->SizeScrollArea();
}

// Only the Multi-Form state flips here; the page is neither re-laid out nor scrolled on this
// press.
void frmPMPMenu::AddFormClick() {
    m_addForm->toggle();
}

// The focus moves to the surname box only when ShowNewForm accepts the change of forms; otherwise
// the focus stays where it was.
void frmPMPMenu::PMPClick() {
    m_pmp->toggle();
    if (m_editor->ShowNewForm(m_pmp))
        m_editor->txtSurname->setFocus();
}

// The intervention record's drugs are re-read before its recommendation box gets the focus.
void frmPMPMenu::IRFClick() {
    m_irf->toggle();
    if (m_editor->ShowNewForm(m_irf)) {
        m_editor->RefreshIRFDrugs();
        m_editor->txtRecommendation->setFocus();
    }
}

void frmPMPMenu::CMRClick() {
    m_cmr->toggle();
    if (!m_editor->ShowNewForm(m_cmr))
        return;
    // The focus goes to the first enabled box of the four, in this order. If none is enabled, the
    // focus does not move.
    for (QWidget* w : {static_cast<QWidget*>(m_editor->txtReviewFindings),
                       static_cast<QWidget*>(m_editor->txtActionsInterventions),
                       static_cast<QWidget*>(m_editor->txtRecommendations),
                       static_cast<QWidget*>(m_editor->txtResultsSummary)})
        if (w->isEnabled()) {
            w->setFocus();
            break;
        }
}

// Nothing is stored when the system parameters record is closed or positioned past its end.
void frmPMPMenu::StoreSettings() {
    db::Recordset& sp = lumira::SystemParameters();
    if (!sp.isOpen() || sp.eof())
        return;
    // The && chain stops at the first SetFieldIfChanged that returns false, and then no update is
    // tried. A failed update is cancelled.
    if (db::SetFieldIfChanged(sp, QStringLiteral("Viewport"), Viewport()) &&
        db::SetFieldIfChanged(sp, QStringLiteral("Tabs"), Tabs()) &&
        sp.editMode() != db::EditMode::None && !sp.update())
        sp.cancelUpdate();
    // Cancels any edit still open, for example after a failed set, so the record obtained from
    // SystemParameters() is never left in edit mode.
    if (sp.editMode() != db::EditMode::None)
        sp.cancelUpdate();
}
