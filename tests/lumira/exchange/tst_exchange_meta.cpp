// The meta recordset model and the exchange file layout, without a database.
#include "exchange/ExchangeFormat.h"
#include "exchange/IdentifierText.h"
#include "exchange/MetaFieldName.h"
#include "exchange/MetaValue.h"
#include "exchange/clsMetaColumn.h"
#include "exchange/clsMetaColumns.h"
#include "exchange/clsMetaColumnsCollator.h"

#include "db/Values.h"

#include <QBuffer>
#include <QTest>

using namespace exchange;

// Registers MetaValue with Qt's meta-type system so that valueEquality_data can use it as a QTest
// column type and QVariant can carry it.
Q_DECLARE_METATYPE(exchange::MetaValue)

namespace {

// Turns a MetaValue into one string that holds both its kind and its value, so a single QCOMPARE
// checks both. Any kind not listed, the empty kind included, prints "empty".
QString describe(const MetaValue& v) {
    switch (v.kind) {
    case kMetaLong:
        return QStringLiteral("long %1").arg(v.whole);
    case kMetaDouble:
        // Seventeen significant digits print a double closely enough to round-trip, so two reals
        // that differ only in their last bits still give different strings.
        return QStringLiteral("double %1").arg(v.real, 0, 'g', 17);
    case kMetaDate:
        // A date is held as a real day count in the same field as a double, so only the prefix
        // tells the two apart.
        return QStringLiteral("date %1").arg(v.real, 0, 'g', 17);
    case kMetaText:
        return QStringLiteral("text ") + v.text;
    default:
        return QStringLiteral("empty");
    }
}

// Collates rows of values under names; returns the merged columns.
clsMetaColumns collate(const QStringList& names, const QList<QVariantList>& rows,
                       clsMetaColumnsCollator& collator) {
    // Names are set by column index before any row is given, and each later value is tied to the
    // name at the same index.
    for (int i = 0; i < names.size(); ++i)
        collator.setColumnName(i, names.at(i));
    for (const QVariantList& row : rows) {
        // Called before each row's values so the collator knows a new row begins. The values after
        // it are then compared within that row.
        collator.AboutToCollateNewRow();
        for (int i = 0; i < row.size(); ++i)
            collator.setColumnValue(i, row.at(i));
    }
    // Taken only after every row has been collated, so the grouping reflects all the input.
    return collator.MetaColumns();
}

// "a,b | c" : the names of each merged column, in order.
QString groups(const clsMetaColumns& columns) {
    // For example, one merged column holding t]a and t]b and another holding t]c give "t]a,t]b |
    // t]c".
    QStringList out;
    for (int c = 0; c < columns.Count(); ++c)
        out << columns.MetaColumn(c)->ColumnNames.join(QLatin1Char(','));
    return out.join(QStringLiteral(" | "));
}

// A section as ExportToFile writes it, from rows held in memory.
QByteArray writeSection(const QStringList& names, const QList<QVariantList>& rows) {
    // The buffer is declared outside the writer's block so its bytes can still be returned after
    // the writer is gone.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer is confined to this block, so its lifetime ends before the buffer's bytes are
        // taken below.
        ExchangeWriter w(&buffer);
        clsMetaColumnsCollator collator;
        const clsMetaColumns columns = collate(names, rows, collator);
        // Column records are written first. They yield one slot per written column, and each slot
        // points at its merged column, whose HighestColumnIndex picks which field of a row
        // supplies the value.
        const QVector<RowSlot> rowSlots = w.writeSectionRecords(columns);
        // The row count follows the column records, and the rows follow the count. readSection
        // reads them back in this same order.
        w.writeRowCount(int(rows.size()));
        for (const QVariantList& row : rows)
            for (const RowSlot& s : rowSlots)
                w.writeValue(s, NormaliseMetaValue(row.at(s.column->HighestColumnIndex)));
    }
    return buffer.data();
}

// Reads a section back into one normalised row per file row, by field name.
QList<QMap<QString, QString>> readSection(const QByteArray& bytes, const QStringList& names) {
    // The reader works over a raw pointer and a length, with no device.
    ExchangeReader r(bytes.constData(), bytes.size());
    clsMetaColumns columns;
    // Fills the merged columns and NumberOfRows from the section's records. The row data follows
    // and is read one row at a time.
    r.readSectionRecords(columns);
    QList<QMap<QString, QString>> rows;
    for (int i = 0; i < columns.NumberOfRows; ++i) {
        // Each readRow loads the next row into the Value of the merged columns, so the lookups
        // below see that row's data.
        r.readRow();
        QMap<QString, QString> row;
        for (const QString& n : names) {
            // A field that shares a merged column reads the shared value. A name that matches no
            // column reads as "empty".
            const auto col = columns.MetaColumnContainingField(n);
            row.insert(n, col ? describe(col->Value) : QStringLiteral("empty"));
        }
        rows << row;
    }
    // The section must end exactly where its last row ends. Leftover bytes throw a MetaError with
    // number 0.
    if (!r.atEnd())
        throw MetaError(0, QStringLiteral("bytes left over"));
    return rows;
}

} // namespace

// Built with QTEST_APPLESS_MAIN, so no QApplication exists and no test may rely on one.
class TestExchangeMeta : public QObject {
    Q_OBJECT

private slots:
    // ---- values --------------------------------------------------------------------------

    void normalise_data() {
        // Each row pairs an input variant with the describe() text that NormaliseMetaValue must
        // produce for it.
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null") << QVariant() << "empty";
        // false, zero, tiny reals, empty text and the day-zero date all normalise to empty, the
        // same as a null variant.
        QTest::newRow("false") << QVariant(false) << "empty";
        // true becomes the whole number -1, not 1.
        QTest::newRow("true is -1") << QVariant(true) << "long -1";
        QTest::newRow("zero") << QVariant(0) << "empty";
        QTest::newRow("long") << QVariant(-70000) << "long -70000";
        QTest::newRow("64-bit within range") << QVariant(qint64(12)) << "long 12";
        // 2^40 is beyond what a long holds, so the value becomes a double rather than losing bits.
        QTest::newRow("64-bit beyond a long")
            << QVariant(qint64(1) << 40) << "double 1099511627776";
        // 1e-7 counts as zero and so as empty, whether positive or negative.
        QTest::newRow("tiny real") << QVariant(0.0000001) << "empty";
        QTest::newRow("tiny negative real") << QVariant(-0.0000001) << "empty";
        // 41.99999995 is within the rounding tolerance of 42, so it is stored as the whole number
        // 42. 2.5, with a real fraction, stays a double.
        QTest::newRow("real near a whole") << QVariant(41.99999995) << "long 42";
        QTest::newRow("real with fraction") << QVariant(2.5) << "double 2.5";
        // 3e10 is whole but larger than 2^31-1, so it stays a double.
        QTest::newRow("whole real beyond 32 bits") << QVariant(3e10) << "double 30000000000";
        QTest::newRow("empty text") << QVariant(QString()) << "empty";
        QTest::newRow("text") << QVariant(QStringLiteral("Smith")) << "text Smith";
        QTest::newRow("zero date")
            << QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0))) << "empty";
        // Dates become day counts from 1899-12-30, which is day zero. 1900-01-01 is day 2, and
        // 18:00 adds 0.75 of a day, giving 2.75.
        QTest::newRow("date") << QVariant(QDateTime(QDate(1900, 1, 1), QTime(18, 0)))
                              << "date 2.75";
        // Before day zero the time is added to the magnitude. 1899-12-29 is day -1 and 06:00 is
        // 0.25, giving -1.25 rather than -0.75.
        QTest::newRow("date before day zero")
            << QVariant(QDateTime(QDate(1899, 12, 29), QTime(6, 0))) << "date -1.25";
    }
    void normalise() {
        QFETCH(QVariant, input);
        QFETCH(QString, expected);
        QCOMPARE(describe(NormaliseMetaValue(input)), expected);
    }

    // A byte array has no meta kind. Normalising one throws a MetaError with kTypeMismatch instead
    // of giving empty.
    void normaliseRefusesOtherKinds() {
        try {
            NormaliseMetaValue(QVariant(QByteArray("blob")));
            QFAIL("no error");
        } catch (const MetaError& e) {
            QCOMPARE(e.number(), kTypeMismatch);
        }
    }

    // The rows cover dates on both sides of day zero, at midnight and at the last second of a day,
    // so the fraction must survive the trip down to the second.
    void dayCountsRoundTrip_data() {
        QTest::addColumn<QDateTime>("dt");
        QTest::newRow("review time") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        QTest::newRow("last second of a day") << QDateTime(QDate(2031, 12, 31), QTime(23, 59, 59));
        QTest::newRow("before day zero") << QDateTime(QDate(1850, 6, 1), QTime(13, 0, 1));
        QTest::newRow("birth in 1901") << QDateTime(QDate(1901, 2, 3), QTime(0, 0));
    }
    void dayCountsRoundTrip() {
        QFETCH(QDateTime, dt);
        // Converting to a day count and back must give the exact QDateTime, seconds included.
        QCOMPARE(DateFromDayCount(DayCountFromDate(dt)), dt);
        // Imports bind the stored form directly.
        QCOMPARE(StoredDateText(DayCountFromDate(dt)), db::Values::dateToStorage(dt));
    }

    // A qualified name is lower case, with table and field joined by ']'. Brackets, '!' or '.'
    // separators and spaces around each part are dropped, while spaces inside a part stay, as in
    // "review id".
    void qualifiedNames_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("qualified");
        QTest::newRow("bang") << "Patient_Details!ReviewID"
                              << "patient_details]reviewid";
        QTest::newRow("bracketed dot") << "[Drugs].[Review ID]"
                                       << "drugs]review id";
        QTest::newRow("dot") << " Doctor . LstModDate "
                             << "doctor]lstmoddate";
        QTest::newRow("qualified stays") << "nursing_home]nhid"
                                         << "nursing_home]nhid";
        // A bare field gets '*' as its table. reviewIdOfSixTablesIsOneColumn shows such a name
        // matching that field in any table.
        QTest::newRow("bare field any table") << "ReviewID"
                                              << "*]reviewid";
    }
    void qualifiedNames() {
        QFETCH(QString, given);
        QFETCH(QString, qualified);
        QCOMPARE(QualifyFieldName(given), qualified);
    }

    // Only the 36-character upper-case 8-4-4-4-12 hyphenated form is valid. Lower case, braces, a
    // quote, a short text or a moved hyphen each fail.
    void identifierTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("identifier") << "0F3A2B1C-0D4E-4F50-8A6B-7C8D9E0F1A2B" << true;
        QTest::newRow("lower case") << "0f3a2b1c-0d4e-4f50-8a6b-7c8d9e0f1a2b" << false;
        QTest::newRow("quote inside") << "0F3A2B1C-0D4E-4F50-8A6B-7C8D9E0F1A'B" << false;
        QTest::newRow("braces") << "{F3A2B1C-0D4E-4F50-8A6B-7C8D9E0F1A2B}" << false;
        QTest::newRow("short") << "0F3A2B1C-0D4E-4F50-8A6B" << false;
        QTest::newRow("dash moved") << "0F3A2B1C0-D4E-4F50-8A6B-7C8D9E0F1A2B" << false;
    }
    void identifierTexts() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsIdentifierText(text), valid);
    }

    // ---- a merged column -----------------------------------------------------------------

    void assignKeepsStatistics() {
        // A new column has no kind yet. Assigning an empty value gives it the empty kind and
        // records that empties occurred.
        clsMetaColumn c;
        c.AssignValueFromMetaValue(MetaValue());
        QCOMPARE(c.ColumnValueType(), int(kMetaEmpty));
        QVERIFY(c.HasEmptyValues());
        QVERIFY(!c.HasMultipleDifferentValues());
        c.AssignValueFromMetaValue(MetaValue::Long(300));
        QCOMPARE(c.ColumnValueType(), int(kMetaLong));
        // The first row was empty and the second is 300, so the column already holds two different
        // values.
        QVERIFY(c.HasMultipleDifferentValues()); // an empty row came first
        c.AssignValueFromMetaValue(MetaValue::Long(-5));
        c.AssignValueFromMetaValue(MetaValue::Long(900));
        QCOMPARE(c.MaxLong(), 900);
        QCOMPARE(c.MinLong(), -5);
        // previousStatistics keeps the figures from before the latest assignment. After 300, -5
        // and then 900, its maximum is still 300.
        QCOMPARE(c.previousStatistics().MaxLong, 300);
        // A fraction turns the column into a real-number column.
        c.AssignValueFromMetaValue(MetaValue::Double(2.5));
        // Once a fraction is seen the column stays real, so a later whole 7 is stored as the
        // double 7.0 and not as a long.
        QCOMPARE(c.ColumnValueType(), int(kMetaDouble));
        c.AssignValueFromMetaValue(MetaValue::Long(7));
        QCOMPARE(c.Value.kind, kMetaDouble);
        QCOMPARE(c.Value.real, 7.0);
    }

    void textLengthsAndSameValues() {
        clsMetaColumn c;
        c.AssignValueFromMetaValue(MetaValue::Text(QStringLiteral("abc")));
        c.AssignValueFromMetaValue(MetaValue::Text(QStringLiteral("abc")));
        // Two equal texts leave the column with a single distinct value.
        QVERIFY(!c.HasMultipleDifferentValues());
        c.AssignValueFromMetaValue(MetaValue::Text(QStringLiteral("ABC")));
        QVERIFY(c.HasMultipleDifferentValues()); // texts compare with case
        c.AssignValueFromMetaValue(MetaValue::Text(QStringLiteral("a")));
        // MaxStringLength only grows. "a" leaves it at 3, and "abcdef" raises it to 6.
        QCOMPARE(c.MaxStringLength(), 3);
        c.AssignValueFromMetaValue(MetaValue::Text(QStringLiteral("abcdef")));
        QCOMPARE(c.MaxStringLength(), 6);
    }

    void setterRules() {
        clsMetaColumn c;
        // Setting the multiple-values flag before the column has a kind throws.
        QVERIFY_THROWS_EXCEPTION(MetaError, c.setHasMultipleDifferentValues(true)); // no kind
        c.setColumnValueType(kMetaText);
        c.setMaxStringLength(12);
        // A maximum text length may be set only once. A second set throws.
        QVERIFY_THROWS_EXCEPTION(MetaError, c.setMaxStringLength(13)); // already set
        c.setMaxLong(99);                                              // ignored: not whole numbers
        // MaxLong stays 0 because the column's kind is text.
        QCOMPARE(c.MaxLong(), 0);
        c.setHasMultipleDifferentValues(true);
        // Once set, the multiple-values flag cannot be cleared through its setter, and the kind
        // cannot be changed. Only ForceHasSingleValue clears the flag.
        QVERIFY_THROWS_EXCEPTION(MetaError, c.setHasMultipleDifferentValues(false));
        QVERIFY_THROWS_EXCEPTION(MetaError, c.setColumnValueType(kMetaLong));
        c.ForceHasSingleValue();
        QVERIFY(!c.HasMultipleDifferentValues());
    }

    // The column first holds a date, then is given text. The two kinds are not merged, and the
    // assignment throws kTypeMismatch.
    void mixedKindsAreATypeMismatch() {
        clsMetaColumn c;
        c.AssignValueFromMetaValue(
            NormaliseMetaValue(QVariant(QDateTime(QDate(2020, 1, 2), QTime(0, 0)))));
        try {
            c.AssignValueFromMetaValue(MetaValue::Text(QStringLiteral("soon")));
            QFAIL("no error");
        } catch (const MetaError& e) {
            QCOMPARE(e.number(), kTypeMismatch);
        }
    }

    // ValueEquals compares the column's current Value with another value. Whole and real numbers
    // match within a small tolerance, a date never equals a real, and texts compare with case.
    void valueEquality_data() {
        QTest::addColumn<MetaValue>("a");
        QTest::addColumn<MetaValue>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("empty") << MetaValue() << MetaValue() << true;
        // 3 and 3.0000005 differ by 5e-7, which is inside the tolerance. 3.00001 differs by 1e-5,
        // which is outside it.
        QTest::newRow("whole and close real")
            << MetaValue::Long(3) << MetaValue::Double(3.0000005) << true;
        QTest::newRow("whole and far real")
            << MetaValue::Long(3) << MetaValue::Double(3.00001) << false;
        QTest::newRow("date and real") << MetaValue::Date(3) << MetaValue::Double(3) << false;
        QTest::newRow("text case") << MetaValue::Text("a") << MetaValue::Text("A") << false;
        QTest::newRow("empty and text") << MetaValue() << MetaValue::Text("a") << false;
    }
    void valueEquality() {
        QFETCH(MetaValue, a);
        QFETCH(MetaValue, b);
        QFETCH(bool, equal);
        clsMetaColumn c;
        c.Value = a;
        QCOMPARE(c.ValueEquals(b), equal);
    }

    // ClonePrevious builds a new column from the statistics before the latest assignment, with no
    // value and no names. After 4 and then 40, the clone has kind long, maximum 4 and a single
    // value.
    void cloneTakesPreviousStatistics() {
        clsMetaColumn c;
        c.AssignValueFromMetaValue(MetaValue::Long(4));
        c.AssignValueFromMetaValue(MetaValue::Long(40));
        c.ColumnNames << QStringLiteral("t]f");
        const auto clone = c.ClonePrevious();
        QCOMPARE(clone->ColumnValueType(), int(kMetaLong));
        QCOMPARE(clone->MaxLong(), 4);
        QVERIFY(!clone->HasMultipleDifferentValues());
        QVERIFY(clone->Value.isEmpty());
        QVERIFY(clone->ColumnNames.isEmpty());
    }

    // ---- collation -----------------------------------------------------------------------

    void collation_data() {
        // Each row gives field names, rows of raw values by field index, and the expected groups()
        // string.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<QString>("groups");
        const QStringList abc = {"t]a", "t]b", "t]c"};
        // In row one, null, false, empty text and 0 all normalise to empty. In row two, 0, null,
        // null and 0.0 are again all empty, so those four fields stay one column. t]x holds 1 and
        // then 2, so it stands alone.
        QTest::newRow("zero, false, empty text and null merge")
            << QStringList{"t]n", "t]f", "t]s", "t]z", "t]x"}
            << QList<QVariantList>{{QVariant(), false, QString(), 0, 1},
                                   {0, QVariant(), QVariant(), 0.0, 2}}
            << "t]n,t]f,t]s,t]z | t]x";
        // t]c holds 5 while the others hold 1, so it is apart from the first row. t]b leaves t]a
        // on row two and comes after the columns that already existed.
        QTest::newRow("equal then different splits")
            << abc << QList<QVariantList>{{1, 1, 5}, {1, 2, 5}} << "t]a | t]c | t]b";
        // t]b and t]c both break away on row two with the same value and stay equal on row three,
        // so they form one column. t]a and t]d never part.
        QTest::newRow("a split field rejoins a group on its chain")
            << QStringList{"t]a", "t]b", "t]c", "t]d"}
            << QList<QVariantList>{{1, 1, 1, 1}, {1, 2, 2, 1}, {1, 2, 2, 1}} << "t]a,t]d | t]b,t]c";
        // t]b, t]c and t]d leave t]a together on row two. On row three t]d parts from t]b and t]c,
        // giving three columns.
        QTest::newRow("fields that leave together stay together")
            << QStringList{"t]a", "t]b", "t]c", "t]d"}
            << QList<QVariantList>{{7, 7, 7, 7}, {7, 8, 8, 8}, {7, 9, 9, 8}}
            << "t]a | t]b,t]c | t]d";
    }
    void collation() {
        QFETCH(QStringList, names);
        QFETCH(QList<QVariantList>, rows);
        QFETCH(QString, groups);
        clsMetaColumnsCollator collator;
        QCOMPARE(::groups(collate(names, rows, collator)), groups);
    }

    // Every row holds the same id in all six id fields but a different note per table. The ids
    // merge into one column while each comments field stays apart, giving 1 + 6 = 7 columns.
    void reviewIdOfSixTablesIsOneColumn() {
        const QStringList tables = {"patient_details",          "comprehensive_med_review",
                                    "intervention_record_form", "medical_problems",
                                    "patient_history",          "therapy"};
        QStringList names;
        for (const QString& t : tables)
            names << t + QStringLiteral("]reviewid") << t + QStringLiteral("]comments");
        QList<QVariantList> rows;
        for (int r = 0; r < 3; ++r) {
            QVariantList row;
            for (int t = 0; t < tables.size(); ++t)
                row << QStringLiteral("ID%1").arg(r) << QStringLiteral("note %1 %2").arg(r).arg(t);
            rows << row;
        }
        clsMetaColumnsCollator collator;
        const clsMetaColumns columns = collate(names, rows, collator);
        // Lookups accept the unqualified forms. "therapy!ReviewID" is qualified before the search.
        const auto id = columns.MetaColumnContainingField(QStringLiteral("therapy!ReviewID"));
        QVERIFY(id);
        QCOMPARE(id->ColumnNames.size(), 6);
        // The bare "ReviewID" matches any table and finds the same merged column. A table that is
        // not among the six finds none.
        QCOMPARE(columns.MetaColumnContainingField(QStringLiteral("ReviewID")), id);
        QVERIFY(!columns.MetaColumnContainingField(QStringLiteral("doctor!ReviewID")));
        QCOMPARE(columns.Count(), 7);
    }

    void splitInheritsSharedRows() {
        // Equal in the first two rows (texts up to 9 characters), apart in the third.
        clsMetaColumnsCollator collator;
        const clsMetaColumns columns = collate(
            {"t]a", "t]b"}, {{"123456789", "123456789"}, {"1", "1"}, {"12", "two"}}, collator);
        // Row three splits t]b from t]a, yet t]b keeps the statistics of the rows it shared. Its
        // longest text is still 9, from row one, and it counts as multi-valued.
        QCOMPARE(columns.Count(), 2);
        const auto b = columns.MetaColumnContainingField(QStringLiteral("t]b"));
        QCOMPARE(b->ColumnNames, QStringList{"t]b"});
        QCOMPARE(b->MaxStringLength(), 9);
        QVERIFY(b->HasMultipleDifferentValues());
        // Its current value is the text from the last row read.
        QCOMPARE(b->Value.text, QStringLiteral("two"));
    }

    // setCount pads the array with null entries. MetaColumn(2) is null, index 3 throws, and a
    // negative count empties the array.
    void metaColumnsArray() {
        clsMetaColumns columns;
        columns.Add(std::make_shared<clsMetaColumn>());
        columns.setCount(3);
        QCOMPARE(columns.Count(), 3);
        QVERIFY(!columns.MetaColumn(2));
        QVERIFY_THROWS_EXCEPTION(MetaError, columns.MetaColumn(3));
        columns.setCount(-1);
        QCOMPARE(columns.Count(), 0);
    }

    // Reading a name that was never set gives an empty string, even past the current size. Setting
    // index 260 grows the arrays, and the single column formed carries that name.
    void manyFieldsGrowTheArrays() {
        clsMetaColumnsCollator collator;
        QCOMPARE(collator.ColumnName(400), QString());
        collator.setColumnName(260, QStringLiteral("t]far"));
        collator.AboutToCollateNewRow();
        collator.setColumnValue(260, QVariant(1));
        QCOMPARE(collator.ColumnName(260), QStringLiteral("t]far"));
        QCOMPARE(collator.MetaColumns().MetaColumn(0)->ColumnNames, QStringList{"t]far"});
    }

    // ---- the file layout -----------------------------------------------------------------

    void widths_data() {
        // WidthFor gives the byte width for storing whole numbers in a range, and WidthCode gives
        // the code written to the file. Code 3 still takes four bytes.
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<qint64>("smallest");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("code");
        // The one-byte range shown runs from -1 to 254. A value of 255 or -2 pushes the width to
        // two bytes.
        QTest::newRow("byte") << qint64(254) << qint64(-1) << 1 << 1;
        QTest::newRow("255 needs two") << qint64(255) << qint64(0) << 2 << 2;
        QTest::newRow("-2 needs two") << qint64(3) << qint64(-2) << 2 << 2;
        QTest::newRow("short") << qint64(32767) << qint64(-32768) << 2 << 2;
        // 8388607 is 2^23-1 and -8388608 is -2^23, and both get code 3. 8388608 moves to code 4,
        // and both codes are four bytes wide.
        QTest::newRow("24 bits") << qint64(8388607) << qint64(0) << 4 << 3;
        QTest::newRow("negative 24 bits") << qint64(0) << qint64(-8388608) << 4 << 3;
        QTest::newRow("long") << qint64(8388608) << qint64(0) << 4 << 4;
    }
    void widths() {
        QFETCH(qint64, largest);
        QFETCH(qint64, smallest);
        QFETCH(int, width);
        QFETCH(int, code);
        QCOMPARE(WidthFor(largest, smallest), width);
        QCOMPARE(WidthCode(largest, smallest), code);
        // RangeOfWidthCode gives a value whose width matches its code, which ties the three
        // functions together.
        QCOMPARE(WidthFor(RangeOfWidthCode(code), 0), width);
    }

    void integersAndTextsByteForByte() {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            ExchangeWriter w(&buffer);
            // Integers are written little-endian in two's complement at the given width. -1 in one
            // byte is ff, -2 in two bytes is feff, and 0x01020304 becomes 04030201.
            w.writeInt(-1, 1);
            w.writeInt(-2, 2);
            w.writeInt(0x01020304, 4);
            // With a bound of 10 the length takes one byte (02), followed by the code-page bytes.
            // With a bound of 300 the length takes two bytes (0100), and the set flag XORs each
            // text byte with kScrambleMask.
            w.writeText(QStringLiteral("é€"), 10, false);
            w.writeText(QStringLiteral("A"), 300, true);
        }
        const QByteArray expected = QByteArray::fromHex("ff"
                                                        "feff"
                                                        "04030201"
                                                        "02"
                                                        "e980") +
                                    QByteArray::fromHex("0100") +
                                    QByteArray(1, char('A' ^ kScrambleMask));
        QCOMPARE(buffer.data().toHex(), expected.toHex());
        // Writing 255 at one byte to a writer with no device must throw a MetaError.
        QVERIFY_THROWS_EXCEPTION(MetaError, ExchangeWriter(nullptr).writeInt(255, 1));
    }

    // ToAnsi and FromAnsi round-trip these accented and typographic characters through the code
    // page. A character outside it, such as '≥', becomes '?'.
    void ansiCodePage() {
        const QString s = QStringLiteral("Zoë’s “café” — €5 µg 10°C");
        QCOMPARE(FromAnsi(ToAnsi(s).constData(), int(s.size())), s);
        QCOMPARE(ToAnsi(QStringLiteral("≥ 5")), QByteArray("? 5"));
    }

    void headerReadsBack() {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            ExchangeWriter w(&buffer);
            w.writeHeader(QStringLiteral("05/03/2024"), QStringLiteral("1.0.0"));
        }
        const QByteArray bytes = buffer.data();
        QCOMPARE(bytes.mid(1), QByteArray("Lumira Reviews\r\n05/03/2024\r\n1.0.0 "));
        // The first byte holds the count of the bytes after it. The text lines end in CR LF, and a
        // space follows the version.
        QCOMPARE(int(uchar(bytes.at(0))), bytes.size() - 1);
        ExchangeReader r(bytes.constData(), bytes.size());
        QString date, version;
        QVERIFY(r.readHeader(&date, &version));
        QCOMPARE(date, QStringLiteral("05/03/2024"));
        QCOMPARE(version, QStringLiteral("1.0.0"));

        // A header with another name, and an empty input, make readHeader return false rather than
        // throw. Null out-pointers are passed here.
        const QByteArray foreign("\x0cLumira Notes");
        ExchangeReader other(foreign.constData(), foreign.size());
        QVERIFY(!other.readHeader(nullptr, nullptr));
        ExchangeReader empty(nullptr, 0);
        QVERIFY(!empty.readHeader(nullptr, nullptr));
    }

    // The fields cover each kind: a constant field, small and large whole numbers, reals, dates
    // with a null, a 300-character text and an always-empty field. Each value read back must equal
    // what normalising its input gives.
    void sectionRoundTrip() {
        const QStringList names = {"t]id",   "t]same", "t]small", "t]big",
                                   "t]real", "t]when", "t]note",  "t]nothing"};
        const QDateTime when(QDate(2023, 7, 1), QTime(9, 30, 5));
        const QList<QVariantList> rows = {
            {"A", "x", 3, 70000, 1.5, when, QString(300, 'n'), QVariant()},
            {"B", "x", -1, -70000, 2.25, QVariant(), QString(), false},
            {"C", "x", 254, 1, QVariant(), when.addDays(-40000), "ok", 0},
        };
        const QByteArray bytes = writeSection(names, rows);
        const auto back = readSection(bytes, names);
        QCOMPARE(back.size(), 3);
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < names.size(); ++i)
                QCOMPARE(back.at(r).value(names.at(i)),
                         describe(NormaliseMetaValue(rows.at(r).at(i))));
    }

    // With no rows and no columns formed, the section is six zero bytes. Reading it gives zero
    // columns and zero rows.
    void emptySection() {
        const QByteArray bytes = writeSection({"t]a", "t]b"}, {});
        QCOMPARE(bytes.toHex(), QByteArray("000000000000"));
        ExchangeReader r(bytes.constData(), bytes.size());
        clsMetaColumns columns;
        r.readSectionRecords(columns);
        QCOMPARE(columns.Count(), 0);
        QCOMPARE(columns.NumberOfRows, 0);
    }

    // Every cut of a section fails with a file error, never reads past the end.
    void truncatedSectionsFail() {
        const QStringList names = {"t]id", "t]n", "t]text", "t]d"};
        const QList<QVariantList> rows = {
            {"A", 5, "first", QDateTime(QDate(2020, 1, 1), QTime(0, 0))},
            {"B", 600, "second", QVariant()}};
        const QByteArray bytes = writeSection(names, rows);
        // Every prefix, from no bytes up to one byte short of the whole, must throw past-end or
        // invalid-format. None may return rows.
        for (int cut = 0; cut < bytes.size(); ++cut) {
            const QByteArray part = bytes.left(cut);
            try {
                readSection(part, names);
                QFAIL(qPrintable(QStringLiteral("read %1 of %2 bytes").arg(cut).arg(bytes.size())));
            } catch (const MetaError& e) {
                QVERIFY(e.number() == kPastEndOfFile || e.number() == kInvalidFileFormat);
            }
        }
    }

    void countsAreCheckedBeforeAllocating_data() {
        // Each byte table is a section whose counts, lengths, kinds or codes do not fit what
        // follows. The reader must reject it with the error given alongside it.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error");
        // One text column, huge row count, no rows.
        QTest::newRow("rows beyond the file") << QByteArray::fromHex("0100"
                                                                     "08"
                                                                     "01"
                                                                     "0000"
                                                                     "01"
                                                                     "ffffff7f")
                                              << kPastEndOfFile;
        QTest::newRow("names beyond the file") << QByteArray::fromHex("0100"
                                                                      "08"
                                                                      "01"
                                                                      "ff7f"
                                                                      "04")
                                               << kPastEndOfFile;
        QTest::newRow("columns beyond the file") << QByteArray::fromHex("ff7f00") << kPastEndOfFile;
        QTest::newRow("negative column count") << QByteArray::fromHex("ffff") << kInvalidFileFormat;
        QTest::newRow("unknown kind") << QByteArray::fromHex("0100"
                                                             "06")
                                      << kInvalidFileFormat;
        QTest::newRow("width code 9") << QByteArray::fromHex("0100"
                                                             "03"
                                                             "09")
                                      << kInvalidFileFormat;
        QTest::newRow("text longer than the file") << QByteArray::fromHex("0100"
                                                                          "88"
                                                                          "04"
                                                                          "ffffff00")
                                                   << kPastEndOfFile;
        QTest::newRow("negative text length") << QByteArray::fromHex("0100"
                                                                     "88"
                                                                     "04"
                                                                     "feffffff")
                                              << kInvalidFileFormat;
        QTest::newRow("identical rows without end") << QByteArray::fromHex("0100"
                                                                           "83"
                                                                           "01"
                                                                           "05"
                                                                           "0000"
                                                                           "01"
                                                                           "ffffff00")
                                                    << kInvalidFileFormat;
        QTest::newRow("date out of range") << QByteArray::fromHex("0100"
                                                                  "87"
                                                                  "000000000000f07f")
                                           << kInvalidFileFormat;
    }
    // Only readSectionRecords is called, and it alone must throw the expected error.
    void countsAreCheckedBeforeAllocating() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        ExchangeReader r(bytes.constData(), bytes.size());
        clsMetaColumns columns;
        try {
            r.readSectionRecords(columns);
            QFAIL("read without error");
        } catch (const MetaError& e) {
            QCOMPARE(e.number(), error);
        }
    }
};

// Generates a main without a QApplication. The .moc include below supplies the Q_OBJECT code for a
// class defined in this .cpp.
QTEST_APPLESS_MAIN(TestExchangeMeta)
#include "tst_exchange_meta.moc"
