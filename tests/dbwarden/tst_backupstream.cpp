// The backup stream on its own: header and sum, the older layout's run-length blocks, and the
// reader over pieces cut at any point.
#include "core/BackupStream.h"
#include "oldlayout.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

using namespace dbwarden;

namespace {

// Compressible bytes with runs, as a database file has.
QByteArray sampleData(int size, quint32 seed) {
    // Seeded, so a given seed gives the same bytes on every run.
    QRandomGenerator r(seed);
    QByteArray d;
    while (d.size() < size) {
        // One time in three this appends a run of 1 to 299 copies of one byte, otherwise 1 to 199
        // random bytes. The last append can overshoot the size, hence the truncate.
        if (r.bounded(3) == 0)
            d.append(int(r.bounded(1, 300)), char(r.bounded(256)));
        else
            for (int i = int(r.bounded(1, 200)); i > 0; --i)
                d.append(char(r.bounded(256)));
    }
    d.truncate(size);
    return d;
}

// A stream in the current layout: the 5-byte header, the data as it is, then the 2-byte sum of the
// data.
QByteArray newStream(const QByteArray& data, quint8 type) {
    return BackupStream::header(data.size(), type) + data +
           BackupStream::checksumBytes(
               BackupStream::addToChecksum(0, data.constData(), data.size()));
}

// Splits at the given offsets, which must be ascending. n offsets give n+1 pieces, and the pieces
// joined give s back.
QList<QByteArray> cut(const QByteArray& s, const QList<int>& at) {
    QList<QByteArray> pieces;
    int from = 0;
    for (int c : at) {
        pieces << s.mid(from, c - from);
        from = c;
    }
    pieces << s.mid(from);
    return pieces;
}

// The outcome of readAll. type stays -1 and older stays false when start fails; piecesOpened is
// the highest piece number handed out.
struct ReadBack {
    StreamReader::Status status = StreamReader::Ok;
    QByteArray data;
    int type = -1;
    bool older = false;
    int piecesOpened = 0;
};

ReadBack readAll(const QList<QByteArray>& pieces) {
    ReadBack r;
    // The reader asks for pieces by number, from 1. Returning null past the last piece is how it
    // learns there is no next one.
    StreamReader reader([&](int n) -> std::unique_ptr<QIODevice> {
        if (n > pieces.size())
            return nullptr;
        r.piecesOpened = n;
        auto b = std::make_unique<QBuffer>();
        // n counts from 1, hence n - 1.
        b->setData(pieces.at(n - 1));
        b->open(QIODevice::ReadOnly);
        return b;
    });
    r.status = reader.start();
    // Type and layout are only read once start has parsed the header.
    if (r.status != StreamReader::Ok)
        return r;
    r.type = reader.type();
    r.older = reader.olderLayout();
    QByteArray chunk;
    // next is called until remaining reaches 0; finish then reports on whatever follows the data.
    while (reader.remaining() > 0) {
        r.status = reader.next(&chunk);
        if (r.status != StreamReader::Ok)
            return r;
        r.data += chunk;
    }
    r.status = reader.finish();
    return r;
}

} // namespace

class tst_BackupStream : public QObject {
    Q_OBJECT

private slots:
    void headerAndSum() {
        // The length is stored negated and little-endian: -0x01020304 is 0xFEFDFCFC, written fc fc
        // fd fe, followed by the type byte. A length of 1 becomes -1, which is all ff.
        QCOMPARE(BackupStream::header(0x01020304, 2), QByteArray::fromHex("fcfcfdfe02"));
        QCOMPARE(BackupStream::header(1, 2), QByteArray::fromHex("ffffffff02"));
        const QByteArray bytes(70000, char(0xFF));
        // 70000 * 255 = 17850000 = 0x1105E90: only the low 16 bits stay.
        QCOMPARE(BackupStream::addToChecksum(0, bytes.constData(), bytes.size()), quint16(0x5E90));
        // 0xFFFF + 2 = 0x10001, which wraps to 1: the sum is a plain 16-bit add.
        QCOMPARE(BackupStream::addToChecksum(0xFFFF, "\x02", 1), quint16(1));
        // The sum is written little-endian, low byte first.
        QCOMPARE(BackupStream::checksumBytes(0x5E90), QByteArray::fromHex("905e"));
    }

    void runLength_data() {
        QTest::addColumn<QByteArray>("coded");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("decoded");
        // Rows follow oldlayout::runLength. A control byte c below 0x80 repeats the next byte c +
        // 2 times, so 00 gives two copies and 7f gives 129. From 0x80 up it starts c - 127 literal
        // bytes, so 80 gives one and ff gives 128.
        QTest::newRow("shortest run") << QByteArray::fromHex("0041") << true << QByteArray("AA");
        QTest::newRow("longest run")
            << QByteArray::fromHex("7f00") << true << QByteArray(129, '\0');
        QTest::newRow("one literal") << QByteArray::fromHex("8041") << true << QByteArray("A");
        QTest::newRow("longest literal")
            << QByteArray::fromHex("ff") + QByteArray(128, 'z') << true << QByteArray(128, 'z');
        // 82 starts three literals, abc; 03 then repeats ff five times.
        QTest::newRow("mixed") << QByteArray::fromHex("8261626303ff") << true
                               << QByteArray("abc") + QByteArray(5, char(0xFF));
        // A run control with no byte after it fails, as does the next row's literal count of four
        // (83) with only two bytes behind it.
        QTest::newRow("run without its byte") << QByteArray::fromHex("05") << false << QByteArray();
        QTest::newRow("literal cut short")
            << QByteArray::fromHex("836162") << false << QByteArray();
    }
    void runLength() {
        QFETCH(QByteArray, coded);
        QByteArray out;
        const bool ok = BackupStream::decodeRunLength(coded, &out);
        QTEST(ok, "ok");
        if (ok)
            QTEST(out, "decoded");
    }

    // The pieces are one stream, cut anywhere: inside the header, a block or the sum.
    void readsAcrossPieces_data() {
        QTest::addColumn<bool>("older");
        QTest::addColumn<QList<int>>("cuts");
        // A cut at 2 falls inside the header and one at 5 just after the current layout's header;
        // the others fall inside blocks or near the end.
        const QList<QList<int>> cuts = {{},       {2},     {5}, {70000}, {3, 65537, 131000},
                                        {200001}, {200002}};
        for (bool older : {false, true})
            for (const QList<int>& c : cuts) {
                QStringList where;
                for (int x : c)
                    where << QString::number(x);
                // Row names read like "cabinet, cut at [3,65537,131000]".
                QTest::addRow("%s, cut at [%s]", older ? "older layout" : "cabinet",
                              qPrintable(where.join(',')))
                    << older << c;
            }
    }
    void readsAcrossPieces() {
        QFETCH(bool, older);
        QFETCH(QList<int>, cuts);
        const QByteArray data = sampleData(200000, 7);
        // The older layout comes from oldlayout::stream, the current one from newStream with the
        // cabinet type.
        const QByteArray s =
            older ? oldlayout::stream(data) : newStream(data, BackupStream::kCabinet);
        QList<int> inside;
        // A cut at or past the stream's end would leave an empty last piece, so only cuts inside
        // the stream are kept.
        for (int c : cuts)
            if (c < s.size())
                inside << c;
        const ReadBack r = readAll(cut(s, inside));
        QCOMPARE(r.status, StreamReader::Ok);
        QCOMPARE(r.older, older);
        // The older layout carries no type, which the reader reports as -1; the cabinet type is 2.
        QCOMPARE(r.type, older ? -1 : 2);
        QCOMPARE(r.data.size(), data.size());
        QVERIFY(r.data == data);
        // Every kept cut adds a piece, and every piece has to be opened.
        QCOMPARE(r.piecesOpened, int(inside.size()) + 1);
    }

    void faults_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("status");
        const QByteArray data = sampleData(100000, 3);
        QByteArray flipped = newStream(data, 2);
        // Past the 5-byte header, so data byte 4000 changes while the stored sum does not.
        flipped[5 + 4000] = char(flipped[5 + 4000] ^ 0x10);
        QTest::newRow("a data byte changed") << flipped << int(StreamReader::ChecksumFailure);
        QByteArray badSum = newStream(data, 2);
        // Flips the low bit of the last byte, the sum's high byte.
        badSum[badSum.size() - 1] = char(badSum[badSum.size() - 1] ^ 1);
        QTest::newRow("the sum changed") << badSum << int(StreamReader::ChecksumFailure);
        // Coding is off, so every block is stored. After the 4 length bytes and the 3 block-head
        // bytes, byte 10 of the first block is a data byte.
        QByteArray oldFlipped = oldlayout::stream(data, 65536, false);
        oldFlipped[4 + 3 + 10] = char(oldFlipped[4 + 3 + 10] + 1);
        QTest::newRow("older layout, a byte changed")
            << oldFlipped << int(StreamReader::ChecksumFailure);
        QByteArray unknownBlock = oldlayout::stream(data, 65536, false);
        // The third byte of the first block head is its kind: 0 for stored, 1 for coded; 3 is
        // neither.
        unknownBlock[4 + 2] = 3;
        QTest::newRow("older layout, unknown block type")
            << unknownBlock << int(StreamReader::DecompressionFailure);
        QByteArray brokenRun(4, '\0');
        qToLittleEndian<qint32>(10, brokenRun.data());
        // Declared length 10, then one coded block of one byte, 05: a run control with no byte to
        // repeat.
        brokenRun += QByteArray::fromHex("010001") + QByteArray::fromHex("05");
        QTest::newRow("older layout, run cut short")
            << brokenRun << int(StreamReader::DecompressionFailure);
        QByteArray tooLong(4, '\0');
        qToLittleEndian<qint32>(3, tooLong.data());
        // Declared length 3, but the coded block 05 41 yields seven A's.
        tooLong += QByteArray::fromHex("020001") + QByteArray::fromHex("0541");
        QTest::newRow("older layout, more than its length")
            << tooLong << int(StreamReader::DecompressionFailure);
        // Losing the last sum byte, or stopping at byte 5000 inside the data, is read as the
        // stream having stopped, not as damage.
        QTest::newRow("ends before the sum")
            << newStream(data, 2).chopped(1) << int(StreamReader::Stopped);
        QTest::newRow("ends inside the data")
            << newStream(data, 2).left(5000) << int(StreamReader::Stopped);
        // A single extra byte past the sum is refused.
        QTest::newRow("a byte after the sum")
            << newStream(data, 2) + QByteArray(1, '\0') << int(StreamReader::TrailingData);
        QTest::newRow("older layout, bytes after the sum")
            << oldlayout::stream(data) + QByteArray("more") << int(StreamReader::TrailingData);
    }
    void faults() {
        QFETCH(QByteArray, stream);
        // The whole stream goes in as one piece, so the opener returns null when asked for piece
        // 2.
        const ReadBack r = readAll({stream});
        QTEST(int(r.status), "status");
    }

    // A piece that cannot be read asks; a second try reads on from the same place.
    void readFailureRetried() {
        const QByteArray data = sampleData(150000, 5);
        const QByteArray s = newStream(data, 2);
        // Shared through the pointer, so only the first read past position 70000 fails.
        int failuresLeft = 1;
        int asked = 0;
        class Flaky : public QBuffer {
        public:
            int* left = nullptr;
            qint64 readData(char* d, qint64 n) override {
                // A -1 from readData is a read error to QIODevice.
                if (pos() > 70000 && *left > 0) {
                    --*left;
                    return -1;
                }
                return QBuffer::readData(d, n);
            }
        };
        StreamReader reader(
            [&](int n) -> std::unique_ptr<QIODevice> {
                // There is only one piece; asking for a second one yields null.
                if (n > 1)
                    return nullptr;
                auto b = std::make_unique<Flaky>();
                b->left = &failuresLeft;
                b->setData(s);
                b->open(QIODevice::ReadOnly);
                return b;
            },
            [&](const QString&) {
                ++asked;
                return true;
            });
        QCOMPARE(reader.start(), StreamReader::Ok);
        QByteArray out, chunk;
        while (reader.remaining() > 0) {
            QCOMPARE(reader.next(&chunk), StreamReader::Ok);
            out += chunk;
        }
        QCOMPARE(reader.finish(), StreamReader::Ok);
        // One failure brings one question, and the data still comes out whole.
        QCOMPARE(asked, 1);
        QVERIFY(out == data);
    }
};

QTEST_GUILESS_MAIN(tst_BackupStream)
#include "tst_backupstream.moc"
