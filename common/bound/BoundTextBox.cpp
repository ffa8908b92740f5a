#include "BoundTextBox.h"

#include "FieldText.h"

namespace bound {

BoundLineEdit::BoundLineEdit(QWidget* parent) : QLineEdit(parent) {}

void BoundLineEdit::showValue(const QVariant& value, const db::FieldDef* def) {
    setText(textOf(value, def));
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
    setPlainText(textOf(value, def));
}

QString BoundPlainTextEdit::shownState() const {
    return toPlainText();
}

bool BoundPlainTextEdit::valueToWrite(const db::FieldDef* def, QVariant* value,
                                      db::Error* error) const {
    return valueOf(toPlainText(), def, value, error);
}

BoundTextEdit::BoundTextEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
}

void BoundTextEdit::showValue(const QVariant& value, const db::FieldDef* def) {
    setPlainText(textOf(value, def));
}

QString BoundTextEdit::shownState() const {
    return toPlainText();
}

bool BoundTextEdit::valueToWrite(const db::FieldDef* def, QVariant* value, db::Error* error) const {
    return valueOf(toPlainText(), def, value, error);
}

} // namespace bound
