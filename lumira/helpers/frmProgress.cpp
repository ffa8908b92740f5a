/*
 * A dialog with a label, a bar and a Cancel button. SetTask fixes the bar's range for whole steps,
 * and SetPartTask moves the bar within the current step.
 */
#include "frmProgress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace lumira {

frmProgress::frmProgress(QWidget* parent)
    : QDialog(parent), lblTask(new QLabel(this)), prgTask(new QProgressBar(this)),
      cmdCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Lumira Progress"));
    lblTask->setObjectName(QStringLiteral("lblTask"));
    prgTask->setObjectName(QStringLiteral("prgTask"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    lblTask->setWordWrap(true);
    prgTask->setMinimumWidth(320);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTask);
    layout->addWidget(prgTask);
    layout->addLayout(buttons);

    // Cancel only hides the window; callers watch its visibility to see the request.
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::hide);
}

void frmProgress::SetTask(int nDone, int nOutOf) {
    // With nDone 3 and nOutOf 10 the range is 700..1700 and the value is 1000, so the bar shows
    // 300 of 1000, that is 30%.
    prgTask->setRange((10 - nDone) * kScale, (nOutOf - nDone + 10) * kScale);
    prgTask->setValue(10 * kScale);
}

void frmProgress::SetPartTask(double fPartDone) {
    if (!std::isfinite(fPartDone))
        return;
    // After that SetTask, 0.5 gives 1050 (35%). The clamp keeps fractions outside 0..1 at the
    // bar's ends.
    const int value = int(std::lround((10 + fPartDone) * kScale));
    prgTask->setValue(std::clamp(value, prgTask->minimum(), prgTask->maximum()));
}

} // namespace lumira
