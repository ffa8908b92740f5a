/*
 * Builds the one-line summary texts and the alcohol period stored for a habit history at save,
 * from a HabitEntry holding what the group shows. Amounts and years are trimmed before joining,
 * and StoppedEnding supplies the common tail. Smoking and caffeine give no value for Never, while
 * alcohol always gives text.
 */
#include "editor/history/HistorySummary.h"

namespace editor {

QString StoppedEnding(const HabitEntry& entry) {
    if (!entry.stopped)
        return QStringLiteral(".");
    return QStringLiteral(" and stopped ") + entry.yearsAgo.trimmed() +
           QStringLiteral(" year(s) ago.");
}

std::optional<QString> SmokingSummary(const HabitEntry& entry) {
    switch (entry.choice) {
    case HabitChoice::Unknown:
        return QStringLiteral("Unknown");
    case HabitChoice::Yes:
        // Amount "1" and years "20", not stopped, give "Smoked 1 packs a day for 20 years.". Empty
        // fields are joined as they are.
        return QStringLiteral("Smoked ") + entry.amount.trimmed() +
               QStringLiteral(" packs a day for ") + entry.years.trimmed() +
               QStringLiteral(" years") + StoppedEnding(entry);
    case HabitChoice::Never:
        break;
    }
    return std::nullopt;
}

std::optional<QString> CaffeineSummary(const HabitEntry& entry) {
    switch (entry.choice) {
    case HabitChoice::Unknown:
        return QStringLiteral("Unknown");
    case HabitChoice::Yes:
        return QStringLiteral("Consumed ") + entry.amount.trimmed() +
               QStringLiteral(" drinks per day") + StoppedEnding(entry);
    case HabitChoice::Never:
        break;
    }
    return std::nullopt;
}

QString AlcoholSummary(const HabitEntry& entry) {
    switch (entry.choice) {
    case HabitChoice::Never:
        return QStringLiteral("Never consumed.");
    case HabitChoice::Yes:
        return QStringLiteral("Consumed ") + entry.amount.trimmed() + QStringLiteral(" drinks") +
               (entry.perWeek ? QStringLiteral(" per week") : QStringLiteral(" per day")) +
               StoppedEnding(entry);
    case HabitChoice::Unknown:
        break;
    }
    // Unknown, and any value outside the enum, falls through to "Unknown".
    return QStringLiteral("Unknown");
}

QString AlcoholPeriod(const HabitEntry& entry) {
    return entry.perWeek ? QStringLiteral("week") : QStringLiteral("day");
}

bool PeriodIsWeek(const QString& stored) {
    // Any text containing "week", such as "per Week", counts as weekly. Everything else, empty
    // text included, means daily.
    return stored.contains(QLatin1String("week"), Qt::CaseInsensitive);
}

} // namespace editor
