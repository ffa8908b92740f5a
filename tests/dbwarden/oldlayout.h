#pragma once
// Writes streams in the older layout for the tests: a length that is not negative, blocks
// stored or run-length coded, the sum of the decoded bytes.
#include "core/BackupStream.h"

#include <QByteArray>
#include <QtEndian>

namespace oldlayout {

inline QByteArray runLength(const QByteArray& in) {
    QByteArray out;
    int i = 0;
    const int n = int(in.size());
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 129 && in[i + run] == in[i])
            ++run;
        if (run >= 2) {
            out.append(char(run - 2)).append(in[i]);
            i += run;
            continue;
        }
        int lit = 0;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && in[i + lit] == in[i + lit + 1]))
            ++lit;
        if (lit == 0)
            lit = 1;
        out.append(char(127 + lit)).append(in.mid(i, lit));
        i += lit;
    }
    return out;
}

// Blocks of blockSize source bytes; every other one run-length coded when that is shorter.
inline QByteArray stream(const QByteArray& data, int blockSize = 65536, bool code = true) {
    QByteArray s(4, '\0');
    qToLittleEndian<qint32>(qint32(data.size()), s.data());
    int k = 0;
    for (int at = 0; at < data.size(); at += blockSize, ++k) {
        const QByteArray plain = data.mid(at, blockSize);
        const QByteArray coded = runLength(plain);
        const bool useCoded = code && (k % 2 == 0) && coded.size() < 65536;
        const QByteArray& body = useCoded ? coded : plain;
        char head[3];
        qToLittleEndian<quint16>(quint16(body.size() & 0xFFFF), head);
        head[2] = char(useCoded ? 1 : 0);
        s.append(head, 3).append(body);
    }
    s.append(dbwarden::BackupStream::checksumBytes(
        dbwarden::BackupStream::addToChecksum(0, data.constData(), data.size())));
    return s;
}

} // namespace oldlayout
