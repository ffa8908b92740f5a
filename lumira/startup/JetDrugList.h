#pragma once

#include "helpers/DrugListFile.h"

#include <QString>

namespace lumira {

// The drug list the drugs dictionary reads. Normally the program folder's artg.mdb, in our
// format. An Access (Jet) file there is never written: it is converted into a copy in the
// data folder (the program folder may be read-only), which later start-ups reuse until the
// original's path, size or modification time changes.

inline constexpr char kConvertedDrugListName[] = "artg.converted.mdb";

// Start-up: makes the converted copy when the program folder's drug list is a Jet file and no
// current copy exists. A copy that is out of date but held by another process is read as it
// is this time. False: the start-up must end (the user has been told, ShutDown has run).
bool PrepareDrugList();

// What identifies the original a copy was made from.
struct JetSourceStamp {
    QString path;
    qint64 size = -1;
    qint64 modified = -1; // ms since the epoch
    bool isValid() const { return size >= 0; }
    bool operator==(const JetSourceStamp& o) const {
        return path == o.path && size == o.size && modified == o.modified;
    }
};

JetSourceStamp SourceStampOf(const QString& jetPath);
// The stamp a copy records; an invalid one when the copy has none or cannot be read.
JetSourceStamp ReadSourceStamp(const QString& copyPath);

// Finishes a freshly converted copy: records the stamp and gives tblDrugs back its ARTGID
// index when ARTGID is its key (mdbtools never names a primary key, so the conversion calls
// it PrimaryKey). False with *why set.
bool FinishDrugListCopy(const QString& copyPath, const JetSourceStamp& stamp, QString* why);

} // namespace lumira
