// Message boxes: the button Enter presses, in the real dialog and in the scripted one the other
// tests use, and Escape.
#include "ui/MsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

// Lets the ui enums be data-table columns: QTest::addColumn and QFETCH need each type registered
// as a metatype.
Q_DECLARE_METATYPE(ui::Buttons)
Q_DECLARE_METATYPE(ui::DefaultButton)
Q_DECLARE_METATYPE(ui::Answer)

namespace {

// Presses a key in the message box once it is shown.
void pressWhenShown(Qt::Key key) {
    // MsgBox does not return until its box closes, so the key has to come from a timer that fires
    // inside the box's modal loop. It polls every 10 ms because the box is not there yet when this
    // is called.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, key] {
        // Before the box shows, the active modal widget is null or something else; that tick is
        // skipped and the timer tries again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped and scheduled for deletion before the key click, so no later tick presses the
        // key a second time while the box closes.
        timer->stop();
        timer->deleteLater();
        QTest::keyClick(box, key);
    });
    timer->start(10);
}

} // namespace

class tst_MsgBox : public QObject {
    Q_OBJECT

private slots:
    void enterPressesTheDefault_data() {
        QTest::addColumn<ui::Buttons>("buttons");
        QTest::addColumn<ui::DefaultButton>("def");
        QTest::addColumn<ui::Answer>("expected");
        QTest::newRow("ok") << ui::Buttons::Ok << ui::DefaultButton::First << ui::Answer::Ok;
        QTest::newRow("yes/no, first")
            << ui::Buttons::YesNo << ui::DefaultButton::First << ui::Answer::Yes;
        QTest::newRow("yes/no, second")
            << ui::Buttons::YesNo << ui::DefaultButton::Second << ui::Answer::No;
        QTest::newRow("yes/no/cancel, third")
            << ui::Buttons::YesNoCancel << ui::DefaultButton::Third << ui::Answer::Cancel;
        QTest::newRow("retry/cancel, second")
            << ui::Buttons::RetryCancel << ui::DefaultButton::Second << ui::Answer::Cancel;
        QTest::newRow("abort/retry/ignore, second")
            << ui::Buttons::AbortRetryIgnore << ui::DefaultButton::Second << ui::Answer::Retry;
        // There is no third button: the first is the default.
        QTest::newRow("ok/cancel, third")
            << ui::Buttons::OkCancel << ui::DefaultButton::Third << ui::Answer::Ok;
    }
    // Each row runs twice. The first run goes through the real dialog, with Return pressed by the
    // timer. The second uses the scripted boxes, where nothing presses a key, so they have to pick
    // the default button themselves.
    void enterPressesTheDefault() {
        QFETCH(ui::Buttons, buttons);
        QFETCH(ui::DefaultButton, def);
        QFETCH(ui::Answer, expected);

        pressWhenShown(Qt::Key_Return);
        QCOMPARE(ui::MsgBox(QStringLiteral("Sure?"), ui::Icon::Question, buttons,
                            QStringLiteral("Title"), nullptr, def),
                 expected);

        // No timer is armed for this call: while boxes lives, MsgBox returns without waiting for a
        // key.
        ui::ScriptedMessageBoxes boxes;
        QCOMPARE(ui::MsgBox(QStringLiteral("Sure?"), ui::Icon::Question, buttons,
                            QStringLiteral("Title"), nullptr, def),
                 expected);
        // The scripted boxes also record what they were asked to show.
        QCOMPARE(boxes.last().text, QStringLiteral("Sure?"));
    }

    // A short message under a long title: the box is wide enough for the whole title.
    void titleFitsTheBox() {
        const QString title = QStringLiteral("Export Lumira Reviews");
        int width = 0;
        auto* timer = new QTimer;
        // width is captured by reference, which holds because the lambda runs inside MsgBox's
        // modal loop, before this function returns and width goes out of scope.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, &width] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer->stop();
            timer->deleteLater();
            width = box->width();
            QTest::keyClick(box, Qt::Key_Return);
        });
        timer->start(10);
        ui::MsgBox(QStringLiteral("Done."), ui::Icon::None, ui::Buttons::Ok, title);
        QVERIFY2(width >= ui::TitleWidth(title),
                 qPrintable(QStringLiteral("%1 < %2").arg(width).arg(ui::TitleWidth(title))));
    }

    void escapeCancelsWhateverTheDefault() {
        // Escape answers No on a Yes/No box even with Yes as the default.
        pressWhenShown(Qt::Key_Escape);
        QCOMPARE(ui::MsgBox(QStringLiteral("Delete?"), ui::Icon::Question, ui::Buttons::YesNo,
                            QString(), nullptr, ui::DefaultButton::First),
                 ui::Answer::No);
    }
};

// Builds a full QApplication, since the real message boxes are widgets.
QTEST_MAIN(tst_MsgBox)
#include "tst_msgbox.moc"
