#pragma once

#include "ipc/ServerObject.h"

#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <functional>

class LMPrintEvents;

namespace lumira {

// The main program's handle on the printing server: one clsLMPrint in an lmprint process. The
// names and the callback's answer are kept, so a server that died is started again with them.
class LMPrintClient {
public:
    static constexpr char Executable[] = "lmprint";
    static constexpr char ClassName[] = "clsLMPrint";
    static constexpr char EventsPath[] = "/LMPrintEvents";

    LMPrintClient();
    ~LMPrintClient();
    LMPrintClient(const LMPrintClient&) = delete;
    LMPrintClient& operator=(const LMPrintClient&) = delete;

    // Starts lmprint from programDir and creates the object. False, with errorText(), when it
    // cannot.
    bool create(const QString& programDir);
    // Takes the server's callback object and answers its event with handler from now on.
    bool SetCallback(std::function<qint32(bool* cancelPrint)> handler);
    void release();
    bool isCreated() const;
    qint64 processId() const;

    // Each false when the server cannot be reached even after one restart; the user is told.
    bool ShowPrintForm(const QString& reviewId);
    bool RefreshPatientList();
    bool ResetHiddenSections();
    // Before the server is created the names are only kept, and given to it at creation.
    bool setPharmacy(const QString& value);
    bool setPharmacist(const QString& value);

    // Asks the server's callback whether a print may go on now, as a print does before it
    // starts (the hand-shake runs); false in *ok when the server cannot be reached.
    bool RequestUpdateBeforePrintOk(bool* ok);

    QString errorText() const { return m_error; }
    int timeout() const { return m_object.callTimeout(); }
    void setTimeout(int ms) { m_object.setCallTimeout(ms); }

private:
    // A server started again holds nothing of the old one: names and callback again.
    bool restore();
    bool connectCallback();
    QString callbackPath();
    QDBusMessage callOnce(const QString& interface, const QString& method,
                          const QVariantList& arguments);
    // Calls method, once more on a server started again when the first one ended; the user is
    // told when even that fails.
    bool call(const QString& method, const QVariantList& arguments = {});
    bool setProperty(const QString& name, const QString& value);
    void reportUnreachable();

    ipc::ServerObject m_object;
    LMPrintEvents* m_events;
    bool m_callbackWanted = false;
    QString m_pharmacy, m_pharmacist;
    bool m_pharmacySet = false, m_pharmacistSet = false;
    QString m_error;
};

} // namespace lumira

namespace lumira {

// The one printing server object of the main program, created at start-up.
LMPrintClient& LMPrint();

// The main window's and the editor's Print: gives the printing server the current pharmacist's
// name and asks it to show its dialog with reviewId selected (none when empty).
bool ShowPrintDialog(const QString& reviewId);

} // namespace lumira
