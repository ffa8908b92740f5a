/*
 * Builds the drug list database from drug product archives. DrugListBuilder::build collects zip
 * files from the inputs and lets chooseListFiles pick among them. It then reads each chosen file
 * through an Archive from the opener, adds other names to each product name, and drops duplicates
 * with uniqueProducts. writeDrugList writes the products and one ListSource row per file into a
 * ".part" file through the small Sqlite wrapper. It renames that file over the output only after
 * everything succeeds, so a failed run leaves any earlier list untouched. After build, the
 * builder's error_, messages_ and rows_ describe the run.
 */
#include "DrugList.h"

#include "DrugNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace artg {

namespace {

// Appended inside a CHECK clause, so ListDate holds either NULL or text of exactly the form
// "yyyy-MM-dd hh:mm:ss", the form the source rows are written in.
const char* const kDateCheck =
    "GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'";

// DPD files get the Canadian licence text; every other kind gets the US one.
QString licenceOf(ListKind kind) {
    if (kind == ListKind::Dpd)
        return QStringLiteral(
            "Contains information licensed under the Open Government Licence \u2013 Canada.");
    return QStringLiteral("US Government work, public domain; brand names remain trademarks of "
                          "their owners.");
}

QString sourceOf(const ListFile& file) {
    if (file.kind == ListKind::Dpd)
        return QStringLiteral("Health Canada Drug Product Database, %1 products").arg(file.status);
    return QStringLiteral("US Food and Drug Administration, Orange Book products");
}

// The extract's member for one table: "drug.txt", "drug_ap.txt", "drug_dr.txt", ...
QString dpdMember(const QStringList& members, const QString& table) {
    // Compares file names without their folders, case-insensitively. For table "drug" it accepts
    // "drug.txt" or "drug_ap.txt", but not "drug_a_b.txt". The first match in member order wins,
    // and an empty result means the table is absent.
    for (const QString& m : members) {
        const QString name = QFileInfo(m).fileName().toLower();
        if (name == table + QLatin1String(".txt") ||
            (name.startsWith(table + QLatin1Char('_')) && name.endsWith(QLatin1String(".txt")) &&
             !name.mid(table.size() + 1).contains(QLatin1Char('_'))))
            return m;
    }
    return {};
}

// Owns one connection and at most one prepared statement. prepare replaces the statement, and the
// destructor releases whatever is still open.
class Sqlite {
public:
    ~Sqlite() {
        if (insert_)
            sqlite3_finalize(insert_);
        if (db_)
            sqlite3_close(db_);
    }
    bool open(const QString& path) {
        return sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    }
    // True only for SQLITE_OK, which is 0.
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == 0; }
    bool prepare(const char* sql) {
        if (insert_)
            sqlite3_finalize(insert_);
        insert_ = nullptr;
        return sqlite3_prepare_v2(db_, sql, -1, &insert_, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* statement() const { return insert_; }
    // Resetting and clearing the bindings after every row leaves the statement ready for the next
    // row's values. A row counts as written only on SQLITE_DONE.
    bool step() {
        const bool ok = sqlite3_step(insert_) == SQLITE_DONE;
        sqlite3_reset(insert_);
        sqlite3_clear_bindings(insert_);
        return ok;
    }
    // The statement is finalized before closing, because SQLite refuses to close a connection with
    // live statements. Nulling db_ stops the destructor from closing it a second time.
    bool close() {
        if (insert_)
            sqlite3_finalize(insert_);
        insert_ = nullptr;
        const bool ok = sqlite3_close(db_) == SQLITE_OK;
        db_ = nullptr;
        return ok;
    }
    QString message() const {
        return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("cannot open");
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

// A null QString becomes SQL NULL, while an empty non-null one stays empty text. SQLITE_TRANSIENT
// makes SQLite copy the bytes, because utf8 is freed on return.
void bindText(sqlite3_stmt* st, int column, const QString& text) {
    if (text.isNull()) {
        sqlite3_bind_null(st, column);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool fillDrugList(Sqlite& db, const QList<Product>& drugs, const QList<ListSource>& sources) {
    const QByteArray listSource =
        QByteArray("CREATE TABLE \"ListSource\" (\"Source\" VARCHAR(255) COLLATE NOCASE, "
                   "\"FileName\" VARCHAR(255) COLLATE NOCASE, \"ListDate\" DATETIME CHECK "
                   "(\"ListDate\" IS NULL OR \"ListDate\" ") +
        kDateCheck + "), \"Licence\" TEXT COLLATE NOCASE, \"Products\" INTEGER NOT NULL DEFAULT 0)";
    // The whole fill is one transaction with no rollback journal. Any failed step returns false
    // before COMMIT, and writeDrugList then deletes the file.
    if (!db.exec("PRAGMA journal_mode=OFF") || !db.exec("BEGIN") ||
        !db.exec("CREATE TABLE \"tblDrugs\" (\"ARTGID\" INTEGER NOT NULL, "
                 "\"Drug\" VARCHAR(255) COLLATE NOCASE)") ||
        !db.exec(listSource.constData()))
        return false;
    if (!db.prepare("INSERT INTO \"tblDrugs\" (\"ARTGID\", \"Drug\") VALUES (?, ?)"))
        return false;
    for (const Product& p : drugs) {
        sqlite3_bind_int(db.statement(), 1, p.id);
        bindText(db.statement(), 2, p.name);
        if (!db.step())
            return false;
    }
    // The index built after the rows is faster than one kept up during the inserts.
    if (!db.exec("CREATE UNIQUE INDEX \"tblDrugs.ARTGID\" ON \"tblDrugs\" (\"ARTGID\")"))
        return false;
    if (!db.prepare("INSERT INTO \"ListSource\" (\"Source\", \"FileName\", \"ListDate\", "
                    "\"Licence\", \"Products\") VALUES (?, ?, ?, ?, ?)"))
        return false;
    for (const ListSource& s : sources) {
        bindText(db.statement(), 1, s.source);
        bindText(db.statement(), 2, s.fileName);
        // A valid month date becomes midnight text matching kDateCheck; an invalid one binds NULL.
        bindText(db.statement(), 3,
                 s.listDate.isValid()
                     ? s.listDate.startOfDay().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                     : QString());
        bindText(db.statement(), 4, s.licence);
        sqlite3_bind_int(db.statement(), 5, s.products);
        if (!db.step())
            return false;
    }
    return db.exec("COMMIT");
}

} // namespace

bool writeDrugList(const QString& outPath, const QList<Product>& drugs,
                   const QList<ListSource>& sources, QString* error) {
    const QString part = outPath + QStringLiteral(".part");
    QDir().mkpath(QFileInfo(outPath).absolutePath());
    // Any earlier partial file is removed, so SQLite starts on an empty one and CREATE TABLE
    // cannot meet existing tables.
    QFile::remove(part); // left by an interrupted run
    Sqlite db;
    bool ok = db.open(part) && fillDrugList(db, drugs, sources);
    // The first failure's message is kept: a close failure is reported only when everything before
    // it succeeded. The file is closed even after a failure.
    if (!ok)
        *error = QStringLiteral("cannot write %1: %2").arg(part, db.message());
    if (!db.close() && ok) {
        *error = QStringLiteral("cannot close %1").arg(part);
        ok = false;
    }
    // rename() replaces the old list in one step; QFile::rename would refuse to.
    if (ok && std::rename(QFile::encodeName(part).constData(),
                          QFile::encodeName(outPath).constData()) != 0) {
        *error = QStringLiteral("cannot rename %1 to %2").arg(part, outPath);
        ok = false;
    }
    // Every failure path ends here, so no ".part" file outlives a failed run.
    if (!ok)
        QFile::remove(part);
    return ok;
}

QList<Product> uniqueProducts(QList<Product> products) {
    // The stable sort keeps the input order among equal ids, so for each id the product read first
    // (from the earlier file) wins. A product is also dropped when its case-folded name was
    // already kept. Example: (5, Panadol), (3, PANADOL), (5, Other) sorts to (3, PANADOL), (5,
    // Panadol), (5, Other). (5, Panadol) goes for its name. (5, Other) stays, because the last
    // kept id is 3.
    std::stable_sort(products.begin(), products.end(),
                     [](const Product& a, const Product& b) { return a.id < b.id; });
    QList<Product> out;
    out.reserve(products.size());
    QSet<QString> names;
    for (const Product& p : products) {
        if (!out.isEmpty() && out.last().id == p.id)
            continue;
        const QString key = p.name.toCaseFolded();
        if (names.contains(key))
            continue;
        names.insert(key);
        out << p;
    }
    return out;
}

DrugListBuilder::DrugListBuilder(Opener opener)
    : opener_(std::move(opener)), pairs_(shippedNamePairs()) {
    // Without an opener, each file is opened as a zip archive.
    if (!opener_)
        opener_ = [](const QString& path) { return std::make_unique<UnzipArchive>(path); };
}

bool DrugListBuilder::readFile(const ListFile& file, QList<Product>* products, int* read) {
    const std::unique_ptr<Archive> archive = opener_(file.path);
    QStringList members;
    QString why;
    if (!archive->members(&members, &why)) {
        error_ = why;
        return false;
    }
    // Sets why and returns false when the table is absent. Through the && chain below, the first
    // missing or unreadable member stops the rest.
    auto member = [&](const QString& table, QByteArray* data) {
        const QString name = file.kind == ListKind::OrangeBook
                                 ? (members.contains(table) ? table : QString())
                                 : dpdMember(members, table);
        if (name.isEmpty()) {
            why = QStringLiteral("%1 holds no %2 file").arg(file.path, table);
            return false;
        }
        return archive->read(name, data, &why);
    };
    ReadResult result;
    if (file.kind == ListKind::OrangeBook) {
        QByteArray productsTxt;
        if (member(QStringLiteral("products.txt"), &productsTxt))
            result = readOrangeBook(productsTxt);
    } else {
        QByteArray drug, ingred, form, route;
        if (member(QStringLiteral("drug"), &drug) && member(QStringLiteral("ingred"), &ingred) &&
            member(QStringLiteral("form"), &form) && member(QStringLiteral("route"), &route))
            result = readDpd(drug, ingred, form, route);
    }
    // An archive error already names the file; a parser error gets the file path put in front.
    if (!why.isEmpty() || !result.error.isEmpty()) {
        error_ = why.isEmpty() ? QStringLiteral("%1: %2").arg(file.path, result.error) : why;
        return false;
    }
    *read = int(result.products.size());
    *products = std::move(result.products);
    return true;
}

bool DrugListBuilder::build(const QStringList& inputs, const QString& outPath) {
    // Each build starts from empty state, so rows_ stays 0 after any failure.
    messages_.clear();
    error_.clear();
    rows_ = 0;
    QStringList paths;
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        if (info.isDir()) {
            // A folder contributes only the zip files directly inside it, in name order. Inputs
            // that do not exist are only noted in messages_.
            for (const QFileInfo& f :
                 QDir(input).entryInfoList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name))
                paths << f.filePath();
        } else if (info.isFile()) {
            paths << input;
        } else {
            messages_ << QStringLiteral("ignored %1: no such file or folder").arg(input);
        }
    }
    const QList<ListFile> files = chooseListFiles(paths, &messages_);

    QList<Product> all;
    QList<int> readCounts;
    for (int i = 0; i < files.size(); ++i) {
        // Called before each file with its index, the file count and its path, and once more at
        // the end with index equal to count.
        if (progress_)
            progress_(i, int(files.size()), files.at(i).path);
        QList<Product> products;
        int read = 0;
        if (!readFile(files.at(i), &products, &read))
            return false;
        for (Product& p : products) {
            // The file index ties each product to its source for the counts below. Names are
            // extended with their other names, limited to kMaxNameLength.
            p.source = i;
            p.name = withOtherNames(p.name, pairs_, kMaxNameLength);
        }
        all += products;
        readCounts << read;
    }
    const QList<Product> drugs = uniqueProducts(std::move(all));

    QList<ListSource> sources;
    for (int i = 0; i < files.size(); ++i) {
        const ListFile& f = files.at(i);
        // Counts what survived duplicate removal, so a later file's kept count can fall well below
        // its read count.
        const int kept = int(std::count_if(drugs.begin(), drugs.end(),
                                           [i](const Product& p) { return p.source == i; }));
        sources << ListSource{sourceOf(f), QFileInfo(f.path).fileName(), f.month, licenceOf(f.kind),
                              kept};
        messages_ << QStringLiteral("%1: %2 products, %3 names kept after duplicates")
                         .arg(QFileInfo(f.path).fileName())
                         .arg(readCounts.at(i))
                         .arg(kept);
    }
    if (files.isEmpty()) {
        // The list is still written, with a single kNoListSource row, no file name or date, and
        // zero products.
        sources << ListSource{QString::fromLatin1(kNoListSource), QString(), QDate(), QString(), 0};
        messages_ << QStringLiteral("no drug product files found; %1 holds no drugs")
                         .arg(QFileInfo(outPath).fileName());
    }
    if (progress_)
        progress_(int(files.size()), int(files.size()), QString());
    if (!writeDrugList(outPath, drugs, sources, &error_))
        return false;
    // Set only once the file is in place.
    rows_ = int(drugs.size());
    return true;
}

} // namespace artg
