// Dates and times in the user's locale: the log's date and time.
#include "sys/LocaleText.h"

#include <QTest>

class TestLocaleText : public QObject {
    Q_OBJECT
private slots:
    void generalDateText_data();
    void generalDateText();
};

// Each row pairs a locale name with the text expected for 13 Dec 2024 15:04:05. None of the
// expected texts holds a zone name, so the zone that the locale's long time format carries has to
// be dropped wherever the row name says it sits.
void TestLocaleText::generalDateText_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // 13 Dec 2024 15:04:05; every locale's long time names the zone somewhere.
    QTest::newRow("C") << "C"
                       << "13 Dec 2024 15:04:05";
    QTest::newRow("en_US, zone last") << "en_US"
                                      << "12/13/24 3:04:05 PM";
    QTest::newRow("en_AU") << "en_AU"
                           << "13/12/24 3:04:05 PM";
    QTest::newRow("de_DE") << "de_DE"
                           << "13.12.24 15:04:05";
    QTest::newRow("sq_AL, zone after a comma") << "sq_AL"
                                               << "13.12.24 3:04:05 E PASDITES";
    QTest::newRow("eu_ES, zone in brackets") << "eu_ES"
                                             << "24/12/13 15:04:05";
    // This locale's format has literal text in quotes, which has to survive while the zone beside
    // it is removed.
    QTest::newRow("bg_BG, quoted text kept")
        << "bg_BG" << QString::fromUtf8("13.12.24 г. 15:04:05 ч.");
    QTest::newRow("zh_HK, zone first") << "zh_HK" << QString::fromUtf8("13/12/2024 下午3:04:05");
}

void TestLocaleText::generalDateText() {
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // Built from date and time fields in local time, so the formatted fields read 15:04:05
    // whatever zone the machine is in.
    const QDateTime when(QDate(2024, 12, 13), QTime(15, 4, 5));
    QCOMPARE(sys::GeneralDateText(when, QLocale(locale)), expected);
}

// No widgets are involved, so a core application is enough.
QTEST_GUILESS_MAIN(TestLocaleText)
#include "tst_localetext.moc"
