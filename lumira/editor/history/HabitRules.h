#pragma once

#include "editor/history/HistorySummary.h"

#include <QString>

namespace editor {

enum class Habit { Smoking, Caffeine, Alcohol };

// The state of a history group's controls after an action. The empty flags belong to the one
// action: the fields they name are emptied by it.
struct HabitView {
    HabitChoice choice = HabitChoice::Unknown;
    bool stopped = false;
    bool amountEnabled = false; // packs and years, or drinks
    bool yearsAgoEnabled = false;
    bool stopEnabled = false;
    bool periodEnabled = false; // alcohol's "per Day" and "per Week"
    bool emptyAmount = false;
    bool emptyYearsAgo = false;

    bool operator==(const HabitView& o) const {
        return choice == o.choice && stopped == o.stopped && amountEnabled == o.amountEnabled &&
               yearsAgoEnabled == o.yearsAgoEnabled && stopEnabled == o.stopEnabled &&
               periodEnabled == o.periodEnabled && emptyAmount == o.emptyAmount &&
               emptyYearsAgo == o.emptyYearsAgo;
    }
};

// The controls of a group from its stored flags (when a review opens).
HabitView RestoreHabit(Habit habit, bool yes, bool never, bool stopped);
// Choosing one of the three options.
HabitView ChooseHabit(Habit habit, HabitView from, HabitChoice choice);
// Ticking "Stopped" implies the habit; unticking changes nothing else.
HabitView SetStopped(Habit habit, HabitView from, bool ticked);
// Typing packs or drinks: a positive number or range implies the habit.
HabitView AmountTyped(Habit habit, HabitView from, const QString& text);
// Typing smoking years: a positive number implies smoking.
HabitView YearsTyped(Habit habit, HabitView from, const QString& text);
// Typing how many years ago: a positive number implies the habit and "Stopped".
HabitView YearsAgoTyped(Habit habit, HabitView from, const QString& text);

} // namespace editor
