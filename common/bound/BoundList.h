#pragma once

#include "BoundControl.h"
#include "DataSource.h"

#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QVector>

namespace bound {

// The rows a bound list offers: for each row of its RowSource, the ListField's text (shown)
// and the BoundColumn's value (what the DataField gets).
class RowList {
public:
    struct Row {
        QString text;
        QVariant value;
        QVariant bookmark; // of the row in the row source
    };

    QPointer<DataSource> source;
    QString listField;   // empty: the first field
    QString boundColumn; // empty: the list field
    QVector<Row> rows;

    // Reads the row source again. False, rows kept, while its row is being edited (the list
    // is read again once that row is written) or when a field is unknown (*error 3265).
    bool read(db::Error* error);
    // The shown text is itself the value: no bound column, or the list field.
    bool textIsValue() const;
    // Text and key comparisons ignore case, as Jet's do.
    int indexOfText(const QString& text) const;
    int indexOfValue(const QVariant& value) const;
    // Jet's refusal of a value the row source does not hold.
    db::Error notInListError() const;
};

// A bound combo box. With a RowSource its list is the row source's ListField, and choosing a
// row writes that row's BoundColumn into the DataField; BoundText is the bound value of the
// current choice. A typed text that names no row is refused with 3201 when written, unless the
// list field is itself the bound column (then the text is the value); an empty text writes
// Null ("" in a text field that allows it). Without a RowSource the caller's items are a
// choice of texts and the text is the value (an editable combo also takes any typed text).
class BoundComboBox : public QComboBox, public BoundControl {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bound::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(bool DataChanged READ isDataChanged WRITE setDataChanged)
    Q_PROPERTY(bound::DataSource* RowSource READ rowSource WRITE setRowSource)
    Q_PROPERTY(QString ListField READ listField WRITE setListField)
    Q_PROPERTY(QString BoundColumn READ boundColumn WRITE setBoundColumn)
    Q_PROPERTY(QString BoundText READ boundText WRITE setBoundText)

public:
    explicit BoundComboBox(QWidget* parent = nullptr);

    DataSource* rowSource() const { return m_list.source.data(); }
    void setRowSource(DataSource* source);
    QString listField() const { return m_list.listField; }
    void setListField(const QString& field);
    QString boundColumn() const { return m_list.boundColumn; }
    void setBoundColumn(const QString& field);

    // The bound value of the current choice; Null when nothing (or an unknown text) is chosen.
    QVariant boundValue() const;
    QString boundText() const;
    // Chooses the row whose bound value is the text; none (and an empty text) when no row is.
    void setBoundText(const QString& text);
    // Bookmark of the chosen row in the row source; invalid when none is chosen.
    QVariant selectedItem() const;
    // Reads the row source again (done by itself whenever the row source is re-read or a row
    // of it is written or deleted), keeping the current choice.
    void refill();
    const db::Error& lastError() const { return m_error; }

protected:
    void showValue(const QVariant& value, const db::FieldDef* def) override;
    QString shownState() const override;
    bool valueToWrite(const db::FieldDef* def, QVariant* value, db::Error* error) const override;

private:
    int chosenIndex() const;
    void choose(int index, const QString& textIfNone);

    RowList m_list;
    QMetaObject::Connection m_connections[3];
    db::Error m_error;
};

// A bound list box: the same properties as the combo box, and no typing. Nothing selected
// writes Null.
class BoundListBox : public QListWidget, public BoundControl {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bound::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(bool DataChanged READ isDataChanged WRITE setDataChanged)
    Q_PROPERTY(bound::DataSource* RowSource READ rowSource WRITE setRowSource)
    Q_PROPERTY(QString ListField READ listField WRITE setListField)
    Q_PROPERTY(QString BoundColumn READ boundColumn WRITE setBoundColumn)
    Q_PROPERTY(QString BoundText READ boundText WRITE setBoundText)

public:
    explicit BoundListBox(QWidget* parent = nullptr);

    DataSource* rowSource() const { return m_list.source.data(); }
    void setRowSource(DataSource* source);
    QString listField() const { return m_list.listField; }
    void setListField(const QString& field);
    QString boundColumn() const { return m_list.boundColumn; }
    void setBoundColumn(const QString& field);

    QVariant boundValue() const;
    QString boundText() const;
    void setBoundText(const QString& text);
    QVariant selectedItem() const;
    // The chosen row's shown text; empty when none.
    QString text() const;
    void refill();
    const db::Error& lastError() const { return m_error; }

protected:
    void showValue(const QVariant& value, const db::FieldDef* def) override;
    QString shownState() const override;
    bool valueToWrite(const db::FieldDef* def, QVariant* value, db::Error* error) const override;

private:
    int chosenIndex() const;
    void choose(int index);

    RowList m_list;
    QMetaObject::Connection m_connections[3];
    db::Error m_error;
};

} // namespace bound
