#include "LMPrintEvents.h"

bool LMPrintEvents::RequestUpdateBeforePrint(bool CancelPrint, int Synch, int& SynchOut) {
    SynchOut = Synch;
    if (onRequestUpdateBeforePrint)
        SynchOut = onRequestUpdateBeforePrint(&CancelPrint);
    // The server reads CancelPrint only with a token: a save that failed before one was written
    // must still refuse the print.
    if (CancelPrint && SynchOut == 0)
        SynchOut = -1;
    return CancelPrint;
}
