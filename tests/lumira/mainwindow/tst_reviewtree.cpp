/*
 * Checks the review tree's data side without a window: how tree nodes are keyed by surname, how
 * one block of same-surname patients is read for a facility, where a review would hang, which
 * reviews belong to no known facility, and the order of fallback selections. A ReviewTreeReader is
 * built over the fixture database with a flag that chooses deceased or living patients, and each
 * query returns false on failure. Blocks are addressed by a facility ID and a TreeSortKey, so key
 * order and database order must agree. init() adds the Elm facility before every test.
 */
#include "MainWindowFixture.h"

#include "db/RowStream.h"
#include "mainwindow/ReviewTree.h"

using namespace lumira;
using fixture::id;

namespace {

// The facility that init() adds for every test.
const QString kElm = id(901);

} // namespace

// The tree's reading and its choices, without the window.
class TestReviewTree : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<fixture::Db> m_db;

    // Turns a block into one string per patient, with that patient's reviews joined by " > " in
    // block order; a failed read becomes "failed", so QCOMPARE shows it as a mismatch.
    QStringList blockTexts(ReviewTreeReader& reader, const QString& nhid, const QByteArray& key) {
        TreeBlock block;
        if (!reader.block(nhid, key, &block))
            return {QStringLiteral("failed")};
        QStringList out;
        for (const TreePatient& p : std::as_const(block.patients)) {
            QStringList reviews;
            for (const TreeReview& r : p)
                reviews << r.text;
            out << reviews.join(QLatin1String(" > "));
        }
        return out;
    }

private slots:
    void init() {
        m_db = std::make_unique<fixture::Db>();
        QVERIFY(m_db->setUp());
        QVERIFY(m_db->addFacility(kElm, QStringLiteral("Elm")));
    }
    void cleanup() {
        m_db->tearDown();
        m_db.reset();
    }

    // The keys that place the nodes sort as the database sorts the names.
    void sortKeyFollowsTheDatabase() {
        // Mixed case, accented letters, null, empty, punctuation and a space are all mixed in to
        // test key order.
        const QVariantList surnames{QStringLiteral("smith"),
                                    QStringLiteral("Smith2"),
                                    QStringLiteral("Émile"),
                                    QStringLiteral("adams"),
                                    QVariant(),
                                    QString(),
                                    QStringLiteral("O'Neil"),
                                    QStringLiteral("ZZ"),
                                    QStringLiteral("Zz a"),
                                    QStringLiteral("ÉMILE")};
        int n = 0;
        for (const QVariant& s : surnames)
            QVERIFY(m_db->addReview(
                {id(++n), kElm, s, QStringLiteral("Ann"), QVariant(), QDate(2024, 1, 1)}));
        db::RowStream rs(m_db->db());
        // The rows come back in the database's own Surname order, and each key must be no smaller
        // than the one before.
        QVERIFY(rs.open(QStringLiteral("SELECT Surname FROM Patient_Details ORDER BY Surname")));
        QByteArray last;
        int rows = 0;
        for (; !rs.eof(); rs.moveNext(), ++rows) {
            const QByteArray key = TreeSortKey(rs.value(0));
            QVERIFY2(last <= key, qPrintable(rs.value(0).toString()));
            last = key;
        }
        // Every added surname was read once, so none was skipped by the loop.
        QCOMPARE(rows, surnames.size());
        // ASCII case is folded, but accented capitals are not, and null and empty give the same
        // key.
        QCOMPARE(TreeSortKey(QStringLiteral("SMITH")), TreeSortKey(QStringLiteral("smith")));
        QVERIFY(TreeSortKey(QStringLiteral("ÉMILE")) != TreeSortKey(QStringLiteral("émile")));
        QCOMPARE(TreeSortKey(QVariant()), TreeSortKey(QString()));
    }

    // A block is every patient of that surname in the facility, whatever its case; each
    // patient's newest review first, the later made first on the same day.
    void blockReadsOneSurname() {
        QVERIFY(m_db->addReview({id(1), kElm, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                 QDate(1930, 2, 1), QDate(2023, 6, 1)}));
        QVERIFY(m_db->addReview({id(2), kElm, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                 QDate(1930, 2, 1), QDate(2024, 2, 1)}));
        QVERIFY(m_db->addReview({id(3), kElm, QStringLiteral("SMITH"), QStringLiteral("Bo"),
                                 QVariant(), QDate(2024, 2, 1)}));
        // Smithers shares the prefix but has a different key, so it must stay out of the smith
        // block.
        QVERIFY(m_db->addReview({id(4), kElm, QStringLiteral("Smithers"), QStringLiteral("Cy"),
                                 QVariant(), QDate(2024, 2, 1)}));
        QVERIFY(m_db->addReview({id(5), kElm, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                 QDate(1930, 2, 1), QDate(2024, 2, 1)}));
        ReviewTreeReader reader(m_db->db(), false);
        // Smith Ann (id(5), id(2), id(1)) comes before SMITH Bo; review text is "Surname, Name -
        // dd/MM/yyyy".
        QCOMPARE(blockTexts(reader, kElm, TreeSortKey(QStringLiteral("smith"))),
                 (QStringList{"Smith, Ann - 01/02/2024 > Smith, Ann - 01/02/2024 > Smith, Ann - "
                              "01/06/2023",
                              "SMITH, Bo - 01/02/2024"}));
        TreeBlock block;
        QVERIFY(reader.block(kElm, TreeSortKey(QStringLiteral("smith")), &block));
        // id(5) and id(2) share a date; id(5) was added later and comes first.
        QCOMPARE(block.patients.first().first().id, id(5));
        QCOMPARE(block.patients.first().at(1).id, id(2));
        // Where a review hangs: gone, or on the other side of the deceased filter, is nowhere.
        TreePlace place;
        QVERIFY(reader.placeOf(id(3), &place));
        QVERIFY(place.shown);
        QCOMPARE(place.nhid, kElm);
        // The place key is the folded surname, "smith", not the stored "SMITH".
        QCOMPARE(place.sortKey, QByteArray("smith"));
        // An unknown ID still reads successfully but is not shown.
        QVERIFY(reader.placeOf(id(99), &place));
        QVERIFY(!place.shown);
        ReviewTreeReader deceased(m_db->db(), true);
        QVERIFY(deceased.placeOf(id(3), &place));
        QVERIFY(!place.shown);
        // The deceased reader finds no living Smith, so the block is empty rather than failed.
        QVERIFY(blockTexts(deceased, kElm, TreeSortKey(QStringLiteral("smith"))).isEmpty());
    }

    // The reviews of no known facility: without one, or of facilities that are gone (in
    // another case of letters too: the database compares them case-blind), in one run of
    // blocks; the facilities say whether they have reviews on this side of the filter.
    void reviewsOfNoFacility() {
        const QString gone = id(950);
        // An uppercase facility ID whose review below stores it in lowercase.
        const QString oak = QStringLiteral("ABCDEF00-0000-4000-8000-000000000001");
        QVERIFY(m_db->addFacility(oak, QStringLiteral("Oak")));
        QVERIFY(m_db->addReview({id(1), kElm, QStringLiteral("Adams"), QStringLiteral("Al"),
                                 QVariant(), QDate(2024, 1, 1)}));
        QVERIFY(m_db->addReview({id(2), QString(), QStringLiteral("Brown"), QStringLiteral("Bo"),
                                 QVariant(), QDate(2024, 1, 2)}));
        // The NHID is forced to SQL Null so the run includes a review with no facility at all.
        QVERIFY(m_db->exec(QStringLiteral("UPDATE Patient_Details SET NHID = Null WHERE ReviewID "
                                          "= ?"),
                           {id(2)}));
        QVERIFY(m_db->addReview({id(3), gone, QStringLiteral("Cole"), QStringLiteral("Cy"),
                                 QVariant(), QDate(2024, 1, 3)}));
        QVERIFY(m_db->addReview({id(4), oak.toLower(), QStringLiteral("Dunn"), QStringLiteral("Di"),
                                 QVariant(), QDate(2024, 1, 4)}));
        fixture::ReviewRow dead{id(5),
                                gone,
                                QStringLiteral("Eyre"),
                                QStringLiteral("Ed"),
                                QVariant(),
                                QDate(2024, 1, 5)};
        dead.deceased = true;
        QVERIFY(m_db->addReview(dead));
        auto texts = [](ReviewTreeReader& reader, const QString& nhid) {
            QStringList out;
            // blocks() hands each block to the callback; only the first, newest review text of
            // each patient is kept.
            const bool read = reader.blocks(nhid, [&out](TreeBlock& b) {
                for (const TreePatient& p : std::as_const(b.patients))
                    out << p.first().text;
            });
            return read ? out : QStringList{QStringLiteral("failed")};
        };
        ReviewTreeReader living(m_db->db(), false);
        // Brown (null NHID) and Cole (gone facility) form the no-facility run; Dunn is not in it,
        // because its lowercase ID matches Oak.
        QCOMPARE(texts(living, QString()),
                 (QStringList{"Brown, Bo - 02/01/2024", "Cole, Cy - 03/01/2024"}));
        QCOMPARE(texts(living, kElm), QStringList{"Adams, Al - 01/01/2024"});
        QCOMPARE(texts(living, oak), QStringList{"Dunn, Di - 04/01/2024"});
        ReviewTreeReader deceased(m_db->db(), true);
        // Eyre sits at the gone facility too, but shows only to the deceased reader, with "(dec)"
        // before the name.
        QCOMPARE(texts(deceased, QString()), QStringList{"(dec) Eyre, Ed - 05/01/2024"});
        QList<TreeFacility> facilities;
        QVERIFY(living.facilities(&facilities));
        // Only existing facilities are listed, Elm and Oak, so the gone ID is not among them.
        QCOMPARE(facilities.size(), 2);
        QVERIFY(facilities.at(0).hasReviews && facilities.at(1).hasReviews);
        QVERIFY(deceased.facilities(&facilities));
        // Neither facility has a deceased review, so both flags are false for that reader.
        QVERIFY(!facilities.at(0).hasReviews && !facilities.at(1).hasReviews);
    }

    void selectionFallbacks_data() {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("patient");
        QTest::addColumn<QStringList>("expected");
        const QStringList patient{"new", "mid", "old"};
        QTest::newRow("newest") << "new" << patient
                                << QStringList{"new", "mid", "old", "nh", "root"};
        // After the selected review come the later ones in the list, then it wraps to the earlier
        // ones, then the facility node, then the root: "mid" gives mid, old, new, nh, root.
        QTest::newRow("middle") << "mid" << patient
                                << QStringList{"mid", "old", "new", "nh", "root"};
        QTest::newRow("oldest") << "old" << patient
                                << QStringList{"old", "new", "mid", "nh", "root"};
        // A single review falls back straight to its facility and then the root.
        QTest::newRow("alone") << "one" << QStringList{"one"} << QStringList{"one", "nh", "root"};
    }
    void selectionFallbacks() {
        QFETCH(QString, selected);
        QFETCH(QStringList, patient);
        QFETCH(QStringList, expected);
        QCOMPARE(SelectionFallbacks(selected, patient, QStringLiteral("nh")), expected);
    }
};

// Uses the full application macro, unlike the operations test.
QTEST_MAIN(TestReviewTree)
#include "tst_reviewtree.moc"
