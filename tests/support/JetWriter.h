#pragma once

// Writes small Access (Jet 4) database files for the tests: tables with their columns and
// rows, nothing else (no indexes, relations, queries or properties). Laid out as the format
// has it: a definition page (its middle masked with RC4), a catalogue table on page 2, one
// table-definition page per table, data pages found through each table's page-usage map, and
// long-value pages for memo texts too long to keep in their row.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstring>
#include <utility>

namespace jetwriter {

enum class Type : quint8 {
    YesNo = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Text = 0x0A,
    LongBinary = 0x0B, // the catalogue's property column
    Memo = 0x0C,
};

struct Column {
    Column(QString name, Type type, int size = 0, bool required = false, QString defaultValue = {})
        : name(std::move(name)), type(type), size(size), required(required),
          defaultValue(std::move(defaultValue)) {}
    QString name;
    Type type;
    int size; // characters, for Text
    bool required;
    QString defaultValue; // the expression as Access keeps it, e.g. "\"\"" or "0"
};

struct Table {
    QString name;
    QList<Column> columns;
    QList<QVariantList> rows; // one value per column; an invalid or null QVariant is Null
};

namespace detail {

constexpr int kPage = 4096;
constexpr int kDataHeader = 14; // type, flag, free space, owner, unknown, row count
constexpr int kInlineMemoBytes = 256;

inline void put16(QByteArray& b, int at, quint16 v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}
inline void put32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}
inline void add16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xff)).append(char(v >> 8));
}
inline void add32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}
template <typename T> void addRaw(QByteArray& b, T v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T)); // the machine is little-endian, as the format is
    b.append(bytes, int(sizeof(T)));
}

inline bool isFixed(Type t) {
    return t != Type::Text && t != Type::Memo && t != Type::LongBinary;
}
inline int fixedSize(Type t) {
    switch (t) {
    case Type::YesNo:
        return 0; // kept in the null mask
    case Type::Byte:
        return 1;
    case Type::Integer:
        return 2;
    case Type::Long:
    case Type::Single:
        return 4;
    default:
        return 8;
    }
}

// Text as the format keeps it: "compressed" (a 0xFF 0xFE mark, then one byte a character)
// when every character fits a byte, otherwise two bytes a character.
inline QByteArray textBytes(const QString& s, bool mayCompress) {
    bool narrow = mayCompress && !s.isEmpty();
    for (const QChar c : s)
        narrow = narrow && c.unicode() > 0 && c.unicode() < 0x100;
    QByteArray out;
    if (narrow) {
        out.append(char(0xff)).append(char(0xfe));
        for (const QChar c : s)
            out.append(char(c.unicode()));
        return out;
    }
    for (const QChar c : s)
        add16(out, c.unicode());
    return out;
}

// Days since 30 December 1899, the time of day as the fraction; before that day the
// fraction still counts the time of day, away from zero.
inline double dateValue(const QDateTime& dt) {
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    const double time = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return days < 0 ? double(days) - time : double(days) + time;
}

inline QByteArray rc4(const QByteArray& key, const QByteArray& data) {
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xff;
        std::swap(s[i], s[j]);
    }
    QByteArray out = data;
    for (int n = 0, i = 0, j = 0; n < out.size(); ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        out[n] = char(out[n] ^ s[(s[i] + s[j]) & 0xff]);
    }
    return out;
}

class File {
public:
    QList<QByteArray> pages;
    QString error;

    int newPage(char type, quint32 owner) {
        QByteArray p(kPage, '\0');
        p[0] = type;
        p[1] = 0x01;
        if (type == 0x01) {
            put32(p, 4, owner);
            put16(p, 2, kPage - kDataHeader);
        }
        pages << p;
        return int(pages.size()) - 1;
    }
    int rowCount(int page) const {
        return quint8(pages[page][12]) | (quint8(pages[page][13]) << 8);
    }
    int freeSpace(int page) const { return quint8(pages[page][2]) | (quint8(pages[page][3]) << 8); }
    // Rows fill a page from its end towards its row-offset table.
    int lowestRowStart(int page) const {
        const int n = rowCount(page);
        if (n == 0)
            return kPage;
        const QByteArray& p = pages[page];
        return (quint8(p[14 + 2 * (n - 1)]) | (quint8(p[15 + 2 * (n - 1)]) << 8)) & 0x0fff;
    }
    bool fits(int page, int size) const {
        return rowCount(page) < 255 && freeSpace(page) >= size + 2;
    }
    // The row's data pointer: page number above, row number in the low byte.
    quint32 addRow(int page, const QByteArray& row) {
        QByteArray& p = pages[page];
        const int n = rowCount(page);
        const int start = lowestRowStart(page) - int(row.size());
        p.replace(start, int(row.size()), row);
        put16(p, 14 + 2 * n, quint16(start));
        put16(p, 12, quint16(n + 1));
        put16(p, 2, quint16(freeSpace(page) - int(row.size()) - 2));
        return (quint32(page) << 8) | quint32(n);
    }
};

// Long values go on pages of their own kind, several to a page while they fit.
class LongValues {
public:
    explicit LongValues(File& file) : m_file(file) {}

    // A memo's 12-byte field: length and where the text is.
    QByteArray store(const QByteArray& text) {
        QByteArray field;
        const quint32 length = quint32(text.size());
        if (text.size() <= kInlineMemoBytes) {
            add32(field, length | 0x80000000u);
            add32(field, 0);
            add32(field, 0);
            return field + text;
        }
        const int room = kPage - kDataHeader - 2;
        if (text.size() <= room) {
            add32(field, length | 0x40000000u);
            add32(field, m_file.addRow(pageFor(int(text.size())), text));
            add32(field, 0);
            return field;
        }
        // Chained: each piece starts with the pointer to the next; written last to first.
        QList<QByteArray> pieces;
        for (int at = 0; at < text.size(); at += room - 4)
            pieces << text.mid(at, room - 4);
        quint32 next = 0;
        for (int i = int(pieces.size()) - 1; i >= 0; --i) {
            QByteArray row;
            add32(row, next);
            row += pieces.at(i);
            next = m_file.addRow(pageFor(int(row.size())), row);
        }
        add32(field, length);
        add32(field, next);
        add32(field, 0);
        return field;
    }

private:
    int pageFor(int size) {
        if (m_page < 0 || !m_file.fits(m_page, size)) {
            m_page = m_file.newPage(0x01, 0);
            m_file.pages[m_page].replace(4, 4, QByteArray("LVAL", 4));
        }
        return m_page;
    }
    File& m_file;
    int m_page = -1;
};

struct Layout {
    QList<int> fixedOffset; // per column, for fixed ones
    QList<int> varIndex;    // per column, for variable ones
    int fixedBytes = 0;
    int varCount = 0;
};

inline Layout layoutOf(const QList<Column>& columns) {
    Layout l;
    for (const Column& c : columns) {
        l.fixedOffset << (isFixed(c.type) ? l.fixedBytes : 0);
        l.varIndex << (isFixed(c.type) ? 0 : l.varCount);
        if (isFixed(c.type))
            l.fixedBytes += fixedSize(c.type);
        else
            ++l.varCount;
    }
    return l;
}

// One row: column count, fixed part, variable part, then (backwards) the end of the data,
// the variable columns' offsets, their count, and the null mask.
inline bool encodeRow(const Table& t, const Layout& l, const QVariantList& values,
                      LongValues& longValues, QByteArray* out, QString* error) {
    const int n = int(t.columns.size());
    if (values.size() != n) {
        *error = QStringLiteral("%1: a row has %2 values for %3 columns")
                     .arg(t.name)
                     .arg(values.size())
                     .arg(n);
        return false;
    }
    QByteArray row;
    add16(row, quint16(n));
    QByteArray fixed(l.fixedBytes, '\0');
    QByteArray mask((n + 7) / 8, '\0');
    QList<QByteArray> var;
    for (int i = 0; i < n; ++i) {
        const Column& c = t.columns.at(i);
        const QVariant& v = values.at(i);
        const bool null = !v.isValid() || v.isNull();
        bool present = !null;
        if (c.type == Type::YesNo)
            present = !null && v.toBool();
        if (present)
            mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
        if (c.type == Type::LongBinary) {
            var << (null ? QByteArray() : longValues.store(v.toByteArray()));
            continue;
        }
        if (!isFixed(c.type)) {
            if (null) {
                var << QByteArray();
                continue;
            }
            const QString s = v.toString();
            if (c.type == Type::Text && s.size() > c.size) {
                *error = QStringLiteral("%1.%2: \"%3\" is longer than %4 characters")
                             .arg(t.name, c.name, s)
                             .arg(c.size);
                return false;
            }
            var << (c.type == Type::Text ? textBytes(s, true)
                                         : longValues.store(textBytes(s, false)));
            continue;
        }
        if (null || c.type == Type::YesNo)
            continue;
        QByteArray b;
        switch (c.type) {
        case Type::Byte:
            b.append(char(quint8(v.toUInt())));
            break;
        case Type::Integer:
            addRaw(b, qint16(v.toInt()));
            break;
        case Type::Long:
            addRaw(b, qint32(v.toLongLong()));
            break;
        case Type::Currency:
            addRaw(b, qint64(std::llround(v.toDouble() * 10000.0)));
            break;
        case Type::Single:
            addRaw(b, float(v.toDouble()));
            break;
        case Type::Double:
            addRaw(b, v.toDouble());
            break;
        default:
            addRaw(b, dateValue(v.toDateTime()));
            break;
        }
        fixed.replace(l.fixedOffset.at(i), int(b.size()), b);
    }
    row += fixed;
    if (l.varCount > 0) {
        QList<int> offsets;
        for (const QByteArray& b : std::as_const(var)) {
            offsets << int(row.size());
            row += b;
        }
        add16(row, quint16(row.size())); // end of the data
        for (int i = int(offsets.size()) - 1; i >= 0; --i)
            add16(row, quint16(offsets.at(i)));
        add16(row, quint16(l.varCount));
    }
    row += mask;
    *out = row;
    return true;
}

// A page-usage map row: kind 0, first page, then a bit a page.
inline QByteArray usageMap(const QList<int>& pages, int pageCount) {
    QByteArray row;
    row.append('\0');
    add32(row, 0);
    QByteArray bits((pageCount + 7) / 8 + 1, '\0');
    for (int p : pages)
        bits[p / 8] = char(bits[p / 8] | (1 << (p % 8)));
    return row + bits;
}

inline QByteArray name16(const QString& s) {
    QByteArray b;
    add16(b, quint16(2 * s.size()));
    for (const QChar c : s)
        add16(b, c.unicode());
    return b;
}

// The columns' Required and DefaultValue properties as the catalogue keeps them: a signature,
// a block of property names, then one block of values for each column that has any.
inline QByteArray properties(const QList<Column>& columns) {
    const QStringList names{QStringLiteral("Required"), QStringLiteral("DefaultValue")};
    auto block = [](quint16 kind, const QByteArray& body) {
        QByteArray b;
        add32(b, quint32(6 + body.size()));
        add16(b, kind);
        return b + body;
    };
    QByteArray nameList;
    for (const QString& n : names)
        nameList += name16(n);
    QByteArray out("MR2\0", 4);
    out += block(0x0080, nameList);
    bool any = false;
    for (const Column& c : columns) {
        if (!c.required && c.defaultValue.isEmpty())
            continue;
        any = true;
        QByteArray body = name16(c.name);
        body.prepend(QByteArray(4, '\0'));
        put32(body, 0, quint32(body.size()));
        auto value = [&body](quint8 type, quint16 name, const QByteArray& data) {
            QByteArray v;
            add16(v, quint16(8 + data.size()));
            v.append('\0').append(char(type));
            add16(v, name);
            add16(v, quint16(data.size()));
            body += v + data;
        };
        if (c.required)
            value(quint8(Type::YesNo), 0, QByteArray(1, char(0xff)));
        if (!c.defaultValue.isEmpty())
            value(quint8(Type::Text), 1, textBytes(c.defaultValue, false));
        out += block(0x0001, body);
    }
    return any ? out : QByteArray();
}

// The table definition; the two usage-map pointers are filled in later.
inline QByteArray tableDefinition(const Table& t, const Layout& l, bool system, int rows) {
    QByteArray d;
    add32(d, 0); // length, set below
    add32(d, 0);
    add32(d, quint32(rows));
    add32(d, 0); // next autonumber
    d.append(QByteArray(16, '\0'));
    d.append(char(system ? 0x53 : 0x4e));
    add16(d, quint16(t.columns.size()));
    add16(d, quint16(l.varCount));
    add16(d, quint16(t.columns.size()));
    add32(d, 0); // logical indexes
    add32(d, 0); // index entries
    add32(d, 0); // used pages, set later
    add32(d, 0); // pages with free space, set later
    for (int i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns.at(i);
        const bool fixed = isFixed(c.type);
        d.append(char(c.type));
        add32(d, 0);
        add16(d, quint16(i));
        add16(d, quint16(l.varIndex.at(i)));
        add16(d, quint16(i));
        add16(d, fixed ? 0 : 0x0409); // sort order of text: General
        add16(d, 0);
        d.append(char(fixed ? 0x03 : 0x02)); // fixed length; updatable
        d.append(char(fixed ? 0x00 : 0x01)); // texts may be compressed
        add32(d, 0);
        add16(d, quint16(l.fixedOffset.at(i)));
        add16(d, quint16(c.type == Type::Text    ? 2 * c.size
                         : !fixed                ? 0
                         : c.type == Type::YesNo ? 1
                                                 : fixedSize(c.type)));
    }
    for (const Column& c : t.columns)
        d += name16(c.name);
    add16(d, 0xffff); // no long-value columns with maps of their own
    put32(d, 0, quint32(d.size()));
    return d;
}

} // namespace detail

// The file's bytes; empty with *error set when a value does not fit its column. The page of
// each table's definition goes into *definitionPages when given (to damage one on purpose).
inline QByteArray write(const QList<Table>& userTables, QString* error = nullptr,
                        QHash<QString, int>* definitionPageOf = nullptr) {
    using namespace detail;
    QString why;
    File file;
    file.newPage(0x00, 0); // 0: definition
    file.newPage(0x01, 0); // 1: the database's own usage map and the tables' maps

    // The catalogue lists every table; page numbers are known once the definitions are
    // placed, so they are reserved first: the catalogue's on page 2, the others after it.
    Table catalogue{QStringLiteral("MSysObjects"),
                    {{QStringLiteral("Id"), Type::Long, 0},
                     {QStringLiteral("ParentId"), Type::Long, 0},
                     {QStringLiteral("Name"), Type::Text, 128},
                     {QStringLiteral("Type"), Type::Integer, 0},
                     {QStringLiteral("Flags"), Type::Long, 0},
                     {QStringLiteral("DateCreate"), Type::DateTime, 0},
                     {QStringLiteral("DateUpdate"), Type::DateTime, 0},
                     {QStringLiteral("LvProp"), Type::LongBinary, 0}},
                    {}};
    QList<Table> tables{catalogue};
    tables += userTables;
    QList<QList<int>> definitionPages;
    for (const Table& t : std::as_const(tables)) {
        const QByteArray def = tableDefinition(t, layoutOf(t.columns), false, 0);
        QList<int> pages{file.newPage(0x02, 0)};
        for (int room = kPage - 8; room < def.size(); room += kPage - 8)
            pages << file.newPage(0x02, 0);
        definitionPages << pages;
    }
    if (definitionPageOf)
        for (int i = 0; i < tables.size(); ++i)
            definitionPageOf->insert(tables.at(i).name, definitionPages.at(i).first());
    const QDateTime made(QDate(2001, 5, 7), QTime(9, 30));
    const quint32 tablesFolder = 0x0f000001; // the folder object tables belong to
    tables[0].rows << QVariantList{tablesFolder, 0x0f000000, QStringLiteral("Tables"), 3, 0, made,
                                   made,         QVariant()};
    for (int i = 0; i < tables.size(); ++i) {
        const QByteArray props = properties(tables.at(i).columns);
        tables[0].rows << QVariantList{definitionPages.at(i).first(),
                                       tablesFolder,
                                       tables.at(i).name,
                                       1,
                                       i == 0 ? 0x80000002u : 0u,
                                       made,
                                       made,
                                       props.isEmpty() ? QVariant() : QVariant(props)};
    }

    LongValues longValues(file);
    QList<QList<int>> dataPages;
    for (const Table& t : std::as_const(tables)) {
        const Layout l = layoutOf(t.columns);
        QList<int> pages;
        for (const QVariantList& values : t.rows) {
            QByteArray row;
            if (!encodeRow(t, l, values, longValues, &row, &why)) {
                if (error)
                    *error = why;
                return {};
            }
            if (row.size() > kPage - kDataHeader - 2) {
                if (error)
                    *error = QStringLiteral("%1: a row of %2 bytes does not fit a page")
                                 .arg(t.name)
                                 .arg(row.size());
                return {};
            }
            if (pages.isEmpty() || !file.fits(pages.last(), int(row.size())))
                pages << file.newPage(0x01, quint32(definitionPages.at(dataPages.size()).first()));
            file.addRow(pages.last(), row);
        }
        dataPages << pages;
    }

    // Usage maps: the file's on page 1 first, then each table's used pages and (none) free.
    const int pageCount = int(file.pages.size());
    QList<int> all;
    for (int p = 0; p < pageCount; ++p)
        all << p;
    file.addRow(1, usageMap(all, pageCount));
    for (int i = 0; i < tables.size(); ++i) {
        QByteArray def = tableDefinition(tables.at(i), layoutOf(tables.at(i).columns), i == 0,
                                         int(tables.at(i).rows.size()));
        const int mapSize = int(usageMap({}, pageCount).size());
        int mapPage = int(file.pages.size()) - 1;
        if (file.pages[mapPage][0] != 0x01 ||
            file.pages[mapPage].mid(4, 4) != QByteArray(4, '\0') ||
            !file.fits(mapPage, 2 * mapSize))
            mapPage = file.newPage(0x01, 0);
        put32(def, 47, file.addRow(mapPage, usageMap(dataPages.at(i), pageCount)));
        put32(def, 51, file.addRow(mapPage, usageMap({}, pageCount)));
        const QList<int>& pages = definitionPages.at(i);
        for (int k = 0; k < pages.size(); ++k) {
            QByteArray& p = file.pages[pages.at(k)];
            const QByteArray part = def.mid(k * (kPage - 8), kPage - 8);
            p.replace(8, int(part.size()), part);
            put32(p, 4, k + 1 < pages.size() ? quint32(pages.at(k + 1)) : 0u);
            put16(p, 2, quint16(kPage - 8 - int(part.size())));
        }
    }

    // The definition page: signature, version 4, then the masked part (code page, no key,
    // no password, sort order General, creation date).
    QByteArray& head = file.pages[0];
    head.replace(0, 4, QByteArray("\x00\x01\x00\x00", 4));
    head.replace(4, 16, QByteArray("Standard Jet DB\0", 16));
    put32(head, 0x14, 1);
    QByteArray clear(128, '\0');
    put16(clear, 0x3c - 0x18, 1252);
    put16(clear, 0x6e - 0x18, 0x0409);
    QByteArray when;
    addRaw(when, dateValue(made));
    clear.replace(0x72 - 0x18, 8, when);
    head.replace(0x18, 128, rc4(QByteArray("\xc7\xda\x39\x6b", 4), clear));

    QByteArray out;
    out.reserve(int(file.pages.size()) * kPage);
    for (const QByteArray& p : std::as_const(file.pages))
        out += p;
    return out;
}

inline bool writeFile(const QString& path, const QList<Table>& tables, QString* error = nullptr,
                      QHash<QString, int>* definitionPageOf = nullptr) {
    const QByteArray bytes = write(tables, error, definitionPageOf);
    if (bytes.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

} // namespace jetwriter
