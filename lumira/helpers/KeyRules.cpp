/*
 * Limits what can be typed into number boxes and checks finished number texts. The QChar overload
 * judges one character. The key-event overload lets control and non-typing keys through and checks
 * each typed character with the QChar overload. NumericKeyEventFilter applies this to a box's key
 * presses, and InstallNumericKeyFilter parents it to the box. IsPositiveNumber and IsPositiveRange
 * read text in the C locale.
 */
#include "KeyRules.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <cmath>

namespace lumira {

bool NumericKeyFilter(QChar key, bool dotAllowed, bool minusAllowed) {
    if (key == QLatin1Char('\b'))
        return true;
    if (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
        return true;
    if (key == QLatin1Char('.'))
        return dotAllowed;
    if (key == QLatin1Char('-'))
        return minusAllowed;
    return false;
}

bool NumericKeyFilter(const QKeyEvent* event, bool dotAllowed, bool minusAllowed) {
    // A null event is let through.
    if (!event)
        return true;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    switch (event->key()) {
    case Qt::Key_Backspace:
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        break;
    }
    const QString text = event->text();
    // A key whose text is empty or starts with a non-printing character inserts nothing, so it
    // passes.
    if (text.isEmpty() || !text.at(0).isPrint())
        return true; // types nothing
    // A key that types several characters passes only if every one of them passes.
    for (QChar c : text) {
        if (!NumericKeyFilter(c, dotAllowed, minusAllowed))
            return false;
    }
    return true;
}

NumericKeyEventFilter::NumericKeyEventFilter(bool dotAllowed, bool minusAllowed, QObject* parent)
    : QObject(parent), m_dotAllowed(dotAllowed), m_minusAllowed(minusAllowed) {}

bool NumericKeyEventFilter::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the press, so the box never sees it; events other than KeyPress go
    // on as usual.
    if (event->type() == QEvent::KeyPress &&
        !NumericKeyFilter(static_cast<QKeyEvent*>(event), m_dotAllowed, m_minusAllowed))
        return true;
    return QObject::eventFilter(watched, event);
}

NumericKeyEventFilter* InstallNumericKeyFilter(QLineEdit* box, bool dotAllowed, bool minusAllowed) {
    auto* filter = new NumericKeyEventFilter(dotAllowed, minusAllowed, box);
    box->installEventFilter(filter);
    return filter;
}

bool IsPositiveNumber(const QString& text) {
    bool ok = false;
    // The C locale always reads "." as the decimal point, whatever the user's locale. isfinite
    // keeps out infinite and NaN results.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v) && v > 0;
}

bool IsPositiveRange(const QString& text) {
    // The search starts at index 1, so a leading minus is never taken as the range dash. "2-5"
    // checks "2" and "5", while "-2-5" splits at index 2 and fails on "-2".
    const int dash = int(text.indexOf(QLatin1Char('-'), 1));
    if (dash > 0)
        return IsPositiveNumber(text.left(dash)) && IsPositiveNumber(text.mid(dash + 1));
    // With no later dash, a leading "-" is skipped: "-5" checks "5" and passes.
    if (text.startsWith(QLatin1Char('-')))
        return IsPositiveNumber(text.mid(1));
    return IsPositiveNumber(text);
}

} // namespace lumira
