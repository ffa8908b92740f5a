// libFuzzer target: the report's record selection formula on any text. A text may be refused
// with an error, never crash; a formula that reads selects records consistently with the
// narrowings the reader puts into its query, compared as that query compares text (A-Z alone
// case-blind).
#include "report/Formula.h"

#include <QDate>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using report::Formula;
using report::RecordValues;

namespace {

// Equal as the query's case-blind text column compares: A-Z folded, every other byte as is.
bool equalAsSql(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(x[i]) != lower(y[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Formula f;
    const bool ok = f.parse(text);
    if (ok != f.isValid() || (!ok && f.error().isEmpty()))
        std::abort();
    if (!ok) {
        if (f.matches({}))
            std::abort();
        return 0;
    }
    // Records whose fields hold each kind of value, the formula's own literals among them.
    const QStringList fields = f.fields();
    const QVariantList kinds{QVariant(),
                             QStringLiteral("smith"),
                             QStringLiteral("SMITH"),
                             QString(QChar(0x017F)) + QStringLiteral("mith"), // the long s
                             QString(QChar(0x212A)) + QStringLiteral("EMP"),  // the Kelvin sign
                             QStringLiteral("kemp"),
                             QString(),
                             0.0,
                             -1.0,
                             1.0,
                             true,
                             false,
                             QDate(2004, 3, 5),
                             QDateTime(QDate(2004, 3, 5), QTime(10, 30))};
    for (const QVariant& v : kinds) {
        RecordValues record;
        for (const QString& field : fields)
            record.insert(field, v);
        const bool selected = f.matches(record);
        if (!selected)
            continue;
        // A selected record meets every narrowing on its table: the query must not drop it.
        for (const QString& field : fields) {
            const QString table = field.section(QLatin1Char('.'), 0, 0);
            for (const Formula::Narrowing& n : f.narrowings(table)) {
                const QVariant value = record.value(table + QLatin1Char('.') + n.field);
                bool met = false;
                for (const QVariant& allowed : n.values)
                    met = met || (value.typeId() == QMetaType::QString &&
                                  allowed.typeId() == QMetaType::QString &&
                                  equalAsSql(value.toString(), allowed.toString()));
                if (!met)
                    std::abort();
            }
        }
    }
    return 0;
}
