// The medication list's rules without windows: START/STOP entries, drug numbers, Move Row
// positions, intervention list cleaning, the sort order's encoding and expression (run through
// the Jet SQL layer), and the prior purposes.
#include "editor/drugs/DrugDateRule.h"
#include "editor/drugs/DrugNumbers.h"
#include "editor/drugs/InterventionLinks.h"
#include "editor/drugs/PriorPurposes.h"
#include "editor/drugs/SortOrder.h"

#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/DateEntry.h"
#include "store/ReviewSchema.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumira;
using namespace lumira::drugs;

// Lets the enum serve as a QTest column type, so dateRule_data can add it with addColumn and
// dateRule can read it back with QFETCH.
Q_DECLARE_METATYPE(lumira::drugs::DateRuleResult::Kind)

namespace {
// The exact text ApplyDateRule must give when it refuses an entry. %1 is the text it could not
// read, %2 is the column name and %3 is the previous value the cell goes back to. For example,
// "soon" typed over 01/01/2004 in STOP gives arg("soon", "STOP", "01/01/2004").
const QString kRefusal =
    QStringLiteral("\"%1\" is not a date value.\n%2 date will be reset to \"%3\"\n\n"
                   "Enter a valid date for START or STOP.\nYou may also enter \"pre\" or "
                   "\"post\" followed by a valid date, or \" ' ' \" to copy the row above.");
}

class TestDrugRules : public QObject {
    Q_OBJECT

private slots:
    // Day-first reading makes "3/4/2003" the 3rd of April, written back zero-padded as 03/04/2003.
    // The format lives in shared application state, so any slot that changes it must set it back.
    void initTestCase() { state().DateFormat = QStringLiteral("DD/MM/YYYY"); }

    // ---- START and STOP ----------------------------------------------------------------------

    void dateRule_data() {
        // typed is the user's entry, previous is the cell's value before the edit, and above holds
        // the cells of the rows above.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QStringList>("above"); // nearest row first
        // The expected result. value is only compared for Rewrite; message must match exactly, and
        // an empty message means no dialog.
        QTest::addColumn<DateRuleResult::Kind>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const auto keep = DateRuleResult::Keep;
        const auto rewrite = DateRuleResult::Rewrite;
        const auto refuse = DateRuleResult::Refuse;
        // Every "after"-type word below (after, >=, >, since in any case, post) is rewritten to
        // this one "post " form.
        const QString post = QStringLiteral("post 03/04/2003");
        QTest::newRow("plain date") << "3/4/2003"
                                    << "" << QStringList() << rewrite << "03/04/2003"
                                    << "";
        // Blanks around the entry are dropped, and the two-digit year 04 is read as 2004.
        QTest::newRow("two-digit year") << " 1/12/04 "
                                        << "" << QStringList() << rewrite << "01/12/2004"
                                        << "";
        QTest::newRow("after") << "after 3/4/2003"
                               << "" << QStringList() << rewrite << post << "";
        QTest::newRow(">=") << ">= 3/4/2003"
                            << "" << QStringList() << rewrite << post << "";
        QTest::newRow(">") << ">3/4/2003"
                           << "" << QStringList() << rewrite << post << "";
        QTest::newRow("since, capitals") << "SINCE 3/4/2003"
                                         << "" << QStringList() << rewrite << post << "";
        QTest::newRow("post") << "post 3/4/2003"
                              << "" << QStringList() << rewrite << post << "";
        // The "before"-type words (prior to, prior, <=, pre-, before) all become "pre " plus the
        // padded date.
        QTest::newRow("prior to") << "prior to 1/1/2004"
                                  << "" << QStringList() << rewrite << "pre 01/01/2004"
                                  << "";
        QTest::newRow("prior") << "prior 1/1/2004"
                               << "" << QStringList() << rewrite << "pre 01/01/2004"
                               << "";
        QTest::newRow("<=") << "<=1/1/2004"
                            << "" << QStringList() << rewrite << "pre 01/01/2004"
                            << "";
        QTest::newRow("pre-") << "pre-1/1/2004"
                              << "" << QStringList() << rewrite << "pre 01/01/2004"
                              << "";
        QTest::newRow("before") << "before 1/1/2004"
                                << "" << QStringList() << rewrite << "pre 01/01/2004"
                                << "";
        // An empty entry is kept as it is even when the cell held a date, so the cell can be
        // cleared.
        QTest::newRow("empty clears") << ""
                                      << "01/01/2004" << QStringList() << keep << ""
                                      << "";
        // A qualifier word with no date after it is kept as typed, not refused.
        QTest::newRow("lone word stays") << "Pre"
                                         << "" << QStringList() << keep << ""
                                         << "";
        QTest::newRow("soon") << "soon"
                              << "01/01/2004" << QStringList() << refuse << ""
                              << kRefusal.arg("soon", "STOP", "01/01/2004");
        // The word is recognised and only the unreadable remainder "lunch" is quoted. There is no
        // previous value, so the reset target is empty.
        QTest::newRow("word then nonsense")
            << "after lunch"
            << "" << QStringList() << refuse << "" << kRefusal.arg("lunch", "STOP", "");
        // An entry equal to the previous value, once blanks are trimmed and case is ignored, is
        // refused with an empty message. No change is made and nothing is shown.
        QTest::newRow("same as before, silently") << " Ongoing "
                                                  << "ongoing" << QStringList() << refuse << ""
                                                  << "";
        // A ditto copies the nearest row above, trimmed. Both '' and the forms in the next two
        // rows count as dittos.
        QTest::newRow("ditto apostrophes")
            << "''"
            << "" << QStringList{" post 03/04/2003 "} << rewrite << post << "";
        QTest::newRow("ditto double quote")
            << "\""
            << "" << QStringList{"01/01/2004"} << rewrite << "01/01/2004"
            << "";
        QTest::newRow("ditto spaced") << "\" \""
                                      << "" << QStringList{"01/01/2004"} << rewrite << "01/01/2004"
                                      << "";
        // When the nearest row is itself a ditto, the rule asks for row 2, so a chain of dittos
        // resolves to the first real entry.
        QTest::newRow("ditto of a ditto goes further up")
            << "' '"
            << "" << QStringList{"''", "pre 02/02/2002"} << rewrite << "pre 02/02/2002"
            << "";
        // Copying an empty cell is a Rewrite to "", even though the cell held 05/05/2005.
        QTest::newRow("ditto of an empty cell") << "''"
                                                << "05/05/2005" << QStringList{""} << rewrite << ""
                                                << "";
        // With no row above, the ditto itself is named as the unreadable text.
        QTest::newRow("ditto in the top row")
            << "''"
            << "" << QStringList() << refuse << "" << kRefusal.arg("''", "STOP", "");
        // Copied text is checked like typed text, so the refusal quotes "soon" from the row above.
        QTest::newRow("ditto of nonsense")
            << "''"
            << "" << QStringList{"soon"} << refuse << "" << kRefusal.arg("soon", "STOP", "");
    }

    void dateRule() {
        QFETCH(QString, typed);
        QFETCH(QString, previous);
        QFETCH(QStringList, above);
        QFETCH(DateRuleResult::Kind, kind);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // Row n counts upward from the edited row, with 1 as the nearest. An n outside the list
        // gives nullopt, which is how the top-row case sees no row.
        const RowAbove rows = [&](int n) -> std::optional<QString> {
            if (n < 1 || n > above.size())
                return std::nullopt;
            return above.at(n - 1);
        };
        // An empty previous value is passed as a null QVariant, not as an empty string.
        const DateRuleResult r = ApplyDateRule(QStringLiteral("STOP"), typed,
                                               previous.isEmpty() ? QVariant() : previous, rows);
        QCOMPARE(r.kind, kind);
        if (kind == DateRuleResult::Rewrite)
            QCOMPARE(r.value, value);
        QCOMPARE(r.message, message);
    }

    void dateRuleFollowsDateFormat() {
        state().DateFormat = QStringLiteral("MM/DD/YYYY");
        // The empty initializer gives an empty RowAbove, since this entry contains no ditto.
        const DateRuleResult r = ApplyDateRule(QStringLiteral("START"),
                                               QStringLiteral("since 3/4/2003"), QVariant(), {});
        // The format is restored before any QCOMPARE. A failing compare returns from the slot at
        // once and would otherwise leave month-first reading in force for the later slots.
        state().DateFormat = QStringLiteral("DD/MM/YYYY");
        QCOMPARE(r.kind, DateRuleResult::Rewrite);
        QCOMPARE(r.value, QStringLiteral("post 03/04/2003"));
    }

    // ---- Drug numbers and Move Row ------------------------------------------------------------

    void drugNumbersAfterDeletes() {
        // A new review: the first drug is 1/1; deleting it does not give its number out again.
        qint32 highest = 0;
        double display = 0;
        // A drug needs a number when its value is null, zero or negative; the positive 4 does not.
        QVERIFY(NeedsDrugNumber(QVariant()));
        QVERIFY(NeedsDrugNumber(0));
        QVERIFY(NeedsDrugNumber(-3));
        QVERIFY(!NeedsDrugNumber(4));
        // NextDrugNumbers raises highest through the reference and returns the new SeqAdd. Display
        // starts at 0, so the first drug is 1 / 1.0.
        DrugNumbers first = NextDrugNumbers(highest, display);
        QCOMPARE(first.seqAdd, 1);
        QCOMPARE(first.seqDisplay, 1.0);
        // The second call sees highest already at 1, so it gives 2. Numbers climb and are not
        // reused after deletes.
        DrugNumbers second = NextDrugNumbers(highest, display);
        QCOMPARE(second.seqAdd, 2);
        // A review opened with numbers 7 and display 2.5 (after moves) goes on from there.
        highest = 7;
        display = 2.5;
        DrugNumbers next = NextDrugNumbers(highest, display);
        QCOMPARE(next.seqAdd, 8);
        QCOMPARE(next.seqDisplay, 3.5);
        QCOMPARE(highest, 8);
    }

    void movePositions_data() {
        QTest::addColumn<bool>("ontoNewRow");
        QTest::addColumn<double>("rowSeq");
        QTest::addColumn<bool>("rowMoving");
        // The data rows use a negative seq to mean no row above; movePositions turns it into
        // nullopt.
        QTest::addColumn<double>("aboveSeq"); // negative: no row above
        QTest::addColumn<bool>("aboveMoving");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("position");
        // Dropping on row 3 with row 2 above lands halfway between them: (2 + 3) / 2 = 2.5.
        QTest::newRow("between 2 and 3")
            << false << 3.0 << false << 2.0 << false << int(MoveTarget::MoveTo) << 2.5;
        QTest::newRow("before the first")
            << false << 1.0 << false << -1.0 << false << int(MoveTarget::MoveTo) << 0.0;
        // A drop onto a row that is itself moving, or onto the row just below a moving row, would
        // leave the order as it is, so both cancel.
        QTest::newRow("onto itself")
            << false << 3.0 << true << 2.0 << false << int(MoveTarget::Cancel) << 0.0;
        QTest::newRow("just below itself")
            << false << 3.0 << false << 2.0 << true << int(MoveTarget::Cancel) << 0.0;
        // The new-row line places the row one past the last seq: 5 + 1 = 6.
        QTest::newRow("new-row line")
            << true << 0.0 << false << 5.0 << false << int(MoveTarget::MoveTo) << 6.0;
        QTest::newRow("new-row line below itself")
            << true << 0.0 << false << 5.0 << true << int(MoveTarget::Cancel) << 0.0;
        // An empty grid gives Nothing rather than Cancel, because there is nothing to place.
        QTest::newRow("new-row line of an empty grid")
            << true << 0.0 << false << -1.0 << false << int(MoveTarget::Nothing) << 0.0;
    }

    void movePositions() {
        QFETCH(bool, ontoNewRow);
        QFETCH(double, rowSeq);
        QFETCH(bool, rowMoving);
        QFETCH(double, aboveSeq);
        QFETCH(bool, aboveMoving);
        QFETCH(int, kind);
        QFETCH(double, position);
        const std::optional<double> above =
            aboveSeq < 0 ? std::nullopt : std::optional<double>(aboveSeq);
        // rowSeq and rowMoving are ignored for the new-row line, since that line has no seq of its
        // own.
        const MoveTarget t = ontoNewRow ? MoveOntoNewRow(above, aboveMoving)
                                        : MoveOntoRow(rowSeq, rowMoving, above, aboveMoving);
        QCOMPARE(int(t.kind), kind);
        if (t.kind == MoveTarget::MoveTo)
            QCOMPARE(t.position, position);
    }

    // ---- Intervention lists -------------------------------------------------------------------

    void removeDrugNumber_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");
        // The list is comma-separated. The number is removed wherever it stands, with no stray
        // commas left behind.
        QTest::newRow("middle") << "1,2,3" << 2 << "1,3";
        QTest::newRow("only") << "2" << 2 << "";
        QTest::newRow("last") << "1,2" << 2 << "1";
        QTest::newRow("first") << "2,5" << 2 << "5";
        // Blanks around the items are dropped from the whole result, not only around the removed
        // item.
        QTest::newRow("blanks go") << " 1, 2 ,3 " << 2 << "1,3";
        // Items are matched as whole numbers, so 12 and 21 survive removing 2.
        QTest::newRow("12 is not 2") << "12,2,21" << 2 << "12,21";
        // If the number is absent, the list comes back unchanged and in its order.
        QTest::newRow("absent") << "3,1" << 2 << "3,1";
    }

    void removeDrugNumber() {
        QFETCH(QString, list);
        QFETCH(int, number);
        QFETCH(QString, expected);
        QCOMPARE(RemoveDrugNumber(list, number), expected);
    }

    void drugListFields_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isList");
        // The prefixes shown are accepted in either case with one or two digits. RECOM1 (other
        // letters), REC (no digits) and R100 (three digits) are rejected.
        QTest::newRow("PS1") << "PS1" << true;
        QTest::newRow("AI10") << "AI10" << true;
        QTest::newRow("R10") << "R10" << true;
        QTest::newRow("rr3") << "rr3" << true;
        QTest::newRow("OED4") << "OED4" << true;
        QTest::newRow("api1") << "api1" << true;
        QTest::newRow("CS2") << "CS2" << true;
        QTest::newRow("three digits") << "R100" << false;
        QTest::newRow("RECOM1") << "RECOM1" << false;
        QTest::newRow("REC") << "REC" << false;
        QTest::newRow("ReviewID") << "ReviewID" << false;
    }

    void drugListFields() {
        QFETCH(QString, name);
        QFETCH(bool, isList);
        QCOMPARE(IsDrugListField(name), isList);
    }

    // ---- Sort order ---------------------------------------------------------------------------

    void encoding_data() {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("default") << "FSID"
                                 << "bidFbidSdIbcnD"
                                 << QStringList{"Stop date", "Start date",
                                                "IRF# / Order of data entry",
                                                "Directions (currently not sorted)"};
        // Fields that are left out are not added back, so only two captions appear.
        QTest::newRow("two fields") << "dSaF"
                                    << "dSaF" << QStringList{"Start date", "Stop date"};
        // Quoted text is stored with the field that follows it and is written back before that
        // field's options.
        QTest::newRow("contains text")
            << "\"cream\"bcnDdI"
            << "\"cream\"bcnDdI" << QStringList{"Directions", "IRF# / Order of data entry"};
        QTest::newRow("text is not carried to the next field")
            << "\"x\"cDaS"
            << "\"x\"cDaS" << QStringList{"Directions", "Start date"};
        // Text before a field that has no options is dropped, and the field gets its default
        // options.
        QTest::newRow("text without options is ignored") << "\"x\"D"
                                                         << "bcnD" << QStringList{"Directions"};
        // Characters that are neither field letters nor options, here "-", a space and "z", are
        // skipped.
        QTest::newRow("other characters ignored")
            << "F-S zI"
            << "bidFbidSdI" << QStringList{"Stop date", "Start date", "IRF# / Order of data entry"};
        // An unclosed quote ends parsing, so only F survives.
        QTest::newRow("unclosed quote stops") << "F\"abcS"
                                              << "bidF" << QStringList{"Stop date"};
        QTest::newRow("IRF# first")
            << "IFS"
            << "dIbidFbidS"
            << QStringList{"IRF# / Order of data entry", "Stop date (currently not sorted)",
                           "Start date (currently not sorted)"};
    }

    void encoding() {
        QFETCH(QString, encoded);
        QFETCH(QString, readBack);
        QFETCH(QStringList, captions);
        SortOrder s;
        s.setEncoded(encoded);
        QCOMPARE(s.encoded(), readBack);
        QStringList got;
        for (int p = 0; p < s.order().size(); ++p)
            got << s.listCaption(p);
        QCOMPARE(got, captions);
        SortOrder again;
        // Parsing the read-back form must give the same string again, so saving and reloading a
        // sort order is stable.
        again.setEncoded(readBack);
        QCOMPARE(again.encoded(), readBack);
    }

    void orderBy_data() {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("expected");
        // The Mid start is one past "e " (for "pre ") or "t " (for "post "), and 1 for a bare
        // date. For example, "post 02/02/2002" has "t " at 4, so Mid starts at 5.
        const QString stopDate =
            QStringLiteral("Mid(STOP,instr(STOP,\"e \") + instr(STOP,\"t \") + 1)");
        const QString startDate =
            QStringLiteral("Mid(START,instr(START,\"e \") + instr(START,\"t \") + 1)");
        // Entries that are not dates sort as 0 inside the date key.
        auto value = [](const QString& d) {
            return QStringLiteral("iif(IsDate(%1),DateValue(%1),0)").arg(d);
        };
        auto blank = [](const char* c) {
            return QStringLiteral("IsNull(%1) or %1=\"\"").arg(QLatin1String(c));
        };
        // b then i then d gives blank 1, invalid 2 and valid 3, then valid dates newest first.
        // IRF# becomes SeqAdd desc, and D, which follows it, adds nothing.
        QTest::newRow("default") << "FSID"
                                 << QStringLiteral(
                                        "switch(%1,1,not IsDate(%2),2,True,3),%3 desc,"
                                        "switch(%4,1,not IsDate(%5),2,True,3),%6 desc,SeqAdd desc")
                                        .arg(blank("STOP"), stopDate, value(stopDate),
                                             blank("START"), startDate, value(startDate));
        QTest::newRow("dSaF") << "dSaF"
                              << value(startDate) + QStringLiteral(" desc,") + value(stopDate);
        // The place of d among the options sets the rank of valid dates. Here it comes first, so
        // valid 1, blank 2, invalid 3.
        QTest::newRow("valid dates first")
            << "dbiS"
            << QStringLiteral("switch(%1,2,not IsDate(%2),3,True,1),%3 desc")
                   .arg(blank("START"), startDate, value(startDate));
        QTest::newRow("IRF# first") << "IFSD"
                                    << "SeqAdd desc";
        QTest::newRow("ascending IRF#") << "aI"
                                        << "SeqAdd";
        // Directions sort on STRENGTH. Jet's True is -1, so sorting instr(...)>0 ascending puts
        // containing rows before the others.
        QTest::newRow("contains") << "\"cream\"bcnDaI"
                                  << QStringLiteral(
                                         "switch(%1,1,True,2),instr(STRENGTH,\"cream\")>0,SeqAdd")
                                         .arg(blank("STRENGTH"));
        // With only n, the descending test puts non-containing rows (0) before containing ones
        // (-1).
        QTest::newRow("not containing") << "\"x\"nD"
                                        << "instr(STRENGTH,\"x\")>0 desc";
        // The repeated b is skipped, i is dropped because directions are not dates, and the first
        // direction (d) wins over the later a.
        QTest::newRow("invalid group only for dates, repeats skipped")
            << "bbidaD"
            << QStringLiteral("switch(%1,1,True,2),STRENGTH desc").arg(blank("STRENGTH"));
        // With b as the only option, non-blank rows get 0 and blank rows get 1, so ascending puts
        // blanks last.
        QTest::newRow("blank only")
            << "bS" << QStringLiteral("switch(%1,1,True,0)").arg(blank("START"));
        QTest::newRow("empty") << ""
                               << "";
    }

    void orderBy() {
        QFETCH(QString, encoded);
        QFETCH(QString, expected);
        SortOrder s;
        s.setEncoded(encoded);
        QCOMPARE(s.orderBy(), expected);
    }

    void editing() {
        SortOrder s;
        s.setEncoded(QStringLiteral("FSID"));
        // Field 0 cannot move up, and the call reports false.
        QVERIFY(!s.moveField(0, -1));
        // Field 2 (IRF#) moves down one place and swaps with Directions. Directions is no longer
        // past IRF#, so it is written out in full.
        QVERIFY(s.moveField(2, 1)); // Directions above IRF#
        QCOMPARE(s.encoded(), QStringLiteral("bidFbidSbcnDdI"));
        QVERIFY(s.moveOption(1, 2, -1)); // Start date: b i d -> b d i
        QVERIFY(!s.moveOption(1, 2, 1));
        // toggleAscDesc swaps d and a in place, so the options keep their positions.
        s.toggleAscDesc(1);
        QCOMPARE(s.field(1).options, QStringLiteral("bai"));
        s.toggleAscDesc(1);
        QCOMPARE(s.field(1).options, QStringLiteral("bdi"));
        // Quote marks are removed from the text, so the encoding can still be parsed.
        s.setText(3, QStringLiteral("cr\"eam"));
        QCOMPARE(s.field(3).text, QStringLiteral("cream"));
        QCOMPARE(s.optionCaptions(3),
                 (QStringList{"Blank", "Contains \"cream\"", "Not containing \"cream\""}));
        QCOMPARE(s.encoded(), QStringLiteral("bidFbdiS\"cream\"bcnDdI"));
    }

    // The expressions run on a real database and put the rows in the order they promise.
    void orderByRuns_data() {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QStringList>("names");
        // STOP is blank for NoDates (NULL) and Cream (""). Both START values are blank too, so
        // SeqAdd desc puts 6 before 4. Ongoing is next as invalid. StopOld2 and StopOld1 share
        // 2002, and START desc (2003 over 2001) orders them.
        QTest::newRow("default: blank, invalid, then newest stop")
            << "FSID"
            << QStringList{"NoDates", "Cream", "Ongoing", "StopNew", "StopOld2", "StopOld1"};
        // The test text is upper case, yet "apply Cream bd" matches. The two blank STRENGTH rows
        // come first, in SeqAdd desc.
        QTest::newRow("blank directions, then containing cream in any case")
            << "\"CREAM\"bcnDdI"
            << QStringList{"NoDates", "StopOld2", "Cream", "StopNew", "Ongoing", "StopOld1"};
        QTest::newRow("start descending, stop ascending")
            << "dSaF"
            << QStringList{"StopNew", "StopOld2", "StopOld1", "Ongoing", "Cream", "NoDates"};
        QTest::newRow("valid start dates first")
            << "dbiSdI"
            << QStringList{"StopNew", "StopOld2", "StopOld1", "Ongoing", "NoDates", "Cream"};
    }

    void orderByRuns() {
        QFETCH(QString, encoded);
        QFETCH(QStringList, names);
        // The temporary directory and the database file inside it are removed when the slot
        // returns.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Lumira.mdb"));
        QString error;
        QVERIFY2(ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error),
                 qPrintable(error));
        db::Database d;
        QVERIFY(d.open(path));
        struct Row {
            const char* name;
            const char* strength;
            const char* start;
            const char* stop;
            int seqAdd;
        };
        // nullptr is stored as NULL and "" as an empty string, so the blank test (IsNull or ="")
        // is tried both ways.
        const Row rows[] = {
            {"StopOld1", "1 bd", "01/01/2001", "post 02/02/2002", 1},
            {"Ongoing", "1 mane", "pre 01/01/2000", "ongoing", 2},
            {"StopNew", "2 nocte", "05/05/2005", "06/06/2006", 3},
            {"Cream", "apply Cream bd", "", "", 4},
            {"StopOld2", "", "03/03/2003", "02/02/2002", 5},
            {"NoDates", "", nullptr, nullptr, 6},
        };
        for (const Row& r : rows)
            QVERIFY2(d.execute(QStringLiteral("INSERT INTO drugs (NAME, STRENGTH, START, STOP, "
                                              "SeqAdd, SeqDisplay, ReviewID) "
                                              "VALUES (?, ?, ?, ?, ?, ?, 'R')"),
                               {QLatin1String(r.name), QLatin1String(r.strength),
                                r.start ? QVariant(QLatin1String(r.start)) : QVariant(),
                                r.stop ? QVariant(QLatin1String(r.stop)) : QVariant(), r.seqAdd,
                                r.seqAdd}),
                     qPrintable(d.lastError().text));
        SortOrder s;
        s.setEncoded(encoded);
        db::Recordset rs(d);
        // SeqDisplay is the last tie-breaker. On failure the message shows the expression that was
        // run.
        QVERIFY2(rs.open(QStringLiteral("select * from drugs WHERE ReviewID = 'R' ORDER BY ") +
                             s.orderBy() + QStringLiteral(",SeqDisplay"),
                         db::RecordsetType::Snapshot),
                 qPrintable(rs.lastError().text + QLatin1Char(' ') + s.orderBy()));
        QStringList got;
        for (; !rs.eof(); rs.moveNext())
            got << rs.value(QStringLiteral("NAME")).toString();
        QCOMPARE(got.join(QLatin1Char(',')), names.join(QLatin1Char(',')));
    }

    // ---- Prior purposes -----------------------------------------------------------------------

    void priorPurposes() {
        PriorPurposes p;
        for (const char* s : {" pain ", "Pain", "", "   ", "arthritis", "PAIN", "sleep", "gout",
                              "reflux", "nausea", "cough"})
            p.offer(QLatin1String(s));
        // Entries are trimmed, blanks are dropped and later spellings of "pain" are treated as
        // repeats. After five purposes the list is full, so nausea and cough are not shown.
        QCOMPARE(p.shown(), (QStringList{"pain", "arthritis", "sleep", "gout", "reflux"}));
        QVERIFY(p.full());
        // Once the list is full, offer reports false for a new purpose.
        QVERIFY(!p.offer(QStringLiteral("other")));
        p.clear();
        QVERIFY(p.shown().isEmpty());
    }

    void purposeIsOneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // Text without line breaks comes back unchanged, inner and outer blanks included.
        QTest::newRow("one line") << " heart  failure "
                                  << " heart  failure ";
        QTest::newRow("Windows breaks") << "blood\r\npressure"
                                        << "blood pressure";
        // Each run of breaks together with the blanks and tabs around it collapses to a single
        // space.
        QTest::newRow("blank lines and blanks") << "blood \n\n\t pressure"
                                                << "blood pressure";
        // Unicode line and paragraph separators count as breaks too.
        QTest::newRow("paragraph and line separators")
            << QString::fromUtf8("pain\u2029sleep\u2028gout") << "pain sleep gout";
        // Breaks at the ends become single spaces and are not trimmed.
        QTest::newRow("at the ends") << "\npain\r"
                                     << " pain ";
    }

    void purposeIsOneLine() {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(PurposeLine(text), line);
    }
};

// Runs without widgets, since no slot here opens a window.
QTEST_GUILESS_MAIN(TestDrugRules)
#include "tst_drugrules.moc"
