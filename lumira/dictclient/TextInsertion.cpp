/*
 * Puts text from an ITextSource into a text field at its selection. InsertFromTextSource wraps the
 * widget in Field and reads the field's whole text and selection. It then lets the source ask the
 * user, and the source may move that selection. InsertText builds the new string and caret, and
 * Field writes both back. InsertText is plain string work.
 */
#include "TextInsertion.h"

#include "ITextSource.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace lumira {

Inserted InsertText(const QString& text, int selStart, int selLength, QString newText) {
    // Clamping keeps left and mid in range whatever the source returned. For example, with a
    // 5-character text, selStart 7 and selLength 3 become 5 and 0, which is an append.
    selStart = qBound(0, selStart, int(text.size()));
    selLength = qBound(0, selLength, int(text.size()) - selStart);
    if (!newText.isEmpty()) {
        // Walks back over spaces and control characters (any code up to ' '). For "Done.  " with
        // selStart 7 it stops at '.', so "see" becomes "See".
        int i = selStart - 1;
        while (i >= 0 && text[i].unicode() <= ' ')
            --i;
        if (i < 0 || text[i] == QLatin1Char('.'))
            newText[0] = newText[0].toUpper();
    }
    return {text.left(selStart) + newText + text.mid(selStart + selLength),
            selStart + int(newText.size())};
}

namespace {

// The three kinds of text field, read and written the same way.
struct Field {
    QLineEdit* line = nullptr;
    QTextEdit* rich = nullptr;
    QPlainTextEdit* plain = nullptr;

    explicit Field(QWidget* w)
        : line(qobject_cast<QLineEdit*>(w)), rich(qobject_cast<QTextEdit*>(w)),
          plain(qobject_cast<QPlainTextEdit*>(w)) {}
    // True only when the widget was one of the three kinds; the other members rely on this.
    bool valid() const { return line || rich || plain; }

    // Only reached for the two rich kinds, so plain is used whenever rich is null.
    QTextCursor cursor() const { return rich ? rich->textCursor() : plain->textCursor(); }
    QString text() const {
        return line ? line->text() : rich ? rich->toPlainText() : plain->toPlainText();
    }
    void selection(int* start, int* length) const {
        if (line) {
            *start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            *length = line->hasSelectedText() ? int(line->selectedText().size()) : 0;
            return;
        }
        const QTextCursor c = cursor();
        *start = c.selectionStart();
        *length = c.selectionEnd() - c.selectionStart();
    }
    void set(const QString& text, int caret) {
        if (line) {
            line->setText(text);
            line->setCursorPosition(caret);
            return;
        }
        if (rich)
            rich->setPlainText(text);
        else
            plain->setPlainText(text);
        // The cursor is taken after the text is replaced, so it refers to the new document before
        // the caret is placed.
        QTextCursor c = cursor();
        c.setPosition(caret);
        if (rich)
            rich->setTextCursor(c);
        else
            plain->setTextCursor(c);
    }
};

} // namespace

bool InsertFromTextSource(QWidget* field, ITextSource& source, QWidget* owner) {
    Field f(field);
    if (!f.valid())
        return false;
    int start = 0;
    int length = 0;
    f.selection(&start, &length);
    const QString text = f.text();
    // The source may change start and length here, and InsertText uses the changed values.
    if (!source.GotText(owner, text, start, length))
        return false;
    const Inserted result = InsertText(text, start, length, source.TextToInsert());
    f.set(result.text, result.caret);
    return true;
}

} // namespace lumira
