/*
 * Implements the printing object the main program creates. Every instance shares one process-wide
 * printing dialog: the constructor counts itself in with Use and the destructor deletes the dialog
 * once Release leaves no user. The pharmacy and pharmacist names are stored trimmed in the shared
 * print state, and LMPrintCallback exports the shared callback object on the D-Bus connection
 * named by this object's peer property.
 */
#include "clsLMPrint.h"

#include "clsLMPrintCallback.h"
#include "frmPrinting.h"
#include "modLMPrint.h"

#include <QDBusConnection>
#include <QDir>
#include <QPointer>

namespace {
// A guarded pointer that turns null when the dialog is deleted, so form() makes a fresh dialog
// instead of reusing a freed one.
QPointer<frmPrinting> g_form;
} // namespace

frmPrinting* clsLMPrint::form() {
    if (!g_form)
        g_form = new frmPrinting;
    return g_form;
}

clsLMPrint::clsLMPrint(QObject* parent) : QObject(parent) {
    // The working directory is set to the program directory before the dialog is made or used.
    QDir::setCurrent(lmprint::state().programDir);
    form()->Use();
}

clsLMPrint::~clsLMPrint() {
    // The dialog is deleted only when this instance's Release brings the user count to zero or
    // below.
    if (g_form && g_form->Release() <= 0)
        delete g_form;
}

void clsLMPrint::ResetHiddenSections() {
    lmprint::state().report.reset();
}

QString clsLMPrint::LMPrintCallback() {
    clsLMPrintCallback& callback = lmprint::Callback();
    const QString name = property("lumiraPeerConnection").toString();
    // Without a peer connection name there is nothing to export on, and the empty path tells the
    // caller so.
    if (name.isEmpty())
        return QString();
    QDBusConnection connection(name);
    const QString path = QString::fromLatin1(CallbackPath);
    // The object is registered again only when a different object, or none, sits at the path; a
    // matching registration is left alone.
    if (connection.objectRegisteredAt(path) != &callback) {
        connection.unregisterObject(path);
        connection.registerObject(path, &callback, QDBusConnection::ExportAdaptors);
    }
    // ConnectEvents arrives through this connection.
    callback.setProperty("lumiraPeerConnection", name);
    return path;
}

void clsLMPrint::RefreshPatientList() {
    if (g_form && g_form->isVisible())
        g_form->RefreshFacilities();
}

QString clsLMPrint::Pharmacy() const {
    return lmprint::state().pharmacy;
}

void clsLMPrint::setPharmacy(const QString& value) {
    // Surrounding whitespace is stripped before storing, so a padded name prints without it.
    lmprint::state().pharmacy = value.trimmed();
}

QString clsLMPrint::Pharmacist() const {
    return lmprint::state().pharmacist;
}

void clsLMPrint::setPharmacist(const QString& value) {
    lmprint::state().pharmacist = value.trimmed();
}

void clsLMPrint::ShowPrintForm(const QString& sReviewID) {
    form()->ShowPrintForm(sReviewID);
}
