#pragma once

#include <QChar>
#include <QObject>
#include <QString>

class QKeyEvent;
class QLineEdit;

namespace lumira {

// Whether a typed character passes into a number box: backspace and the digits 0-9 always,
// "." only when dotAllowed, "-" only when minusAllowed; anything else is swallowed.
bool NumericKeyFilter(QChar key, bool dotAllowed, bool minusAllowed);

// The same for a key press. Keys that type no character (arrows, Delete, Home, function keys),
// Tab, Return, Escape and shortcuts with Ctrl, Alt or Meta pass, so that navigation, the
// default button and copy/paste keep working.
bool NumericKeyFilter(const QKeyEvent* event, bool dotAllowed, bool minusAllowed);

// Swallows the key presses NumericKeyFilter refuses in the box it watches.
class NumericKeyEventFilter : public QObject {
    Q_OBJECT
public:
    NumericKeyEventFilter(bool dotAllowed, bool minusAllowed, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_dotAllowed;
    bool m_minusAllowed;
};
// Installs a NumericKeyEventFilter owned by the box.
NumericKeyEventFilter* InstallNumericKeyFilter(QLineEdit* box, bool dotAllowed, bool minusAllowed);

// A number greater than 0 ("2", " 2.5 ", "1e3"); surrounding spaces are allowed.
bool IsPositiveNumber(const QString& text);

// "a-b" with a "-" after the first character: both a and b positive numbers. Otherwise the
// text after a leading "-", or the whole text, must be a positive number ("-5" is true).
bool IsPositiveRange(const QString& text);

} // namespace lumira
