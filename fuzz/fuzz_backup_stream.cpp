// libFuzzer target: the backup stream reader on any bytes, in either layout, cut into pieces at
// any points. A damaged stream may be refused, never read out of bounds, decoded past its stated
// length or trip the sanitizers.
#include "core/BackupStream.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace dbwarden;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte says how many pieces the rest is cut into (1 to 4), at points taken from
    // the next bytes, as a backup spread over several media.
    const int pieces = 1 + data[0] % 4;
    ++data;
    --size;
    QList<QByteArray> parts;
    size_t at = 0;
    for (int p = 1; p < pieces && size > 0; ++p) {
        const size_t cut = at + (size - at) * (p * 37 % 100) / 100;
        parts << QByteArray(reinterpret_cast<const char*>(data) + at, qsizetype(cut - at));
        at = cut;
    }
    parts << QByteArray(reinterpret_cast<const char*>(data) + at, qsizetype(size - at));

    StreamReader reader([&](int piece) -> std::unique_ptr<QIODevice> {
        if (piece < 1 || piece > parts.size())
            return nullptr;
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(parts.at(piece - 1));
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    });
    if (reader.start() != StreamReader::Ok)
        return 0;
    qint64 total = 0;
    QByteArray chunk;
    for (;;) {
        if (reader.next(&chunk) != StreamReader::Ok)
            return 0;
        if (chunk.isEmpty())
            break;
        total += chunk.size();
        // What a restore writes out never runs past the length the header promised.
        if (total > reader.length() || reader.remaining() < 0)
            std::abort();
    }
    if (total != reader.length())
        std::abort();
    reader.finish();
    return 0;
}
