#pragma once

#include "ListFiles.h"
#include "OtherNames.h"
#include "ProductFiles.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Building artg.mdb: table tblDrugs (ARTGID, Drug) and table ListSource naming where the
// rows came from.
namespace artg {

inline constexpr const char* kNoListSource = "No drug list: no product files were found";

// One row of ListSource.
struct ListSource {
    QString source;
    QString fileName;
    QDate listDate; // invalid for "no list"
    QString licence;
    int products = 0;
};

// Writes the file whole: a temporary file beside outPath, renamed over it only when
// complete, so an interrupted build leaves the previous list or none.
bool writeDrugList(const QString& outPath, const QList<Product>& drugs,
                   const QList<ListSource>& sources, QString* error);

class DrugListBuilder {
public:
    using Opener = std::function<std::unique_ptr<Archive>(const QString& path)>;
    // The opener gives access to a product file; by default through unzip.
    explicit DrugListBuilder(Opener opener = {});

    // inputs: product files or folders holding them. With none found the list is written
    // empty, with a ListSource row saying so.
    bool build(const QStringList& inputs, const QString& outPath);

    // The other international names added to the names; the shipped table by default.
    void setNamePairs(QList<NamePair> pairs) { pairs_ = std::move(pairs); }
    // Told before each product file is read (done of total, the file) and before the list is
    // written (done == total, no file).
    using Progress = std::function<void(int done, int total, const QString& file)>;
    void setProgress(Progress progress) { progress_ = std::move(progress); }

    const QStringList& messages() const { return messages_; }
    const QString& errorText() const { return error_; }
    int rowCount() const { return rows_; }

private:
    bool readFile(const ListFile& file, QList<Product>* products, int* read);

    Opener opener_;
    QList<NamePair> pairs_;
    Progress progress_;
    QStringList messages_;
    QString error_;
    int rows_ = 0;
};

// Sorted by id, keeping the first of each id and then the first of each name (names
// compared ignoring case): the same product from several makers is offered once.
QList<Product> uniqueProducts(QList<Product> products);

} // namespace artg
