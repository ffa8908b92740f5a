// Loaded into the real program by the kill harness (QT_QPA_GENERIC_PLUGINS=lumiradriver): works
// the main window and the review editor as a person would, at random, and writes what it is
// about to do and what it has done to $LUMIRA_DRIVER_JOURNAL, one line each, synced before the
// next step, so that a check after the program was killed knows which reviews were in change.
//   loaded                    the loading window has done its steps (told to hand over now)
//   ready                     the main window is up
//   new                       a new review is being made (the editor opens on it)
//   edit <id> <tag> <n>       the editor (on review <id>, "new" for a new one) is about to get
//                             n drug rows named D<tag>-1... typed into the drugs grid, each
//                             written as the grid leaves it, then <tag> typed into every box
//                             of $LUMIRA_DRIVER_BOXES (text boxes over several tables), saved
//                             as the editor closes
//   saved <id> <tag>          that save is through and the main window is back
//   cancelled <id> <tag>      the editor asked to cancel the review instead, and was told Yes
//   next <id> / nextdone      the next review of <id> is being made / made and saved
//   delete <id> / deleted     the review is being deleted / deleted
//   import <file> / imported  the exchange file is being imported / imported
// Message boxes are answered Yes or OK; the import's file dialog gets $LUMIRA_DRIVER_IMPORT;
// any other dialog is closed. The loading window's hand-over deadline is moved to now.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <qgenericplugin.h>

#include <unistd.h>

namespace {

class Driver : public QObject {
public:
    Driver()
        : m_journal(qEnvironmentVariable("LUMIRA_DRIVER_JOURNAL")),
          m_import(qEnvironmentVariable("LUMIRA_DRIVER_IMPORT")),
          m_boxes(qEnvironmentVariable("LUMIRA_DRIVER_BOXES")
                      .split(QLatin1Char(','), Qt::SkipEmptyParts)),
          m_rng(quint32(qEnvironmentVariableIntValue("LUMIRA_DRIVER_SEED"))) {
        m_journal.open(QIODevice::WriteOnly | QIODevice::Append);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &Driver::step);
        timer->start(30);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show)
            return false;
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            // Yes to "do you wish to CANCEL this review?" rolls the save back.
            if (box->text().contains(QLatin1String("CANCEL")))
                m_cancelled = true;
            QPointer<QMessageBox> guard(box);
            QTimer::singleShot(0, this, [guard]() {
                if (!guard)
                    return;
                QAbstractButton* b = guard->button(QMessageBox::Yes);
                if (!b)
                    b = guard->button(QMessageBox::Ok);
                if (!b && !guard->buttons().isEmpty())
                    b = guard->buttons().first();
                if (b)
                    b->click();
            });
        } else if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
            QPointer<QFileDialog> guard(dialog);
            const QString file = m_import;
            QTimer::singleShot(0, this, [guard, file]() {
                if (!guard)
                    return;
                guard->selectFile(file);
                QMetaObject::invokeMethod(guard.data(), "accept");
            });
        } else if (auto* other = qobject_cast<QDialog*>(watched); other && other->isModal()) {
            // A lookup or a purpose window: closed as Escape would.
            QPointer<QDialog> guard(other);
            QTimer::singleShot(0, this, [guard]() {
                if (guard)
                    guard->reject();
            });
        }
        return false;
    }

private:
    enum State { Starting, Idle, Editing, Saving, Nexting, Closing };

    void write(const QString& line) {
        m_journal.write(line.toUtf8() + '\n');
        m_journal.flush();
        ::fsync(m_journal.handle());
    }

    static QWidget* topLevel(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name))
                return w;
        return nullptr;
    }
    static bool modalOpen() { return QApplication::activeModalWidget() != nullptr; }

    QAction* action(const char* name) const {
        return m_main ? m_main->findChild<QAction*>(QLatin1String(name)) : nullptr;
    }

    // A review of the tree, made current as a click would; its key, or empty when none.
    QString selectReview() {
        auto* tree = m_main->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        if (!tree)
            return {};
        // A facility reads its patients when it is opened, as a click opens it.
        if (QTreeWidgetItem* root = tree->topLevelItem(0))
            for (int i = 0; i < root->childCount(); ++i)
                root->child(i)->setExpanded(true);
        tree->expandAll();
        QList<QTreeWidgetItem*> reviews;
        QList<QTreeWidgetItem*> walk{tree->invisibleRootItem()};
        while (!walk.isEmpty()) {
            QTreeWidgetItem* item = walk.takeFirst();
            if (item->data(0, Qt::UserRole + 1).toString() == QLatin1String("Review"))
                reviews << item;
            for (int i = 0; i < item->childCount(); ++i)
                walk << item->child(i);
        }
        if (reviews.isEmpty())
            return {};
        QTreeWidgetItem* item = reviews.at(int(m_rng.bounded(quint32(reviews.size()))));
        tree->setCurrentItem(item);
        return item->data(0, Qt::UserRole).toString();
    }

    void typeInto(QWidget* box, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }

    // Rows typed into the drugs grid's last (new) row, each name then Return; moving to the
    // new row after it leaves the row typed, which writes it.
    void typeDrugs(QWidget* editor, int n) {
        auto* view = editor->findChild<QTableView*>(QStringLiteral("dbgDrugs"));
        QAbstractItemModel* model = view ? view->model() : nullptr;
        if (!model)
            return;
        int name = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString().trimmed() == QLatin1String("NAME"))
                name = c;
        if (name < 0)
            return;
        for (int k = 1; k <= n + 1; ++k) {
            view->setFocus();
            view->setCurrentIndex(model->index(model->rowCount() - 1, name));
            if (k > n)
                break;
            QTest::keyClick(view, Qt::Key_F2);
            auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (!cell)
                for (auto* e : view->findChildren<QLineEdit*>(QStringLiteral("txtDrugCell")))
                    if (e->isVisible())
                        cell = e;
            if (!cell)
                return;
            cell->selectAll();
            QTest::keyClicks(cell, QStringLiteral("D%1-%2").arg(m_tag).arg(k));
            QTest::keyClick(cell, Qt::Key_Return);
            // The grid moves on to the next cell from a queued call: let it, before the next
            // row is chosen, or the move would take the cursor back to this row.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }

    void step() {
        if (m_busy || modalOpen())
            return;
        m_busy = true;
        run();
        m_busy = false;
    }

    void run() {
        QWidget* editor = topLevel("frmPMP");
        const bool editing = editor && editor->isVisible();
        switch (m_state) {
        case Starting:
            if (QWidget* load = topLevel("frmLoad"); load && !m_handedOver) {
                auto* timer = load->findChild<QTimer*>(QStringLiteral("tmrUnload"));
                if (timer && timer->isActive()) {
                    load->setProperty("handOverDeadline", QDateTime::currentDateTime());
                    m_handedOver = true;
                    write(QStringLiteral("loaded"));
                }
            }
            m_main = topLevel("frmMain");
            if (m_main && m_main->isVisible() && !editing) {
                write(QStringLiteral("ready"));
                m_state = Idle;
            }
            return;
        case Idle:
            if (editing || !m_main->isVisible())
                return;
            break;
        case Editing:
            if (!editing)
                return;
            {
                // Drugs typed into the grid, the boxes filled, then saved as the editor closes.
                m_tag = QStringLiteral("K%1").arg(m_rng.bounded(10000000u, 99999999u));
                const int drugs = int(m_rng.bounded(4u));
                write(QStringLiteral("edit %1 %2 %3").arg(m_id, m_tag).arg(drugs));
                m_cancelled = false;
                if (m_id == QLatin1String("new"))
                    for (const auto& [name, text] :
                         {std::pair{"txtSurname", "Harness"}, std::pair{"txtName", "New"},
                          std::pair{"mskDOB", "05/03/1940"}})
                        if (auto* box = editor->findChild<QLineEdit*>(QLatin1String(name)))
                            typeInto(box, QLatin1String(text));
                typeDrugs(editor, drugs);
                for (const QString& name : std::as_const(m_boxes)) {
                    QWidget* box = editor->findChild<QWidget*>(name);
                    if (box &&
                        (qobject_cast<QLineEdit*>(box) || qobject_cast<QPlainTextEdit*>(box)))
                        typeInto(box, m_tag);
                }
            }
            m_state = Saving;
            editor->close();
            return;
        case Saving:
            if (editing)
                return;
            write(QStringLiteral("%1 %2 %3")
                      .arg(m_cancelled ? QStringLiteral("cancelled") : QStringLiteral("saved"),
                           m_id, m_tag));
            m_state = Idle;
            return;
        case Nexting:
            if (!editing)
                return;
            m_state = Closing;
            editor->close();
            return;
        case Closing:
            if (editing)
                return;
            write(QStringLiteral("nextdone"));
            m_state = Idle;
            return;
        }

        const quint32 pick = m_rng.bounded(10u);
        if (pick < 1 && !m_import.isEmpty()) {
            write(QStringLiteral("import ") + m_import);
            action("mnuImport")->trigger();
            write(QStringLiteral("imported"));
            return;
        }
        if (pick < 3) {
            write(QStringLiteral("new"));
            m_id = QStringLiteral("new");
            m_state = Editing;
            action("mnuNew")->trigger();
            return;
        }
        m_id = selectReview();
        if (m_id.isEmpty())
            return;
        if (pick < 6) {
            m_state = Editing;
            action("mnuEdit")->trigger();
        } else if (pick < 8) {
            write(QStringLiteral("next ") + m_id);
            m_state = Nexting;
            action("mnuNext")->trigger();
        } else {
            write(QStringLiteral("delete ") + m_id);
            action("mnuDelete")->trigger();
            write(QStringLiteral("deleted"));
        }
    }

    QFile m_journal;
    QString m_import;
    QStringList m_boxes;
    QRandomGenerator m_rng;
    QPointer<QWidget> m_main;
    State m_state = Starting;
    QString m_id;
    QString m_tag;
    bool m_busy = false;
    bool m_cancelled = false;
    bool m_handedOver = false;
};

} // namespace

class DriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "lumiradriver.json")
public:
    QObject* create(const QString& key, const QString&) override {
        if (key.compare(QLatin1String("lumiradriver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        auto* driver = new Driver;
        QCoreApplication::instance()->installEventFilter(driver);
        return driver;
    }
};

#include "DriverPlugin.moc"
