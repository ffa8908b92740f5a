// The history sheet's rules without windows: the summaries written at save, what each choice
// enables and empties, the body mass index, the creatinine clearance and its rounding, and the
// geometry and keys of the multi-column lists.
#include "dictclient/TextSourceCreatinine.h"
#include "editor/history/BodyMassIndex.h"
#include "editor/history/CreatinineClearance.h"
#include "editor/history/HabitRules.h"
#include "editor/history/HistorySummary.h"
#include "editor/history/HomeReviewSection.h"
#include "editor/history/ListCells.h"
#include "editor/history/MedProblemsChecklist.h"

#include <QTest>

using namespace editor;

// QTest::addColumn and QFETCH need these three types registered with the meta-type system. Without
// these declarations the data-driven tests below would not compile.
Q_DECLARE_METATYPE(editor::HabitEntry)
Q_DECLARE_METATYPE(editor::HabitView)
Q_DECLARE_METATYPE(editor::Habit)

namespace {

// Builds a HabitEntry field by field. perWeek defaults to false, so only the alcohol rows that
// need a weekly period pass the last argument.
HabitEntry entry(HabitChoice c, const QString& amount, const QString& years, bool stopped,
                 const QString& ago, bool week = false) {
    HabitEntry e;
    e.choice = c;
    e.amount = amount;
    e.years = years;
    e.stopped = stopped;
    e.yearsAgo = ago;
    e.perWeek = week;
    return e;
}

// Builds an expected HabitView. The two empty flags default to false, which means the row expects
// neither the amount text nor the years-ago text to be cleared.
HabitView view(HabitChoice c, bool stopped, bool amount, bool ago, bool stop, bool period,
               bool emptyAmount = false, bool emptyAgo = false) {
    HabitView v;
    v.choice = c;
    v.stopped = stopped;
    v.amountEnabled = amount;
    v.yearsAgoEnabled = ago;
    v.stopEnabled = stop;
    v.periodEnabled = period;
    v.emptyAmount = emptyAmount;
    v.emptyYearsAgo = emptyAgo;
    return v;
}

// Spells out every HabitView field so that a failed equality check in restore and actions prints
// both views side by side.
QString describe(const HabitView& v) {
    return QStringLiteral("choice %1 stopped %2 amount %3 ago %4 stop %5 period %6 empty %7/%8")
        .arg(int(v.choice))
        .arg(v.stopped)
        .arg(v.amountEnabled)
        .arg(v.yearsAgoEnabled)
        .arg(v.stopEnabled)
        .arg(v.periodEnabled)
        .arg(v.emptyAmount)
        .arg(v.emptyYearsAgo);
}

// Short aliases for the three choices keep each table row below on one line.
const HabitChoice U = HabitChoice::Unknown;
const HabitChoice N = HabitChoice::Never;
const HabitChoice Y = HabitChoice::Yes;

} // namespace

// Holds only private slots, which QTest runs as test functions. Each slot ending in _data supplies
// the rows for the slot of the same name without that suffix.
class TestHistoryCore : public QObject {
    Q_OBJECT

private slots:
    // ---- Summaries ----------------------------------------------------------------------------

    void smokingSummary_data() {
        // When written is false, SmokingSummary returns no value, so the sheet keeps whatever text
        // was stored before. Among these rows only the Never choice does that.
        QTest::addColumn<HabitEntry>("entry");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("summary");
        // With stopped set, the years-ago value is appended. The words "packs" and "year(s)" are
        // fixed, so an amount of 1 still reads "1 packs".
        QTest::newRow("stopped") << entry(Y, QStringLiteral("1"), QStringLiteral("20"), true,
                                          QStringLiteral("5"))
                                 << true
                                 << "Smoked 1 packs a day for 20 years and stopped 5 year(s) ago.";
        // Amount and years are trimmed. The years-ago value 7 is left out because stopped is
        // false.
        QTest::newRow("still smoking, trimmed")
            << entry(Y, QStringLiteral(" 1-2 "), QStringLiteral("30 "), false, QStringLiteral("7"))
            << true << "Smoked 1-2 packs a day for 30 years.";
        // Blank fields are not rejected. The empty strings go straight into the sentence, leaving
        // two spaces where each number would be.
        QTest::newRow("blank amounts") << entry(Y, QString(), QString(), false, QString()) << true
                                       << "Smoked  packs a day for  years.";
        // Unknown yields the literal word even though every field is empty.
        QTest::newRow("unknown") << entry(U, QString(), QString(), false, QString()) << true
                                 << "Unknown";
        QTest::newRow("never keeps the stored text")
            << entry(N, QString(), QString(), false, QString()) << false << QString();
    }
    void smokingSummary() {
        QFETCH(HabitEntry, entry);
        QFETCH(bool, written);
        QFETCH(QString, summary);
        // s is an optional, and its value is read only when a summary is expected, since an empty
        // one has nothing to dereference.
        const auto s = SmokingSummary(entry);
        QCOMPARE(s.has_value(), written);
        if (written)
            QCOMPARE(*s, summary);
    }

    void caffeineSummary_data() {
        QTest::addColumn<HabitEntry>("entry");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("summary");
        QTest::newRow("consumed") << entry(Y, QStringLiteral("3"), QString(), false, QString())
                                  << true << "Consumed 3 drinks per day.";
        // Caffeine has no duration part. The years-ago text is trimmed as for smoking, so " 10"
        // becomes 10.
        QTest::newRow("stopped") << entry(Y, QStringLiteral("2-4"), QString(), true,
                                          QStringLiteral(" 10"))
                                 << true
                                 << "Consumed 2-4 drinks per day and stopped 10 year(s) ago.";
        QTest::newRow("unknown") << entry(U, QString(), QString(), false, QString()) << true
                                 << "Unknown";
        QTest::newRow("never") << entry(N, QString(), QString(), false, QString()) << false
                               << QString();
    }
    void caffeineSummary() {
        QFETCH(HabitEntry, entry);
        QFETCH(bool, written);
        QFETCH(QString, summary);
        const auto s = CaffeineSummary(entry);
        QCOMPARE(s.has_value(), written);
        if (written)
            QCOMPARE(*s, summary);
    }

    void alcoholSummary_data() {
        QTest::addColumn<HabitEntry>("entry");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("period");
        // Unlike the other two habits, AlcoholSummary always returns text. AlcoholPeriod gives the
        // stored period word, decided by perWeek alone.
        QTest::newRow("per week") << entry(Y, QStringLiteral("2"), QString(), false, QString(),
                                           true)
                                  << "Consumed 2 drinks per week."
                                  << "week";
        QTest::newRow("per day, stopped")
            << entry(Y, QStringLiteral("4"), QString(), true, QStringLiteral("2"), false)
            << "Consumed 4 drinks per day and stopped 2 year(s) ago."
            << "day";
        // Never produces a sentence of its own rather than no value. The period still reads day
        // because perWeek is false.
        QTest::newRow("never") << entry(N, QString(), QString(), false, QString())
                               << "Never consumed."
                               << "day";
        // Unknown drops the amount but keeps the week period, since perWeek is true in this row.
        QTest::newRow("unknown") << entry(U, QString(), QString(), false, QString(), true)
                                 << "Unknown"
                                 << "week";
    }
    // Both functions read the same entry, so one row checks the sentence and the stored period
    // word together.
    void alcoholSummary() {
        QFETCH(HabitEntry, entry);
        QFETCH(QString, summary);
        QFETCH(QString, period);
        QCOMPARE(AlcoholSummary(entry), summary);
        QCOMPARE(AlcoholPeriod(entry), period);
    }

    void storedPeriod() {
        // The stored period word is matched without regard to case. Anything else, including an
        // empty string, counts as not weekly.
        QVERIFY(PeriodIsWeek(QStringLiteral("week")));
        QVERIFY(PeriodIsWeek(QStringLiteral("Week")));
        QVERIFY(PeriodIsWeek(QStringLiteral("WEEK")));
        QVERIFY(!PeriodIsWeek(QStringLiteral("day")));
        QVERIFY(!PeriodIsWeek(QString()));
    }

    // ---- Enable rules -------------------------------------------------------------------------

    void restore_data() {
        // yes and never are the two stored flags. When neither is set, the choice comes back as
        // Unknown.
        QTest::addColumn<Habit>("habit");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("never");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<HabitView>("expected");
        // A stopped smoker gets every smoking control enabled and nothing emptied. The period
        // stays off because only alcohol uses it.
        QTest::newRow("smoked, stopped")
            << Habit::Smoking << true << false << true << view(Y, true, true, true, true, false);
        // Without the stop flag, the years-ago box is disabled and its text cleared, while the
        // amount and the stop tick stay enabled.
        QTest::newRow("smoked, not stopped: years-ago off and emptied")
            << Habit::Smoking << true << false << false
            << view(Y, false, true, false, true, false, false, true);
        // A stop flag left over with Never is dropped, and every control is disabled and emptied.
        QTest::newRow("never smoked, stale stop flag")
            << Habit::Smoking << false << true << true
            << view(N, false, false, false, false, false, true, true);
        QTest::newRow("caffeine unknown") << Habit::Caffeine << false << false << false
                                          << view(U, false, false, false, false, false, true, true);
        // For alcohol, Yes turns the period control on. Apart from that it follows the same
        // pattern as smoking.
        QTest::newRow("alcohol consumed: period on")
            << Habit::Alcohol << true << false << false
            << view(Y, false, true, false, true, true, false, true);
        QTest::newRow("alcohol never: period off")
            << Habit::Alcohol << false << true << false
            << view(N, false, false, false, false, false, true, true);
    }
    void restore() {
        QFETCH(Habit, habit);
        QFETCH(bool, yes);
        QFETCH(bool, never);
        QFETCH(bool, stopped);
        QFETCH(HabitView, expected);
        // RestoreHabit derives the whole view from the three stored flags. QVERIFY2 is used so the
        // failure message shows both views through describe.
        const HabitView got = RestoreHabit(habit, yes, never, stopped);
        QVERIFY2(got == expected, qPrintable(describe(got) + " vs " + describe(expected)));
    }

    void actions_data() {
        QTest::addColumn<Habit>("habit");
        QTest::addColumn<HabitView>("from");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<HabitView>("expected");
        // As the controls stand after restoring an unknown history.
        const HabitView unknown = view(U, false, false, false, false, false);
        const HabitView smoked = view(Y, true, true, true, true, false);
        const HabitView unknownAlco = unknown;
        // alco is a consumed, stopped alcohol history with the period enabled. unknownAlco is just
        // a copy of unknown.
        const HabitView alco = view(Y, true, true, true, true, true);
        // Choosing Yes from Unknown enables amount, years-ago and the stop tick without ticking
        // it. So years-ago is enabled here although stopped is false.
        QTest::newRow("choose smoked") << Habit::Smoking << unknown << "choose-yes" << QString()
                                       << view(Y, false, true, true, true, false);
        // Never clears the stopped tick, disables every control and asks for both texts to be
        // emptied.
        QTest::newRow("never after smoked: empties, unticks")
            << Habit::Smoking << smoked << "choose-never" << QString()
            << view(N, false, false, false, false, false, true, true);
        // Ticking stopped from Unknown switches the choice to Yes and enables everything that Yes
        // enables.
        QTest::newRow("tick stopped implies smoked")
            << Habit::Smoking << unknown << "tick" << QString()
            << view(Y, true, true, true, true, false);
        // Unticking leaves the years-ago box enabled and its text in place. Only the stopped flag
        // changes.
        QTest::newRow("untick changes nothing else")
            << Habit::Smoking << smoked << "untick" << QString()
            << view(Y, false, true, true, true, false);
        // Typing "1-2" as an amount selects Yes, giving the same view that choose-yes gives from
        // Unknown.
        QTest::newRow("packs 1-2 chooses smoked")
            << Habit::Smoking << unknown << "amount"
            << "1-2" << view(Y, false, true, true, true, false);
        // When Yes is already chosen, typing an amount does not re-enable the disabled years-ago
        // box, so the view comes back unchanged.
        QTest::newRow("packs when smoked already: nothing more enabled")
            << Habit::Smoking << view(Y, false, true, false, true, false) << "amount"
            << "2" << view(Y, false, true, false, true, false);
        // The texts "0" and "-" leave the view exactly as it was, so neither counts as an amount
        // that selects Yes.
        QTest::newRow("packs 0 does not") << Habit::Smoking << unknown << "amount"
                                          << "0" << unknown;
        QTest::newRow("packs - does not") << Habit::Smoking << unknown << "amount"
                                          << "-" << unknown;
        // Typing years works like typing an amount: 20 selects Yes.
        QTest::newRow("years 20 chooses smoked") << Habit::Smoking << unknown << "years"
                                                 << "20" << view(Y, false, true, true, true, false);
        // A years-ago value both ticks stopped and selects Yes, giving the same view as the tick
        // action.
        QTest::newRow("years-ago 5 ticks and chooses")
            << Habit::Smoking << unknown << "ago"
            << "5" << view(Y, true, true, true, true, false);
        // A years-ago of 0 changes nothing. This is checked here on caffeine.
        QTest::newRow("years-ago 0 does nothing") << Habit::Caffeine << unknown << "ago"
                                                  << "0" << unknown;
        // A decimal amount such as 2.5 is accepted for caffeine drinks and selects Yes.
        QTest::newRow("caffeine drinks 2.5") << Habit::Caffeine << unknown << "amount"
                                             << "2.5" << view(Y, false, true, true, true, false);
        // The alcohol rows differ from the others only in the period flag, which follows whether
        // Yes is chosen.
        QTest::newRow("alcohol consumed enables period")
            << Habit::Alcohol << unknownAlco << "choose-yes" << QString()
            << view(Y, false, true, true, true, true);
        // Going back to Unknown from a stopped alcohol history disables everything, including the
        // period, and empties both texts.
        QTest::newRow("alcohol unknown disables period")
            << Habit::Alcohol << alco << "choose-unknown" << QString()
            << view(U, false, false, false, false, false, true, true);
        QTest::newRow("alcohol tick enables period")
            << Habit::Alcohol << unknownAlco << "tick" << QString()
            << view(Y, true, true, true, true, true);
    }
    void actions() {
        QFETCH(Habit, habit);
        QFETCH(HabitView, from);
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(HabitView, expected);
        HabitView got;
        // The action column names which rule function to call. Any name not matched in this chain
        // falls through to YearsAgoTyped, which is how the "ago" rows reach it.
        if (action == QLatin1String("choose-yes"))
            got = ChooseHabit(habit, from, Y);
        else if (action == QLatin1String("choose-never"))
            got = ChooseHabit(habit, from, N);
        else if (action == QLatin1String("choose-unknown"))
            got = ChooseHabit(habit, from, U);
        else if (action == QLatin1String("tick"))
            got = SetStopped(habit, from, true);
        else if (action == QLatin1String("untick"))
            got = SetStopped(habit, from, false);
        else if (action == QLatin1String("amount"))
            got = AmountTyped(habit, from, text);
        else if (action == QLatin1String("years"))
            got = YearsTyped(habit, from, text);
        else
            got = YearsAgoTyped(habit, from, text);
        QVERIFY2(got == expected, qPrintable(describe(got) + " vs " + describe(expected)));
    }

    // ---- Body mass index ----------------------------------------------------------------------

    void bodyMassIndex_data() {
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("bmi");
        // 70 / 1.75² = 22.857, shown with one decimal as 22.9. Height is taken in centimetres and
        // weight in kilograms.
        QTest::newRow("175 cm, 70 kg") << "175"
                                       << "70"
                                       << "22.9";
        // A height of exactly 30 gives an empty result, as does a weight of exactly 9 in the next
        // row. Both values must lie strictly above those limits.
        QTest::newRow("height 30") << "30"
                                   << "70"
                                   << "";
        QTest::newRow("weight 9") << "175"
                                  << "9"
                                  << "";
        // 9.5 / 0.305² = 9.5 / 0.093025 = 102.12, shown as 102.1. No upper bound cuts this off.
        QTest::newRow("just above the limits") << "30.5"
                                               << "9.5"
                                               << "102.1";
        // Surrounding spaces are ignored: 50.5 / 1.6² = 50.5 / 2.56 = 19.73, shown as 19.7.
        QTest::newRow("spaces around") << " 160 "
                                       << " 50.5"
                                       << "19.7";
        // Text that is not a number, or an empty field, yields an empty string rather than any
        // error text.
        QTest::newRow("height not a number") << "tall"
                                             << "70"
                                             << "";
        QTest::newRow("weight empty") << "175"
                                      << ""
                                      << "";
    }
    void bodyMassIndex() {
        QFETCH(QString, height);
        QFETCH(QString, weight);
        QFETCH(QString, bmi);
        // BodyMassIndexText takes the raw field texts and returns the text to show, so parsing,
        // the limits and the formatting are all covered by this one comparison.
        QCOMPARE(BodyMassIndexText(height, weight), bmi);
    }

    // ---- Creatinine clearance -----------------------------------------------------------------

    void clearance_data() {
        // micromol says the serum value is in µmol/L rather than mmol/L. female selects the female
        // result, and perSecond asks for mL/sec instead of the default unit.
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("serum");
        QTest::addColumn<bool>("micromol");
        QTest::addColumn<bool>("female");
        QTest::addColumn<bool>("perSecond");
        QTest::addColumn<QString>("result");
        QTest::newRow("male mmol/L") << "80"
                                     << "60"
                                     << "0.1" << false << false << false << "44.2";
        // 100 µmol/L is the same as 0.1 mmol/L, so both rows expect the same 44.2.
        QTest::newRow("male umol/L") << "80"
                                     << "60"
                                     << "100" << true << false << false << "44.2";
        // For the same inputs, the female result is lower than the male one: 37.6 against 44.2.
        QTest::newRow("female") << "80"
                                << "60"
                                << "0.1" << false << true << false << "37.6";
        // Each result keeps three significant digits. That gives 0.737 in mL/sec, where the same
        // inputs show 44.2 in the other unit.
        QTest::newRow("mL/sec") << "80"
                                << "60"
                                << "0.1" << false << false << true << "0.737";
        // Results of 1000 or more are shown with no decimals, as SignificantDecimals returns 0 for
        // them.
        QTest::newRow("from 1000 no decimals") << "20"
                                               << "100"
                                               << "0.01" << false << false << false << "1474";
        QTest::newRow("female mL/sec") << "80"
                                       << "60"
                                       << "0.1" << false << true << true << "0.627";
        // An age below 10, a weight of 9, a serum of 0 and any empty or non-numeric field all give
        // an empty result rather than a number.
        QTest::newRow("age 9") << "9"
                               << "60"
                               << "0.1" << false << false << false << "";
        // 10 is the lowest age accepted. With a serum of 1 the result falls below 10 and so keeps
        // two decimals: 9.58.
        QTest::newRow("age 10 counts") << "10"
                                       << "60"
                                       << "1" << false << false << false << "9.58";
        QTest::newRow("weight 9") << "80"
                                  << "9"
                                  << "0.1" << false << false << false << "";
        QTest::newRow("serum 0") << "80"
                                 << "60"
                                 << "0" << false << false << false << "";
        QTest::newRow("serum empty") << "80"
                                     << "60"
                                     << "" << false << false << false << "";
        QTest::newRow("age empty") << ""
                                   << "60"
                                   << "0.1" << false << false << false << "";
        QTest::newRow("serum not a number") << "80"
                                            << "60"
                                            << "." << false << false << false << "";
    }
    void clearance() {
        QFETCH(QString, age);
        QFETCH(QString, weight);
        QFETCH(QString, serum);
        QFETCH(bool, micromol);
        QFETCH(bool, female);
        QFETCH(bool, perSecond);
        QFETCH(QString, result);
        ClearanceInput in;
        in.age = age;
        in.weight = weight;
        in.serum = serum;
        in.serumMicromol = micromol;
        in.female = female;
        in.perSecond = perSecond;
        // ClearanceText works from the raw texts and flags gathered in ClearanceInput, so parsing,
        // unit choice and rounding are all checked together.
        QCOMPARE(ClearanceText(in), result);
    }

    void significantDecimals_data() {
        // SignificantDecimals gives the number of decimals that leaves three significant digits.
        // 0.737 needs 3, 0.05 needs 4 (0.0500), 5 needs 2 (5.00) and 44.2 needs 1.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        // Zero has no significant digits to keep and gets 0 decimals.
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("0.737") << 0.737 << 3;
        QTest::newRow("0.05") << 0.05 << 4;
        QTest::newRow("5") << 5.0 << 2;
        QTest::newRow("44.2") << 44.2 << 1;
        // From 100 upward, three digits already sit before the point. The count reaches 0 there
        // and never goes below it, even for 12345.
        QTest::newRow("999") << 999.0 << 0;
        QTest::newRow("1000") << 1000.0 << 0;
        QTest::newRow("12345") << 12345.0 << 0;
        // Only the size of the value counts; a negative sign does not change the count.
        QTest::newRow("negative") << -44.2 << 1;
    }
    void significantDecimals() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QCOMPARE(SignificantDecimals(value), decimals);
    }

    void roundHalfEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("rounded");
        // Exact halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
        QTest::newRow("2.5") << 2.5 << 0 << 2.0;
        QTest::newRow("3.5") << 3.5 << 0 << 4.0;
        // 0.125 and 0.375 are exact in binary, so they are true ties and go to 0.12 and 0.38.
        QTest::newRow("0.125") << 0.125 << 2 << 0.12;
        QTest::newRow("0.375") << 0.375 << 2 << 0.38;
        // 44.25 is also exact in binary and rounds down to the even 44.2.
        QTest::newRow("44.25") << 44.25 << 1 << 44.2;
        // 44.35 cannot be held exactly. The stored double lies slightly above 44.35, so it is not
        // a tie and rounds up to 44.4.
        QTest::newRow("44.35 stored a hair above") << 44.35 << 1 << 44.4;
        QTest::newRow("not a half") << 44.26 << 1 << 44.3;
        // Negative ties follow the same rule, so -2.5 becomes -2.
        QTest::newRow("-2.5") << -2.5 << 0 << -2.0;
    }
    void roundHalfEven() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, rounded);
        // QCOMPARE on doubles uses Qt's fuzzy comparison, so 0.12 need not match bit for bit.
        QCOMPARE(RoundHalfEven(value, decimals), rounded);
    }

    void creatinineAge_data() {
        QTest::addColumn<QVariant>("dob");
        QTest::addColumn<QString>("age");
        // Every row is measured against the same fixed day that creatinineAge passes in, so the
        // expectations do not depend on the clock.
        const QDate today(2024, 3, 5);
        QTest::newRow("80 years") << QVariant(QDate(1944, 3, 5)) << "80";
        // The age is rounded to the nearest whole year rather than truncated. One day short of the
        // 80th birthday still reads 80.
        QTest::newRow("a day before 80") << QVariant(QDate(1944, 3, 6)) << "80";
        // 40.5 years lies between 14792 and 14793 days before today, so these two rows pin where
        // the rounding switches from 40 to 41.
        QTest::newRow("just under 40.5") << QVariant(today.addDays(-14792)) << "40";
        QTest::newRow("just over 40.5") << QVariant(today.addDays(-14793)) << "41";
        // An invalid QVariant gives an empty age, and so does a string that looks like a date.
        // Only a value holding a QDate is used.
        QTest::newRow("no date") << QVariant() << "";
        QTest::newRow("text is no date") << QVariant(QStringLiteral("1/1/1940")) << "";
    }
    void creatinineAge() {
        QFETCH(QVariant, dob);
        QFETCH(QString, age);
        // CreatinineAge lives in the lumira namespace, not editor, and takes today as an explicit
        // argument.
        QCOMPARE(lumira::CreatinineAge(dob, QDate(2024, 3, 5)), age);
    }

    // ---- Lists --------------------------------------------------------------------------------

    void focusCell() {
        // 36 items in three columns of 12; a 304 x 124 list has cells of 100 x 10.
        QCOMPARE(ListFocusCell(36, 3, QSize(304, 124), 0), QRect(0, 0, 104, 14));
        // Items run down each column first. Index 13 is column 1, row 1, at (100, 10), and the
        // returned rectangle is the cell grown by 4 each way, hence 104 x 14.
        QCOMPARE(ListFocusCell(36, 3, QSize(304, 124), 13), QRect(100, 10, 104, 14));
        // Index 35 is the last row of the last column: column 2, row 11, at (200, 110).
        QCOMPARE(ListFocusCell(36, 3, QSize(304, 124), 35), QRect(200, 110, 104, 14));
        // Six items in two columns: three rows.
        QCOMPARE(ListFocusCell(6, 2, QSize(204, 34), 4), QRect(100, 10, 104, 14));
    }

    // ListArrowTarget returns the index to jump to when a left or right arrow would leave the
    // grid, or -1 when it has no special target.
    void arrows_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("target");
        // Right from the last column wraps to the first column one row down. Index 24 is column 2,
        // row 0, so the target is row 1 of column 0: index 1.
        QTest::newRow("right, last column, first row") << 24 << 36 << 3 << true << 1;
        QTest::newRow("right, last column, row 10") << 34 << 36 << 3 << true << 11;
        // There is no row after the last item, and a middle column needs no wrap, so both of these
        // give -1.
        QTest::newRow("right on the last item") << 35 << 36 << 3 << true << -1;
        QTest::newRow("right, middle column") << 13 << 36 << 3 << true << -1;
        // Left from the first column wraps to the last column one row up. Index 1 is row 1 of
        // column 0, so the target is row 0 of column 2: index 24.
        QTest::newRow("left, first column, row 1") << 1 << 36 << 3 << false << 24;
        // The first item has no row above it, and left from the last column is an ordinary move,
        // so both of these give -1.
        QTest::newRow("left on the first item") << 0 << 36 << 3 << false << -1;
        QTest::newRow("left, last column") << 30 << 36 << 3 << false << -1;
        // With two columns of three rows, index 4 is column 1, row 1, and right moves to column 0,
        // row 2 (index 2). Left from index 2 goes back to 4.
        QTest::newRow("two columns right") << 4 << 6 << 2 << true << 2;
        QTest::newRow("two columns left") << 2 << 6 << 2 << false << 4;
    }
    void arrows() {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(bool, right);
        QFETCH(int, target);
        QCOMPARE(ListArrowTarget(index, count, columns, right), target);
    }

    void listItems() {
        // MedicalProblemItems holds 36 entries, matching the three columns of 12 used in
        // focusCell. Labels begin with five spaces, and entry 34 is a single space rather than a
        // problem.
        const QStringList problems = MedicalProblemItems();
        QCOMPARE(problems.size(), 36);
        QCOMPARE(problems.at(0), QStringLiteral("     known kidney problems?"));
        QCOMPARE(problems.at(33), QStringLiteral("     other problems?"));
        QCOMPARE(problems.at(34), QStringLiteral(" "));
        QStringList fields;
        // Each home-review item maps to its field name through IssueFieldOf. The comparison fixes
        // both the display order and the spelling of the six names.
        for (const QString& item : HomeIssueItems())
            fields << IssueFieldOf(item);
        QCOMPARE(fields, (QStringList{"IssueVision", "IssueHearing", "IssueLiteracy",
                                      "IssueSwallowing", "IssueCognition", "IssueDexterity"}));
    }
};

// QTEST_MAIN supplies main() for this test class. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestHistoryCore)
#include "tst_history_core.moc"
