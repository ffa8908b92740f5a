/*
 * Fills combo and list boxes from a row source's recordset and maps between the chosen row and the
 * value written to the bound field. RowList reads each row's shown text, bound value and bookmark.
 * Each control refills from it whenever its row source signals a refresh, a written row or a
 * deleted row, and keeps the prior choice by value (the combo then tries by text). shownState
 * encodes the choice so BoundControl can detect a change. valueToWrite prefers the chosen row's
 * bound value and otherwise converts the shown text.
 */
#include "BoundList.h"

#include "FieldText.h"
#include "RowWalk.h"
#include "TextLimit.h"

#include <QSignalBlocker>

namespace bound {

// ---- RowList --------------------------------------------------------------------------------

bool RowList::read(db::Error* error) {
    db::Recordset* rs = source ? source->recordset() : nullptr;
    // No open recordset gives an empty list and still counts as success.
    if (!rs || !rs->isOpen()) {
        rows.clear();
        return true;
    }
    // With no ListField the first field is shown; if the recordset has no fields the name is empty
    // and the lookup below fails.
    const QString shown = listField.isEmpty() ? rs->fieldNames().value(0) : listField;
    const QString bound = boundColumn.isEmpty() ? shown : boundColumn;
    const db::FieldDef* shownDef = rs->fieldDef(shown);
    // Either field missing empties the list and reports kNoSuchItem.
    if (!shownDef || !rs->fieldDef(bound)) {
        rows.clear();
        if (error) {
            error->number = db::kNoSuchItem;
            error->text = db::errorText(db::kNoSuchItem);
        }
        return false;
    }
    // One copy of the shown field's definition formats every row's text.
    const db::FieldDef def = *shownDef;
    QVector<Row> fresh;
    // Rows are gathered apart and assigned only when the walk succeeds, so a failed walk leaves
    // the old rows in place.
    if (!walkRows(*rs, [&] {
            fresh.append({textOf(rs->value(shown), &def), rs->value(bound), rs->bookmark()});
        }))
        return false;
    rows = fresh;
    return true;
}

bool RowList::textIsValue() const {
    // Compared ignoring case, so BoundColumn "ID" with ListField "id" counts as the same field.
    return boundColumn.isEmpty() || boundColumn.compare(listField, Qt::CaseInsensitive) == 0;
}

int RowList::indexOfText(const QString& text) const {
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).text.compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int RowList::indexOfValue(const QVariant& value) const {
    // Null never matches a row.
    if (isNull(value))
        return -1;
    // A string is matched by text ignoring case and never to a Null row, so "abc" finds a row
    // valued "ABC"; other types go through sameValue.
    const bool isText = value.metaType().id() == QMetaType::QString;
    for (int i = 0; i < rows.size(); ++i) {
        const QVariant& v = rows.at(i).value;
        if (isText ? v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0 && !isNull(v)
                   : sameValue(value, v, nullptr))
            return i;
    }
    return -1;
}

db::Error RowList::notInListError() const {
    db::Error e;
    // 3201 is the number given for a value the row source does not hold.
    e.number = 3201;
    const QString table = source && source->recordset() ? source->recordset()->name() : QString();
    e.text = QStringLiteral("You cannot add or change a record because a related record is "
                            "required in table '%1'.")
                 .arg(table);
    return e;
}

namespace {

// Re-reads a list when its row source changes.
template <typename Control>
void connectRowSource(Control* control, DataSource* source, QMetaObject::Connection* c) {
    // Old connections are dropped first, so a replaced row source no longer triggers refills.
    for (int i = 0; i < 3; ++i)
        QObject::disconnect(c[i]);
    if (!source)
        return;
    c[0] = QObject::connect(source, &DataSource::refreshed, control, &Control::refill);
    c[1] = QObject::connect(source, &DataSource::rowWritten, control, &Control::refill);
    c[2] = QObject::connect(source, &DataSource::rowDeleted, control, &Control::refill);
}

} // namespace

// ---- BoundComboBox --------------------------------------------------------------------------

BoundComboBox::BoundComboBox(QWidget* parent) : QComboBox(parent) {}

void BoundComboBox::setRowSource(DataSource* source) {
    m_list.source = source;
    // Reconnecting and refilling at once makes the list follow the new source without waiting for
    // its next signal.
    connectRowSource(this, source, m_connections);
    refill();
}

void BoundComboBox::setListField(const QString& field) {
    m_list.listField = field;
    refill();
}

void BoundComboBox::setBoundColumn(const QString& field) {
    m_list.boundColumn = field;
    refill();
}

void BoundComboBox::refill() {
    // Without a row source the caller's own items are left untouched.
    if (!m_list.source)
        return;
    // Choice, text and change state are captured before clear() resets the index and edit text.
    const bool wasChanged = isDataChanged();
    const int before = chosenIndex();
    const QVariant keepValue = before >= 0 ? m_list.rows.at(before).value : QVariant();
    const QString keepText = currentText();
    m_error.clear();
    // While the row source's row is being edited the list stays as it is; it is read again
    // once that row is written. An unknown field empties it.
    if (!m_list.read(&m_error) && !m_error.isSet())
        return;
    {
        // Signals are blocked while the items are rebuilt, so listeners see no passing index
        // changes.
        const QSignalBlocker blocker(this);
        clear();
        for (const RowList::Row& row : std::as_const(m_list.rows))
            addItem(row.text);
    }
    // The old choice is found again by bound value first, then by its shown text.
    const int again = m_list.indexOfValue(keepValue);
    choose(again >= 0 ? again : m_list.indexOfText(keepText), keepText);
    rebaseline(wasChanged);
}

void BoundComboBox::choose(int index, const QString& textIfNone) {
    setCurrentIndex(index);
    // An editable combo with no row chosen gets the given text back in its edit field.
    if (isEditable() && index < 0)
        setEditText(textIfNone);
}

int BoundComboBox::chosenIndex() const {
    const int i = currentIndex();
    // A current index counts only while its item text still equals the edit text exactly;
    // otherwise the typed text is looked up ignoring case. For example, item "Paris" at index 2
    // with "paris" typed resolves to 2 through the lookup.
    if (!isEditable() || (i >= 0 && itemText(i) == currentText()))
        return i;
    if (m_list.source)
        return m_list.indexOfText(currentText());
    return findText(currentText(), Qt::MatchFixedString);
}

QVariant BoundComboBox::boundValue() const {
    const int i = chosenIndex();
    if (m_list.source) {
        if (i >= 0)
            return m_list.rows.at(i).value;
        // Typed text naming no row is Null when a separate bound column holds the value; empty
        // text is always Null.
        if (!m_list.textIsValue() || currentText().isEmpty())
            return QVariant();
    }
    return currentText().isEmpty() ? QVariant() : QVariant(currentText());
}

QString BoundComboBox::boundText() const {
    return textOf(boundValue(), nullptr);
}

void BoundComboBox::setBoundText(const QString& text) {
    if (m_list.source) {
        const int i = m_list.indexOfValue(text);
        // Unmatched text is shown only when the shown text is itself the value.
        choose(i, i < 0 && m_list.textIsValue() ? text : QString());
    } else {
        const int i = findText(text, Qt::MatchFixedString);
        choose(i, text);
    }
}

QVariant BoundComboBox::selectedItem() const {
    const int i = m_list.source ? chosenIndex() : -1;
    return i >= 0 ? m_list.rows.at(i).bookmark : QVariant();
}

void BoundComboBox::showValue(const QVariant& value, const db::FieldDef* def) {
    const QString text = textOf(value, def);
    // Typed text names a row of the list when the list's text is not the value itself.
    const db::FieldDef* typedDef = def;
    // When the bound column differs from the list field, typed text follows the list field's
    // definition rather than the bound field's.
    if (m_list.source && !m_list.textIsValue()) {
        db::Recordset* rs = m_list.source->recordset();
        typedDef = rs && rs->isOpen() ? rs->fieldDef(m_list.listField) : nullptr;
    }
    if (typedDef && isEditable())
        limitTextLength(this, 0);
    if (m_list.source) {
        const int i = m_list.indexOfValue(value);
        choose(i, m_list.textIsValue() ? text : QString());
    } else {
        choose(findText(text, Qt::MatchFixedString), text);
    }
    if (isEditable())
        limitToField(this, typedDef);
}

QString BoundComboBox::shownState() const {
    // Index and text are joined, for example "2\nParis", so changing either marks the control
    // changed.
    return QString::number(chosenIndex()) + QLatin1Char('\n') + currentText();
}

bool BoundComboBox::valueToWrite(const db::FieldDef* def, QVariant* value, db::Error* error) const {
    const int i = chosenIndex();
    // A chosen row writes its bound value whatever text is shown.
    if (m_list.source && i >= 0) {
        *value = m_list.rows.at(i).value;
        return true;
    }
    // Unmatched typed text is refused when it is not itself the value.
    if (m_list.source && !m_list.textIsValue() && !currentText().isEmpty()) {
        if (error)
            *error = m_list.notInListError();
        return false;
    }
    // Otherwise the text is converted for the target field, empty text included.
    return valueOf(currentText(), def, value, error);
}

// ---- BoundListBox ---------------------------------------------------------------------------

BoundListBox::BoundListBox(QWidget* parent) : QListWidget(parent) {
    // Single selection keeps the choice to at most one row.
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void BoundListBox::setRowSource(DataSource* source) {
    m_list.source = source;
    connectRowSource(this, source, m_connections);
    refill();
}

void BoundListBox::setListField(const QString& field) {
    m_list.listField = field;
    refill();
}

void BoundListBox::setBoundColumn(const QString& field) {
    m_list.boundColumn = field;
    refill();
}

void BoundListBox::refill() {
    if (!m_list.source)
        return;
    const bool wasChanged = isDataChanged();
    const int before = chosenIndex();
    const QVariant keepValue = before >= 0 ? m_list.rows.at(before).value : QVariant();
    m_error.clear();
    // While the row source's row is being edited the list stays as it is; it is read again
    // once that row is written. An unknown field empties it.
    if (!m_list.read(&m_error) && !m_error.isSet())
        return;
    {
        const QSignalBlocker blocker(this);
        clear();
        for (const RowList::Row& row : std::as_const(m_list.rows))
            addItem(row.text);
    }
    // The previous choice is kept only by bound value, since the list box takes no typing.
    choose(m_list.indexOfValue(keepValue));
    rebaseline(wasChanged);
}

void BoundListBox::choose(int index) {
    if (index < 0) {
        clearSelection();
        setCurrentRow(-1);
    } else {
        setCurrentRow(index);
    }
}

int BoundListBox::chosenIndex() const {
    const int i = currentRow();
    // The current row counts only while it is selected, as clearing the selection can leave a
    // current row behind.
    return i >= 0 && item(i)->isSelected() ? i : -1;
}

QVariant BoundListBox::boundValue() const {
    const int i = chosenIndex();
    if (i < 0)
        return QVariant();
    // Without a row source the item's text is the value.
    return m_list.source ? m_list.rows.at(i).value : QVariant(item(i)->text());
}

QString BoundListBox::boundText() const {
    return textOf(boundValue(), nullptr);
}

QString BoundListBox::text() const {
    const int i = chosenIndex();
    return i >= 0 ? item(i)->text() : QString();
}

void BoundListBox::setBoundText(const QString& text) {
    if (m_list.source) {
        choose(m_list.indexOfValue(text));
        return;
    }
    const QList<QListWidgetItem*> found = findItems(text, Qt::MatchFixedString);
    // The first item whose text matches, ignoring case, is chosen.
    choose(found.isEmpty() ? -1 : row(found.first()));
}

QVariant BoundListBox::selectedItem() const {
    const int i = m_list.source ? chosenIndex() : -1;
    return i >= 0 ? m_list.rows.at(i).bookmark : QVariant();
}

void BoundListBox::showValue(const QVariant& value, const db::FieldDef* def) {
    if (m_list.source)
        choose(m_list.indexOfValue(value));
    else
        setBoundText(textOf(value, def));
}

QString BoundListBox::shownState() const {
    // The chosen index alone marks a change, since nothing can be typed.
    return QString::number(chosenIndex());
}

bool BoundListBox::valueToWrite(const db::FieldDef* def, QVariant* value, db::Error* error) const {
    const int i = chosenIndex();
    // Nothing selected writes Null.
    if (i < 0) {
        *value = QVariant();
        return true;
    }
    if (m_list.source) {
        *value = m_list.rows.at(i).value;
        return true;
    }
    // Without a row source the item's text is converted for the target field.
    return valueOf(item(i)->text(), def, value, error);
}

} // namespace bound
