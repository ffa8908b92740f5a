/*
 * Caps how many characters a text box accepts. A line edit, or the line edit inside an editable
 * combo box, uses the widget's own maximum length. Plain and rich text boxes get a DocumentLimit
 * child object that watches the document and trims what an edit added past the cap. limitToField
 * and CellDelegate both end in limitTextLength: the first with the field's declared size, the
 * second with the model's MaxLengthRole value, read after the default editor data is in place.
 */
#include "TextLimit.h"

#include "RecordsetModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace bound {

namespace {

// Keeps a document at most `limit` characters long by cutting what an edit added beyond it,
// as a line edit's maximum length does.
class DocumentLimit : public QObject {
public:
    // Parented to the box, so it goes when the box goes. The object name lets limitDocument find
    // this limiter again instead of adding a second one.
    DocumentLimit(QObject* owner, QTextDocument* document) : QObject(owner), m_doc(document) {
        setObjectName(QStringLiteral("bound_DocumentLimit"));
        connect(document, &QTextDocument::contentsChange, this, &DocumentLimit::changed);
    }
    void setLimit(int limit) { m_limit = limit; }
    // characterCount includes the document's closing paragraph separator, hence the minus one.
    // Once the document is gone the QPointer is null and the length reads 0.
    int length() const { return m_doc ? m_doc->characterCount() - 1 : 0; }

private:
    // Example: limit 10, the document holds 8, and 5 characters are pasted at position 3. The
    // length is 13, so cut = min(3, 5) = 3. The cursor goes to 8 and selects back to 5, removing
    // the last three pasted characters. The guard skips the change that the removal itself
    // reports.
    void changed(int position, int, int added) {
        if (m_limit <= 0 || m_cutting || added <= 0 || !m_doc)
            return;
        // The cut never exceeds what this edit added, so text that was there before the edit is
        // never removed.
        const int cut = qMin(length() - m_limit, added);
        if (cut <= 0)
            return;
        m_cutting = true;
        QTextCursor c(m_doc);
        c.setPosition(qMin(position + added, length()));
        c.setPosition(qMax(0, c.position() - cut), QTextCursor::KeepAnchor);
        c.removeSelectedText();
        m_cutting = false;
    }

    QPointer<QTextDocument> m_doc;
    int m_limit = 0;
    bool m_cutting = false;
};

// With no limiter yet and no limit wanted, nothing is created. Lifting the limit sets 0, which
// makes changed ignore every edit.
void limitDocument(QWidget* box, QTextDocument* document, int limit) {
    auto* l = box->findChild<DocumentLimit*>(QStringLiteral("bound_DocumentLimit"),
                                             Qt::FindDirectChildrenOnly);
    if (!l) {
        if (limit <= 0)
            return;
        l = new DocumentLimit(box, document);
    }
    // As with line edits, the limit is never set below what the box holds now.
    l->setLimit(limit > 0 ? qMax(limit, l->length()) : 0);
}

} // namespace

// Only a Text column with a positive size gives a limit; a null definition, a memo or any other
// kind gives 0.
int maxTextLength(const db::FieldDef* def) {
    return def && def->type == db::dbText && def->size > 0 ? def->size : 0;
}

void limitTextLength(QWidget* box, int limit) {
    QLineEdit* line = qobject_cast<QLineEdit*>(box);
    if (auto* combo = qobject_cast<QComboBox*>(box))
        line = combo->lineEdit();
    if (line) {
        // 32767 is the line edit's own "no limit".
        const int n = limit > 0 ? qMax(limit, int(line->text().size())) : 32767;
        // Returning early here skips the text being put in again when nothing would change.
        if (line->maxLength() == n)
            return;
        // Setting it puts the text in again: keep the caret, the selection and the modified flag.
        const int start = line->selectionStart();
        const int length = line->selectionLength();
        const int cursor = line->cursorPosition();
        const bool modified = line->isModified();
        line->setMaxLength(n);
        if (start >= 0)
            line->setSelection(start, length);
        else
            line->setCursorPosition(cursor);
        line->setModified(modified);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        limitDocument(plain, plain->document(), limit);
    } else if (auto* rich = qobject_cast<QTextEdit*>(box)) {
        limitDocument(rich, rich->document(), limit);
    }
}

void limitToField(QWidget* box, const db::FieldDef* def) {
    if (def)
        limitTextLength(box, maxTextLength(def));
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    QStyledItemDelegate::setEditorData(editor, index);
    limitTextLength(editor, index.data(RecordsetModel::MaxLengthRole).toInt());
}

} // namespace bound
