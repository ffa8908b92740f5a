#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The review page's arithmetic, free of widgets: the scroll bar, the page keys, bringing a block
// into view, which section tab a position belongs to, and the field rules of the patient sheet.
namespace editor {

// Nearest whole number, halves to the even one (200.5 -> 200, 201.5 -> 202).
int RoundHalfEven(double value);

struct ScrollBarSetting {
    bool enabled = false;
    int maximum = 0;
    int largeChange = 0;
    int value = 0;
};
// Contents and container heights in pixels (fractions allowed); the value is kept unless it lies
// beyond the new maximum. A page that scrolls by 3 pixels or less gets a disabled bar.
ScrollBarSetting ScrollBarFor(double contentsPixels, double containerPixels, int value);

// Page keys move by half the large change, within the bar's range.
int PageDownValue(int value, int largeChange, int maximum);
int PageUpValue(int value, int largeChange, int minimum);

// The scroll value that brings a block (top, bottom: page pixels) into a visible height starting
// at value, with margin pixels to spare; value itself when the block is already in view. A block
// below the view never has its top scrolled away.
int ScrollIntoViewValue(int top, int bottom, int value, int visibleHeight, int margin, int minimum,
                        int maximum);

// Index of the tab a page position belongs to: the last one, from the second on, whose position
// does not exceed it; the first when none.
int TabIndexForPosition(const QVector<int>& tabPositions, int position);

// Positions an animated scroll passes through from current to target (the target last); a move
// to the minimum is not animated.
QVector<int> ScrollSteps(int current, int target, int minimum, int smallChange);

// A home review's facility: named "DMMR" in any case, or containing "DMMR" in capitals.
bool IsHomeFacilityName(const QString& name);

// The list of the state box, first entry empty.
const QStringList& StateList();
// What a typed state becomes on leaving the box: the entry itself when it is one of the list
// (compared without case), else by its first letters; *rejected when the result is empty for a
// non-empty entry.
QString NormaliseState(const QString& typed, bool* rejected);

// The first required patient item missing, or none.
enum class MissingItem { None, Surname, DateOfBirth, GivenName };
MissingItem FirstMissingItem(const QString& surname, const QString& givenNames, bool dobBlank);
QString MissingItemText(MissingItem item); // "Surname", "Date of Birth", "Given Name"

} // namespace editor
