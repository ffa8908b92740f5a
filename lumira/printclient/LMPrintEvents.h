#pragma once

#include <QObject>
#include <functional>

// The object the printing server's callback calls back into, exported on the connection to it.
class LMPrintEvents : public QObject {
    Q_OBJECT
public:
    explicit LMPrintEvents(QObject* parent = nullptr) : QObject(parent) {}

    // Saves what is being edited; returns the new PrintSynch token (0 with *cancelPrint set when
    // the save failed). Without a handler nobody answers: the token stays 0.
    std::function<qint32(bool* cancelPrint)> onRequestUpdateBeforePrint;

    // Called through the generated adaptor; the by-reference values come back as the result
    // and SynchOut.
    bool RequestUpdateBeforePrint(bool CancelPrint, int Synch, int& SynchOut);
};
