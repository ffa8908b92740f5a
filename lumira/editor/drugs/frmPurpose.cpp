/*
 * One reused modal tool window for entering a drug's name and purpose, with up to five earlier
 * purposes of the same drug offered for copying. GetPurpose creates the window on first use, gives
 * it the caller as owner, fills in the name and purpose, gathers prior purposes from the drugs
 * table and runs it modally. It hands back the edited values only when OK was pressed. OK hides
 * the window instead of accepting it, so m_accepted, not exec's result, records the outcome. An
 * event filter on the window and on every child handles Alt+digit, Enter, clicks on prior purposes
 * and focus.
 */
#include "frmPurpose.h"

#include "bound/TextLimit.h"
#include "db/Recordset.h"
#include "helpers/DrugLookupKey.h"
#include "helpers/ErrorLog.h"
#include "helpers/ReviewsDb.h"
#include "helpers/clsShowHourglass.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

using namespace lumira;

namespace {
// Holds the shared window. The QPointer becomes null if the window is destroyed, for example
// together with its owner, and GetPurpose then creates a new one.
QPointer<frmPurpose>& purposeWindow() {
    static QPointer<frmPurpose> w;
    return w;
}

// Alt with a digit 1..9 and no other modifier: the digit, else 0.
int altDigit(const QKeyEvent* e) {
    // Of the modifiers only Alt, Ctrl, Shift and Meta are checked, so Alt with the keypad 3 gives
    // 3, while Alt+Shift+3 gives 0.
    const auto mods = e->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier |
                                        Qt::MetaModifier);
    if (mods != Qt::AltModifier || e->key() < Qt::Key_1 || e->key() > Qt::Key_9)
        return 0;
    // The key codes for 1 to 9 follow Key_0 in order, so Key_3 minus Key_0 is 3.
    return e->key() - Qt::Key_0;
}
} // namespace

frmPurpose* frmPurpose::loaded() {
    return purposeWindow();
}

frmPurpose::frmPurpose(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmPurpose"));
    setWindowTitle(QStringLiteral("Lumira - Drug Purpose"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Drug Name:"), this), 0, 0);
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    grid->addWidget(txtName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Drug Purpose:"), this), 1, 0, Qt::AlignTop);
    txtPurpose = new QPlainTextEdit(this);
    txtPurpose->setObjectName(QStringLiteral("txtPurpose"));
    txtPurpose->setTabChangesFocus(true);
    txtPurpose->setFixedHeight(52);
    grid->addWidget(txtPurpose, 1, 1);
    // Both go into the drug's row: no more than its columns hold.
    const db::TableDef drugs = ReviewsDb().tableDef(QStringLiteral("Drugs"));
    bound::limitToField(txtName, drugs.field(QStringLiteral("NAME")));
    bound::limitToField(txtPurpose, drugs.field(QStringLiteral("PURPOSE")));
    auto* buttons = new QVBoxLayout;
    cmdSave = new QPushButton(QStringLiteral("OK"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 2, 1);

    auto* frame = new QGroupBox(QStringLiteral("Copy a Previously Entered Purpose"), this);
    frame->setObjectName(QStringLiteral("fraPriorPurposes"));
    auto* fl = new QGridLayout(frame);
    // The button in row i is labelled with digit i+1, the same digit that eventFilter maps to
    // CopyPurpose(i) when pressed with Alt.
    for (int i = 0; i < drugs::PriorPurposes::kMaxShown; ++i) {
        auto* copy = new QPushButton(QStringLiteral("Alt-&%1  ...").arg(i + 1), frame);
        copy->setObjectName(QStringLiteral("cmdCopyPurpose(%1)").arg(i));
        // Neither the copy buttons nor the prior-purpose boxes take focus, so Tab moves only among
        // the name, the purpose and the two buttons.
        copy->setFocusPolicy(Qt::NoFocus);
        auto* box = new QPlainTextEdit(frame);
        box->setObjectName(QStringLiteral("txtPriorPurpose(%1)").arg(i));
        box->setReadOnly(true);
        box->setFixedHeight(40);
        box->setFocusPolicy(Qt::NoFocus);
        // Mouse clicks arrive at the box's viewport, so the filter watches the viewport to copy
        // that box's purpose.
        box->viewport()->installEventFilter(this);
        fl->addWidget(copy, i, 0, Qt::AlignTop);
        fl->addWidget(box, i, 1);
        connect(copy, &QPushButton::clicked, this, [this, i] { CopyPurpose(i); });
        cmdCopyPurpose << copy;
        txtPriorPurpose << box;
    }
    grid->addWidget(frame, 2, 0, 1, 3);
    setFixedWidth(520);

    // Pasted or copied text with line breaks stays one line, as it is stored.
    connect(txtPurpose, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = txtPurpose->toPlainText();
        const QString line = drugs::PurposeLine(text);
        if (line == text)
            return;
        // The cursor position is mapped through the same flattening as the text before it. For
        // "ab\n\ncd" with the cursor at the end (6), the left part flattens to "ab cd", so the
        // cursor goes to 5.
        const int at =
            int(drugs::PurposeLine(text.left(txtPurpose->textCursor().position())).size());
        // setPlainText fires textChanged again, but the text is already one line then, so the
        // handler returns early.
        txtPurpose->setPlainText(line);
        QTextCursor c = txtPurpose->textCursor();
        c.setPosition(qMin(at, int(line.size())));
        txtPurpose->setTextCursor(c);
    });
    connect(cmdSave, &QPushButton::clicked, this, [this] {
        // OK hides the window instead of calling accept(); hiding ends exec, and m_accepted
        // records that OK was chosen.
        m_accepted = true;
        hide();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The window sees the keys before its controls.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    installEventFilter(this);
}

bool frmPurpose::GetPurpose(QWidget* frmOwner, QString& sDrugName, QString& sPurpose) {
    // The window is created once and reused; later calls only give it a new owner when that has
    // changed.
    if (!purposeWindow())
        purposeWindow() = new frmPurpose(frmOwner);
    frmPurpose* w = purposeWindow();
    // The flag is reset first, so an empty name returns false without showing the window, and an
    // OK from an earlier call cannot count.
    w->m_accepted = false;
    if (sDrugName.isEmpty())
        return false;
    // setParent clears the window flags unless they are passed, so the tool-window flags are
    // passed back in.
    if (w->parentWidget() != frmOwner)
        w->setParent(frmOwner, w->windowFlags());
    w->txtName->setText(sDrugName);
    {
        clsShowHourglass busy;
        w->CollectPriorPurposes(sDrugName);
        // A purpose the caller already has takes priority. Otherwise the most recent prior purpose
        // is filled in, or nothing when none was found.
        w->txtPurpose->setPlainText(!sPurpose.isEmpty() ? sPurpose
                                                        : w->txtPriorPurpose.at(0)->toPlainText());
    }
    w->adjustSize();
    if (frmOwner)
        w->move(frmOwner->geometry().center() - w->rect().center());
    w->exec();
    // Cancel, Escape or closing the window leave m_accepted false, and the caller's strings are
    // left unchanged.
    if (!w->m_accepted)
        return false;
    sDrugName = w->txtName->text();
    sPurpose = drugs::PurposeLine(w->txtPurpose->toPlainText());
    return true;
}

void frmPurpose::CollectPriorPurposes(const QString& drugName) {
    // The list and all five boxes are cleared first, so no purpose from the previous drug stays on
    // screen.
    m_prior.clear();
    for (QPlainTextEdit* box : std::as_const(txtPriorPurpose))
        box->clear();
    // The name as typed first, then any spelling of the same drug.
    offerFrom(QStringLiteral("select top 10 Purpose from drugs where Trim$(Purpose) <> \"\" and "
                             "name = ? order by ModDate desc"),
              drugName);
    offerFrom(QStringLiteral("select top 10 Purpose from drugs where Trim$(Purpose) <> \"\" and "
                             "DrugLookup = ? order by ModDate desc"),
              DrugLookupKey(drugName));
    // Boxes beyond the number of purposes found stay empty, and CopyPurpose beeps for an empty
    // box.
    for (int i = 0; i < m_prior.shown().size(); ++i)
        txtPriorPurpose.at(i)->setPlainText(m_prior.shown().at(i));
}

void frmPurpose::offerFrom(const QString& sql, const QString& value) {
    // The second query is skipped altogether when the first one already filled all five places.
    if (m_prior.full())
        return;
    db::Recordset rs(ReviewsDb());
    // A failed query is logged, and the window still opens with whatever purposes were collected.
    if (!rs.open(sql, db::RecordsetType::Snapshot, {value})) {
        LogError(QStringLiteral("frmPurpose.CollectPriorPurposes"), rs.lastError());
        return;
    }
    for (; !rs.eof() && !m_prior.full(); rs.moveNext())
        m_prior.offer(rs.value(0).toString());
}

void frmPurpose::CopyPurpose(int index) {
    // Beeps for an index out of range or an empty box, for example Alt+4 when only two prior
    // purposes were found.
    if (index < 0 || index >= priorCount() || txtPriorPurpose.at(index)->toPlainText().isEmpty()) {
        QApplication::beep();
        return;
    }
    txtPurpose->setPlainText(txtPriorPurpose.at(index)->toPlainText());
    txtPurpose->setFocus();
    // Selecting the copied text lets the user type over it straight away.
    txtPurpose->selectAll();
}

bool frmPurpose::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Alt+digit is the window's, not the copy buttons' mnemonics.
        if (altDigit(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (const int digit = altDigit(key)) {
            // Digit 1 copies box 0, so Alt+5 copies the fifth box.
            CopyPurpose(digit - 1);
            return true;
        }
        // Enter in the purpose box is OK's too, as everywhere else in the window: a purpose
        // is one line.
        if (watched == txtPurpose &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            cmdSave->click();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        for (int i = 0; i < txtPriorPurpose.size(); ++i)
            if (watched == txtPriorPurpose.at(i)->viewport()) {
                CopyPurpose(i);
                return true;
            }
        break;
    case QEvent::FocusIn:
        if (watched == txtPurpose)
            QTimer::singleShot(0, txtPurpose, [this] { txtPurpose->selectAll(); });
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void frmPurpose::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Each time the window becomes active, the purpose box takes focus, and the FocusIn case then
    // selects its text.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        txtPurpose->setFocus();
}
