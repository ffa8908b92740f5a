// libFuzzer target: the exchange file reader on any bytes. A file may be refused (MetaError),
// never read out of bounds, allocate by an unchecked count or trip the sanitizers.
#include "exchange/ExchangeFormat.h"
#include "exchange/IdentifierText.h"
#include "exchange/MetaFieldName.h"

#include <cstddef>
#include <cstdint>

using namespace exchange;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ExchangeReader reader(reinterpret_cast<const char*>(data), qint64(size));
    QString date, version;
    if (!reader.readHeader(&date, &version))
        return 0;
    try {
        // The walk an import makes before it reads: every section passed over to the end.
        ExchangeReader walker = reader;
        for (int section = 0; section < 5 && !walker.atEnd(); ++section) {
            clsMetaColumns columns;
            walker.readSectionRecords(columns);
            for (qint32 r = 0; r < columns.NumberOfRows; ++r)
                walker.skipRow();
        }
    } catch (const MetaError&) {
        // Refused unread.
    }
    try {
        // The five sections of a review file (a doctors file has one).
        for (int section = 0; section < 5 && !reader.atEnd(); ++section) {
            clsMetaColumns columns;
            reader.readSectionRecords(columns);
            for (int c = 0; c < columns.Count(); ++c)
                for (const QString& name : columns.MetaColumn(c)->ColumnNames) {
                    QString table, field;
                    SplitQualifiedName(name, &table, &field);
                }
            const auto key = columns.MetaColumnContainingField(QStringLiteral("*]reviewid"));
            for (qint32 r = 0; r < columns.NumberOfRows; ++r) {
                reader.readRow();
                if (key && key->Value.kind == kMetaText)
                    IsIdentifierText(key->Value.text);
            }
        }
    } catch (const MetaError&) {
        // Refused: what the import reports as a failed import.
    }
    return 0;
}
