#pragma once

#include <QString>

class QWidget;

namespace lumira {

class ITextSource;

struct Inserted {
    QString text;
    int caret = 0;
};

// text with newText in place of its selection; newText starts with a capital at the start of
// the text or after a full stop (whatever spaces, tabs or line breaks lie between).
Inserted InsertText(const QString& text, int selStart, int selLength, QString newText);

// Runs a text source against field (a QLineEdit, QTextEdit or QPlainTextEdit; anything else is
// left alone) with owner as the window the lookup belongs to. True when text was inserted.
bool InsertFromTextSource(QWidget* field, ITextSource& source, QWidget* owner);

} // namespace lumira
