/*
 * Owns a frmHelp that it creates and deletes, and moves it to a twips position before showing a
 * page; the four-argument Show forwards to the first and hands back the unchanged coordinates.
 */
#include "clsLMHelp.h"

#include "frmHelp.h"
#include "ui/Twips.h"

#include <cmath>

clsLMHelp::clsLMHelp(QObject* parent) : QObject(parent), m_form(new frmHelp) {}

clsLMHelp::~clsLMHelp() {
    delete m_form;
}

void clsLMHelp::Show(int iHelp, double& x, double& y) {
    if (iHelp < 0 || iHelp >= frmHelp::PageCount)
        return;
    m_form->hide();
    if (!(x == -1 && y == -1))
        m_form->move(ui::Twips::toPixelsX(x), ui::Twips::toPixelsY(y));
    m_form->ShowPage(iHelp);
}

frmHelp* clsLMHelp::form() const {
    return m_form;
}

double clsLMHelp::Show(int iHelp, double x, double y, double& yOut) {
    Show(iHelp, x, y);
    yOut = y;
    return x;
}
