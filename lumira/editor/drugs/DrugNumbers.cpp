/*
 * Gives drug rows their numbers. NeedsDrugNumber tells whether a row lacks its permanent number.
 * NextDrugNumbers hands the next one out by raising the review's running highest values, which the
 * caller owns. The two Move functions choose a SeqDisplay value for Move Row from the neighbouring
 * rows.
 */
#include "DrugNumbers.h"

namespace lumira::drugs {

bool NeedsDrugNumber(const QVariant& seqAdd) {
    if (seqAdd.isNull() || !seqAdd.isValid())
        return true;
    bool ok = false;
    const double n = seqAdd.toDouble(&ok);
    // Text that does not convert, such as "abc", and values like 0 or -1 all need a number.
    return !ok || n <= 0;
}

DrugNumbers NextDrugNumbers(qint32& highestSeqAdd, double& highestSeqDisplay) {
    // Example: highest values 7 and 7.5 give {8, 8.5}, and both counters are left at those values.
    highestSeqAdd += 1;
    highestSeqDisplay += 1;
    return {highestSeqAdd, highestSeqDisplay};
}

MoveTarget MoveOntoNewRow(std::optional<double> aboveSeqDisplay, bool aboveIsMoving) {
    if (!aboveSeqDisplay)
        return {};
    if (aboveIsMoving)
        return {MoveTarget::Cancel, 0};
    return {MoveTarget::MoveTo, *aboveSeqDisplay + 1};
}

MoveTarget MoveOntoRow(double rowSeqDisplay, bool rowIsMoving,
                       std::optional<double> aboveSeqDisplay, bool aboveIsMoving) {
    // Dropping a row on itself, or on the row just below it (whose row above is the moving row),
    // would not change the order, so the move is cancelled.
    if (rowIsMoving)
        return {MoveTarget::Cancel, 0};
    if (!aboveSeqDisplay)
        return {MoveTarget::MoveTo, rowSeqDisplay - 1};
    if (aboveIsMoving)
        return {MoveTarget::Cancel, 0};
    // Example: above 2, row 3 gives 2.5. With no row above, a row at 1 gives 0.
    return {MoveTarget::MoveTo, (*aboveSeqDisplay + rowSeqDisplay) / 2};
}

} // namespace lumira::drugs
