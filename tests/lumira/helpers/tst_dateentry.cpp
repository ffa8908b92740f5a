/*
 * Tests the date helpers: working out the date format from the system's short date, turning the
 * program's format into Qt formats and display text, normalising typed text to a result code,
 * checking a line edit with its message box and focus move, and the input mask a box gets on
 * focus. Every test starts from a fresh shared AppState and a clock fixed at 15 Jan 2024 10:30,
 * and cleanup undoes both. Most tests set the format through useFormat instead of detection. GUI
 * tests build a Form whose other box holds focus first, so a test can see whether the check moved
 * focus to the date box.
 */
#include "helpers/AppState.h"
#include "helpers/DateEntry.h"

#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace lumira;

namespace {

// Sets the format and mask the way detection leaves them. Each D, M or Y in the mask becomes the
// mask digit 9 and separators stay, so "DD/MM/YYYY" gives "99/99/9999".
void useFormat(const QString& format) {
    state().DateFormat = format;
    state().DateMask = format;
    // The loop takes each character by reference, so the mask string is rewritten in place.
    for (QChar& c : state().DateMask) {
        if (QStringLiteral("DMY").contains(c))
            c = QLatin1Char('9');
    }
}

} // namespace

class TestDateEntry : public QObject {
    Q_OBJECT

private:
    // The fixed "today" handed to the clock in init; future-date limits in checkDateEntryFuture
    // are counted from it.
    const QDate m_today{2024, 1, 15};

    // A window with the date box and a second box that holds the focus to begin with.
    struct Form {
        QWidget window;
        QLineEdit* other;
        QLineEdit* box;
        Form() {
            auto* layout = new QVBoxLayout(&window);
            other = new QLineEdit(&window);
            box = new QLineEdit(&window);
            box->setObjectName("mskIRFDate");
            layout->addWidget(other);
            layout->addWidget(box);
            // Showing and activating the window lets qWaitForWindowActive succeed, so later
            // setFocus calls and focusWidget checks act on a live window.
            window.show();
            window.activateWindow();
        }
    };

private slots:
    void init() {
        // Resets the shared state so a format or mask set by an earlier test cannot leak into this
        // one.
        state() = AppState();
        const QDateTime now(m_today, QTime(10, 30));
        // Every clock read during the test returns 15 Jan 2024 10:30.
        sys::setClock([now] { return now; });
    }

    void cleanup() {
        // Empty functions replace the fixed clock and the scripted short-date reader, then the
        // state is reset, so no later test sees this test's settings.
        sys::setClock({});
        setShortDateReader({});
        state() = AppState();
    }

    // Each row is the system's short text for 30 Nov 2020 and the format, mask and order that
    // detection must derive. Because 30, 11 and 2020 differ, each field can be told apart by
    // value, so "20. 11. 30." is year, month, day. A two-digit year still yields YYYY, a month
    // name in either case counts as MM, a trailing separator is dropped and a space separator
    // gives a slash.
    void detectDateFormat_data() {
        QTest::addColumn<QString>("shortDate");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("order");
        QTest::newRow("ISO") << "2020-11-30"
                             << "YYYY-MM-DD"
                             << "9999-99-99"
                             << "YMD";
        QTest::newRow("US") << "11/30/2020"
                            << "MM/DD/YYYY"
                            << "99/99/9999"
                            << "MDY";
        QTest::newRow("US two-digit year") << "11/30/20"
                                           << "MM/DD/YYYY"
                                           << "99/99/9999"
                                           << "MDY";
        QTest::newRow("German") << "30.11.2020"
                                << "DD.MM.YYYY"
                                << "99.99.9999"
                                << "DMY";
        QTest::newRow("British") << "30/11/2020"
                                 << "DD/MM/YYYY"
                                 << "99/99/9999"
                                 << "DMY";
        QTest::newRow("month name") << "30-Nov-2020"
                                    << "DD-MM-YYYY"
                                    << "99-99-9999"
                                    << "DMY";
        QTest::newRow("lower-case month name") << "30-nov-20"
                                               << "DD-MM-YYYY"
                                               << "99-99-9999"
                                               << "DMY";
        QTest::newRow("year first, slashes") << "2020/11/30"
                                             << "YYYY/MM/DD"
                                             << "9999/99/99"
                                             << "YMD";
        QTest::newRow("trailing separator ignored") << "20. 11. 30."
                                                    << "YYYY.MM.DD"
                                                    << "9999.99.99"
                                                    << "YMD";
        QTest::newRow("no separator gives slash") << "30 11 2020"
                                                  << "DD/MM/YYYY"
                                                  << "99/99/9999"
                                                  << "DMY";
        // Order comes out as YMD only for year, month, day; the other layouts give MDY or DMY by
        // whether month or day comes first, whatever the year's position.
        QTest::newRow("year between") << "11-2020-30"
                                      << "MM-YYYY-DD"
                                      << "99-9999-99"
                                      << "MDY";
        QTest::newRow("year first, day before month") << "2020-30-11"
                                                      << "YYYY-DD-MM"
                                                      << "9999-99-99"
                                                      << "DMY";
    }
    void detectDateFormat() {
        QFETCH(QString, shortDate);
        QFETCH(QString, format);
        QFETCH(QString, mask);
        QFETCH(QString, order);
        QDate asked;
        // The scripted reader records which date detection asks about and answers with the row's
        // text.
        setShortDateReader([&](const QDate& d) {
            asked = d;
            return shortDate;
        });
        DetectDateFormat();
        // Detection must ask for 30 Nov 2020, the date the rows are written for.
        QCOMPARE(asked, QDate(2020, 11, 30));
        QCOMPARE(state().DateFormat, format);
        QCOMPARE(state().DateMask, mask);
        QCOMPARE(DateOrder(format), order);
        // The input mask adds ";_" to the mask, making underscore the blank character.
        QCOMPARE(DateInputMask(), mask + ";_");
    }

    // Each row maps a program format to its Qt format and the text for 5 Mar 2004; day and month
    // differ and both need a leading zero, so swapped or unpadded fields would show.
    void formatDate_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("qtFormat");
        QTest::addColumn<QString>("shown");
        QTest::newRow("DMY") << "DD/MM/YYYY"
                             << "dd/MM/yyyy"
                             << "05/03/2004";
        QTest::newRow("MDY") << "MM/DD/YYYY"
                             << "MM/dd/yyyy"
                             << "03/05/2004";
        QTest::newRow("YMD") << "YYYY-MM-DD"
                             << "yyyy-MM-dd"
                             << "2004-03-05";
        QTest::newRow("dots") << "DD.MM.YYYY"
                              << "dd.MM.yyyy"
                              << "05.03.2004";
    }
    void formatDate() {
        QFETCH(QString, format);
        QFETCH(QString, qtFormat);
        QFETCH(QString, shown);
        useFormat(format);
        QCOMPARE(QtDateFormat(format), qtFormat);
        QCOMPARE(FormatDate(QDate(2004, 3, 5)), shown);
        // A time of 23:59 must not change the day shown; only the date part is formatted.
        QCOMPARE(FormatDate(QDateTime(QDate(2004, 3, 5), QTime(23, 59))), shown);
        // A text value in "yyyy-MM-dd hh:mm:ss" form is formatted like a date, while an empty
        // variant and an invalid date both give an empty string.
        QCOMPARE(FormatDateValue(QVariant("2004-03-05 00:00:00")), shown);
        QCOMPARE(FormatDateValue(QVariant()), QString());
        QCOMPARE(FormatDate(QDate()), QString());
    }

    // Code 0 is empty, -1 valid and 1 invalid. An untouched mask counts as empty, even one without
    // blanks such as "--". A valid text is rewritten padded with a four-digit year: "5/3/2004"
    // becomes "05/03/2004" and "05/03/75" becomes "05/03/1975". An invalid text is left as typed.
    void normaliseDateText_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("after");
        QTest::newRow("untouched ISO mask") << "YYYY-MM-DD"
                                            << "____-__-__" << 0 << "____-__-__";
        QTest::newRow("ISO mask text without blanks") << "YYYY-MM-DD"
                                                      << "--" << 0 << "--";
        QTest::newRow("untouched slash mask") << "DD/MM/YYYY"
                                              << "__/__/____" << 0 << "__/__/____";
        QTest::newRow("empty") << "DD/MM/YYYY"
                               << "" << 0 << "";
        QTest::newRow("padded") << "DD/MM/YYYY"
                                << "5/3/2004" << -1 << "05/03/2004";
        QTest::newRow("blank inside a field") << "DD/MM/YYYY"
                                              << "5_/3_/2004" << -1 << "05/03/2004";
        QTest::newRow("two-digit year, 2000s") << "DD/MM/YYYY"
                                               << "05/03/04" << -1 << "05/03/2004";
        QTest::newRow("two-digit year, 1900s") << "DD/MM/YYYY"
                                               << "05/03/75" << -1 << "05/03/1975";
        QTest::newRow("month first") << "MM/DD/YYYY"
                                     << "11/30/2020" << -1 << "11/30/2020";
        // With MM/DD/YYYY, 30/11/2020 fails because 30 is not a month.
        QTest::newRow("month first refuses day first") << "MM/DD/YYYY"
                                                       << "30/11/2020" << 1 << "30/11/2020";
        QTest::newRow("ISO") << "YYYY-MM-DD"
                             << "2020-11-30" << -1 << "2020-11-30";
        QTest::newRow("dots") << "DD.MM.YYYY"
                              << "1.2.2003" << -1 << "01.02.2003";
        QTest::newRow("no such day") << "DD/MM/YYYY"
                                     << "31/02/2004" << 1 << "31/02/2004";
        QTest::newRow("leap day") << "DD/MM/YYYY"
                                  << "29/02/2004" << -1 << "29/02/2004";
        QTest::newRow("year missing") << "DD/MM/YYYY"
                                      << "30/11/____" << 1 << "30/11/____";
        QTest::newRow("three-digit year") << "DD/MM/YYYY"
                                          << "30/11/202_" << 1 << "30/11/202_";
        QTest::newRow("letters") << "DD/MM/YYYY"
                                 << "ab/cd/efgh" << 1 << "ab/cd/efgh";
        QTest::newRow("month 13") << "DD/MM/YYYY"
                                  << "01/13/2004" << 1 << "01/13/2004";
    }
    void normaliseDateText() {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(QString, after);
        useFormat(format);
        // NormaliseDateText takes the text by reference, so the row's "after" is checked on the
        // same variable.
        QCOMPARE(NormaliseDateText(text), code);
        QCOMPARE(text, after);
    }

    // A blank box returns 0 either way, but a message is shown only when blanks are refused. An
    // invalid date is reported even when blanks are allowed.
    void checkDateEntry_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blankAllowed");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("after");
        QTest::newRow("blank allowed") << "" << true << 0 << false << "";
        QTest::newRow("blank refused") << "" << false << 0 << true << "";
        QTest::newRow("invalid") << "31/02/2004" << true << 1 << true << "31/02/2004";
        QTest::newRow("letters") << "soon" << false << 1 << true << "soon";
        QTest::newRow("valid is normalised") << "5/3/2004" << false << -1 << false << "05/03/2004";
    }
    void checkDateEntry() {
        QFETCH(QString, text);
        QFETCH(bool, blankAllowed);
        QFETCH(int, code);
        QFETCH(bool, reported);
        QFETCH(QString, after);
        useFormat("DD/MM/YYYY");
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.other->setFocus();
        form.box->setText(text);
        // Collects the message boxes raised from here on, so the test can count them and read
        // their text, title and buttons.
        ui::ScriptedMessageBoxes boxes;

        QCOMPARE(CheckDateEntry(form.box, "Date Of Review", blankAllowed), code);

        QCOMPARE(form.box->text(), after);
        if (reported) {
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(boxes.last().text,
                     QStringLiteral("The Date Of Review is not valid and must be corrected."));
            QCOMPARE(boxes.last().title, QStringLiteral("\"Date Of Review\" Date Field"));
            QCOMPARE(boxes.last().buttons, ui::Buttons::Ok);
            // After a report the check puts focus in the date box; otherwise focus stays on the
            // other box.
            QCOMPARE(QApplication::focusWidget(), form.box);
        } else {
            QVERIFY(boxes.shown().isEmpty());
            QCOMPARE(QApplication::focusWidget(), form.other);
        }
    }

    // From 15 Jan 2024, 183 days ahead is 16 Jul 2024 and passes, while 184 days ahead is 17 Jul
    // 2024 and warns.
    void checkDateEntryFuture_data() {
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<bool>("warns");
        QTest::newRow("today") << 0 << false;
        QTest::newRow("183 days") << 183 << false;
        QTest::newRow("184 days") << 184 << true;
        QTest::newRow("years ahead") << 2000 << true;
    }
    void checkDateEntryFuture() {
        QFETCH(int, daysAhead);
        QFETCH(bool, warns);
        useFormat("DD/MM/YYYY");
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.other->setFocus();
        const QDate date = m_today.addDays(daysAhead);
        // The text is written unpadded, so the padded text checked afterwards shows the check
        // normalised it.
        form.box->setText(date.toString("d/M/yyyy")); // unpadded: the check rewrites it
        ui::ScriptedMessageBoxes boxes;

        // A date too far ahead still returns kDateValid; only the message and the focus move show
        // the warning.
        QCOMPARE(CheckDateEntry(form.box, "Date Of Birth", true), int(kDateValid));

        QCOMPARE(form.box->text(), date.toString("dd/MM/yyyy"));
        if (warns) {
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(boxes.last().text,
                     QStringLiteral("The Date Of Birth is too far in the future and must be "
                                    "corrected."));
            QCOMPARE(boxes.last().title, QStringLiteral("\"Date Of Birth\" Date Field"));
            QCOMPARE(boxes.last().buttons, ui::Buttons::Ok);
            QCOMPARE(QApplication::focusWidget(), form.box);
        } else {
            QVERIFY(boxes.shown().isEmpty());
            QCOMPARE(QApplication::focusWidget(), form.other);
        }
    }

    // The mask must not disturb existing text or a selection made in either direction. An empty
    // ISO box shows only the mask's blanks.
    void maskAppliedOnFocusKeepsTextAndSelection_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength"); // negative: selected backwards
        QTest::addColumn<QString>("shown");
        QTest::newRow("date, selection forwards") << "DD/MM/YYYY"
                                                  << "30/11/2020" << 3 << 2 << "30/11/2020";
        QTest::newRow("date, selection backwards") << "DD/MM/YYYY"
                                                   << "30/11/2020" << 8 << -4 << "30/11/2020";
        QTest::newRow("empty ISO box") << "YYYY-MM-DD"
                                       << "" << 0 << 0 << "____-__-__";
    }
    void maskAppliedOnFocusKeepsTextAndSelection() {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, shown);
        useFormat(format);
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        InstallDateMaskOnFocus(form.box);
        form.other->setFocus();
        form.box->setText(text);
        // A zero length means no selection, so setSelection is skipped and the cursor stays where
        // setText put it.
        if (selLength != 0)
            form.box->setSelection(selStart, selLength);
        const QString selected = form.box->selectedText();
        const int cursor = form.box->cursorPosition();
        // The mask is added only on focus, so before focus the box has none.
        QVERIFY(form.box->inputMask().isEmpty());

        form.box->setFocus(Qt::OtherFocusReason);

        // Focus adds the mask but must keep the text, the selection and the cursor.
        QCOMPARE(form.box->inputMask(), state().DateMask + ";_");
        QCOMPARE(form.box->displayText(), shown);
        QCOMPARE(form.box->selectedText(), selected);
        QCOMPARE(form.box->cursorPosition(), cursor);
        QString boxText = form.box->text();
        // The masked box's text must still normalise: an empty box gives kDateEmpty despite the
        // mask's separators, and a date gives kDateValid.
        QCOMPARE(NormaliseDateText(boxText), text.isEmpty() ? int(kDateEmpty) : int(kDateValid));
    }

    // Only digits are typed; the mask fills in the separators. "0503" leaves the year blank, which
    // is invalid. Once the mask is removed the separators stay and the blanks go, giving "05/03/".
    void typedIntoMaskThenChecked_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("unmasked"); // text once the mask is removed
        QTest::newRow("whole date") << "05032004" << -1 << "05/03/2004";
        QTest::newRow("nothing typed") << "" << 0 << "";
        QTest::newRow("year cut short") << "0503" << 1 << "05/03/";
    }
    void typedIntoMaskThenChecked() {
        QFETCH(QString, typed);
        QFETCH(int, code);
        QFETCH(QString, unmasked);
        useFormat("DD/MM/YYYY");
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        InstallDateMaskOnFocus(form.box);
        form.box->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(form.box, typed);
        ui::ScriptedMessageBoxes boxes;

        QCOMPARE(CheckDateEntry(form.box, "Date Of Review", true), code);
        // One message box is expected only for an invalid entry.
        QCOMPARE(boxes.shown().size(), code == kDateInvalid ? 1 : 0);

        RemoveDateMask(form.box);
        QVERIFY(form.box->inputMask().isEmpty());
        QCOMPARE(form.box->text(), unmasked);
    }

    // A click anywhere in an empty box, then typing, enters the date: the mask's blanks are not
    // a place the caret can be left after.
    void clickedIntoEmptyBoxThenTyped_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("at"); // where the click lands, in tenths of the box's width
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty, clicked at the right") << "" << 9 << "12031938"
                                                     << "12/03/1938";
        QTest::newRow("empty, clicked at the left") << "" << 0 << "12031938"
                                                    << "12/03/1938";
        // A date already there keeps the caret where the click put it.
        QTest::newRow("date, clicked at the right") << "12/03/1938" << 9 << "1"
                                                    << "12/03/1938";
    }
    void clickedIntoEmptyBoxThenTyped() {
        QFETCH(QString, before);
        QFETCH(int, at);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        useFormat("DD/MM/YYYY");
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        InstallDateMaskOnFocus(form.box);
        form.box->setText(before);
        form.other->setFocus();
        // The click's x is the row's tenth of the width plus 2 pixels, so a row of 0 lands just
        // inside the left edge rather than on the border.
        const QPoint click(form.box->width() * at / 10 + 2, form.box->height() / 2);
        QTest::mouseClick(form.box, Qt::LeftButton, {}, click);
        QCOMPARE(QApplication::focusWidget(), form.box);
        QTest::keyClicks(form.box, typed);
        // In the last row the box is already full, so the caret left at the end after the click
        // has no room and typing "1" changes nothing.
        QCOMPARE(form.box->displayText(), shown);
    }
};

// Builds the application the widgets need and runs every private slot as a test.
QTEST_MAIN(TestDateEntry)
#include "tst_dateentry.moc"
