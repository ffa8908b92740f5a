/*
 * Writes a UUID as upper-case GUID text built from its 16 bytes. NewGuidText takes its UUID from
 * the generator set with setGuidGenerator, or from QUuid::createUuid when none is set. If the UUID
 * is null, it ends the program after a message.
 */
#include "NewGuidText.h"

#include "ui/MsgBox.h"

#include <cstdlib>

namespace lumira {

namespace {

std::function<QUuid()>& generatorSlot() {
    static std::function<QUuid()> generator;
    return generator;
}

// Reads size bytes from position at, with the last byte most significant: bytes 01 02 give 0x0201.
quint32 littleEndian(const QByteArray& b, int at, int size) {
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

QString hex(quint32 v, int digits) {
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Anything other than 16 bytes gives an empty text. The groups have 8, 4, 4, 4 and 12 digits. Each
// byte group is read little-endian, including the 2-byte and 4-byte parts that together make the
// last group.
QString GuidTextFromBytes(const QByteArray& b) {
    if (b.size() != 16)
        return QString();
    return hex(littleEndian(b, 0, 4), 8) + QLatin1Char('-') + hex(littleEndian(b, 4, 2), 4) +
           QLatin1Char('-') + hex(littleEndian(b, 6, 2), 4) + QLatin1Char('-') +
           hex(littleEndian(b, 8, 2), 4) + QLatin1Char('-') + hex(littleEndian(b, 10, 2), 4) +
           hex(littleEndian(b, 12, 4), 8);
}

QString GuidText(const QUuid& u) {
    // data1, data2 and data3 are laid out low byte first and data4 in order, the byte layout
    // GuidTextFromBytes reads.
    QByteArray b(16, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((u.data1 >> (8 * i)) & 0xff);
    for (int i = 0; i < 2; ++i) {
        b[4 + i] = char((u.data2 >> (8 * i)) & 0xff);
        b[6 + i] = char((u.data3 >> (8 * i)) & 0xff);
    }
    for (int i = 0; i < 8; ++i)
        b[8 + i] = char(u.data4[i]);
    return GuidTextFromBytes(b);
}

QString NewGuidText() {
    // An empty generator function means the library's own generator is used.
    const QUuid u = generatorSlot() ? generatorSlot()() : QUuid::createUuid();
    if (u.isNull()) {
        ui::MsgBox(QStringLiteral("Windows could not create a GUID"), ui::Icon::Critical,
                   ui::Buttons::Ok, QStringLiteral("Lumira"));
        // _Exit ends the process at once, without atexit handlers or static destructors.
        std::_Exit(EXIT_FAILURE);
    }
    return GuidText(u);
}

void setGuidGenerator(std::function<QUuid()> generator) {
    generatorSlot() = std::move(generator);
}

} // namespace lumira
