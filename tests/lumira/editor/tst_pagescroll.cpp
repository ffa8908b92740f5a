// The review page's arithmetic and the patient sheet's field rules, without widgets.
#include "editor/FacilityChoice.h"
#include "editor/PageScroll.h"
#include "workflow/WorkflowCore.h"

#include <QTest>

using namespace editor;

// Data-driven tests of the page helpers, the facility and state rules and the workflow mask. Each
// is called with plain values, so no application object is created (QTEST_APPLESS_MAIN).
class TestPageScroll : public QObject {
    Q_OBJECT

private slots:
    // Only exact ties go to the even neighbour: 201.5 gives 202 but 200.5 gives 200, and -2.5
    // gives -2 where rounding away from zero would give -3.
    void roundsHalvesToEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("200.5") << 200.5 << 200;
        QTest::newRow("201.5") << 201.5 << 202;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("3.4") << 3.4 << 3;
        QTest::newRow("3.6") << 3.6 << 4;
    }
    void roundsHalvesToEven() {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(RoundHalfEven(value), expected);
    }

    // The maximum is contents minus container, rounded half to even, so 1500 - 500 gives 1000. A
    // value above it is pulled down, so 700 becomes 400. The bar is on only when that overflow
    // reaches 4 pixels; below that the maximum and the value are both 0.
    void scrollBar_data() {
        QTest::addColumn<double>("contents");
        QTest::addColumn<double>("container");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("largeChange");
        QTest::addColumn<int>("newValue");
        QTest::newRow("long page") << 1500.0 << 500.0 << 0 << true << 1000 << 401 << 0;
        QTest::newRow("value kept") << 1500.0 << 500.0 << 700 << true << 1000 << 401 << 700;
        QTest::newRow("value beyond the new end")
            << 900.0 << 500.0 << 700 << true << 400 << 401 << 400;
        QTest::newRow("short page by 3") << 503.0 << 500.0 << 2 << false << 0 << 0 << 0;
        QTest::newRow("4 pixels scroll") << 504.0 << 500.0 << 0 << true << 4 << 401 << 0;
        QTest::newRow("shorter than the container") << 200.0 << 500.0 << 0 << false << 0 << 0 << 0;
        // 503.5 - 500 = 3.5 rounds to 4, which reaches the threshold, so the bar turns on.
        QTest::newRow("fraction rounds to even") << 503.5 << 500.0 << 0 << true << 4 << 401 << 0;
    }
    // largeChange is checked only for enabled bars; every enabled row expects 401 for a 500-pixel
    // container.
    void scrollBar() {
        QFETCH(double, contents);
        QFETCH(double, container);
        QFETCH(int, value);
        const ScrollBarSetting s = ScrollBarFor(contents, container, value);
        QTEST(s.enabled, "enabled");
        QTEST(s.maximum, "maximum");
        if (s.enabled)
            QTEST(s.largeChange, "largeChange");
        QTEST(s.value, "newValue");
    }

    // A page key moves by half the large change, rounded half to even, and stops at the limit. 900
    // + 200 is held at 1000 and 100 - 200 at 0. A large change of 403 gives 201.5, which becomes
    // 202, so 500 - 202 = 298.
    void pageKeys_data() {
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("largeChange");
        QTest::addColumn<int>("expected");
        // A 500-pixel container has a large change of 401: half is 200.5, which rounds to 200.
        QTest::newRow("down from the top") << true << 0 << 401 << 200;
        QTest::newRow("down again") << true << 200 << 401 << 400;
        QTest::newRow("down stops at the end") << true << 900 << 401 << 1000;
        QTest::newRow("up from 100 stops at the top") << false << 100 << 401 << 0;
        QTest::newRow("up by 202 (201.5 to even)") << false << 500 << 403 << 298;
    }
    void pageKeys() {
        QFETCH(bool, down);
        QFETCH(int, value);
        QFETCH(int, largeChange);
        QFETCH(int, expected);
        // The stopping rows rely on the limits passed here, 1000 for Page Down and 0 for Page Up.
        QCOMPARE(down ? PageDownValue(value, largeChange, 1000)
                      : PageUpValue(value, largeChange, 0),
                 expected);
    }

    // Above the view, a block at 100 with value 120 gives 100 - 32 = 68, and a block at 10 gives
    // -22, held at 0. Below, a block ending at 450 gives 450 + 32 - 300 = 182. A 500-pixel block
    // is taller than the view, so its top, 400, is used rather than 632. 1290 + 32 - 300 = 1022 is
    // held at 1000.
    void scrollIntoView_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // Visible height 300, margin 32 pixels, range 0..1000.
        QTest::newRow("already in view") << 100 << 150 << 50 << 50;
        QTest::newRow("above: margin above it") << 100 << 150 << 120 << 68;
        QTest::newRow("above near the top: not below 0") << 10 << 40 << 120 << 0;
        QTest::newRow("below: bottom a margin above the edge") << 400 << 450 << 0 << 182;
        QTest::newRow("tall block below: its top stays visible") << 400 << 900 << 0 << 400;
        QTest::newRow("near the end: not past the maximum") << 1250 << 1290 << 900 << 1000;
    }
    void scrollIntoView() {
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, value);
        QTEST(ScrollIntoViewValue(top, bottom, value, 300, 32, 0, 1000), "expected");
    }

    // The result is the last tab whose position is at or before the given one, so 399 maps to 0,
    // 400 to 1 and 1600 to 3. A position before every tab, or an empty list, gives 0.
    void tabForPosition() {
        const QVector<int> tabs = {0, 400, 900, 1500};
        QCOMPARE(TabIndexForPosition(tabs, 0), 0);
        QCOMPARE(TabIndexForPosition(tabs, 399), 0);
        QCOMPARE(TabIndexForPosition(tabs, 400), 1);
        QCOMPARE(TabIndexForPosition(tabs, 1600), 3);
        // The first tab counts even when its position is not the smallest.
        QCOMPARE(TabIndexForPosition({50, 400}, 10), 0);
        QCOMPARE(TabIndexForPosition({}, 10), 0);
    }

    // Each step is a tenth of the distance or 24, whichever is larger. A distance of 500 gives ten
    // steps of 50, while 100 gives 24, 48, 72, 96 and a last step cut to 100. Upward moves work
    // the same way, and a target of 0 or no distance gives only the target.
    void animatedSteps() {
        // A tenth of the distance per step, at least the small change, ending on the target.
        QCOMPARE(ScrollSteps(0, 500, 0, 24),
                 (QVector<int>{50, 100, 150, 200, 250, 300, 350, 400, 450, 500}));
        QCOMPARE(ScrollSteps(0, 100, 0, 24), (QVector<int>{24, 48, 72, 96, 100}));
        QCOMPARE(ScrollSteps(300, 250, 0, 24), (QVector<int>{276, 252, 250}));
        // To the very top: no animation.
        QCOMPARE(ScrollSteps(300, 0, 0, 24), (QVector<int>{0}));
        QCOMPARE(ScrollSteps(40, 40, 0, 24), (QVector<int>{40}));
    }

    // The whole name matches in any case, but inside a longer name only the capital DMMR counts.
    void homeFacility_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("home");
        QTest::newRow("DMMR") << "DMMR" << true;
        QTest::newRow("dmmr any case") << "dmmr" << true;
        QTest::newRow("capitals inside") << "North DMMR group" << true;
        QTest::newRow("lower case inside") << "North dmmr group" << false;
        QTest::newRow("facility") << "Rosewood" << false;
    }
    void homeFacility() {
        QFETCH(QString, name);
        QTEST(IsHomeFacilityName(name), "home");
    }

    // Abbreviations and full names are taken in any case and come back as the upper-case
    // abbreviation, and so are "northern", "south", "tassie" and "west". A lone "n", "canberra a"
    // and "xyz" are rejected with empty text, while empty input is accepted.
    void stateEntry_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("rejected");
        QTest::newRow("nsw") << "nsw"
                             << "NSW" << false;
        QTest::newRow("new south wales") << "New South Wales"
                                         << "NSW" << false;
        QTest::newRow("n alone") << "n"
                                 << "" << true;
        QTest::newRow("northern") << "northern"
                                  << "NT" << false;
        QTest::newRow("nt") << "nt"
                            << "NT" << false;
        QTest::newRow("queensland") << "queensland"
                                    << "QLD" << false;
        QTest::newRow("s") << "south"
                           << "SA" << false;
        QTest::newRow("t") << "tassie"
                           << "TAS" << false;
        QTest::newRow("v") << "vic"
                           << "VIC" << false;
        QTest::newRow("w") << "west"
                           << "WA" << false;
        QTest::newRow("a") << "canberra a"
                           << "" << true;
        QTest::newRow("act") << "Act"
                             << "ACT" << false;
        QTest::newRow("empty accepted") << ""
                                        << "" << false;
        QTest::newRow("unknown") << "xyz"
                                 << "" << true;
    }
    void stateEntry() {
        QFETCH(QString, typed);
        // Because the flag starts false, an accepted row passes whether NormaliseState clears the
        // flag or leaves it untouched.
        bool rejected = false;
        QTEST(NormaliseState(typed, &rejected), "result");
        QTEST(rejected, "rejected");
    }

    // Only the first gap is named, in the order surname, given name, date of birth, so with both
    // of the last two blank the answer is Given Name.
    void missingItem_data() {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("dobBlank");
        QTest::addColumn<QString>("item");
        QTest::newRow("no surname") << ""
                                    << "Ann" << false << "Surname";
        QTest::newRow("no date of birth") << "Smith"
                                          << "Ann" << true << "Date of Birth";
        QTest::newRow("no given name, no date") << "Smith"
                                                << "" << true << "Given Name";
        QTest::newRow("no given name") << "Smith"
                                       << "" << false << "Given Name";
        QTest::newRow("complete") << "Smith"
                                  << "Ann" << false << "";
    }
    void missingItem() {
        QFETCH(QString, surname);
        QFETCH(QString, given);
        QFETCH(bool, dobBlank);
        QTEST(MissingItemText(FirstMissingItem(surname, given, dobBlank)), "item");
    }

    // Case is ignored and the text may sit anywhere in a name. "wood" finds Rosewood at 3, "o"
    // finds the first name containing it at 0, and text found in no name gives -1.
    void typedFacility() {
        const QStringList names = {"Acacia House", "DMMR", "Elm Court", "Rosewood", "Wattle"};
        QCOMPARE(FindTypedFacility(names, 3, "rosewood").index, 3);
        QCOMPARE(FindTypedFacility(names, 0, "wood").index, 3);
        QCOMPARE(FindTypedFacility(names, 0, "o").index, 0); // first in name order containing it
        QCOMPARE(FindTypedFacility(names, 0, "Zebra").index, -1);
    }

    // Text matching no name gives the entry after it, skipping home entries, and is flagged:
    // "Dove" gives Elm Court at 2, and text past the end gives the last non-home entry, 3. Text
    // containing dmmr selects the home entry unflagged; when there is none, or only home entries
    // exist, the result is 0, flagged.
    void nearestFacility_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("flagged");
        const QStringList names = {"Acacia House", "DMMR", "Elm Court", "Rosewood", "Zz DMMR"};
        QTest::newRow("following non-home") << names << "Dove" << 2 << true;
        QTest::newRow("skips a home facility") << names << "Da" << 2 << true;
        QTest::newRow("after the last: last non-home") << names << "Zzz" << 3 << true;
        QTest::newRow("home typed") << names << "my dmmr" << 1 << false;
        QTest::newRow("home typed, none") << QStringList{"Acacia", "Elm"} << "dmmr x" << 0 << true;
        QTest::newRow("only home facilities") << QStringList{"DMMR"} << "Bay" << 0 << true;
    }
    void nearestFacility() {
        QFETCH(QStringList, names);
        QFETCH(QString, typed);
        const FacilityMatch m = NearestFacility(names, typed);
        QTEST(m.index, "index");
        QTEST(m.flagged, "flagged");
    }

    // Both flags false give 1 + 4, and both true add 256, 512 and 4096. In the last call the
    // starting bits 8 and 33554432 come back beside the computed 1 and 4.
    void completedTasks() {
        QHash<QString, QVariant> row = {
            {"Patient_Details.DocKey", "Dr Who"},
            {"Patient_Details.RelSocHist", QVariant()},
            {"Patient_History.SigMedHist", ""},
            {"Patient_History.SigSurgHist", "appendix"},
            {"Medical_Problems.ExistingProb", QVariant()},
            {"Comprehensive_Med_Review.Findings", "ok"},
            {"Comprehensive_Med_Review.Actions_interventions", QVariant()},
            {"Comprehensive_Med_Review.Recommendations", "more water"},
            {"Intervention_Record_Form.REC", "none"},
        };
        // QHash::value yields a null QVariant for an absent key, so a column missing from row
        // reads like a stored null.
        auto field = [&](const char* t, const char* c) {
            return row.value(QLatin1String(t) + QLatin1Char('.') + QLatin1String(c));
        };
        QCOMPARE(lumira::ComputeWorkflowComplete(0, field, true, true),
                 lumira::WorkflowMask(1 + 4 + 256 + 512 + 4096));
        QCOMPARE(lumira::ComputeWorkflowComplete(0, field, false, false),
                 lumira::WorkflowMask(1 + 4));
        // Bits are only ever added: a manual tick stays.
        QCOMPARE(lumira::ComputeWorkflowComplete(8 | 33554432, field, false, false),
                 lumira::WorkflowMask(1 + 4 + 8 + 33554432));
    }
};

QTEST_APPLESS_MAIN(TestPageScroll)
#include "tst_pagescroll.moc"
