// Loaded into a real program by tests (QT_QPA_GENERIC_PLUGINS=clickscript): plays the user's
// clicks. $LUMIRA_CLICK_SCRIPT holds button object names separated by ";"; each is clicked once,
// in order, as soon as a visible window shows it visible and enabled and no modal window is
// open, so a click waits for what the one before it led to.
#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <qgenericplugin.h>

namespace {

class ClickScript : public QObject {
public:
    ClickScript() {
        m_steps =
            qEnvironmentVariable("LUMIRA_CLICK_SCRIPT").split(QLatin1Char(';'), Qt::SkipEmptyParts);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &ClickScript::poll);
        timer->start(50);
    }

private:
    void poll() {
        if (m_steps.isEmpty() || QApplication::activeModalWidget())
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            auto* button = window->findChild<QAbstractButton*>(m_steps.first());
            if (!button || !button->isVisible() || !button->isEnabled())
                continue;
            m_steps.removeFirst();
            // Clicked from the event loop: what it opens may run a loop of its own.
            QPointer<QAbstractButton> guard(button);
            QTimer::singleShot(0, this, [guard]() {
                if (guard)
                    guard->click();
            });
            return;
        }
    }

    QStringList m_steps;
};

} // namespace

class ClickScriptPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "clickscript.json")
public:
    QObject* create(const QString& key, const QString&) override {
        if (key.compare(QLatin1String("clickscript"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new ClickScript;
    }
};

#include "ClickScriptPlugin.moc"
