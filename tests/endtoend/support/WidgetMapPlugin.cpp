// Loaded into the real programs by the end-to-end test (QT_QPA_GENERIC_PLUGINS=widgetmap): tells
// the test where things are on the screen, so that it can click them with the X server's own
// input. It only reads: every visible window, its named widgets, the texts of its message boxes
// and the visible cells of its views are written, with their screen rectangles, to
// $LUMIRA_WIDGET_MAP/<program>-<pid>.map whenever they change. Nothing is ever pressed or set.
//   W <title> <rect> <class> <objectName> <active>   a visible window
//   C <objectName> <rect> <enabled> <class> <text>    a named widget inside it
//   B <text> <rect> <enabled>                         a button without a name (message boxes)
//   M <text>                                          a message box's text
//   I <view objectName> <row> <column> <text> <rect> <selected>  a cell of a view (rows of
//                                                    collapsed branches left out)
//   T <tab bar owner> <index> <text> <rect>           a tab
// Fields are separated by tabs; line ends in texts are written as \n; <rect> is x y w h.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <qgenericplugin.h>

namespace {

QString clean(QString s) {
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QString());
    return s;
}

QString rect(const QWidget* w, const QRect& local) {
    const QPoint p = w->mapToGlobal(local.topLeft());
    return QStringLiteral("%1 %2 %3 %4")
        .arg(p.x())
        .arg(p.y())
        .arg(local.width())
        .arg(local.height());
}

QString textOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return e->toPlainText().left(200);
    if (auto* e = qobject_cast<const QTextEdit*>(w))
        return e->toPlainText().left(200);
    return QString();
}

class WidgetMap : public QObject {
public:
    WidgetMap() {
        const QString folder = qEnvironmentVariable("LUMIRA_WIDGET_MAP");
        if (folder.isEmpty())
            return;
        m_path = QDir(folder).filePath(QStringLiteral("%1-%2.map")
                                           .arg(QCoreApplication::applicationName())
                                           .arg(QCoreApplication::applicationPid()));
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &WidgetMap::write);
        timer->start(100);
        // A program that has ended shows nothing.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this]() { QFile::remove(m_path); });
    }

private:
    void cells(QStringList& out, QAbstractItemView* view, const QModelIndex& parent, int& budget) {
        const QAbstractItemModel* model = view->model();
        if (!model)
            return;
        auto* tree = qobject_cast<QTreeView*>(view);
        for (int r = 0; r < model->rowCount(parent) && budget > 0; ++r) {
            for (int c = 0; c < model->columnCount(parent) && budget > 0; ++c) {
                const QModelIndex i = model->index(r, c, parent);
                const QRect vr = view->visualRect(i);
                // Rows scrolled out of sight are listed too: a folder list's rows load in the
                // background, and the test waits for them before it types a name.
                if (vr.isValid()) {
                    --budget;
                    const bool selected =
                        view->selectionModel() && view->selectionModel()->isSelected(i);
                    out << QStringLiteral("I\t%1\t%2\t%3\t%4\t%5\t%6")
                               .arg(view->objectName())
                               .arg(r)
                               .arg(c)
                               .arg(clean(i.data().toString()), rect(view->viewport(), vr))
                               .arg(selected ? 1 : 0);
                }
            }
            const QModelIndex first = model->index(r, 0, parent);
            if (tree && tree->isExpanded(first))
                cells(out, view, first, budget);
        }
    }

    void write() {
        QStringList out;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || top->windowType() == Qt::ToolTip)
                continue;
            out << QStringLiteral("W\t%1\t%2\t%3\t%4\t%5")
                       .arg(clean(top->windowTitle()), rect(top, top->rect()),
                            QLatin1String(top->metaObject()->className()), top->objectName())
                       .arg(top->isActiveWindow() ? 1 : 0);
            if (auto* box = qobject_cast<QMessageBox*>(top))
                out << QStringLiteral("M\t") + clean(box->text());
            for (QWidget* w : top->findChildren<QWidget*>()) {
                // A dialog owned by this window is a window of its own, listed for itself.
                if (!w->isVisible() || w->window() != top)
                    continue;
                if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
                    out << QStringLiteral("C\t%1\t%2\t%3\t%4\t%5")
                               .arg(w->objectName(), rect(w, w->rect()))
                               .arg(w->isEnabled() ? 1 : 0)
                               .arg(QLatin1String(w->metaObject()->className()), clean(textOf(w)));
                else if (auto* b = qobject_cast<QAbstractButton*>(w))
                    out << QStringLiteral("B\t%1\t%2\t%3")
                               .arg(clean(b->text()), rect(b, b->rect()))
                               .arg(b->isEnabled() ? 1 : 0);
                if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
                    int budget = 400;
                    cells(out, view, view->rootIndex(), budget);
                }
                if (auto* tabs = qobject_cast<QTabBar*>(w)) {
                    const QString owner =
                        tabs->parentWidget() ? tabs->parentWidget()->objectName() : QString();
                    for (int t = 0; t < tabs->count(); ++t)
                        out << QStringLiteral("T\t%1\t%2\t%3\t%4")
                                   .arg(owner)
                                   .arg(t)
                                   .arg(clean(tabs->tabText(t)), rect(tabs, tabs->tabRect(t)));
                }
            }
        }
        const QString text = out.join(QLatin1Char('\n')) + QLatin1Char('\n');
        if (text == m_last)
            return;
        QSaveFile f(m_path);
        if (f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0 && f.commit())
            m_last = text;
    }

    QString m_path;
    QString m_last;
};

} // namespace

class WidgetMapPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "widgetmap.json")
public:
    QObject* create(const QString& key, const QString&) override {
        if (key.compare(QLatin1String("widgetmap"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new WidgetMap;
    }
};

#include "WidgetMapPlugin.moc"
