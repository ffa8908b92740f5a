#pragma once

#include "clsMetaColumns.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class QIODevice;

// The binary layout shared by review (.lmx) and doctor (.drx) exchange files.
//
//  Integer  1 byte (0..254 as they are, -1 as 255), or 2 or 4 bytes signed little-endian;
//           the width comes from the range of values it must hold (WidthFor).
//  Width code  one byte: 1, 2, 3 (4 bytes, range within 24 bits) or 4 (4 bytes).
//  Text     its length in characters as an integer of the width its length range needs, then
//           one byte per character in the Windows-1252 code page (a character that page lacks
//           is written "?"). In a scrambled text every byte is xor-ed with kScrambleMask.
//  Value    a whole number as an integer of its column's width, a real number or a date (day
//           count) as an 8-byte little-endian double, a text as a scrambled text. An empty
//           value is 0, eight zero bytes or a text of length 0, by the column's kind.
//  File     header (a text of range 254: "Lumira Reviews" CR LF date CR LF "1.0.0 "), then
//           sections in the order of the file kind.
//  Section  2-byte number of merged columns; per column: kind byte (0: empty in every row,
//           nothing follows; else the kind, +128 when every row holds the same value), a
//           width code for whole-number and text columns, the value of a same-value column,
//           a 2-byte number of names, a width code of the longest name and the names as
//           scrambled texts; then the 4-byte number of rows and, per row, the values of the
//           columns with different values, in column order.
//  An empty section (a query without rows) has no merged columns and 0 rows: the bytes
//  00 00 00 00 00 00. A reader takes it as nothing to merge.
//
// A reader checks every length and count against the bytes left in the file before it
// allocates anything; a file that breaks the layout throws MetaError. The sections end where
// the file ends: bytes that no section accounts for make the file damaged too.
namespace exchange {

// The one-byte mask of scrambled texts.
inline constexpr quint8 kScrambleMask = 0xB7;
inline constexpr const char* kHeaderTitle = "Lumira Reviews";
// Error numbers of a damaged file.
inline constexpr int kPastEndOfFile = 62;
inline constexpr int kInvalidFileFormat = 321;
// Rows of a section whose rows take no bytes at all (every row the same) a reader accepts.
inline constexpr qint32 kMaxIdenticalRows = 10000;

int WidthFor(qint64 largest, qint64 smallest);
int WidthCode(qint64 largest, qint64 smallest);
// The range a reader takes from a width code (127, 32767, 8388607, 2147483647); throws for a
// code outside 1..4.
qint64 RangeOfWidthCode(int code);

QByteArray ToAnsi(const QString& s);
// False for a character the code page lacks (ToAnsi writes it "?").
bool CanCarry(QChar c);
QString FromAnsi(const char* bytes, int n);

// How the values of a column with different values are laid out in each row.
struct RowSlot {
    std::shared_ptr<clsMetaColumn> column;
    int kind = kMetaEmpty;
    int width = 0; // integer width for whole numbers and text lengths; 8 for reals and dates
};

class ExchangeWriter {
public:
    explicit ExchangeWriter(QIODevice* out) : m_out(out) {}
    ~ExchangeWriter() { flush(); }

    void writeInt(qint64 v, int width);
    void writeByte(quint8 b) { m_buffer.append(char(b)); }
    void writeText(const QString& s, qint64 lengthRange, bool scrambled);
    void writeDouble(double d);
    void writeHeader(const QString& date, const QString& version);
    // Writes the column records and returns the layout of the rows that follow.
    QVector<RowSlot> writeSectionRecords(const clsMetaColumns& columns);
    void writeRowCount(qint32 n) { writeInt(n, 4); }
    // A row value of a column with different values (already normalised).
    void writeValue(const RowSlot& slot, const MetaValue& v);

    // Hands what is buffered to the device; false once any write failed.
    bool flush();
    bool failed() const { return m_failed; }

private:
    void flushIfFull();
    QIODevice* m_out;
    QByteArray m_buffer;
    bool m_failed = false;
};

class ExchangeReader {
public:
    ExchangeReader(const char* data, qint64 size) : m_data(data), m_size(size) {}

    qint64 position() const { return m_pos; }
    qint64 remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }

    qint32 readInt(int width);
    quint8 readByte();
    double readDouble();
    // Width of a width code.
    int readWidthCode();
    QString readText(int lengthWidth, bool scrambled);
    // False when the bytes do not start with a header of an exchange file.
    bool readHeader(QString* date, QString* version);
    // Reads a section's column records and its row count into columns.
    void readSectionRecords(clsMetaColumns& columns);
    // Reads the next row into the columns with different values.
    void readRow();
    // Passes over the next row, checking it as readRow would, without keeping its values.
    void skipRow();

private:
    void need(qint64 n) const;
    MetaValue readValue(int kind, int width);
    double readDayCount();

    const char* m_data;
    qint64 m_size;
    qint64 m_pos = 0;
    QVector<RowSlot> m_slots;
};

} // namespace exchange
