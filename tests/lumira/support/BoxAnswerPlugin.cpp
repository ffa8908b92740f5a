// Loaded into the real program by tests (QT_QPA_GENERIC_PLUGINS=boxanswer): every message box
// shown is written to $LUMIRA_BOX_LOG as "title|text" (line ends as \n) and answered with the
// next of the comma-separated buttons in $LUMIRA_BOX_ANSWERS ("ok", "cancel", "yes", "no");
// once they are used up, boxes stay open. With $LUMIRA_SHOWN_LOG set, the object name of every
// other top-level window shown is written there, a line each: tests wait for "frmMain" to know
// the start-up is through.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <qgenericplugin.h>

namespace {

class BoxAnswer : public QObject {
public:
    BoxAnswer() {
        const QString answers = qEnvironmentVariable("LUMIRA_BOX_ANSWERS");
        if (!answers.isEmpty())
            m_answers = answers.split(QLatin1Char(','));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show)
            return false;
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box) {
            recordWindow(watched);
            return false;
        }
        if (m_seen.contains(box))
            return false;
        m_seen << box;
        record(box);
        if (!m_answers.isEmpty()) {
            const QString answer = m_answers.takeFirst();
            QPointer<QMessageBox> guard(box);
            QTimer::singleShot(0, this, [guard, answer]() {
                if (guard)
                    press(guard, answer);
            });
        }
        return false;
    }

private:
    static void recordWindow(const QObject* watched) {
        const auto* w = qobject_cast<const QWidget*>(watched);
        if (!w || !w->isWindow() || w->objectName().isEmpty() ||
            qEnvironmentVariableIsEmpty("LUMIRA_SHOWN_LOG"))
            return;
        QFile log(qEnvironmentVariable("LUMIRA_SHOWN_LOG"));
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write(w->objectName().toUtf8() + '\n');
    }

    static void record(const QMessageBox* box) {
        QFile log(qEnvironmentVariable("LUMIRA_BOX_LOG"));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        QString text = box->text();
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        log.write((box->windowTitle() + QLatin1Char('|') + text + QLatin1Char('\n')).toUtf8());
    }

    static void press(QMessageBox* box, const QString& answer) {
        const QMessageBox::StandardButton wanted =
            answer == QLatin1String("cancel") ? QMessageBox::Cancel
            : answer == QLatin1String("yes")  ? QMessageBox::Yes
            : answer == QLatin1String("no")   ? QMessageBox::No
                                              : QMessageBox::Ok;
        if (QAbstractButton* b = box->button(wanted))
            b->click();
    }

    QStringList m_answers;
    QList<QPointer<QMessageBox>> m_seen;
};

} // namespace

class BoxAnswerPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "boxanswer.json")
public:
    QObject* create(const QString& key, const QString&) override {
        if (key.compare(QLatin1String("boxanswer"), Qt::CaseInsensitive) != 0)
            return nullptr;
        auto* answer = new BoxAnswer;
        QCoreApplication::instance()->installEventFilter(answer);
        return answer;
    }
};

#include "BoxAnswerPlugin.moc"
