#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace lumira::drugs {

// A drug row's permanent number (SeqAdd, "IRF#") and display position (SeqDisplay).
struct DrugNumbers {
    qint32 seqAdd = 0;
    double seqDisplay = 0;
};

// A row without a number yet (Null or not above 0) gets one when it is written.
bool NeedsDrugNumber(const QVariant& seqAdd);

// The next drug's numbers, one above the highest given out so far in the review; the two
// highest values are raised, and never go down while the review stays open.
DrugNumbers NextDrugNumbers(qint32& highestSeqAdd, double& highestSeqDisplay);

// Where Move Row puts the row being moved, decided from the row the user selected.
struct MoveTarget {
    enum Kind { Nothing, Cancel, MoveTo };
    Kind kind = Nothing;
    double position = 0;
};

// The row to move was dropped on the new-row line; above: the last stored row, if any.
MoveTarget MoveOntoNewRow(std::optional<double> aboveSeqDisplay, bool aboveIsMoving);
// The row to move was dropped on a stored row (it goes in front of it).
MoveTarget MoveOntoRow(double rowSeqDisplay, bool rowIsMoving,
                       std::optional<double> aboveSeqDisplay, bool aboveIsMoving);

} // namespace lumira::drugs
