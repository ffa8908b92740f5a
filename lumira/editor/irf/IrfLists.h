#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace editor {

// One intervention list: its code (also the stem of its fields: code + 1, code + 2, ...), the
// heading it sits under and its items in order.
struct IrfListDef {
    QString code;
    QString heading;
    QStringList items;
    // Row captions beside the list (the impact lists), empty for the others.
    QStringList rowCaptions;
};

// The thirteen lists, in page order.
const QVector<IrfListDef>& IrfListDefs();
const IrfListDef* FindIrfList(const QString& code);
// Field of an item: code + 1-based item number.
QString IrfFieldName(const QString& code, int itemIndex);

// The review's drug numbers (SeqAdd of its current drugs). A number beyond the table, or not
// positive, counts as not existing.
class ExistingDrugNumbers {
public:
    void clear();
    // Sized to the highest number + 20 and grown when needed.
    void reset(const QVector<int>& numbers);
    void set(int number);
    bool contains(int number) const;
    int capacity() const { return int(m_flags.size()); }

private:
    QVector<bool> m_flags;
};

// Operations on a field value: drug numbers joined by commas, ascending, no repeats; Null or
// empty when the item applies to no drug.
struct IrfListResult {
    QString value;
    bool present = false; // n was in the value before the operation
    bool changed = false; // the value differs from what was given
};

bool IrfListContains(const QVariant& value, int n);
// Null or empty becomes n. When n is present nothing changes. Otherwise the value is rebuilt
// with n (which stays even when it is not an existing number).
IrfListResult IrfListAdd(const QVariant& value, int n, const ExistingDrugNumbers& existing);
// A value without n is left as it is; otherwise it is rebuilt without n.
IrfListResult IrfListRemove(const QVariant& value, int n, const ExistingDrugNumbers& existing);
// The value rebuilt: parts that are not whole numbers dropped, numbers of drugs that no longer
// exist dropped, ascending, once each.
QString IrfListTidy(const QString& value, const ExistingDrugNumbers& existing);

// Keyboard movement between the lists.
enum class IrfMove { Up, Down, Left, Right };
struct IrfMoveTarget {
    QString code; // empty: the key stays with the list
    int item = -1;
};
// Where a key on item `item` of list `code` (which has `itemCount` items) goes.
IrfMoveTarget IrfMoveFor(const QString& code, IrfMove key, int item, int itemCount);
QString IrfNeighbour(const QString& code, IrfMove key);

} // namespace editor
