/*
 * Tests PhraseIds with one data row per ID list: every ID is appended, and append must return its
 * 1-based position. The test then checks size and isCompact, and that at() gives back each value
 * with its type. Only lists whose IDs are all whole numbers of one type that fit in 32 bits are
 * expected to be compact.
 */
#include "PhraseIds.h"

#include <QtTest>

using namespace dict;

// The phrase IDs are kept as 32-bit numbers while they are whole numbers of one type; each ID
// must come back as it was given, type included, however the list is kept.
class TestPhraseIds : public QObject {
    Q_OBJECT
private slots:
    void idsComeBackAsGiven_data() {
        QTest::addColumn<QVariantList>("ids");
        QTest::addColumn<bool>("compact");
        QTest::newRow("whole numbers") << QVariantList{7, -3, 0, 2147483647} << true;
        QTest::newRow("long whole numbers")
            << QVariantList{qlonglong(12), qlonglong(-2147483647 - 1)} << true;
        // 4294967296 is 2^32, past the 32-bit range, so the list is not compact even though 5 and
        // 6 fit.
        QTest::newRow("past 32 bits")
            << QVariantList{qlonglong(5), qlonglong(4294967296LL), qlonglong(6)} << false;
        // int and qlonglong have different typeIds, so this list holds two types.
        QTest::newRow("types mixed") << QVariantList{qlonglong(5), 6, qlonglong(7)} << false;
        QTest::newRow("text") << QVariantList{QStringLiteral("A12"), QStringLiteral("B")} << false;
        QTest::newRow("text after numbers") << QVariantList{1, 2, QStringLiteral("3")} << false;
        QTest::newRow("empty ID first") << QVariantList{QVariant(), 4} << false;
        QTest::newRow("empty ID later") << QVariantList{4, QVariant(), 5} << false;
    }
    void idsComeBackAsGiven() {
        QFETCH(QVariantList, ids);
        QFETCH(bool, compact);
        PhraseIds list;
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(list.append(ids[i]), qint32(i + 1));
        QCOMPARE(list.size(), qint32(ids.size()));
        QCOMPARE(list.isCompact(), compact);
        for (int i = 0; i < ids.size(); ++i) {
            const QVariant got = list.at(qint32(i + 1));
            // The type is checked on its own because QVariant equality can match numbers of
            // different types by value.
            QCOMPARE(got.typeId(), ids[i].typeId());
            QCOMPARE(got, ids[i]);
        }
        // Positions run from 1 to size, so 0 and size + 1 are out of range and give an invalid
        // QVariant.
        QVERIFY(!list.at(0).isValid());
        QVERIFY(!list.at(qint32(ids.size() + 1)).isValid());
    }
};

QTEST_APPLESS_MAIN(TestPhraseIds)
#include "tst_phrase_ids.moc"
