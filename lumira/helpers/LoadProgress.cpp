/*
 * Keeps one registered progress bar, a count of advances and a completed flag in a function-local
 * static. Advances move the bar along a curve that never reaches the end; completion fills the bar
 * and freezes it.
 */
#include "LoadProgress.h"

#include <QPointer>
#include <QProgressBar>
#include <cmath>

namespace lumira {

namespace {
struct LoadProgress {
    QPointer<QProgressBar> bar;
    int advances = 0;
    bool complete = false;
};

LoadProgress& progress() {
    static LoadProgress p;
    return p;
}
} // namespace

void setLoadProgressBar(QProgressBar* bar) {
    // Resetting the whole struct clears the count and the completed flag, so a new bar starts at
    // the start of the curve.
    progress() = LoadProgress();
    progress().bar = bar;
}

void AdvanceLoadProgress() {
    LoadProgress& p = progress();
    if (p.complete || !p.bar)
        return;
    ++p.advances;
    // On a 0-100 bar the first advance gives 1 - 15/16 = 0.0625, showing 6; after 15 advances it
    // shows 50.
    const double part = 1.0 - 15.0 / (p.advances + 15.0);
    const int span = p.bar->maximum() - p.bar->minimum();
    p.bar->setValue(p.bar->minimum() + int(std::floor(span * part)));
}

void CompleteLoadProgress() {
    LoadProgress& p = progress();
    if (p.bar)
        p.bar->setValue(p.bar->maximum());
    p.complete = true;
}

} // namespace lumira
