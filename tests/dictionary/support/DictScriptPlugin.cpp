// Loaded into a real dictionary server by tests (QT_QPA_GENERIC_PLUGINS=dictscript): plays the
// user's part in its lookup window. $LUMIRA_DICT_SCRIPT holds steps separated by ";":
//   type:TEXT          keys typed into the focused control, one by one
//   key:NAME           Return, Escape or Alt+DIGIT
//   add:KEYWORDS|TEXT  the add button, then the edit window filled in and saved
// A step runs once the lookup window is shown and its last refresh has run (its background
// timer is idle), so every step sees what the one before it led to.
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <qgenericplugin.h>

namespace {

class DictScript : public QObject {
public:
    DictScript() {
        m_steps =
            qEnvironmentVariable("LUMIRA_DICT_SCRIPT").split(QLatin1Char(';'), Qt::SkipEmptyParts);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &DictScript::poll);
        timer->start(20);
    }

private:
    static QWidget* lookupWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmDictionary") && w->isVisible())
                return w;
        return nullptr;
    }

    static void key(QWidget* target, int code, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, mods, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, code, mods, text);
        QApplication::sendEvent(target, &release);
    }

    void poll() {
        if (m_steps.isEmpty() || QApplication::activeModalWidget())
            return;
        QWidget* window = lookupWindow();
        if (!window)
            return;
        auto* timer = window->findChild<QTimer*>(QStringLiteral("tmrBackground"));
        if (timer && timer->isActive())
            return;
        QWidget* focus = window->findChild<QWidget*>(QStringLiteral("txtKeywords"));
        const QString step = m_steps.takeFirst();
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("type:"))) {
            for (QChar c : arg) {
                const int code = c.isLetter()  ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                 : c.isDigit() ? Qt::Key_0 + (c.unicode() - '0')
                                               : c.unicode();
                key(focus, code, Qt::NoModifier, QString(c));
            }
        } else if (step == QLatin1String("key:Return")) {
            key(focus, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        } else if (step == QLatin1String("key:Escape")) {
            key(focus, Qt::Key_Escape, Qt::NoModifier, QString());
        } else if (step.startsWith(QLatin1String("key:Alt+"))) {
            key(focus, Qt::Key_0 + arg.right(1).toInt(), Qt::AltModifier, QString());
        } else if (step.startsWith(QLatin1String("add:"))) {
            const QString keywords = arg.section(QLatin1Char('|'), 0, 0);
            const QString text = arg.section(QLatin1Char('|'), 1);
            QTimer::singleShot(0, this, [keywords, text] {
                QWidget* edit = QApplication::activeModalWidget();
                if (!edit)
                    return;
                edit->findChild<QPlainTextEdit*>(QStringLiteral("txtKeywords"))
                    ->setPlainText(keywords);
                edit->findChild<QPlainTextEdit*>(QStringLiteral("txtPhraseText"))
                    ->setPlainText(text);
                edit->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
            });
            window->findChild<QPushButton*>(QStringLiteral("cmdAddPhrase"))->click();
        }
    }

    QStringList m_steps;
};

} // namespace

class DictScriptPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "dictscript.json")
public:
    QObject* create(const QString& key, const QString&) override {
        if (key.compare(QLatin1String("dictscript"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new DictScript;
    }
};

#include "DictScriptPlugin.moc"
