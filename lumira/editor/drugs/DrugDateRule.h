#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace lumira::drugs {

// Two apostrophes, one or two double quotes, or either with a space between: copy from above.
bool IsDittoMark(const QString& entry);

// What happens to a value typed into START or STOP.
struct DateRuleResult {
    enum Kind {
        Keep,    // written as typed (an empty cell, or a lone word)
        Rewrite, // written as value
        Refuse   // the cell keeps its previous value; message is empty when nothing is shown
    };
    Kind kind = Keep;
    QString value;
    QString message;
};

// Same column, n visible rows above the edited one (n = 1, 2, ...); nullopt above the top row.
using RowAbove = std::function<std::optional<QString>(int n)>;

// The entry rules of the START and STOP columns: ditto marks, "pre"/"post" words, dates
// rewritten in DateFormat. field is "START" or "STOP" (used in the message).
DateRuleResult ApplyDateRule(const QString& field, const QString& typed, const QVariant& previous,
                             const RowAbove& rowAbove);

} // namespace lumira::drugs
