/*
 * Shows a stored value as a two-state check box and hands back what to store: a plain boolean for
 * a boolean field or when no field definition is given, otherwise db::Values::boolToStorage's
 * form.
 */
#include "BoundCheckBox.h"

#include "FieldText.h"
#include "db/Values.h"

namespace bound {

BoundCheckBox::BoundCheckBox(QWidget* parent) : QCheckBox(parent) {}

BoundCheckBox::BoundCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void BoundCheckBox::showValue(const QVariant& value, const db::FieldDef*) {
    // Tristate is switched off on every load, so the box only ever holds checked or unchecked,
    // whatever value arrives.
    setTristate(false);
    setChecked(truthOf(value));
}

QString BoundCheckBox::shownState() const {
    // Two texts cover both states; BoundControl compares this text with the one taken at load to
    // see a change.
    return isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

bool BoundCheckBox::valueToWrite(const db::FieldDef* def, QVariant* value, db::Error*) const {
    if (!def || def->type == db::dbBoolean)
        *value = isChecked();
    else
        *value = db::Values::boolToStorage(isChecked());
    return true;
}

} // namespace bound
