#pragma once

#include "BoundControl.h"
#include "DataSource.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// Text boxes bound to a field of a data source's current row. What they show and what their
// text writes follow bound/FieldText.h: dates in DateFormat, Null as an empty box, an emptied
// box as Null (or "" in a text field that allows zero-length text). A box takes no more
// characters than its field holds (bound/TextLimit.h).
namespace bound {

class BoundLineEdit : public QLineEdit, public BoundControl {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bound::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(bool DataChanged READ isDataChanged WRITE setDataChanged)

public:
    explicit BoundLineEdit(QWidget* parent = nullptr);

    // A narrower limit of the window's own (a count typed in digits); the field's size still
    // applies. 0: none.
    void setInputLimit(int limit) { m_inputLimit = limit; }

protected:
    void showValue(const QVariant& value, const db::FieldDef* def) override;
    QString shownState() const override;
    bool valueToWrite(const db::FieldDef* def, QVariant* value, db::Error* error) const override;

private:
    int m_inputLimit = 0;
};

// A memo box: plain text, several lines.
class BoundPlainTextEdit : public QPlainTextEdit, public BoundControl {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bound::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(bool DataChanged READ isDataChanged WRITE setDataChanged)

public:
    explicit BoundPlainTextEdit(QWidget* parent = nullptr);

protected:
    void showValue(const QVariant& value, const db::FieldDef* def) override;
    QString shownState() const override;
    bool valueToWrite(const db::FieldDef* def, QVariant* value, db::Error* error) const override;
};

// The same on a QTextEdit, which takes plain text only: the field holds no markup.
class BoundTextEdit : public QTextEdit, public BoundControl {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bound::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(bool DataChanged READ isDataChanged WRITE setDataChanged)

public:
    explicit BoundTextEdit(QWidget* parent = nullptr);

protected:
    void showValue(const QVariant& value, const db::FieldDef* def) override;
    QString shownState() const override;
    bool valueToWrite(const db::FieldDef* def, QVariant* value, db::Error* error) const override;
};

} // namespace bound
