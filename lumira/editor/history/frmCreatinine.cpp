/*
 * Builds the clearance calculator dialog and keeps its result current. Every edit of age, weight
 * or serum, and every change of gender or unit, recomputes through ClearanceText, which shows the
 * text and enables Copy only when the result is not empty. Copy accepts the dialog; Cancel and
 * closing reject it and clear the value flag, so GotValue reflects a result still showing when the
 * dialog was accepted. CreatinineCalculator keeps one instance per owner across calls.
 */
#include "editor/history/frmCreatinine.h"

#include "editor/history/CreatinineClearance.h"
#include "helpers/KeyRules.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace editor {

namespace {

// Adding a button to the group makes the radio buttons of one row exclusive.
QRadioButton* radio(const QString& text, const char* name, QWidget* parent, QButtonGroup* group) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    group->addButton(r);
    return r;
}

QLineEdit* numberBox(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaximumWidth(80);
    lumira::InstallNumericKeyFilter(e, true, false);
    return e;
}

} // namespace

frmCreatinine::frmCreatinine(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmCreatinine"));
    setWindowTitle(QStringLiteral("Lumira - Creatinine Clearance Calculator"));
    // A fixed-size window with a title and a close button only, and no minimise or maximise
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* grid = new QGridLayout(this);
    int row = 0;
    txtAge = numberBox("txtAge", this);
    grid->addWidget(new QLabel(QStringLiteral("Age:"), this), row, 0);
    grid->addWidget(txtAge, row, 1);
    auto* gender = new QButtonGroup(this);
    optMale = radio(QStringLiteral("Male"), "optMale", this, gender);
    optFemale = radio(QStringLiteral("Female"), "optFemale", this, gender);
    optMale->setChecked(true);
    grid->addWidget(optMale, row, 2);
    grid->addWidget(optFemale, row, 3);
    ++row;
    txtWeight = numberBox("txtWeight", this);
    grid->addWidget(new QLabel(QStringLiteral("Weight:"), this), row, 0);
    grid->addWidget(txtWeight, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("kg"), this), row, 2);
    ++row;
    txtSerum = numberBox("txtSerum", this);
    auto* serumUnit = new QButtonGroup(this);
    optSerumPerMilL = radio(QStringLiteral("mmol/L"), "optSerumPerMilL", this, serumUnit);
    optSerumPerMicL = radio(QString::fromUtf8("\xC2\xB5mol/L"), "optSerumPerMicL", this, serumUnit);
    optSerumPerMilL->setChecked(true);
    grid->addWidget(new QLabel(QStringLiteral("Serum Creatinine:"), this), row, 0);
    grid->addWidget(txtSerum, row, 1);
    grid->addWidget(optSerumPerMilL, row, 2);
    grid->addWidget(optSerumPerMicL, row, 3);
    ++row;
    txtResult = new QLineEdit(this);
    txtResult->setObjectName(QStringLiteral("txtResult"));
    txtResult->setReadOnly(true);
    txtResult->setMaximumWidth(80);
    auto* clearanceUnit = new QButtonGroup(this);
    optClearancePerMin =
        radio(QStringLiteral("mL / min"), "optClearancePerMin", this, clearanceUnit);
    optClearancePerSec =
        radio(QStringLiteral("mL / sec"), "optClearancePerSec", this, clearanceUnit);
    optClearancePerMin->setChecked(true);
    grid->addWidget(new QLabel(QStringLiteral("Creatinine Clearance:"), this), row, 0);
    grid->addWidget(txtResult, row, 1);
    grid->addWidget(optClearancePerMin, row, 2);
    grid->addWidget(optClearancePerSec, row, 3);
    ++row;
    auto* note = new QLabel(QStringLiteral("<b>NOTE:</b> It is assumed you are familiar with the "
                                           "limitations of the Cockcroft and Gault formula."),
                            this);
    note->setWordWrap(true);
    grid->addWidget(note, row, 0, 1, 4);
    ++row;
    auto* buttons = new QHBoxLayout;
    cmdCopy = new QPushButton(QStringLiteral("Copy Value to Review"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdCopy->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addStretch();
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, row, 0, 1, 4);
    // The dialog takes the layout's size and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    for (QLineEdit* e : {txtAge, txtWeight, txtSerum})
        connect(e, &QLineEdit::textChanged, this, &frmCreatinine::recompute);
    // A result must always be in the unit and for the gender shown beside it.
    for (QRadioButton* r : {optSerumPerMilL, optSerumPerMicL, optMale, optFemale,
                            optClearancePerMin, optClearancePerSec})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // Switching within a group emits toggled twice, off for one button and on for the
            // other; reacting only to on computes once per switch.
            if (on)
                recompute();
        });
    // Copy only accepts; the value flag was already set by the last recompute.
    connect(cmdCopy, &QPushButton::clicked, this, [this] { accept(); });
    connect(cmdCancel, &QPushButton::clicked, this, &frmCreatinine::reject);
    // Sets the result and the enabled state of Copy for the initial inputs.
    recompute();
}

void frmCreatinine::recompute() {
    // Cleared first so the flag never outlives the text it was set for.
    m_gotValue = false;
    ClearanceInput in;
    in.age = txtAge->text();
    in.weight = txtWeight->text();
    in.serum = txtSerum->text();
    in.serumMicromol = optSerumPerMicL->isChecked();
    in.female = optFemale->isChecked();
    in.perSecond = optClearancePerSec->isChecked();
    const QString result = ClearanceText(in);
    txtResult->setText(result);
    cmdCopy->setEnabled(!result.isEmpty());
    m_gotValue = !result.isEmpty();
}

QString frmCreatinine::ResultWithUnit() const {
    return txtResult->text() +
           (optClearancePerMin->isChecked() ? QStringLiteral("mL/min") : QStringLiteral("mL/sec"));
}

void frmCreatinine::reject() {
    // Closing or cancelling after a result was computed must not report that result to the caller.
    m_gotValue = false;
    QDialog::reject();
}

frmCreatinine* CreatinineCalculator(QWidget* owner) {
    // QPointer turns null once the dialog is deleted, for instance along with its owner, so a
    // later call builds a fresh dialog.
    static QPointer<frmCreatinine> window;
    // A different owner gets a new dialog; the old one is deleted and its unit and gender choices
    // are lost.
    if (!window || window->parentWidget() != owner) {
        delete window;
        window = new frmCreatinine(owner);
    }
    return window;
}

} // namespace editor
