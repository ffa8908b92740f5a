#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Window positions and sizes are kept in twips (1440 to the inch), as the stored layouts and the
// automation interfaces give them; these convert with the screen's logical resolution.
namespace ui::Twips {

double twipsPerPixelX(const QScreen* screen = nullptr);
double twipsPerPixelY(const QScreen* screen = nullptr);
int toPixelsX(double twips, const QScreen* screen = nullptr);
int toPixelsY(double twips, const QScreen* screen = nullptr);
double fromPixelsX(int pixels, const QScreen* screen = nullptr);
double fromPixelsY(int pixels, const QScreen* screen = nullptr);
QSize toPixels(const QSize& twips, const QScreen* screen = nullptr);
// Puts a control where a layout given in twips says.
void place(QWidget* w, int left, int top, int width, int height);

} // namespace ui::Twips
