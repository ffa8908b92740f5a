/*
 * Builds and drives the intervention sheet: a read-only grid of the review's drugs, a comments box
 * floated over its COMMENTS cell, and thirteen multi-select lists whose ticks say which
 * interventions apply to the chosen drug. Each reposition of the drugs source runs drugChanged,
 * which reads each list item's field of the intervention record row and ticks the items whose list
 * of drug numbers holds the current drug's SeqAdd. User ticks raise m_listsChanged, and the drugs
 * source's validation step calls StoreSelections to add or remove that number field by field.
 * m_loading silences repositions while the drugs are read; m_filling silences the lists' selection
 * signal while code sets them.
 */
#include "IrfSheet.h"

#include "bound/BoundTextBox.h"
#include "bound/RecordsetModel.h"
#include "bound/RowWalk.h"
#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/ErrorLog.h"
#include "helpers/SqlText.h"
#include "helpers/clsShowHourglass.h"
#include "ui/BoldLabel.h"
#include "ui/GridColumns.h"
#include "ui/MsgBox.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace lumira;

namespace editor {

namespace {

// Index of COMMENTS in the column list below; every column after it is hidden, and a cell in it is
// edited through txtDrugComments rather than in the grid.
constexpr int kCommentsColumn = 7;
// The grid is sized to show this many drug rows at once.
constexpr int kGridRows = 5;
// Field size assumed when the record's field definition is missing or reports no size.
constexpr int kDefaultFieldSize = 50;

// An item's caption for messages: with row captions, the caption and item text joined by a space
// (caption "X", item "Y" gives "X Y"); otherwise the item text alone.
QString itemCaption(const IrfListDef& def, int item) {
    const QString text = def.items.value(item);
    return def.rowCaptions.isEmpty() ? text : def.rowCaptions.value(item) + QLatin1Char(' ') + text;
}

} // namespace

IrfSheet::IrfSheet(bound::DataSource* drugs, bound::DataSource* record, QWidget* parent)
    : QWidget(parent), m_drugs(drugs), m_record(record) {
    setObjectName(QStringLiteral("IrfSheet"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(buildDrugStrip());
    l->addWidget(buildLists());

    // Repositions during OpenDrugList or RefreshIRFDrugs are ignored; those run drugChanged once
    // when the read is done.
    connect(m_drugs, &bound::DataSource::reposition, this, [this] {
        if (!m_loading)
            drugChanged();
    });
    // A direct connection makes the ticks be written while the drugs source is still validating,
    // before it leaves the drug or saves; the action and the two flags are not used.
    connect(
        m_drugs, &bound::DataSource::validate, this,
        [this](bound::DataSource::Action, bool*, bool*) { StoreSelections(); },
        Qt::DirectConnection);
    // Clicking the box re-reads the drugs in the other order.
    connect(chkSortDrugs, &QCheckBox::clicked, this, [this] { OpenDrugList(); });
}

// ---- Building ------------------------------------------------------------------------------

QWidget* IrfSheet::buildDrugStrip() {
    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("fraIRFDrugs"));
    auto* v = new QVBoxLayout(m_strip);
    v->setContentsMargins(0, 4, 0, 0);

    auto* top = new QHBoxLayout;
    lblDrugInterventions = ui::BoldLabel(
        m_strip, nullptr,
        QStringLiteral("   DRU&G INTERVENTIONS (Select a medication and then select intervention "
                       "sections below)"));
    lblDrugInterventions->setObjectName(QStringLiteral("lblDrugInterventions"));
    top->addWidget(lblDrugInterventions);
    top->addStretch();
    chkSortDrugs = new QCheckBox(QStringLiteral("(Sort as per PMP"), m_strip);
    chkSortDrugs->setObjectName(QStringLiteral("chkSortDrugs"));
    top->addWidget(chkSortDrugs);
    top->addWidget(new QLabel(QStringLiteral(")"), m_strip));
    v->addLayout(top);

    dbgIRFDrugs = new QTableView(m_strip);
    dbgIRFDrugs->setObjectName(QStringLiteral("dbgIRFDrugs"));
    dbgIRFDrugs->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgIRFDrugs->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgIRFDrugs->setTabKeyNavigation(false);
    // Fixed row height of the font height plus 6 pixels, which the fixed grid height below relies
    // on.
    dbgIRFDrugs->verticalHeader()->setDefaultSectionSize(dbgIRFDrugs->fontMetrics().height() + 6);
    dbgIRFDrugs->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lblDrugInterventions->setBuddy(dbgIRFDrugs);
    m_model = new bound::RecordsetModel(m_drugs, this);
    m_model->setAllowAddNew(false);
    m_model->setAllowDelete(false);
    // Drugs are written by the PMP grid; here a drug is picked and its comments typed.
    m_model->setReadOnly(true);
    // Columns 8 to 11 (Moddate to DrugLookup) are loaded only to be hidden by setUpColumns; the
    // first column's title is "IRF#".
    m_model->setColumns({{QStringLiteral("SeqAdd"), QStringLiteral("IRF#")},
                         {QStringLiteral("NAME"), QStringLiteral("NAME")},
                         {QStringLiteral("STRENGTH"), QStringLiteral("DIRECTIONS")},
                         {QStringLiteral("START"), QStringLiteral("START")},
                         {QStringLiteral("STOP"), QStringLiteral("STOP")},
                         {QStringLiteral("PRESCRIBER"), QStringLiteral("PRESCRIBER")},
                         {QStringLiteral("PURPOSE"), QStringLiteral("PURPOSE")},
                         {QStringLiteral("COMMENTS"), QStringLiteral("COMMENTS")},
                         {QStringLiteral("Moddate"), QStringLiteral("Moddate")},
                         {QStringLiteral("SeqDisplay"), QStringLiteral("SeqDisplay")},
                         {QStringLiteral("ReviewID"), QStringLiteral("ReviewID")},
                         {QStringLiteral("DrugLookup"), QStringLiteral("DrugLookup")}});
    m_model->bindView(dbgIRFDrugs);
    QHeaderView* h = dbgIRFDrugs->horizontalHeader();
    // A re-read resets the header: the columns are set up again each time.
    auto setUpColumns = [this, h] {
        // Hides every column after COMMENTS; with the twelve columns above that is columns 8 to
        // 11.
        for (int c = kCommentsColumn + 1; c < m_model->columnCount(); ++c)
            dbgIRFDrugs->setColumnHidden(c, true);
        h->setSectionResizeMode(QHeaderView::Interactive);
        fitColumns();
    };
    setUpColumns();
    connect(m_model, &QAbstractItemModel::modelReset, this, setUpColumns);
    // Header height plus five rows plus both frame edges plus one pixel, so exactly kGridRows rows
    // show without a vertical scroll; e.g. a 20-pixel header, 19-pixel rows and a 1-pixel frame
    // give 20 + 95 + 2 + 1 = 118.
    dbgIRFDrugs->setFixedHeight(h->sizeHint().height() +
                                kGridRows * dbgIRFDrugs->verticalHeader()->defaultSectionSize() +
                                2 * dbgIRFDrugs->frameWidth() + 1);
    // The grid's key and focus events, and its viewport's resizes, are handled in eventFilter.
    dbgIRFDrugs->installEventFilter(this);
    dbgIRFDrugs->viewport()->installEventFilter(this);
    // Starts with the unfocused look.
    gridFocus(false);
    connect(dbgIRFDrugs->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now) {
                // Moving onto the COMMENTS cell sends the current cell back to column 1 and puts
                // the focus into the comments box placed over that cell instead.
                if (now.column() != kCommentsColumn)
                    return;
                dbgIRFDrugs->setCurrentIndex(now.siblingAtColumn(1));
                placeComments(false);
                txtDrugComments->setFocus();
            });
    // Scrolling moves the COMMENTS cell, so the box is hidden unless focused and its placing is
    // left for the next PlaceCommentsIfPending.
    for (QScrollBar* bar : {dbgIRFDrugs->verticalScrollBar(), dbgIRFDrugs->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { PositionIRFDrugsComments(true); });
    v->addWidget(dbgIRFDrugs);

    lblIRFWithInterventions = new QLabel(m_strip);
    lblIRFWithInterventions->setObjectName(QStringLiteral("lblIRFWithInterventions"));
    v->addWidget(lblIRFWithInterventions);

    // Over the grid's COMMENTS cell, not in the layout.
    txtDrugComments = new bound::BoundPlainTextEdit(m_strip);
    txtDrugComments->setObjectName(QStringLiteral("txtDrugComments"));
    // Bound to the current drug row's Comments field through the drugs source, so the text follows
    // the grid's current drug.
    txtDrugComments->setDataField(QStringLiteral("Comments"));
    txtDrugComments->setDataSource(m_drugs);
    // Tab leaves the box rather than typing a tab into the comments.
    txtDrugComments->setTabChangesFocus(true);
    txtDrugComments->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Shown only by placeComments, over the current row's COMMENTS cell; being a child of m_strip
    // lets it be positioned in m_strip coordinates.
    txtDrugComments->hide();
    txtDrugComments->installEventFilter(this);
    return m_strip;
}

void IrfSheet::fitColumns() {
    // The same proportions as the medication grid: the name and directions take the most.
    const QString dated = QStringLiteral("post 28/12/2008");
    // Column 0 gets no share; the other percentages add up to 100.
    ui::FitColumns(dbgIRFDrugs, {{0, 0, QString()},
                                 {1, 34, QString()},
                                 {2, 26, QString()},
                                 {3, 7, dated},
                                 {4, 7, dated},
                                 {5, 9, QString()},
                                 {6, 9, QString()},
                                 {7, 8, QString()}});
}

QListWidget* IrfSheet::newList(const IrfListDef& def, QWidget* parent) {
    auto* list = new QListWidget(parent);
    // The "lstIRF" prefix is six characters long; listKey strips it with mid(6) to find the list's
    // code again.
    list->setObjectName(QStringLiteral("lstIRF") + def.code);
    // MultiSelection lets a click toggle an item without clearing the others, so several
    // interventions can be ticked at once.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->addItems(def.items);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setToolTip(IrfFieldName(def.code, i));
    // Tall enough for every item with no scroll bar; e.g. 4 items of 18 pixels with a 1-pixel
    // frame give 72 + 2 = 74.
    list->setFixedHeight(list->sizeHintForRow(0) * list->count() + 2 * list->frameWidth());
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + 6);
    // Stays disabled until drugChanged finds a selected drug.
    list->setEnabled(false);
    list->installEventFilter(this);
    m_lists.insert(def.code, list);
    const QString code = def.code;
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, code](const QItemSelection& selected, const QItemSelection&) {
                // Selections set by drugChanged or by itemsSelected's undo are not user changes.
                if (m_filling)
                    return;
                // Any change counts, deselections included, though only newly selected rows are
                // checked for size.
                m_listsChanged = true;
                QList<int> items;
                for (const QModelIndex& i : selected.indexes())
                    items << i.row();
                if (!items.isEmpty())
                    itemsSelected(code, items);
            });
    return list;
}

// Lays the lists out on a grid: five in row 0 with plain headings, three in row 1 with bold ones,
// and Section E in row 1 across columns 3 and 4.
QWidget* IrfSheet::buildLists() {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("fraIRFLists"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 6, 0, 0);
    auto* a = new QHBoxLayout;
    a->addWidget(ui::BoldLabel(box, nullptr,
                               QStringLiteral("   SECTION A: MEDICATION PROBLEMS AND NEEDS,")));
    lblSelectedDrug = ui::BoldLabel(box, nullptr, QStringLiteral("<No drug selected>"));
    lblSelectedDrug->setObjectName(QStringLiteral("lblSelectedDrug"));
    // Plain text so that a drug name, and "<No drug selected>", are never read as rich text.
    lblSelectedDrug->setTextFormat(Qt::PlainText);
    a->addWidget(lblSelectedDrug);
    a->addStretch();
    v->addLayout(a);

    auto* g = new QGridLayout;
    g->setHorizontalSpacing(8);
    auto column = [&](const QString& code, int row, int col, QWidget* extra = nullptr) {
        // The code must name a defined list; the result is used without a null check.
        const IrfListDef* def = FindIrfList(code);
        auto* c = new QVBoxLayout;
        auto* heading =
            row == 0 ? new QLabel(def->heading, box) : ui::BoldLabel(box, nullptr, def->heading);
        heading->setWordWrap(true);
        c->addWidget(heading);
        c->addWidget(newList(*def, box));
        if (extra)
            c->addWidget(extra);
        c->addStretch();
        g->addLayout(c, row, col);
    };
    int col = 0;
    for (const char* code : {"PS", "DR", "CP", "PU", "AEI"})
        column(QLatin1String(code), 0, col++);
    auto* monitoring = new QLabel(
        QStringLiteral("* additional monitoring:\nefficacy or adverse effects, plasma levels etc"),
        box);
    monitoring->setWordWrap(true);
    column(QStringLiteral("AI"), 1, 0);
    column(QStringLiteral("R"), 1, 1, monitoring);
    column(QStringLiteral("RR"), 1, 2);

    // Section E: two impact frames with their row captions, and the significance list.
    auto* e = new QVBoxLayout;
    e->addWidget(ui::BoldLabel(box, nullptr, QStringLiteral("SECTION E: OUTCOMES AND EVALUATION")));
    auto* assess = new QLabel(
        QStringLiteral(
            " (Assess only those recommendations which resulted in a change in therapy)"),
        box);
    assess->setWordWrap(true);
    e->addWidget(assess);
    // One frame above the other: side by side they need more than the two columns give them.
    auto* impacts = new QVBoxLayout;
    QList<QLabel*> rowCaptions;
    for (const auto& frame :
         {qMakePair(QStringLiteral(" Clinical Impact"),
                    QStringList{QStringLiteral("OEI"), QStringLiteral("OED")}),
          qMakePair(QStringLiteral(" Cost Impact"),
                    QStringList{QStringLiteral("API"), QStringLiteral("APD")})}) {
        auto* group = new QGroupBox(frame.first, box);
        auto* gl = new QHBoxLayout(group);
        const IrfListDef* first = FindIrfList(frame.second.first());
        auto* captions = new QVBoxLayout;
        captions->setSpacing(0);
        // The left list carries the frame's row captions, one label per row at the list's row
        // height.
        QListWidget* left = newList(*first, group);
        for (const QString& caption : first->rowCaptions) {
            auto* c = new QLabel(caption, group);
            c->setFixedHeight(left->sizeHintForRow(0));
            captions->addWidget(c);
            rowCaptions << c;
        }
        // Top and bottom margins equal to the list's frame keep each caption level with its row.
        captions->setContentsMargins(0, left->frameWidth(), 0, left->frameWidth());
        gl->addLayout(captions);
        // Fixed widths keep the two lists of a frame at their content width, side by side.
        left->setFixedWidth(left->minimumWidth());
        gl->addWidget(left);
        QListWidget* right = newList(*FindIrfList(frame.second.last()), group);
        right->setFixedWidth(right->minimumWidth());
        gl->addWidget(right);
        gl->addStretch();
        impacts->addWidget(group);
    }
    // The two frames' lists line up under each other.
    int captionWidth = 0;
    // The widest caption of both frames becomes every caption's minimum width.
    for (QLabel* c : rowCaptions)
        captionWidth = qMax(captionWidth, c->sizeHint().width());
    for (QLabel* c : rowCaptions)
        c->setMinimumWidth(captionWidth);
    e->addLayout(impacts);
    auto* cs = new QVBoxLayout;
    cs->addWidget(ui::BoldLabel(box, nullptr, QStringLiteral(" Clinical Significance")));
    QListWidget* csList = newList(*FindIrfList(QStringLiteral("CS")), box);
    cs->addWidget(csList);
    e->addLayout(cs);
    e->addStretch();
    g->addLayout(e, 1, 3, 1, 2);
    v->addLayout(g);
    return box;
}

// ---- The drug list -------------------------------------------------------------------------

void IrfSheet::OpenDrugList() {
    // Suppresses the reposition handler while the recordset is reopened and read.
    m_loading = true;
    // Ticks made for another review's drug are never written into this review's row.
    m_listsChanged = false;
    // Rows are ordered by ReviewID, then by SeqDisplay when the box is ticked, else by SeqAdd.
    const QString order =
        chkSortDrugs->isChecked() ? QStringLiteral("SeqDisplay") : QStringLiteral("SeqAdd");
    m_drugs->setRecordSource(
        QStringLiteral("SELECT * FROM Drugs WHERE ReviewID = ? ORDER BY ReviewID,") + order,
        {state().CurrentReviewID});
    // The text names the step in any error logged.
    readDrugs(QStringLiteral("frmPMP.OpenIRFDrugs"));
    // The numbers of this review's drugs, recollected after each read.
    readExistingNumbers();
    m_loading = false;
    // Run once, after m_loading is cleared, so the sheet reflects the row the read left current.
    drugChanged();
}

void IrfSheet::RefreshIRFDrugs() {
    // With no open recordset there is nothing to refresh, so the list is opened from scratch.
    if (!m_drugs->isOpen()) {
        OpenDrugList();
        return;
    }
    m_loading = true;
    readDrugs(QStringLiteral("frmPMP.RefreshIRFDrugs"));
    readExistingNumbers();
    m_loading = false;
    drugChanged();
}

void IrfSheet::readDrugs(const QString& step) {
    // Taken before the refresh, while the label still names the drug whose comments may be
    // pending.
    const QString drug = lblSelectedDrug->text().trimmed();
    if (m_drugs->refresh())
        return;
    LogError(step, m_drugs->lastError());
    // A failed refresh with no pending edit is only logged.
    if (!m_drugs->dataChanged())
        return;
    // The comments typed for a drug could not be written first (the drug was deleted
    // meanwhile, say): the user hears of it before the list is read without them.
    ui::MsgBox(QStringLiteral("The comments typed for ") + drug +
                   QStringLiteral(" could not be saved:\n") + m_drugs->lastError().text,
               ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Intervention Record"), this);
    // Discards the unwritten comments so the second refresh can read the rows.
    m_drugs->cancelUpdate();
    if (!m_drugs->refresh())
        LogError(step, m_drugs->lastError());
}

void IrfSheet::readExistingNumbers() {
    QVector<int> numbers;
    db::Recordset* rs = m_drugs->recordset();
    if (rs && rs->isOpen())
        bound::walkRows(*rs, [&] { numbers << rs->value(QStringLiteral("SeqAdd")).toInt(); });
    m_existing.reset(numbers);
}

bool IrfSheet::drugSelected() const {
    db::Recordset* rs = m_drugs->recordset();
    // Open and neither before the first row nor after the last, so a current row exists.
    return rs && rs->isOpen() && !rs->eof() && !rs->bof();
}

int IrfSheet::currentDrugNumber() const {
    // 0 stands for no drug; StoreSelections and itemsSelected then do nothing.
    if (!drugSelected())
        return 0;
    db::Recordset* rs = m_drugs->recordset();
    const QVariant v = rs->value(QStringLiteral("SeqAdd"));
    // The error state of the read is cleared so a missing value is not reported later.
    rs->clearError();
    return v.toInt();
}

void IrfSheet::drugChanged() {
    // Shows the busy cursor until drugChanged returns.
    clsShowHourglass busy;
    // A new drug means a new COMMENTS cell: the box is hidden unless focused and placed at the
    // next tick.
    PositionIRFDrugsComments(true);
    const bool selected = drugSelected();
    if (selected) {
        const QVariant name = m_drugs->recordset()->value(QStringLiteral("Name"));
        lblSelectedDrug->setText(QLatin1Char(' ') + name.toString() + QLatin1Char(' '));
    } else {
        lblSelectedDrug->setText(QStringLiteral("<No drug selected>"));
    }
    // The ticks about to be set come from the record, so nothing is pending for the new drug.
    m_listsChanged = false;
    const int n = currentDrugNumber();
    db::Recordset* ivr = m_record->recordset();
    // A row to read exists when the recordset is open and either on a row or adding a new one.
    const bool haveRow =
        ivr && ivr->isOpen() && (!ivr->eof() || ivr->editMode() == db::EditMode::Add);
    QString running;
    m_filling = true;
    // Every item's field value is read, with or without a selected drug, so the label below always
    // lists every number in the record row.
    for (const IrfListDef& def : IrfListDefs()) {
        QListWidget* list = m_lists.value(def.code);
        for (int i = 0; i < list->count(); ++i) {
            const QVariant value = haveRow ? ivr->value(IrfFieldName(def.code, i)) : QVariant();
            const bool has = !IsBlank(value);
            if (has)
                running += QLatin1Char(',') + value.toString();
            // Ticked only when a drug is selected and the field's list holds that drug's number.
            list->item(i)->setSelected(selected && has && IrfListContains(value, n));
        }
        list->setEnabled(selected);
    }
    if (ivr)
        ivr->clearError();
    m_filling = false;
    const QString tidy = IrfListTidy(running, m_existing);
    lblIRFWithInterventions->setText(QStringLiteral("IRF#'s with interventions: ") +
                                     (tidy.isEmpty() ? QStringLiteral("<none>") : tidy) +
                                     QLatin1Char(' '));
}

// ---- Storing -------------------------------------------------------------------------------

int IrfSheet::fieldSize(const QString& field) const {
    db::Recordset* ivr = m_record->recordset();
    const db::FieldDef* def = ivr ? ivr->fieldDef(field) : nullptr;
    return def && def->size > 0 ? def->size : kDefaultFieldSize;
}

void IrfSheet::StoreSelections() {
    // Nothing is written unless the user changed a tick since the last load or store; the flag is
    // cleared before the work.
    if (!m_listsChanged)
        return;
    m_listsChanged = false;
    const int n = currentDrugNumber();
    if (n == 0)
        return;
    db::Recordset* ivr = m_record->recordset();
    if (!ivr || !ivr->isOpen())
        return;
    clsShowHourglass busy;
    QStringList refused;
    for (const IrfListDef& def : IrfListDefs()) {
        QListWidget* list = m_lists.value(def.code);
        for (int i = 0; i < list->count(); ++i) {
            const QString field = IrfFieldName(def.code, i);
            const QVariant value = ivr->value(field);
            const bool tick = list->item(i)->isSelected();
            // A tick adds the drug's number to the field's list and no tick removes it; fields
            // whose list is unchanged are skipped.
            const IrfListResult r =
                tick ? IrfListAdd(value, n, m_existing) : IrfListRemove(value, n, m_existing);
            if (!r.changed)
                continue;
            // A list that would overflow its field is left as it was, and its item caption is
            // reported afterwards.
            if (r.value.size() > fieldSize(field)) {
                // Refused when ticked; a list grown meanwhile is not cut short either.
                refused << itemCaption(def, i);
                continue;
            }
            const db::FieldDef* fd = ivr->fieldDef(field);
            // An empty list is stored as null when the field refuses zero-length text.
            const QVariant stored =
                r.value.isEmpty() && fd && !fd->allowZeroLength ? QVariant() : QVariant(r.value);
            // The row is put into editing before the first write; any failure is logged and ends
            // the store with the remaining fields unwritten and no message shown.
            if (!db::EnsureEditing(*ivr) || !ivr->setValue(field, stored)) {
                LogError(QStringLiteral("frmPMP.datIRFDrugs_Validate"), ivr->lastError());
                return;
            }
        }
    }
    if (!refused.isEmpty())
        ui::MsgBox(QStringLiteral("IRF# ") + QString::number(n) +
                       QStringLiteral(" was not recorded for:\n") +
                       refused.join(QLatin1Char('\n')) +
                       QStringLiteral("\nThese items already list as many drugs as they can hold."),
                   ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Intervention Record"), this);
}

void IrfSheet::itemsSelected(const QString& code, const QList<int>& items) {
    // A tick that cannot be stored is refused now rather than dropped at the save.
    const int n = currentDrugNumber();
    db::Recordset* ivr = m_record->recordset();
    const IrfListDef* def = FindIrfList(code);
    QListWidget* list = m_lists.value(code);
    if (n == 0 || !ivr || !ivr->isOpen() || !def)
        return;
    for (int i : items) {
        const QString field = IrfFieldName(code, i);
        const IrfListResult r = IrfListAdd(ivr->value(field), n, m_existing);
        // Clears the read's error state before the size lookup.
        ivr->clearError();
        const int size = fieldSize(field);
        if (r.value.size() <= size)
            continue;
        // The undo is marked as filling so it does not come back through the selection handler.
        m_filling = true;
        list->item(i)->setSelected(false);
        m_filling = false;
        // Each refused item gets its own message with the length it would reach and the field's
        // size.
        ui::MsgBox(QStringLiteral("\"") + itemCaption(*def, i) +
                       QStringLiteral("\" cannot be ticked for IRF# ") + QString::number(n) +
                       QStringLiteral(": its list of drug numbers would be ") +
                       QString::number(r.value.size()) +
                       QStringLiteral(" characters long, more than the %1 it can hold.\n"
                                      "Please record this intervention in the drug's comments.")
                           .arg(size),
                   ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Intervention Record"), this);
    }
}

// ---- Keys, focus and the comments box ------------------------------------------------------

bool IrfSheet::listKey(QListWidget* list, int key) {
    // Only the four arrow keys are handled; any other key goes on to the list.
    IrfMove move;
    switch (key) {
    case Qt::Key_Up:
        move = IrfMove::Up;
        break;
    case Qt::Key_Down:
        move = IrfMove::Down;
        break;
    case Qt::Key_Left:
        move = IrfMove::Left;
        break;
    case Qt::Key_Right:
        move = IrfMove::Right;
        break;
    default:
        return false;
    }
    // The code is the object name less its six-character "lstIRF" prefix.
    const QString code = list->objectName().mid(6);
    // With no current row (-1) the move starts from the first item.
    const int item = qMax(0, list->currentRow());
    // IrfMoveFor picks the list and item the key leads to; a code with no list leaves the key to
    // the list itself.
    const IrfMoveTarget t = IrfMoveFor(code, move, item, list->count());
    QListWidget* to = m_lists.value(t.code);
    if (!to)
        return false;
    // NoUpdate moves the current item without toggling its selection, which MultiSelection would
    // otherwise do.
    to->setCurrentRow(t.item, QItemSelectionModel::NoUpdate);
    to->setFocus(Qt::OtherFocusReason);
    return true;
}

bool IrfSheet::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == dbgIRFDrugs->viewport()) {
        if (type == QEvent::Resize)
            QTimer::singleShot(0, this, &IrfSheet::fitColumns);
        return false;
    }
    if (auto* list = qobject_cast<QListWidget*>(watched)) {
        if (type == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            // Arrow keys with Alt, Ctrl or Shift keep the list's own handling.
            if (!(k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)))
                return listKey(list, k->key());
        }
        return false;
    }
    if (watched == dbgIRFDrugs) {
        if (type == QEvent::FocusIn || type == QEvent::FocusOut)
            gridFocus(type == QEvent::FocusIn);
        // Right arrow in the grid enters the comments box, but only when it is shown.
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Right &&
            txtDrugComments->isVisible()) {
            txtDrugComments->setFocus();
            return true;
        }
        return false;
    }
    if (watched == txtDrugComments) {
        if (type == QEvent::FocusIn) {
            // Focus grows the box from its cell down to the strip's bottom; losing focus shrinks
            // it back to the cell.
            placeComments(true);
        } else if (type == QEvent::FocusOut) {
            placeComments(false);
        } else if (type == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            // Escape shrinks the box and is swallowed; the focus stays in the box.
            if (k->key() == Qt::Key_Escape &&
                !(k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier))) {
                placeComments(false);
                return true;
            }
        }
    }
    return false;
}

void IrfSheet::gridFocus(bool in) {
    // A sunken styled frame and a bold header mark the grid as focused; a plain box and normal
    // header mark it as not.
    dbgIRFDrugs->setFrameShape(in ? QFrame::StyledPanel : QFrame::Box);
    dbgIRFDrugs->setFrameShadow(in ? QFrame::Sunken : QFrame::Plain);
    QFont f = dbgIRFDrugs->horizontalHeader()->font();
    f.setBold(in);
    dbgIRFDrugs->horizontalHeader()->setFont(f);
}

void IrfSheet::PositionIRFDrugsComments(bool bWithoutFocus) {
    // With bWithoutFocus false the box stays shown; either way the placing waits for
    // PlaceCommentsIfPending.
    if (bWithoutFocus && !txtDrugComments->hasFocus())
        txtDrugComments->hide();
    m_commentsPending = true;
}

void IrfSheet::PlaceCommentsIfPending() {
    if (!m_commentsPending)
        return;
    m_commentsPending = false;
    // A focused box is placed grown, an unfocused one at the cell's size.
    placeComments(txtDrugComments->hasFocus());
}

void IrfSheet::placeComments(bool grown) {
    const QModelIndex current = dbgIRFDrugs->currentIndex();
    // No current cell or an add-new row leaves the box where and as it is.
    if (!current.isValid() || m_model->isAddNewRow(current.row()))
        return;
    const QRect cell = dbgIRFDrugs->visualRect(current.siblingAtColumn(kCommentsColumn));
    const QRect view = dbgIRFDrugs->viewport()->rect();
    // A COMMENTS cell scrolled out of sight, or only partly in view at the bottom, leaves the box
    // untouched, so a box hidden by a scroll stays hidden.
    if (cell.isEmpty() || cell.top() < 0 || cell.bottom() > view.bottom())
        return; // not one of the visible rows
    // The cell's corner is mapped from viewport to m_strip coordinates, the box's parent.
    const QPoint at = dbgIRFDrugs->viewport()->mapTo(m_strip, cell.topLeft());
    // The width is cut at the viewport's right edge, but never below 40 pixels.
    const int width = qMin(cell.width(), view.right() - cell.left());
    // Grown height runs from the cell's top to the strip's bottom; it is never less than the
    // cell's height.
    const int height = grown ? m_strip->height() - at.y() : cell.height();
    txtDrugComments->setGeometry(at.x(), at.y(), qMax(width, 40), qMax(height, cell.height()));
    txtDrugComments->show();
    txtDrugComments->raise();
}

} // namespace editor
