/*
 * Pure functions that turn a group's current HabitView and one user action into the next view,
 * without touching widgets or the record. Each action starts from fresh(), which clears the two
 * one-shot empty flags, so fields are emptied only by the action that asks for it. ChooseHabit
 * holds the rules for the three choices. SetStopped and the typing handlers reuse it when an
 * action implies Yes, and RestoreHabit builds a view from the stored flags.
 */
#include "editor/history/HabitRules.h"

#include "helpers/KeyRules.h"

namespace editor {

namespace {

// Clears the empty flags left by the previous action; every other field is carried over as it was.
HabitView fresh(HabitView v) {
    v.emptyAmount = false;
    v.emptyYearsAgo = false;
    return v;
}

} // namespace

// Restoring Yes differs from choosing Yes: years ago stays disabled and is emptied unless stopped.
// For example, yes=true and stopped=false give yearsAgoEnabled=false and emptyYearsAgo=true. Never
// and Unknown go through ChooseHabit, which disables and empties everything.
HabitView RestoreHabit(Habit habit, bool yes, bool never, bool stopped) {
    HabitView v;
    if (yes) {
        v.choice = HabitChoice::Yes;
        v.stopped = stopped;
        v.amountEnabled = true;
        v.stopEnabled = true;
        v.yearsAgoEnabled = stopped;
        v.emptyYearsAgo = !stopped;
        v.periodEnabled = habit == Habit::Alcohol;
        return v;
    }
    return ChooseHabit(habit, v, never ? HabitChoice::Never : HabitChoice::Unknown);
}

HabitView ChooseHabit(Habit habit, HabitView from, HabitChoice choice) {
    HabitView v = fresh(from);
    v.choice = choice;
    if (choice == HabitChoice::Yes) {
        v.amountEnabled = true;
        v.yearsAgoEnabled = true;
        v.stopEnabled = true;
        v.periodEnabled = habit == Habit::Alcohol;
        return v;
    }
    // Never and Unknown disable every field, untick Stopped and empty both text fields.
    v.amountEnabled = false;
    v.yearsAgoEnabled = false;
    v.stopEnabled = false;
    v.periodEnabled = false;
    v.stopped = false;
    v.emptyAmount = true;
    v.emptyYearsAgo = true;
    return v;
}

HabitView SetStopped(Habit habit, HabitView from, bool ticked) {
    HabitView v = fresh(from);
    v.stopped = ticked;
    // Unticking leaves the enabled fields as they were.
    if (!ticked)
        return v;
    v.amountEnabled = true;
    v.yearsAgoEnabled = true;
    v.periodEnabled = habit == Habit::Alcohol;
    // ChooseHabit starts from this view and does not touch stopped, so the tick survives when it
    // also selects Yes.
    return v.choice == HabitChoice::Yes ? v : ChooseHabit(habit, v, HabitChoice::Yes);
}

// Typing only implies the habit when it is not chosen already: choosing it again would enable
// fields the stored state keeps off (years ago while not stopped).
HabitView AmountTyped(Habit habit, HabitView from, const QString& text) {
    if (from.choice == HabitChoice::Yes || !lumira::IsPositiveRange(text))
        return fresh(from);
    return ChooseHabit(habit, from, HabitChoice::Yes);
}

HabitView YearsTyped(Habit habit, HabitView from, const QString& text) {
    if (from.choice == HabitChoice::Yes || !lumira::IsPositiveNumber(text))
        return fresh(from);
    return ChooseHabit(habit, from, HabitChoice::Yes);
}

HabitView YearsAgoTyped(Habit habit, HabitView from, const QString& text) {
    if (!lumira::IsPositiveNumber(text))
        return fresh(from);
    // An unstopped view gets Stopped ticked, and SetStopped chooses Yes as well. A stopped view
    // only needs the choice.
    if (!from.stopped)
        return SetStopped(habit, from, true);
    if (from.choice != HabitChoice::Yes)
        return ChooseHabit(habit, from, HabitChoice::Yes);
    return fresh(from);
}

} // namespace editor
