/*
 * Converts between twips and pixels using a screen's logical dots per inch. When no screen is
 * given it uses the primary screen, and it uses 96 dpi when there is no screen or the screen
 * reports zero or less.
 */
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace ui::Twips {

namespace {
const QScreen* pick(const QScreen* s) {
    return s ? s : QGuiApplication::primaryScreen();
}
} // namespace

double twipsPerPixelX(const QScreen* screen) {
    const QScreen* s = pick(screen);
    const double dpi = s ? s->logicalDotsPerInchX() : 96.0;
    // At 96 dpi a pixel is 15 twips; at 120 dpi it is 12, so toPixelsX(1500) gives 125 there.
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

double twipsPerPixelY(const QScreen* screen) {
    const QScreen* s = pick(screen);
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

int toPixelsX(double twips, const QScreen* screen) {
    // lround rounds halves away from zero, so 7.5 pixels becomes 8.
    return int(std::lround(twips / twipsPerPixelX(screen)));
}

int toPixelsY(double twips, const QScreen* screen) {
    return int(std::lround(twips / twipsPerPixelY(screen)));
}

double fromPixelsX(int pixels, const QScreen* screen) {
    return pixels * twipsPerPixelX(screen);
}

double fromPixelsY(int pixels, const QScreen* screen) {
    return pixels * twipsPerPixelY(screen);
}

QSize toPixels(const QSize& twips, const QScreen* screen) {
    return {toPixelsX(twips.width(), screen), toPixelsY(twips.height(), screen)};
}

void place(QWidget* w, int left, int top, int width, int height) {
    // No screen is passed, so the layout is always converted at the primary screen's resolution.
    w->setGeometry(toPixelsX(left), toPixelsY(top), toPixelsX(width), toPixelsY(height));
}

} // namespace ui::Twips
