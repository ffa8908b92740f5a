/*
 * Writes and reads back a backup stream that may be split across several pieces. The free
 * functions build the 5-byte header (the negated data length, then a type byte), the 2-byte
 * little-endian sum, and decode the older layout's run-length blocks. StreamReader is driven in
 * order: start reads the header and picks the layout, next is called until it returns an empty
 * chunk while it keeps a running sum and a count of bytes done, and finish compares the stored
 * sum. readRaw underlies all three: it moves to the next piece whenever the current one ends, so
 * any read may span pieces.
 */
#include "BackupStream.h"

#include <QIODevice>
#include <QtEndian>

namespace dbwarden {

namespace BackupStream {

// Adds each byte into a 32-bit total and keeps only the low 16 bits, so the sum can be carried
// from chunk to chunk; e.g. a sum of 0xFFF0 plus the byte 0x20 gives 0x10010, returned as 0x0010.
quint16 addToChecksum(quint16 sum, const char* data, qint64 size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    quint32 s = sum;
    for (qint64 i = 0; i < size; ++i)
        s += p[i];
    return quint16(s & 0xFFFF);
}

QByteArray header(qint64 dataLength, quint8 type) {
    QByteArray h(kHeaderSize, '\0');
    // The length is stored negated, which lets start tell this layout from the older one; e.g. 100
    // data bytes are written as -100, the bytes 9C FF FF FF.
    qToLittleEndian<qint32>(qint32(-dataLength), h.data());
    h[4] = char(type);
    return h;
}

QByteArray checksumBytes(quint16 sum) {
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(sum, b.data());
    return b;
}

bool decodeRunLength(const QByteArray& coded, QByteArray* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(coded.constData());
    const qsizetype n = coded.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned c = p[i++];
        // A run: e.g. the control byte 3 followed by 'A' appends five 'A's; the byte to repeat
        // must be present.
        if (c < 128) {
            if (i >= n)
                return false;
            out->append(qsizetype(c + 2), char(p[i++]));
        } else {
            // Literal bytes: e.g. the control byte 130 copies the next 3 bytes, which must all lie
            // inside the block.
            const qsizetype count = qsizetype(c) - 127;
            if (i + count > n)
                return false;
            out->append(coded.constData() + i, count);
            i += count;
        }
    }
    return true;
}

} // namespace BackupStream

StreamReader::StreamReader(PieceOpener opener, ReadFailure onReadFailure)
    : m_opener(std::move(opener)), m_onReadFailure(std::move(onReadFailure)) {}

StreamReader::~StreamReader() = default;

// m_piece starts at 0, so the first call opens piece 1; a null device from the opener ends the
// reading with Stopped.
StreamReader::Status StreamReader::nextPiece() {
    m_device.reset();
    ++m_piece;
    m_device = m_opener(m_piece);
    return m_device ? Ok : Stopped;
}

StreamReader::Status StreamReader::readRaw(char* data, qint64 size) {
    while (size > 0) {
        if (!m_device || m_device->atEnd()) {
            const Status s = nextPiece();
            if (s != Ok)
                return s;
            continue;
        }
        // The position is taken before reading so that a retry can seek back to the same place in
        // the reopened piece.
        const qint64 at = m_device->pos();
        const qint64 got = m_device->read(data, size);
        if (got < 0) {
            if (!m_onReadFailure || !m_onReadFailure(m_device->errorString()))
                return ReadError;
            // Try the same place again, on the piece opened afresh.
            --m_piece;
            // With m_piece lowered by one, nextPiece opens the same piece number again.
            const Status s = nextPiece();
            if (s != Ok)
                return s;
            if (!m_device->seek(at))
                return ReadError;
            continue;
        }
        // A read of zero bytes that is not at the end would repeat forever, so it is treated as an
        // error.
        if (got == 0 && !m_device->atEnd())
            return ReadError;
        data += got;
        size -= got;
    }
    return Ok;
}

StreamReader::Status StreamReader::start() {
    char lengthBytes[4];
    Status s = readRaw(lengthBytes, 4);
    if (s != Ok)
        return s;
    const qint32 stored = qFromLittleEndian<qint32>(lengthBytes);
    // The sum and the count of bytes done start again from zero with each header read.
    m_sum = 0;
    m_done = 0;
    if (stored < 0) {
        m_older = false;
        m_length = -qint64(stored);
        char type;
        s = readRaw(&type, 1);
        if (s != Ok)
            return s;
        m_type = quint8(type);
    } else {
        m_older = true;
        m_length = stored;
        m_type = -1;
    }
    return Ok;
}

StreamReader::Status StreamReader::next(QByteArray* chunk) {
    chunk->clear();
    if (m_done >= m_length)
        return Ok;
    if (!m_older) {
        const qint64 n = qMin<qint64>(BackupStream::kBlockSize, m_length - m_done);
        chunk->resize(n);
        const Status s = readRaw(chunk->data(), n);
        if (s != Ok) {
            chunk->clear();
            return s;
        }
    } else {
        unsigned char head[3];
        Status s = readRaw(reinterpret_cast<char*>(head), 3);
        if (s != Ok)
            return s;
        // A block size field of zero means 65536; e.g. head bytes 10 00 give 16 bytes, 00 00 give
        // 65536.
        const qint64 n = (head[0] | (head[1] << 8)) == 0 ? 65536 : (head[0] | (head[1] << 8));
        QByteArray block(n, '\0');
        s = readRaw(block.data(), n);
        if (s != Ok)
            return s;
        if (head[2] == BackupStream::kStored)
            *chunk = block;
        else if (head[2] != BackupStream::kRunLength ||
                 !BackupStream::decodeRunLength(block, chunk))
            return DecompressionFailure;
        // A decoded block that would take the data past the length from the header counts as a
        // failed decompression.
        if (m_done + chunk->size() > m_length) {
            chunk->clear();
            return DecompressionFailure;
        }
    }
    // The sum covers the decoded bytes. Once m_done reaches m_length, next returns an empty chunk
    // with Ok.
    m_sum = BackupStream::addToChecksum(m_sum, chunk->constData(), chunk->size());
    m_done += chunk->size();
    return Ok;
}

StreamReader::Status StreamReader::finish() {
    char stored[2];
    const Status s = readRaw(stored, 2);
    if (s != Ok)
        return s;
    if (qFromLittleEndian<quint16>(stored) != m_sum)
        return ChecksumFailure;
    // Bytes after the sum were never written by a backup: the piece is not what it was.
    return leftInPiece() > 0 ? TrailingData : Ok;
}

// A sequential device can only report what it has buffered; any other device reports its size
// minus the current position.
qint64 StreamReader::leftInPiece() const {
    if (!m_device)
        return 0;
    return m_device->isSequential() ? m_device->bytesAvailable()
                                    : m_device->size() - m_device->pos();
}

} // namespace dbwarden
