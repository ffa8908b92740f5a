#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The product files the drug list is made from, recognised by their names:
//   fda-orange-book-YYYY-MM.zip
//   health-canada-dpd-<status>-YYYY-MM.zip   (status: marketed, approved, dormant, ...)
namespace artg {

enum class ListKind { OrangeBook, Dpd };

struct ListFile {
    QString path;
    ListKind kind = ListKind::OrangeBook;
    QString status; // Drug Product Database extract: "marketed", "approved", ...
    QDate month;    // first day of the month in the name
};

std::optional<ListFile> classifyListFile(const QString& path);
// The newest file of each kind (and of each extract status), Orange Book first, then the
// extracts marketed, approved, dormant, others. Files not recognised are reported in notes.
QList<ListFile> chooseListFiles(const QStringList& paths, QStringList* notes);

// Read access to the members of one archive.
class Archive {
public:
    virtual ~Archive() = default;
    virtual bool members(QStringList* names, QString* error) = 0;
    virtual bool read(const QString& member, QByteArray* data, QString* error) = 0;
};

// A zip file read through Debian's unzip (argument lists, no shell).
class UnzipArchive : public Archive {
public:
    explicit UnzipArchive(QString path) : path_(std::move(path)) {}
    bool members(QStringList* names, QString* error) override;
    bool read(const QString& member, QByteArray* data, QString* error) override;

private:
    bool run(const QStringList& args, QByteArray* out, QString* error) const;
    QString path_;
};

} // namespace artg
