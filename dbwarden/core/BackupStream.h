#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

namespace dbwarden {

// The backup stream: a 4-byte little-endian length (minus the number of data bytes), a type
// byte, the data, and a 16-bit sum of the data bytes; cut into pieces at any point. The older
// layout has a length that is not negative, no type byte, and the data in blocks that are
// stored or run-length coded.
namespace BackupStream {

constexpr int kBlockSize = 65536;
constexpr int kHeaderSize = 5;
constexpr quint8 kStored = 0;
constexpr quint8 kRunLength = 1;
constexpr quint8 kCabinet = 2;

quint16 addToChecksum(quint16 sum, const char* data, qint64 size);
QByteArray header(qint64 dataLength, quint8 type);
QByteArray checksumBytes(quint16 sum);

// One run-length coded block of the older layout: a control byte c below 128 stands for c + 2
// copies of the byte after it, c of 128 or more for the c - 127 bytes after it. False when the
// block ends inside a run.
bool decodeRunLength(const QByteArray& coded, QByteArray* out);

} // namespace BackupStream

// Reads a stream back over its pieces, asking for each next piece when the last one ends.
class StreamReader {
public:
    enum Status { Ok, Stopped, ReadError, ChecksumFailure, DecompressionFailure, TrailingData };

    // Opens piece n (1, 2, ...); null stops the reading (the opener has told the user why).
    using PieceOpener = std::function<std::unique_ptr<QIODevice>(int piece)>;
    // A piece that cannot be read further: true to try the same place again.
    using ReadFailure = std::function<bool(const QString& description)>;

    explicit StreamReader(PieceOpener opener, ReadFailure onReadFailure = {});
    ~StreamReader();

    // Reads the header from the first piece.
    Status start();
    // The next decoded bytes; an empty chunk once all data is read.
    Status next(QByteArray* chunk);
    // Reads the stored sum and compares it with the data's; the piece must end with it.
    Status finish();

    qint64 length() const { return m_length; }
    qint64 remaining() const { return m_length - m_done; }
    int type() const { return m_type; }
    bool olderLayout() const { return m_older; }
    int piece() const { return m_piece; }
    // Bytes left in the current piece after what has been read.
    qint64 leftInPiece() const;

private:
    Status readRaw(char* data, qint64 size);
    Status nextPiece();

    PieceOpener m_opener;
    ReadFailure m_onReadFailure;
    std::unique_ptr<QIODevice> m_device;
    int m_piece = 0;
    qint64 m_length = 0;
    qint64 m_done = 0;
    int m_type = -1;
    bool m_older = false;
    quint16 m_sum = 0;
};

} // namespace dbwarden
