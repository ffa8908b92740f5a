/*
 * Tracks loaded windows in a static list of QPointers, in registration order. A deleted window
 * leaves a null entry; null entries are pruned on each register or unregister and skipped when the
 * list is read.
 */
#include "LoadedForms.h"

#include <QPointer>
#include <QWidget>

namespace lumira {

namespace {
QList<QPointer<QWidget>>& forms() {
    static QList<QPointer<QWidget>> list;
    return list;
}
} // namespace

void RegisterLoadedForm(QWidget* form) {
    // A window registered twice keeps its first place.
    forms().removeAll(nullptr);
    if (form && !forms().contains(form))
        forms().append(form);
}

void UnregisterLoadedForm(QWidget* form) {
    forms().removeAll(form);
    forms().removeAll(nullptr);
}

QList<QWidget*> LoadedForms() {
    QList<QWidget*> list;
    for (const QPointer<QWidget>& w : std::as_const(forms()))
        if (w)
            list << w;
    return list;
}

// Counts only live windows, because it builds the filtered list.
int LoadedFormCount() {
    return int(LoadedForms().size());
}

} // namespace lumira
