/*
 * Builds a label in a bold face, parented to the given widget, and names it only when a name is
 * passed.
 */
#include "BoldLabel.h"

#include <QLabel>

namespace ui {

QLabel* BoldLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace ui
