#pragma once

#include <QString>
#include <QStringList>

// Reading a drug list back after it was written: what must hold before it may be used.
namespace artg {

// Words every list made from the US or Canadian product files finds.
QStringList sampleLookups();

// Opens the list read-only and checks it: the file is sound (quick_check), tblDrugs has its
// ARTGID index and expectedRows rows (any number when negative), ListSource's products add up
// to them, and each sample word is found in some name. False with *why naming the file.
bool checkDrugList(const QString& path, int expectedRows, const QStringList& samples, QString* why);

} // namespace artg
