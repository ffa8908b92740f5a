/*
 * Widget-free calculations for the review page. Each is a pure function of its arguments, and all
 * of them round through RoundHalfEven. ScrollBarFor gives the maximum and large change that the
 * page keys and ScrollIntoViewValue use as bounds. ScrollSteps lists the positions an animation
 * passes through. The rest are patient-sheet rules: state normalisation against StateList, and the
 * order in which missing required items are reported.
 */
#include "PageScroll.h"

#include <QtGlobal>
#include <cmath>

namespace editor {

int RoundHalfEven(double value) {
    return int(std::nearbyint(value)); // the default rounding mode rounds halves to even
}

ScrollBarSetting ScrollBarFor(double contentsPixels, double containerPixels, int value) {
    ScrollBarSetting s;
    // For example, contents of 1000.5 and a container of 600 give 400.5, which rounds to 400. That
    // is above 3, so the bar is enabled with largeChange floor(480) + 1 = 481.
    const int scrollable = RoundHalfEven(contentsPixels - containerPixels);
    if (scrollable > 3) {
        s.enabled = true;
        s.maximum = scrollable;
        s.largeChange = int(std::floor(0.8 * containerPixels)) + 1;
        s.value = qMin(value, scrollable);
    } else {
        // A disabled bar goes back to the top, with its maximum left at 0.
        s.value = 0;
    }
    return s;
}

int PageDownValue(int value, int largeChange, int maximum) {
    // For example, largeChange 481 gives 240.5, which rounds to 240. From value 300 with maximum
    // 400, the result is capped at 400.
    return qMin(maximum, value + RoundHalfEven(largeChange / 2.0));
}

int PageUpValue(int value, int largeChange, int minimum) {
    return qMax(minimum, value - RoundHalfEven(largeChange / 2.0));
}

int ScrollIntoViewValue(int top, int bottom, int value, int visibleHeight, int margin, int minimum,
                        int maximum) {
    if (top < value)
        return qMax(minimum, top - margin);
    if (bottom > value + visibleHeight) {
        int v = bottom - visibleHeight + margin;
        // Keeps a block taller than the view showing its top. For example, top 100, bottom 900,
        // visible 500, margin 10 and value 50 give 410, which is cut to 100.
        v = qMin(v, top);
        v = qMin(v, maximum);
        return qMax(minimum, v);
    }
    return value;
}

int TabIndexForPosition(const QVector<int>& tabPositions, int position) {
    int index = 0;
    // The search starts at index 1, so the first position is never compared. For example,
    // positions [0, 300, 800] with position 500 give 1.
    for (int i = 1; i < tabPositions.size(); ++i)
        if (tabPositions.at(i) <= position)
            index = i;
    return index;
}

QVector<int> ScrollSteps(int current, int target, int minimum, int smallChange) {
    QVector<int> steps;
    // A target at or below the minimum gets no intermediate steps, only the target.
    if (current != target && target > minimum) {
        // The step is a tenth of the distance, at least smallChange. For example, from 0 to 55
        // with smallChange 10, 5.5 rounds to 6, which is raised to 10, giving 10, 20 … 50 and then
        // 55.
        int step = RoundHalfEven((target - current) / 10.0);
        if (step != 0 && qAbs(step) < smallChange)
            step = step > 0 ? smallChange : -smallChange;
        if (step != 0) {
            for (int pos = current + step; step > 0 ? pos <= target : pos >= target; pos += step)
                steps << pos;
        }
    }
    // The target is appended when the loop stopped short of it or did not run.
    if (steps.isEmpty() || steps.last() != target)
        steps << target;
    return steps;
}

bool IsHomeFacilityName(const QString& name) {
    return name.compare(QLatin1String("DMMR"), Qt::CaseInsensitive) == 0 ||
           name.contains(QLatin1String("DMMR"));
}

const QStringList& StateList() {
    static const QStringList list = {QString(),
                                     QStringLiteral("ACT"),
                                     QStringLiteral("NSW"),
                                     QStringLiteral("NT"),
                                     QStringLiteral("QLD"),
                                     QStringLiteral("SA"),
                                     QStringLiteral("TAS"),
                                     QStringLiteral("VIC"),
                                     QStringLiteral("WA")};
    return list;
}

QString NormaliseState(const QString& typed, bool* rejected) {
    if (rejected)
        *rejected = false;
    for (const QString& s : StateList())
        if (s.compare(typed, Qt::CaseInsensitive) == 0)
            return s.isEmpty() ? typed : s;
    const QString up = typed.toUpper();
    const QChar first = up.isEmpty() ? QChar() : up.at(0);
    const QChar second = up.size() > 1 ? up.at(1) : QChar();
    QString result;
    // Otherwise the first letters decide. For example, "new" gives NSW and "northern" gives NT,
    // while "N" alone or "NX" gives empty.
    if (first == QLatin1Char('A'))
        result = QStringLiteral("ACT");
    else if (first == QLatin1Char('N')) {
        if (second == QLatin1Char('E') || second == QLatin1Char('S'))
            result = QStringLiteral("NSW");
        else if (second == QLatin1Char('O') || second == QLatin1Char('T'))
            result = QStringLiteral("NT");
    } else if (first == QLatin1Char('Q'))
        result = QStringLiteral("QLD");
    else if (first == QLatin1Char('S'))
        result = QStringLiteral("SA");
    else if (first == QLatin1Char('T'))
        result = QStringLiteral("TAS");
    else if (first == QLatin1Char('V'))
        result = QStringLiteral("VIC");
    else if (first == QLatin1Char('W'))
        result = QStringLiteral("WA");
    // This is reached only for a non-empty entry, because an empty one returned from the loop.
    if (result.isEmpty() && rejected)
        *rejected = true;
    return result;
}

MissingItem FirstMissingItem(const QString& surname, const QString& givenNames, bool dobBlank) {
    if (surname.isEmpty())
        return MissingItem::Surname;
    // The order is surname, then given names; the date of birth is checked only once given names
    // are present. With the surname set, no given names and a blank date of birth, GivenName is
    // reported.
    if (!givenNames.isEmpty()) {
        if (dobBlank)
            return MissingItem::DateOfBirth;
        return MissingItem::None;
    }
    return MissingItem::GivenName;
}

QString MissingItemText(MissingItem item) {
    switch (item) {
    case MissingItem::Surname:
        return QStringLiteral("Surname");
    case MissingItem::DateOfBirth:
        return QStringLiteral("Date of Birth");
    case MissingItem::GivenName:
        return QStringLiteral("Given Name");
    case MissingItem::None:
        break;
    }
    // None gives empty text.
    return QString();
}

} // namespace editor
