/*
 * Shares one remembered placement between the main window and the review editor. Each window
 * registers in its slot. Saving copies a window's size state and twip position into
 * state().Placement and applies it at once to the partner. Applying sets the size state first and
 * then, only for a normal window, moves it. The slots are QPointers, so a deleted window reads as
 * nullptr.
 */
#include "FormPlacement.h"

#include "AppState.h"
#include "ui/Twips.h"

#include <QPointer>
#include <QWidget>
#include <cmath>

namespace lumira {

namespace {

// There are two static slots; any role other than Main uses the editor's slot.
QPointer<QWidget>& slot(PlacementWindow role) {
    static QPointer<QWidget> mainWindow;
    static QPointer<QWidget> reviewEditor;
    return role == PlacementWindow::Main ? mainWindow : reviewEditor;
}

// A window registered in neither slot has no partner, so saving it only updates the shared
// placement.
QWidget* partnerOf(QWidget* window) {
    if (window == slot(PlacementWindow::Main))
        return slot(PlacementWindow::ReviewEditor);
    if (window == slot(PlacementWindow::ReviewEditor))
        return slot(PlacementWindow::Main);
    return nullptr;
}

// Keeps only the stored sizes: full screen wins over maximised, and the minimised and active flags
// are dropped.
Qt::WindowState sizeState(const QWidget* window) {
    const Qt::WindowStates s = window->windowState();
    if (s & Qt::WindowFullScreen)
        return Qt::WindowFullScreen;
    if (s & Qt::WindowMaximized)
        return Qt::WindowMaximized;
    return Qt::WindowNoState;
}

int leftTwips(const QWidget* w) {
    // Positions are held as whole twips on the window's screen, rounded to the nearest twip.
    return int(std::lround(ui::Twips::fromPixelsX(w->x(), w->screen())));
}

int topTwips(const QWidget* w) {
    return int(std::lround(ui::Twips::fromPixelsY(w->y(), w->screen())));
}

} // namespace

void RegisterPlacementWindow(PlacementWindow role, QWidget* window) {
    slot(role) = window;
}

void SaveFormPlacement(QWidget* window) {
    if (!window || window->isMinimized())
        return;
    FormPlacementState& p = state().Placement;
    p.windowState = sizeState(window);
    p.top = topTwips(window);
    p.left = leftTwips(window);
    p.remembered = true;
    if (QWidget* other = partnerOf(window))
        ApplyFormPlacement(other);
}

void ApplyFormPlacement(QWidget* window) {
    const FormPlacementState& p = state().Placement;
    if (!window || !p.remembered || window->isMinimized())
        return;
    // Only the maximised and full-screen bits are replaced; the other state bits stay as they are.
    if (sizeState(window) != p.windowState) {
        const Qt::WindowStates others =
            window->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen);
        window->setWindowState(others | p.windowState);
    }
    // A maximised or full-screen window is placed by the screen, so top and left apply only to a
    // normal window.
    if (p.windowState != Qt::WindowNoState)
        return;
    QPoint pos = window->pos();
    // Each coordinate is compared in twips, and only one that differs is converted back to pixels.
    // This way rounding does not nudge a window already in place, and move() runs only on a real
    // change.
    if (leftTwips(window) != p.left)
        pos.setX(ui::Twips::toPixelsX(p.left, window->screen()));
    if (topTwips(window) != p.top)
        pos.setY(ui::Twips::toPixelsY(p.top, window->screen()));
    if (pos != window->pos())
        window->move(pos);
}

} // namespace lumira
