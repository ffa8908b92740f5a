#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace ui {

// A label in the bold face of its window's font; name is its objectName when given.
QLabel* BoldLabel(QWidget* parent, const char* name, const QString& text);

} // namespace ui
