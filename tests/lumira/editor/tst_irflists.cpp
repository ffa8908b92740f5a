// The intervention lists without a window: the drug-number encoding of an item's field, the
// existing drug numbers, the list definitions against the table and the key movement table.
#include "editor/irf/IrfLists.h"

#include "db/Database.h"
#include "db/Recordset.h"
#include "store/ReviewSchema.h"

#include <QTemporaryDir>
#include <QTest>

using namespace editor;

// Registering IrfMove as a metatype lets it be a column of moves_data.
Q_DECLARE_METATYPE(editor::IrfMove)

namespace {

// Builds an ExistingDrugNumbers holding exactly the listed drug numbers, by calling reset.
ExistingDrugNumbers numbers(const QVector<int>& list) {
    ExistingDrugNumbers e;
    e.reset(list);
    return e;
}

// "<null>" in a data row stands for a null field, so rows can tell a null value apart from an
// empty string.
QVariant valueOf(const QString& text) {
    return text == QLatin1String("<null>") ? QVariant() : QVariant(text);
}

} // namespace

class TestIrfLists : public QObject {
    Q_OBJECT

private slots:
    // The value is a comma-separated list, and only a whole entry matches: "17" holds no 1 and
    // "1,31" holds no 3. Entries that are not numbers are skipped without ending the search, and
    // such an entry never counts as 0.
    void contains_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("expected");
        QTest::newRow("null") << "<null>" << 1 << false;
        QTest::newRow("empty") << "" << 1 << false;
        QTest::newRow("only") << "7" << 7 << true;
        QTest::newRow("prefix is not a match") << "17" << 1 << false;
        QTest::newRow("suffix is not a match") << "1,31" << 3 << false;
        QTest::newRow("junk around") << "3,x,1,3" << 1 << true;
        QTest::newRow("junk is no number") << "3,x,1,3" << 0 << false;
        QTest::newRow("last") << "1,3,12" << 12 << true;
    }
    void contains() {
        QFETCH(QString, value);
        QFETCH(int, n);
        QFETCH(bool, expected);
        QCOMPARE(IrfListContains(valueOf(value), n), expected);
    }

    // Drugs 1 to 5 and 12 exist unless the row says otherwise.
    void addRemove_data() {
        // present says whether n was in the list before the call, and changed says whether the
        // returned text differs from the input. An unchanged value comes back as given, junk
        // included; a changed one is tidied. For example, "3,x,1,3" plus 2 drops the x and the
        // second 3 and sorts to "1,2,3", and "4,9" plus 2 loses 9 because it is not an existing
        // drug. The added number is kept even if it does not exist, as 40 shows.
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("changed");
        QTest::newRow("add to null") << true << "<null>" << 3 << "3" << false << true;
        QTest::newRow("add to empty") << true << "" << 3 << "3" << false << true;
        QTest::newRow("add before") << true << "3" << 1 << "1,3" << false << true;
        QTest::newRow("add numerically") << true << "2,3" << 12 << "2,3,12" << false << true;
        QTest::newRow("add present") << true << "1,3" << 3 << "1,3" << true << false;
        QTest::newRow("add present keeps junk")
            << true << "3,x,1,3" << 1 << "3,x,1,3" << true << false;
        QTest::newRow("add tidies junk") << true << "3,x,1,3" << 2 << "1,2,3" << false << true;
        QTest::newRow("add drops deleted drug") << true << "4,9" << 2 << "2,4" << false << true;
        QTest::newRow("add keeps a new number") << true << "1" << 40 << "1,40" << false << true;
        QTest::newRow("remove middle") << false << "1,2,3" << 2 << "1,3" << true << true;
        QTest::newRow("remove last one") << false << "1" << 1 << "" << true << true;
        QTest::newRow("remove absent") << false << "1,3" << 2 << "1,3" << false << false;
        QTest::newRow("remove from null") << false << "<null>" << 2 << "" << false << false;
        QTest::newRow("remove absent keeps junk")
            << false << "3,x,1,3" << 2 << "3,x,1,3" << false << false;
        QTest::newRow("remove tidies junk") << false << "3,x,1,3" << 3 << "1" << true << true;
        QTest::newRow("remove spaced") << false << " 5 , 1" << 1 << "5" << true << true;
    }
    void addRemove() {
        QFETCH(bool, add);
        QFETCH(QString, value);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QFETCH(bool, present);
        QFETCH(bool, changed);
        const ExistingDrugNumbers existing = numbers({1, 2, 3, 4, 5, 12});
        const IrfListResult r = add ? IrfListAdd(valueOf(value), n, existing)
                                    : IrfListRemove(valueOf(value), n, existing);
        QCOMPARE(r.value, expected);
        QCOMPARE(r.present, present);
        QCOMPARE(r.changed, changed);
    }

    // Ticking "verbal recommendation" for drugs 3 then 1, then unticking both.
    void tickSequence() {
        // Adding 3 to a null value gives "3", and adding 1 sorts it in front to give "1,3".
        // Removing both leaves an empty value.
        const ExistingDrugNumbers existing = numbers({1, 2, 3});
        QString v = IrfListAdd(QVariant(), 3, existing).value;
        v = IrfListAdd(v, 1, existing).value;
        QCOMPARE(v, QStringLiteral("1,3"));
        v = IrfListRemove(v, 3, existing).value;
        QCOMPARE(v, QStringLiteral("1"));
        v = IrfListRemove(v, 1, existing).value;
        QCOMPARE(v, QString());
    }

    // Tidying keeps only existing drug numbers, once each, in numeric order. For example,
    // ",3,1,3,x,2,12" loses the empty entry, the x and the second 3, and puts 12 after 3 rather
    // than after 1 as text order would. 7 is dropped because it is not in the existing set, and 0
    // and negatives never count.
    void tidy_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("summary of fields") << ",3,1,3,x,2,12"
                                           << "1,2,3,12";
        QTest::newRow("deleted drug dropped") << "7,1"
                                              << "1";
        QTest::newRow("zero and negative dropped") << "0,-1,2"
                                                   << "2";
        QTest::newRow("only junk") << "a,,b"
                                   << "";
    }
    void tidy() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(IrfListTidy(value, numbers({1, 2, 3, 12})), expected);
    }

    void existingNumbers() {
        // Resetting with {2, 5} gives a capacity of 25. Numbers past the table, zero and negatives
        // all count as not existing. set grows the table to hold a number beyond it, and an empty
        // list contains nothing.
        ExistingDrugNumbers e = numbers({2, 5});
        QCOMPARE(e.capacity(), 25);
        QVERIFY(e.contains(5));
        QVERIFY(!e.contains(3));
        QVERIFY(!e.contains(0));
        QVERIFY(!e.contains(-2));
        QVERIFY(!e.contains(1000)); // beyond the table: not existing
        e.set(1000);                // grows
        QVERIFY(e.contains(1000));
        QVERIFY(e.capacity() > 1000);
        QVERIFY(!numbers({}).contains(1));
    }

    // Every item's field is a column of the intervention record, found without regard to case.
    void fieldsExistInTable() {
        // A fresh reviews database is created so that the list definitions are checked against the
        // real Intervention_Record_Form columns.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Lumira.mdb"));
        QString error;
        QVERIFY2(ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error),
                 qPrintable(error));
        db::Database d;
        QVERIFY(d.open(path));
        db::Recordset rs(d);
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM Intervention_Record_Form")));
        QCOMPARE(IrfListDefs().size(), 13);
        int fields = 0;
        for (const IrfListDef& def : IrfListDefs()) {
            for (int i = 0; i < def.items.size(); ++i) {
                // Item i of a list is stored in column IrfFieldName(code, i), 50 characters wide.
                // The name one past the last item must not be a column, except for AEI, PU, OEI
                // and OED, whose tables have such a column.
                const QString f = IrfFieldName(def.code, i);
                QVERIFY2(rs.hasField(f), qPrintable(f));
                QCOMPARE(rs.fieldDef(f)->size, 50);
                ++fields;
            }
            QVERIFY2(!rs.hasField(IrfFieldName(def.code, int(def.items.size()))) ||
                         QStringList({"AEI", "PU", "OEI", "OED"}).contains(def.code),
                     qPrintable(def.code));
        }
        // 13 lists with 64 item fields in all: 6 + 6 + 5 + 4 + 4 + 10 + 10 + 3 + 3 + 3 + 3 + 3 +
        // 4.
        QCOMPARE(fields, 6 + 6 + 5 + 4 + 4 + 10 + 10 + 3 + 3 + 3 + 3 + 3 + 4);
        QCOMPARE(FindIrfList(QStringLiteral("R"))->items.last(),
                 QStringLiteral("additional monitoring *"));
        QCOMPARE(FindIrfList(QStringLiteral("CS"))->items.at(1),
                 QStringLiteral("preventing major toxicity or end organ damage"));
    }

    // IrfMoveFor gives the target list and item for a key; an empty code with -1 means the move
    // stays inside the list. Up and Down leave a list only from its first or last item. Sideways
    // moves keep the row, clamped to the target's last item (R 8 goes to RR 2). Moving into DR
    // goes one row down and out of it one row up: CP 1 goes to DR 2 and DR 3 to CP 2, while DR 0
    // stays at CP 0.
    void moves_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<IrfMove>("key");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("toItem");
        QTest::newRow("down off the last of RR") << "RR" << IrfMove::Down << 2 << "PU" << 0;
        QTest::newRow("down inside a list stays") << "RR" << IrfMove::Down << 1 << "" << -1;
        QTest::newRow("up off the first of PS") << "PS" << IrfMove::Up << 0 << "CS" << 3;
        QTest::newRow("up inside a list stays") << "PS" << IrfMove::Up << 2 << "" << -1;
        QTest::newRow("left into DR goes a row down") << "CP" << IrfMove::Left << 1 << "DR" << 2;
        QTest::newRow("left into DR kept on its last") << "CP" << IrfMove::Left << 4 << "DR" << 5;
        QTest::newRow("right out of DR goes a row up") << "DR" << IrfMove::Right << 3 << "CP" << 2;
        QTest::newRow("right out of DR first stays first")
            << "DR" << IrfMove::Right << 0 << "CP" << 0;
        QTest::newRow("right into DR same row") << "PS" << IrfMove::Right << 1 << "DR" << 1;
        QTest::newRow("right limited to last") << "AI" << IrfMove::Right << 9 << "R" << 9;
        QTest::newRow("right into a short list") << "R" << IrfMove::Right << 8 << "RR" << 2;
        QTest::newRow("left wraps to CS") << "PS" << IrfMove::Left << 5 << "CS" << 3;
        QTest::newRow("right from CS to PS") << "CS" << IrfMove::Right << 2 << "PS" << 2;
        QTest::newRow("down from AEI to API") << "AEI" << IrfMove::Down << 3 << "API" << 0;
        QTest::newRow("up from APD to AEI") << "APD" << IrfMove::Up << 0 << "AEI" << 3;
        QTest::newRow("down from OED to CS") << "OED" << IrfMove::Down << 2 << "CS" << 0;
    }
    void moves() {
        QFETCH(QString, from);
        QFETCH(IrfMove, key);
        QFETCH(int, item);
        QFETCH(QString, to);
        QFETCH(int, toItem);
        // The item count is taken from the list's own definition, so a change in a list's length
        // is reflected here.
        const IrfMoveTarget t = IrfMoveFor(from, key, item, int(FindIrfList(from)->items.size()));
        QCOMPARE(t.code, to);
        QCOMPARE(t.item, toItem);
    }

    // Every neighbour named in the table is a list, and every list has four.
    void neighbourTableComplete() {
        // For every list and all four directions, the named neighbour must be found by
        // FindIrfList; a failure prints the list's code.
        for (const IrfListDef& def : IrfListDefs())
            for (IrfMove m : {IrfMove::Up, IrfMove::Down, IrfMove::Left, IrfMove::Right})
                QVERIFY2(FindIrfList(IrfNeighbour(def.code, m)), qPrintable(def.code));
    }
};

QTEST_GUILESS_MAIN(TestIrfLists)
#include "tst_irflists.moc"
