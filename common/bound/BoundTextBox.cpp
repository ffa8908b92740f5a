/*
 * Three text boxes that show a field value of the current row as text and turn their text back
 * into a value to write, all through the shared conversions textOf and valueOf. showValue fills a
 * box from the row, shownState reports what it shows, and valueToWrite converts the text for the
 * data source. Each box lifts its character limit before filling and sets it again afterwards.
 */
#include "BoundTextBox.h"

#include "FieldText.h"
#include "TextLimit.h"

namespace bound {

BoundLineEdit::BoundLineEdit(QWidget* parent) : QLineEdit(parent) {}

void BoundLineEdit::showValue(const QVariant& value, const db::FieldDef* def) {
    const QString text = textOf(value, def);
    // The field's size and the window's own limit combine into the smaller of the two when both
    // are set, else whichever is set; e.g. a field of 50 with an input limit of 10 gives 10, and a
    // field limit of 0 with an input limit of 10 also gives 10.
    int limit = maxTextLength(def);
    if (m_inputLimit > 0)
        limit = limit > 0 ? qMin(limit, m_inputLimit) : m_inputLimit;
    // Raised before the text goes in, so that a stored text is never cut.
    if (def)
        limitTextLength(this, limit > 0 ? qMax(limit, int(text.size())) : 0);
    setText(text);
    // The combined limit goes back on after the text, so typing cannot lengthen a text that was
    // already longer; e.g. a stored 60-character text under a limit of 50 still shows whole.
    if (def)
        limitTextLength(this, limit);
    // Loading is not an edit: the box starts unmodified and shows the start of its text.
    setModified(false);
    setCursorPosition(0);
}

QString BoundLineEdit::shownState() const {
    return text();
}

bool BoundLineEdit::valueToWrite(const db::FieldDef* def, QVariant* value, db::Error* error) const {
    return valueOf(text(), def, value, error);
}

BoundPlainTextEdit::BoundPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void BoundPlainTextEdit::showValue(const QVariant& value, const db::FieldDef* def) {
    // The old limit is lifted before the new text goes in, so the stored text is not cut by a
    // limit left from another row; limitToField then applies this field's size.
    if (def)
        limitTextLength(this, 0);
    setPlainText(textOf(value, def));
    limitToField(this, def);
}

QString BoundPlainTextEdit::shownState() const {
    return toPlainText();
}

bool BoundPlainTextEdit::valueToWrite(const db::FieldDef* def, QVariant* value,
                                      db::Error* error) const {
    return valueOf(toPlainText(), def, value, error);
}

// Refusing rich text keeps pasted markup out of the box, since shownState and valueToWrite read
// plain text only.
BoundTextEdit::BoundTextEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
}

void BoundTextEdit::showValue(const QVariant& value, const db::FieldDef* def) {
    if (def)
        limitTextLength(this, 0);
    setPlainText(textOf(value, def));
    limitToField(this, def);
}

QString BoundTextEdit::shownState() const {
    return toPlainText();
}

bool BoundTextEdit::valueToWrite(const db::FieldDef* def, QVariant* value, db::Error* error) const {
    return valueOf(toPlainText(), def, value, error);
}

} // namespace bound
