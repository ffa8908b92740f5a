/*
 * Binds a control to a DataSource and field, and tracks change by comparing the control's current
 * shownState text with the text taken when it was last loaded. A forced flag, raised by
 * setDataChanged(true), also marks it changed.
 */
#include "BoundControl.h"

#include "DataSource.h"

namespace bound {

BoundControl::~BoundControl() {
    // Detaching here stops the source addressing a control that is being destroyed.
    if (m_source)
        m_source->detach(this);
}

void BoundControl::setDataField(const QString& field) {
    if (field == m_field)
        return;
    m_field = field;
    if (m_source)
        m_source->updateControl(this);
}

void BoundControl::setDataSource(DataSource* source) {
    if (source == m_source)
        return;
    // The old source is detached before the new one is attached, so only one source holds this
    // control.
    if (m_source)
        m_source->detach(this);
    m_source = source;
    if (source) {
        source->attach(this);
        // The new source refreshes this control at once, so it shows that source's current row.
        source->updateControl(this);
    }
}

bool BoundControl::isDataChanged() const {
    return m_forced || shownState() != m_loaded;
}

void BoundControl::setDataChanged(bool changed) {
    m_forced = changed;
    if (!changed)
        m_loaded = shownState();
}

void BoundControl::load(const QVariant& value, const db::FieldDef* def) {
    showValue(value, def);
    // The baseline is taken after showing, so the freshly loaded value counts as unchanged.
    m_loaded = shownState();
    m_forced = false;
}

void BoundControl::rebaseline(bool wasChanged) {
    // A changed control keeps its old baseline, so the user's edit still reads as changed.
    if (!wasChanged) {
        m_loaded = shownState();
        m_forced = false;
    }
}

} // namespace bound
