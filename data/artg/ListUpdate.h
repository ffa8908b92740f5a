#pragma once

#include "DrugList.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace artg {

// A new drug list from product files the user downloaded, built and checked beside the list in
// use; putting it in place is the caller's part, once nothing holds the old one.
class ListUpdate {
public:
    using Progress = std::function<void(int percent, const QString& step)>;
    explicit ListUpdate(DrugListBuilder::Opener opener = {});

    // Files that are not product files of a known kind are refused by name before anything is
    // read; a damaged one stops the build with its name. newPath is written whole and checked
    // (row counts, sample lookups); on any failure it is removed and errorText() says why.
    bool build(const QStringList& files, const QString& newPath, const Progress& progress = {});

    const QString& errorText() const { return error_; }
    int rowCount() const { return rows_; }

private:
    DrugListBuilder builder_;
    QString error_;
    int rows_ = 0;
};

} // namespace artg
