#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reading the public product files into drug names with stable ids.
namespace artg {

// Id ranges, disjoint so both sources fit one signed 32-bit ARTGID:
//   Orange Book ANDA ("A"):           Appl_No * 1000 + Product_No
//   Orange Book NDA ("N"):   1e9    + Appl_No * 1000 + Product_No
//   Drug Product Database:   2e9    + DRUG_CODE
inline constexpr qint32 kNdaIdBase = 1000000000;
inline constexpr qint32 kDpdIdBase = 2000000000;
inline constexpr qint64 kMaxApplNo = 999999;
inline constexpr qint64 kMaxProductNo = 999;
inline constexpr qint64 kMaxDrugCode = 99999999;

std::optional<qint32> orangeBookId(const QString& applType, qint64 applNo, qint64 productNo);
std::optional<qint32> dpdId(qint64 drugCode);

struct Product {
    qint32 id = 0;
    QString name;
    int source = -1; // which product file it came from, for the counts in ListSource
};

struct ReadResult {
    QList<Product> products;
    int skipped = 0; // rows without a usable id or name, or of another class
    QString error;   // set when the file is not what it should be
};

// Comma-separated (or separator-separated), double-quoted fields ("" inside quotes), CRLF or LF
// line ends.
QList<QStringList> parseCsv(const QByteArray& data, char separator = ',');

// The Orange Book's products.txt: "~"-separated, quoted like CSV where a field holds quotes, with
// a header row naming the columns.
ReadResult readOrangeBook(const QByteArray& productsTxt);

// One Drug Product Database extract: drug, ingred, form and route files (no header),
// joined by DRUG_CODE. Only products of class "Human" are taken.
ReadResult readDpd(const QByteArray& drugTxt, const QByteArray& ingredTxt,
                   const QByteArray& formTxt, const QByteArray& routeTxt);

} // namespace artg
