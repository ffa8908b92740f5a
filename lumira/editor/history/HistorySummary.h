#pragma once

#include <QString>
#include <optional>

namespace editor {

// The three radio choices of a smoking, caffeine or alcohol history.
enum class HabitChoice { Unknown, Never, Yes };

// What a history group shows when the review is saved.
struct HabitEntry {
    HabitChoice choice = HabitChoice::Unknown;
    QString amount; // packs or drinks
    QString years;  // smoking only: for how many years
    bool stopped = false;
    QString yearsAgo;     // when stopped
    bool perWeek = false; // alcohol only
};

// " and stopped N year(s) ago." or ".".
QString StoppedEnding(const HabitEntry& entry);

// The one-line summaries written at save. No value: the stored summary is kept (a "never"
// choice of smoking or caffeine is carried by the flags alone).
std::optional<QString> SmokingSummary(const HabitEntry& entry);
std::optional<QString> CaffeineSummary(const HabitEntry& entry);
QString AlcoholSummary(const HabitEntry& entry);
// "day" or "week" by the period chosen.
QString AlcoholPeriod(const HabitEntry& entry);
// The stored period text asks for "per Week" (any letter case).
bool PeriodIsWeek(const QString& stored);

} // namespace editor
