#pragma once

#include "db/Catalog.h"
#include "db/DbError.h"

#include <QPointer>
#include <QString>
#include <QVariant>

namespace bound {

class DataSource;

// What every bound control shares: the field it shows (DataField), the source whose current
// row it shows (DataSource), and whether the user changed it since it was loaded
// (DataChanged). The source loads it on every reposition and writes it back, when changed,
// as part of the current row.
class BoundControl {
public:
    virtual ~BoundControl();
    BoundControl(const BoundControl&) = delete;
    BoundControl& operator=(const BoundControl&) = delete;

    QString dataField() const { return m_field; }
    void setDataField(const QString& field);
    DataSource* dataSource() const { return m_source.data(); }
    void setDataSource(DataSource* source);

    // True when what the control shows differs from what it was loaded with, or after
    // setDataChanged(true). setDataChanged(false) takes the shown value as the loaded one,
    // so it is not written.
    bool isDataChanged() const;
    void setDataChanged(bool changed);

protected:
    BoundControl() = default;
    // Shows a stored value (Null when the source has no current row).
    virtual void showValue(const QVariant& value, const db::FieldDef* def) = 0;
    // A text that changes whenever the shown value does.
    virtual QString shownState() const = 0;
    // The value to write for what is shown. False, with *error set, when it cannot be stored.
    virtual bool valueToWrite(const db::FieldDef* def, QVariant* value, db::Error* error) const = 0;
    // Shows a value and takes it as the loaded one.
    void load(const QVariant& value, const db::FieldDef* def);
    // After the control rebuilt what it shows without the user (a list filled again): an
    // unchanged control takes the new state as loaded, a changed one stays changed.
    void rebaseline(bool wasChanged);

private:
    friend class DataSource;
    QPointer<DataSource> m_source;
    QString m_field;
    QString m_loaded;
    bool m_forced = false;
};

} // namespace bound
