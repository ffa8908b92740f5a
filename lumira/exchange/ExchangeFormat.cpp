/*
 * Encodes and decodes the exchange file layout: integers of one, two or four bytes chosen from a
 * value range, little-endian doubles, and texts in a single-byte code page, optionally
 * xor-scrambled. ExchangeWriter gathers bytes in a buffer and hands them to its device in blocks.
 * ExchangeReader walks a byte span with a cursor and checks every count against the bytes left
 * before it uses it. Width codes tie the two sides together: the writer derives each width from
 * the code exactly as the reader will, so both agree on the row layout. A section is written by
 * writeSectionRecords, writeRowCount and then writeValue for each slot of each row; it is read by
 * readSectionRecords and then readRow or skipRow once per row.
 */
#include "ExchangeFormat.h"

#include <QIODevice>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace exchange {

namespace {

// Windows-1252 at 0x80..0x9F; the five places the page leaves empty stand for themselves.
const char16_t kHighAnsi[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code page's byte for a character; -1 when the page lacks it.
int ansiByte(char16_t c) {
    // Bytes below 0x80 and 0xA0..0xFF are the code points of the same value, so only 0x80..0x9F
    // need the table; e.g. U+00E9 gives 0xE9.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // A linear search of the 32 entries; a character found at index i takes byte 0x80 + i.
    for (int i = 0; i < 32; ++i)
        if (kHighAnsi[i] == c)
            return 0x80 + i;
    return -1;
}

char toAnsi(char16_t c) {
    const int b = ansiByte(c);
    // A character the page lacks becomes '?', so ToAnsi yields exactly one byte per UTF-16 unit.
    return b < 0 ? '?' : char(b);
}

[[noreturn]] void damaged(const QString& what) {
    // It is [[noreturn]], so RangeOfWidthCode and readInt can end a switch with it and need no
    // return value.
    throw MetaError(kInvalidFileFormat, QStringLiteral("Invalid file format (%1)").arg(what));
}

[[noreturn]] void overflow() {
    throw MetaError(6, QStringLiteral("Overflow"));
}

// Uses the ranges writeInt encodes: a one-byte integer holds -1..254, with the byte 255 standing
// for -1. Any width other than 1, 2 or 4 fits nothing, so writeInt throws overflow for it.
bool fits(qint64 v, int width) {
    switch (width) {
    case 1:
        return v >= -1 && v <= 254;
    case 2:
        return v >= -32768 && v <= 32767;
    case 4:
        return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    default:
        return false;
    }
}

// Once the buffer reaches 64 KiB, the write that crossed the mark hands it to the device.
constexpr int kFlushAt = 1 << 16;

} // namespace

// The smallest byte width for every value in smallest..largest; e.g. (254, 0) gives 1, (255, 0)
// gives 2 and (40000, 0) gives 4, and any smallest below -1 rules out one byte.
int WidthFor(qint64 largest, qint64 smallest) {
    if (smallest >= -1 && largest < 255)
        return 1;
    if (smallest >= -32768 && largest < 32768)
        return 2;
    return 4;
}

// A range that needs 4 bytes is coded 3 when it also fits 24 bits; e.g. (100000, 0) gives 3 and
// (10000000, 0) gives 4. The reader takes four bytes for both codes.
int WidthCode(qint64 largest, qint64 smallest) {
    const int width = WidthFor(largest, smallest);
    if (width < 4)
        return width;
    return smallest >= -8388608 && largest <= 8388607 ? 3 : 4;
}

// The range of each code maps back through WidthFor to the writer's width: 127 gives one byte,
// 32767 gives two, and 8388607 gives four.
qint64 RangeOfWidthCode(int code) {
    switch (code) {
    case 1:
        return 127;
    case 2:
        return 32767;
    case 3:
        return 8388607;
    case 4:
        return 2147483647;
    default:
        damaged(QStringLiteral("width code %1").arg(code));
    }
}

QByteArray ToAnsi(const QString& s) {
    QByteArray out(s.size(), Qt::Uninitialized);
    char* p = out.data();
    for (const QChar c : s)
        *p++ = toAnsi(c.unicode());
    return out;
}

bool CanCarry(QChar c) {
    return ansiByte(c.unicode()) >= 0;
}

QString FromAnsi(const char* bytes, int n) {
    // Each byte yields one QChar, so the string is sized to n up front and filled in place.
    QString out(n, Qt::Uninitialized);
    QChar* p = out.data();
    for (int i = 0; i < n; ++i) {
        // Only 0x80..0x9F go through the table; any other byte becomes the code point of the same
        // value, which reverses ansiByte.
        const uchar b = uchar(bytes[i]);
        *p++ = (b >= 0x80 && b < 0xA0) ? QChar(kHighAnsi[b - 0x80]) : QChar(b);
    }
    return out;
}

// ---------------------------------------------------------------- writing

void ExchangeWriter::flushIfFull() {
    // Checked after each append, so the buffer grows at most one write past kFlushAt.
    if (m_buffer.size() >= kFlushAt)
        flush();
}

bool ExchangeWriter::flush() {
    // A null device or a short write sets the flag; after that no further write is tried.
    if (!m_buffer.isEmpty() && !m_failed) {
        if (!m_out || m_out->write(m_buffer) != m_buffer.size())
            m_failed = true;
    }
    // Cleared even after a failure, so a failed writer discards bytes instead of growing its
    // buffer.
    m_buffer.clear();
    return !m_failed;
}

void ExchangeWriter::writeInt(qint64 v, int width) {
    // The value is checked before anything is appended, so the buffer never holds a truncated
    // integer.
    if (!fits(v, width))
        overflow();
    switch (width) {
    case 1:
        m_buffer.append(char(v == -1 ? 255 : v));
        break;
    case 2: {
        char b[2];
        qToLittleEndian<qint16>(qint16(v), b);
        m_buffer.append(b, 2);
        break;
    }
    default: {
        char b[4];
        qToLittleEndian<qint32>(qint32(v), b);
        m_buffer.append(b, 4);
        break;
    }
    }
    flushIfFull();
}

void ExchangeWriter::writeDouble(double d) {
    char b[8];
    quint64 bits;
    // Copies the double's bit pattern so it can be byte-swapped as an integer.
    std::memcpy(&bits, &d, 8);
    qToLittleEndian<quint64>(bits, b);
    m_buffer.append(b, 8);
    flushIfFull();
}

void ExchangeWriter::writeText(const QString& s, qint64 lengthRange, bool scrambled) {
    // The prefix width comes from the longest length the caller allows: a range of 254 gives one
    // byte, 32767 gives two. Reader and writer must pass matching ranges.
    const int width = WidthFor(lengthRange, 0);
    writeInt(s.size(), width);
    if (s.isEmpty())
        return;
    QByteArray bytes = ToAnsi(s);
    if (scrambled)
        for (char& c : bytes)
            c = char(uchar(c) ^ kScrambleMask);
    m_buffer.append(bytes);
    flushIfFull();
}

void ExchangeWriter::writeHeader(const QString& date, const QString& version) {
    // One width-1 text, so the whole header stays within 254 characters; readHeader splits it at
    // the CR LF pairs.
    writeText(QLatin1String(kHeaderTitle) + QStringLiteral("\r\n") + date + QStringLiteral("\r\n") +
                  version + QLatin1Char(' '),
              254, false);
}

void ExchangeWriter::writeValue(const RowSlot& rowSlot, const MetaValue& v) {
    // The slot's kind picks the encoding; an empty value writes that kind's zero form, so every
    // row has the same layout.
    switch (rowSlot.kind) {
    case kMetaLong:
        if (v.isEmpty())
            writeInt(0, rowSlot.width);
        else if (v.kind == kMetaLong)
            writeInt(v.whole, rowSlot.width);
        else
            ThrowTypeMismatch();
        return;
    // A real column also accepts a whole number, widened to double; any other non-empty kind
    // throws type mismatch.
    case kMetaDouble:
        if (v.isEmpty())
            writeDouble(0);
        else if (v.kind == kMetaDouble)
            writeDouble(v.real);
        else if (v.kind == kMetaLong)
            writeDouble(v.whole);
        else
            ThrowTypeMismatch();
        return;
    case kMetaDate:
        if (v.isEmpty())
            writeDouble(0);
        else if (v.kind == kMetaDate)
            writeDouble(v.real);
        else
            ThrowTypeMismatch();
        return;
    case kMetaText: {
        if (!v.isEmpty() && v.kind != kMetaText)
            ThrowTypeMismatch();
        // The slot width comes from the column's width code, so a text longer than the section
        // declared throws overflow.
        if (!fits(v.text.size(), rowSlot.width))
            overflow();
        writeInt(v.text.size(), rowSlot.width);
        if (!v.text.isEmpty()) {
            // Row texts are always scrambled, to match readValue.
            QByteArray bytes = ToAnsi(v.text);
            for (char& c : bytes)
                c = char(uchar(c) ^ kScrambleMask);
            m_buffer.append(bytes);
            flushIfFull();
        }
        return;
    }
    default:
        ThrowTypeMismatch();
    }
}

QVector<RowSlot> ExchangeWriter::writeSectionRecords(const clsMetaColumns& columns) {
    QVector<RowSlot> rowSlots;
    writeInt(columns.Count(), 2);
    for (int c = 0; c < columns.Count(); ++c) {
        const auto column = columns.MetaColumn(c);
        const int kind = column->ColumnValueType();
        // A column that is empty in every row is just the byte 0, with no width code, value or
        // names and no row slot.
        if (kind == kMetaEmpty) {
            writeByte(0);
            continue;
        }
        const bool single = !column->HasMultipleDifferentValues();
        // The reader recovers the kind with & 0x7F and the single-value flag with & 0x80.
        writeByte(quint8(kind + (single ? 128 : 0)));
        RowSlot rowSlot{column, kind, 8};
        if (kind == kMetaLong || kind == kMetaText) {
            // A text column codes its longest text length, with 0 as the smallest, as a
            // whole-number column codes its range.
            const int code = kind == kMetaLong ? WidthCode(column->MaxLong(), column->MinLong())
                                               : WidthCode(column->MaxStringLength(), 0);
            writeByte(quint8(code));
            // The width a reader will take from the code.
            rowSlot.width = WidthFor(RangeOfWidthCode(code), 0);
        }
        // A single-value column writes its one value here and takes no room in the rows.
        if (single)
            writeValue(rowSlot, column->Value);
        writeInt(column->ColumnNames.size(), 2);
        qint64 longest = 0;
        for (const QString& name : column->ColumnNames)
            longest = qMax<qint64>(longest, name.size());
        // One width code, taken from the longest name, serves every name's length prefix; e.g. a
        // longest name of 300 characters gives code 2.
        const int nameCode = WidthCode(longest, 0);
        writeByte(quint8(nameCode));
        for (const QString& name : column->ColumnNames)
            writeText(name, RangeOfWidthCode(nameCode), true);
        // Only columns with different values get a slot, in column order, which is the order each
        // row's values must follow.
        if (!single)
            rowSlots << rowSlot;
    }
    // The caller follows with writeRowCount and then writeValue for every returned slot of every
    // row.
    return rowSlots;
}

// ---------------------------------------------------------------- reading

void ExchangeReader::need(qint64 n) const {
    // A negative n, as a corrupt length gives, fails the same way as too few bytes.
    if (n < 0 || n > remaining())
        throw MetaError(kPastEndOfFile, QStringLiteral("Input past end of file"));
}

quint8 ExchangeReader::readByte() {
    need(1);
    return quint8(m_data[m_pos++]);
}

qint32 ExchangeReader::readInt(int width) {
    need(width);
    const char* p = m_data + m_pos;
    m_pos += width;
    switch (width) {
    case 1: {
        const quint8 b = quint8(*p);
        // The byte 255 decodes to -1, the reverse of writeInt.
        return b == 255 ? -1 : b;
    }
    case 2:
        return qFromLittleEndian<qint16>(p);
    case 4:
        return qFromLittleEndian<qint32>(p);
    default:
        damaged(QStringLiteral("integer width %1").arg(width));
    }
}

double ExchangeReader::readDouble() {
    need(8);
    const quint64 bits = qFromLittleEndian<quint64>(m_data + m_pos);
    m_pos += 8;
    double d;
    std::memcpy(&d, &bits, 8);
    // NaN and infinities mark the file damaged.
    if (!std::isfinite(d))
        damaged(QStringLiteral("number"));
    return d;
}

double ExchangeReader::readDayCount() {
    const double d = readDouble();
    // Day counts outside 1 January 100 .. 31 December 9999 mark the file damaged.
    if (d < kMinDayCount || d > kMaxDayCount)
        damaged(QStringLiteral("date"));
    return d;
}

int ExchangeReader::readWidthCode() {
    // Codes 3 and 4 both give four bytes; a code outside 1..4 throws in RangeOfWidthCode.
    return WidthFor(RangeOfWidthCode(readByte()), 0);
}

QString ExchangeReader::readText(int lengthWidth, bool scrambled) {
    const qint32 n = readInt(lengthWidth);
    // A one-byte length of 255 decodes to -1 and lands here.
    if (n < 0)
        damaged(QStringLiteral("text length"));
    need(n);
    const char* p = m_data + m_pos;
    m_pos += n;
    if (!scrambled)
        return FromAnsi(p, n);
    QByteArray bytes(p, n);
    for (char& c : bytes)
        c = char(uchar(c) ^ kScrambleMask);
    return FromAnsi(bytes.constData(), n);
}

bool ExchangeReader::readHeader(QString* date, QString* version) {
    // A short or wrong header returns false instead of throwing, so the caller can treat the bytes
    // as some other kind of file.
    if (remaining() < 1)
        return false;
    const qint32 n = readInt(1);
    if (n < 0 || n > remaining())
        return false;
    // Only the first line must match the title; a missing date or version line gives an empty
    // string.
    const QStringList lines = FromAnsi(m_data + m_pos, n).split(QStringLiteral("\r\n"));
    m_pos += n;
    if (lines.value(0) != QLatin1String(kHeaderTitle))
        return false;
    if (date)
        *date = lines.value(1);
    // trimmed() removes the space written after the version.
    if (version)
        *version = lines.value(2).trimmed();
    return true;
}

MetaValue ExchangeReader::readValue(int kind, int width) {
    switch (kind) {
    case kMetaLong:
        return MetaValue::Long(readInt(width));
    case kMetaDouble:
        return MetaValue::Double(readDouble());
    case kMetaDate:
        return MetaValue::Date(readDayCount());
    // Text is the only kind left, since readSectionRecords rejects the others.
    default:
        return MetaValue::Text(readText(width, true));
    }
}

void ExchangeReader::readSectionRecords(clsMetaColumns& columns) {
    // Clears the columns, the row count and the slots first, so each section starts from nothing.
    columns.setCount(0);
    columns.NumberOfRows = 0;
    m_slots.clear();
    const qint32 count = readInt(2);
    if (count < 0)
        damaged(QStringLiteral("column count"));
    // Each column takes at least its kind byte, so a count larger than the bytes left fails before
    // any column is allocated.
    need(count); // at least a kind byte each
    qint64 rowBytes = 0;
    for (int c = 0; c < count; ++c) {
        auto column = std::make_shared<clsMetaColumn>();
        const quint8 kindByte = readByte();
        if (kindByte == 0) {
            columns.Add(column);
            continue;
        }
        // The byte 0x80 alone, kind 0 flagged as single, marks the file damaged.
        const int kind = kindByte & 0x7F;
        const bool single = kindByte & 0x80;
        if (kind == kMetaEmpty || !IsMetaKind(kind))
            damaged(QStringLiteral("kind %1").arg(kindByte));
        column->setColumnValueType(kind);
        RowSlot rowSlot{column, kind, 8};
        if (kind == kMetaLong || kind == kMetaText) {
            // The column's maximum becomes the code's range rather than the true maximum; e.g.
            // code 2 records 32767.
            const qint64 range = RangeOfWidthCode(readByte());
            rowSlot.width = WidthFor(range, 0);
            if (kind == kMetaLong)
                column->setMaxLong(qint32(range));
            else
                column->setMaxStringLength(qint32(range));
        }
        if (single) {
            column->AssignValueFromMetaValue(NormaliseMetaValue(readValue(kind, rowSlot.width)));
            column->ForceHasSingleValue();
        } else {
            column->setHasMultipleDifferentValues(true);
            m_slots << rowSlot;
            // For text this counts only the length prefix, so rowBytes is the least room each row
            // can take.
            rowBytes += rowSlot.width;
        }
        const qint32 names = readInt(2);
        if (names < 0)
            damaged(QStringLiteral("name count"));
        const int nameWidth = readWidthCode();
        // Each name takes at least its length prefix, which bounds the reserve that follows.
        need(qint64(names) * nameWidth);
        column->ColumnNames.reserve(names);
        for (int k = 0; k < names; ++k)
            column->ColumnNames << readText(nameWidth, true);
        columns.Add(column);
    }
    const qint32 rows = readInt(4);
    if (rows < 0)
        damaged(QStringLiteral("row count"));
    // rowBytes is at most 32767 times 8, so the product fits a qint64; e.g. 1000 rows with a
    // 2-byte and an 8-byte slot need 10000 bytes. With no row bytes nothing in the file bounds the
    // row count, so kMaxIdenticalRows caps it.
    if (rowBytes > 0)
        need(rows * rowBytes);
    else if (rows > kMaxIdenticalRows)
        damaged(QStringLiteral("row count"));
    columns.NumberOfRows = rows;
}

void ExchangeReader::skipRow() {
    // Walks the slots in readRow's order, so the cursor ends where readRow's would.
    for (const RowSlot& rowSlot : std::as_const(m_slots)) {
        switch (rowSlot.kind) {
        case kMetaLong:
            need(rowSlot.width);
            m_pos += rowSlot.width;
            break;
        case kMetaDouble:
            // Reals and dates are still decoded, so a NaN or an out-of-range date fails here as it
            // would in readRow.
            readDouble();
            break;
        case kMetaDate:
            readDayCount();
            break;
        default: {
            const qint32 n = readInt(rowSlot.width);
            if (n < 0)
                damaged(QStringLiteral("text length"));
            need(n);
            m_pos += n;
        }
        }
    }
}

void ExchangeReader::readRow() {
    // Overwrites each multi-value column's current value with this row's; single-value columns
    // keep theirs. Called once per row after readSectionRecords.
    for (const RowSlot& rowSlot : std::as_const(m_slots))
        rowSlot.column->AssignValueFromMetaValue(
            NormaliseMetaValue(readValue(rowSlot.kind, rowSlot.width)));
}

} // namespace exchange
