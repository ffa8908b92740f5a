#pragma once

#include "report/Report.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace lmprint {

// The four report designs. The PMP and CMR print which drug list was in use in their footing.
std::unique_ptr<report::Report> crPMP(const QString& drugListLine);
std::unique_ptr<report::Report> crCMR(const QString& drugListLine);
std::unique_ptr<report::Report> crIRF();
std::unique_ptr<report::Report> crPAT();

// Home-review tests on the facility name. A: holds "DMMR" as written, or is "DMMR" in any
// case. B: is "DMMR" in any case.
bool HomeReviewTestA(const QVariant& facilityName);
bool HomeReviewTestB(const QVariant& facilityName);

} // namespace lmprint
