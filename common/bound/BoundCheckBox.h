#pragma once

#include "BoundControl.h"
#include "DataSource.h"

#include <QCheckBox>

namespace bound {

// A check box bound to a field, normally YesNo. Null (no current row, or a Null in a number
// field) shows unchecked: a YesNo field cannot hold Null, so the box never offers a third,
// partly checked state that could not be stored. It writes a boolean to a YesNo field and
// Jet's -1 / 0 to any other field.
class BoundCheckBox : public QCheckBox, public BoundControl {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bound::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(bool DataChanged READ isDataChanged WRITE setDataChanged)

public:
    explicit BoundCheckBox(QWidget* parent = nullptr);
    explicit BoundCheckBox(const QString& text, QWidget* parent = nullptr);

protected:
    void showValue(const QVariant& value, const db::FieldDef* def) override;
    QString shownState() const override;
    bool valueToWrite(const db::FieldDef* def, QVariant* value, db::Error* error) const override;
};

} // namespace bound
