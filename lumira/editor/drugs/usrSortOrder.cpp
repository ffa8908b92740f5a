/*
 * Builds the sort-criteria editor and keeps its controls in step with the SortOrder held in
 * m_sort. Every button and edit changes m_sort first, then the lists are rebuilt from it.
 * fillFields redraws the field list and then, through showOptions, the right-hand column for the
 * selected field. showOptions picks which of the option list, its arrows, the Asc/Desc button and
 * the contains group appear from the letters in that field's options. Clearing a list loses its
 * selection, so each handler reads the current rows before the rebuild and selects them again
 * after it.
 */
#include "usrSortOrder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

using lumira::drugs::SortOrder;

namespace {
// Builds one of the four move buttons. The arrow is a triangle character drawn as text: it points
// up for Qt::UpArrow and down for any other type, and the button is kept narrow beside its list.
QPushButton* arrow(const char* name, Qt::ArrowType type, const QString& tip, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(type == Qt::UpArrow ? QString(QChar(0x25B2)) : QString(QChar(0x25BC)));
    b->setToolTip(tip);
    b->setFixedWidth(28);
    return b;
}
// A label that wraps to the column's width, used for the long explanations.
QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}
} // namespace

// Lays out two columns in one group box: the ordered field list with its move buttons on the left,
// and on the right the selected field's caption, its option list and arrows, the Asc/Desc button
// and the contains group. The signals are connected last, and the final showOptions hides the
// right column because no field is selected yet.
usrSortOrder::usrSortOrder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("usrSortOrder"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QGroupBox(QStringLiteral("Sorting"), this);
    frame->setObjectName(QStringLiteral("fraSorting"));
    outer->addWidget(frame);
    auto* fl = new QVBoxLayout(frame);
    fl->addWidget(wrapped(
        QStringLiteral("When you select the \"Re-sort\" button on the PMP medication table, the "
                       "medications will be re-sorted mainly by the first field in the list "
                       "below.  Any group of medications having the same value in that field "
                       "will be sub-sorted by the second field.  (And so on.)"),
        frame));
    auto* columns = new QHBoxLayout;
    fl->addLayout(columns);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Fields for sorting medications"), frame));
    auto* fieldsRow = new QHBoxLayout;
    lstSortFields = new QListWidget(frame);
    lstSortFields->setObjectName(QStringLiteral("lstSortFields"));
    lstSortFields->setMinimumWidth(230);
    fieldsRow->addWidget(lstSortFields);
    auto* fieldButtons = new QVBoxLayout;
    cmdSortMoveUp = arrow("cmdSortMoveUp", Qt::UpArrow,
                          QStringLiteral("Move selected sort field UP the list"), frame);
    cmdSortMoveDown = arrow("cmdSortMoveDown", Qt::DownArrow,
                            QStringLiteral("Move selected sort field DOWN the list"), frame);
    fieldButtons->addWidget(cmdSortMoveUp);
    fieldButtons->addWidget(cmdSortMoveDown);
    fieldButtons->addStretch();
    fieldsRow->addLayout(fieldButtons);
    left->addLayout(fieldsRow);
    left->addWidget(wrapped(QStringLiteral("NOTE:  Since \"IRF# / Order of Data Entry\" is "
                                           "unique, any lower sort criteria will not be used."),
                            frame));
    columns->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Sort sequence for:"), frame));
    lblSortOptionsField = new QLabel(frame);
    lblSortOptionsField->setObjectName(QStringLiteral("lblSortOptionsField"));
    QFont bold = lblSortOptionsField->font();
    bold.setBold(true);
    lblSortOptionsField->setFont(bold);
    head->addWidget(lblSortOptionsField, 1);
    right->addLayout(head);
    auto* optionsRow = new QHBoxLayout;
    lstSortOptions = new QListWidget(frame);
    lstSortOptions->setObjectName(QStringLiteral("lstSortOptions"));
    lstSortOptions->setMinimumWidth(200);
    lstSortOptions->setMaximumHeight(90);
    optionsRow->addWidget(lstSortOptions);
    auto* optionButtons = new QVBoxLayout;
    cmdSortOptionsUp = arrow("cmdSortOptionsUp", Qt::UpArrow,
                             QStringLiteral("Move selected sort option UP the list"), frame);
    cmdSortOptionsDn = arrow("cmdSortOptionsDn", Qt::DownArrow,
                             QStringLiteral("Move selected sort option DOWN the list"), frame);
    optionButtons->addWidget(cmdSortOptionsUp);
    optionButtons->addWidget(cmdSortOptionsDn);
    optionButtons->addStretch();
    optionsRow->addLayout(optionButtons);
    right->addLayout(optionsRow);
    cmdAscDesc = new QPushButton(frame);
    cmdAscDesc->setObjectName(QStringLiteral("cmdAscDesc"));
    right->addWidget(cmdAscDesc);
    fraContains = new QWidget(frame);
    fraContains->setObjectName(QStringLiteral("fraContains"));
    auto* cl = new QVBoxLayout(fraContains);
    cl->setContentsMargins(0, 0, 0, 0);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(new QLabel(QStringLiteral("Check if"), fraContains));
    lblContainsField = new QLabel(fraContains);
    lblContainsField->setObjectName(QStringLiteral("lblContainsField"));
    checkRow->addWidget(lblContainsField);
    checkRow->addWidget(
        new QLabel(QStringLiteral("contains or does not contain text:"), fraContains));
    checkRow->addStretch();
    cl->addLayout(checkRow);
    auto* textRow = new QHBoxLayout;
    txtContains = new QLineEdit(fraContains);
    txtContains->setObjectName(QStringLiteral("txtContains"));
    textRow->addWidget(txtContains);
    textRow->addWidget(new QLabel(QStringLiteral("(Not case sensitive)"), fraContains));
    cl->addLayout(textRow);
    // The contains group follows the Asc/Desc button, or the list when that is hidden.
    right->addWidget(fraContains);
    right->addStretch();
    columns->addLayout(right);

    // The guard matters while fillFields runs: clear() and addItem() change the current row, and
    // redrawing the options then would read a half-built list. fillFields calls showOptions itself
    // once it has finished.
    connect(lstSortFields, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling)
            showOptions();
    });
    connect(cmdSortMoveUp, &QPushButton::clicked, this, [this] { moveField(-1); });
    connect(cmdSortMoveDown, &QPushButton::clicked, this, [this] { moveField(1); });
    connect(cmdSortOptionsUp, &QPushButton::clicked, this, [this] { moveOption(-1); });
    connect(cmdSortOptionsDn, &QPushButton::clicked, this, [this] { moveOption(1); });
    // Toggles the selected field between ascending and descending. showOptions rebuilds the option
    // list, so the selected option row is saved first and put back afterwards.
    connect(cmdAscDesc, &QPushButton::clicked, this, [this] {
        const int f = selectedField();
        if (f < 0)
            return;
        const int keep = lstSortOptions->currentRow();
        m_sort.toggleAscDesc(f);
        showOptions();
        lstSortOptions->setCurrentRow(keep);
    });
    // textEdited fires only for the user's typing, not for setText, so showOptions writing the box
    // does not come back here.
    connect(txtContains, &QLineEdit::textEdited, this, &usrSortOrder::containsEdited);
    showOptions();
}

// Loads a new encoded order. Row -1 leaves no field selected afterwards, so the right column is
// hidden until the user picks one.
void usrSortOrder::setEncoded(const QString& encoded) {
    m_sort.setEncoded(encoded);
    fillFields(-1);
}

// Enables or disables only the editing controls; the two lists stay usable, so the fields and
// options can still be browsed. The flag is what the Enabled property reads back.
void usrSortOrder::setEnabledControls(bool enabled) {
    m_enabled = enabled;
    for (QWidget* w :
         {static_cast<QWidget*>(cmdSortMoveUp), static_cast<QWidget*>(cmdSortMoveDown),
          static_cast<QWidget*>(cmdSortOptionsUp), static_cast<QWidget*>(cmdSortOptionsDn),
          static_cast<QWidget*>(cmdAscDesc), static_cast<QWidget*>(txtContains)})
        w->setEnabled(enabled);
}

void usrSortOrder::setListFont(const QFont& font) {
    lstSortFields->setFont(font);
}

// Maps the list row to the field index stored at that position of the order. With order {3, 0, 1},
// for example, row 0 gives field 3. The result is -1 when no row is current or the row lies past
// the order.
int usrSortOrder::selectedField() const {
    const int row = lstSortFields->currentRow();
    if (row < 0 || row >= m_sort.order().size())
        return -1;
    return m_sort.order().at(row);
}

// Refills the field list from the order, one caption per position, and selects selectRow (-1
// selects none). The options are then redrawn once, with the guard off again.
void usrSortOrder::fillFields(int selectRow) {
    m_filling = true;
    lstSortFields->clear();
    for (int p = 0; p < m_sort.order().size(); ++p)
        lstSortFields->addItem(m_sort.listCaption(p));
    lstSortFields->setCurrentRow(selectRow);
    m_filling = false;
    showOptions();
}

void usrSortOrder::showOptions() {
    const int f = selectedField();
    lstSortOptions->clear();
    if (f < 0) {
        lblSortOptionsField->clear();
        lstSortOptions->hide();
        cmdSortOptionsUp->hide();
        cmdSortOptionsDn->hide();
        cmdAscDesc->hide();
        fraContains->hide();
        return;
    }
    const SortOrder::Field& field = m_sort.field(f);
    lblSortOptionsField->setText(field.caption);
    lstSortOptions->addItems(m_sort.optionCaptions(f));
    lstSortOptions->show();
    cmdSortOptionsUp->show();
    cmdSortOptionsDn->show();
    // The letter codes in the field's options decide the controls. 'a' or 'd' shows the toggle,
    // labelled with the opposite direction. 'c' or 'n' shows the contains group. With neither 'a'
    // nor 'd' the button keeps its old text but is hidden.
    const bool asc = field.options.contains(QLatin1Char('a'));
    const bool desc = field.options.contains(QLatin1Char('d'));
    if (asc)
        cmdAscDesc->setText(QStringLiteral("switch to Descending values"));
    else if (desc)
        cmdAscDesc->setText(QStringLiteral("switch to Ascending values"));
    cmdAscDesc->setVisible(asc || desc);
    const bool contains =
        field.options.contains(QLatin1Char('c')) || field.options.contains(QLatin1Char('n'));
    if (contains) {
        lblContainsField->setText(field.caption);
        // The box is written only when its text differs, so a redraw during typing does not reset
        // the text and cursor on every keystroke.
        if (txtContains->text() != field.text)
            txtContains->setText(field.text);
    }
    fraContains->setVisible(contains);
}

// Beeps when no row is selected or SortOrder refuses the move. After a move the field stays
// selected at its new row, row + direction, and the option row chosen before is selected again in
// the rebuilt options.
void usrSortOrder::moveField(int direction) {
    const int row = lstSortFields->currentRow();
    const int option = lstSortOptions->currentRow();
    if (row < 0 || !m_sort.moveField(row, direction)) {
        QApplication::beep();
        return;
    }
    fillFields(row + direction);
    lstSortOptions->setCurrentRow(option);
}

// Beeps when no field is selected or SortOrder refuses to move the option. After a move the option
// stays selected at its new row.
void usrSortOrder::moveOption(int direction) {
    const int f = selectedField();
    const int option = lstSortOptions->currentRow();
    if (f < 0 || !m_sort.moveOption(f, option, direction)) {
        QApplication::beep();
        return;
    }
    showOptions();
    lstSortOptions->setCurrentRow(option + direction);
}

// Double quotes are not accepted in the text. They are stripped, the box is rewritten under a
// signal blocker and the cursor is put where the first quote was: typing ab"c leaves abc with the
// cursor at 2, and the user hears a beep. The cleaned text is then stored for the selected field,
// the options are redrawn with the option row kept, and the focus goes back to the box.
void usrSortOrder::containsEdited(const QString& text) {
    QString t = text;
    if (const int quote = int(t.indexOf(QLatin1Char('"'))); quote >= 0) {
        t.remove(QLatin1Char('"'));
        const QSignalBlocker block(txtContains);
        txtContains->setText(t);
        txtContains->setCursorPosition(quote);
        QApplication::beep();
    }
    const int f = selectedField();
    if (f < 0)
        return;
    const int option = lstSortOptions->currentRow();
    m_sort.setText(f, t);
    showOptions();
    lstSortOptions->setCurrentRow(option);
    txtContains->setFocus();
}
