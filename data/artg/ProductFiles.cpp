/*
 * Turns the Orange Book and Drug Product Database text files into Product records, each an id with
 * a name. A small delimiter-separated reader feeds both sources. readOrangeBook finds its columns
 * through the header row, while readDpd uses fixed positions and joins the ingredient, form and
 * route files to the drug file by the first column. Each reader derives an id with orangeBookId or
 * dpdId and builds the name with drugName. A row it cannot use only raises skipped; error is set
 * only when a file as a whole is empty or lacks a column.
 */
#include "ProductFiles.h"

#include "DrugNames.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace artg {

namespace {

// Orange Book trade names carry the container ("... IN PLASTIC CONTAINER"); not part of a
// drug's name.
QString tradeName(const QString& name) {
    // Compiled once. The pattern is anchored at the end, so only a trailing phrase goes: "DEXTROSE
    // 5% IN PLASTIC CONTAINER" becomes "DEXTROSE 5%".
    static const QRegularExpression container(
        QStringLiteral("\\s+IN\\s+(PLASTIC\\s+|DUPLEX\\s+|GLASS\\s+)?CONTAINER$"),
        QRegularExpression::CaseInsensitiveOption);
    // simplified() first collapses runs of whitespace and trims the ends, so the pattern sees
    // single spaces and no trailing blanks.
    QString s = name.simplified();
    s.remove(container);
    return s;
}

// Splits at ";" outside parentheses: "TRIPLE SULFA (A;B;C); UREA" is two ingredients.
QStringList splitIngredients(const QString& field) {
    QStringList out;
    QString current;
    // depth never drops below zero, so a stray ")" cannot hide the semicolons that come after it.
    int depth = 0;
    for (const QChar c : field) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = qMax(0, depth - 1);
        if (c == QLatin1Char(';') && depth == 0) {
            out << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    // An empty field gives an empty list. Once a split has happened, a trailing empty piece is
    // kept: "A;" gives "A" and "".
    if (!current.trimmed().isEmpty() || !out.isEmpty())
        out << current.trimmed();
    return out;
}

QStringList splitRoutes(const QString& field) {
    QStringList out;
    // Blank pieces are dropped, so "ORAL, " gives only "ORAL".
    for (const QString& r : field.split(QLatin1Char(','))) {
        if (!r.trimmed().isEmpty())
            out << r.trimmed();
    }
    return out;
}

} // namespace

std::optional<qint32> orangeBookId(const QString& applType, qint64 applNo, qint64 productNo) {
    // These bounds keep every id within 32 bits. The largest NDA id is 1e9 + 999999 * 1000 + 999 =
    // 1999999999, which is below kDpdIdBase.
    if (applNo < 0 || applNo > kMaxApplNo || productNo < 0 || productNo > kMaxProductNo)
        return std::nullopt;
    // Appl_No 12345 with Product_No 2 gives 12345002. Type "N" makes that 1012345002.
    const qint64 local = applNo * 1000 + productNo;
    const QString type = applType.trimmed().toUpper();
    if (type == QLatin1String("A"))
        return qint32(local);
    if (type == QLatin1String("N"))
        return qint32(kNdaIdBase + local);
    // Any type other than "A" or "N", after trimming and upper-casing, gives no id.
    return std::nullopt;
}

std::optional<qint32> dpdId(qint64 drugCode) {
    // The largest code gives 2099999999, which still fits below the qint32 limit of 2147483647.
    if (drugCode < 0 || drugCode > kMaxDrugCode)
        return std::nullopt;
    return qint32(kDpdIdBase + drugCode);
}

QList<QStringList> parseCsv(const QByteArray& data, char separator) {
    QList<QStringList> rows;
    QStringList row;
    QByteArray field;
    bool quoted = false;
    bool pending = false; // something seen since the last line end
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data.at(i);
        // Inside quotes, separators and line ends belong to the field. A doubled quote yields one
        // quote, and a single quote ends the quoted part; characters after it still join the same
        // field.
        if (quoted) {
            if (c != '"')
                field += c;
            else if (i + 1 < n && data.at(i + 1) == '"')
                field += data.at(++i);
            else
                quoted = false;
            continue;
        }
        if (c == separator) {
            // Fields are gathered as bytes and decoded as UTF-8 one at a time, so a multi-byte
            // character is never split.
            row << QString::fromUtf8(field);
            field.clear();
            pending = true;
            continue;
        }
        switch (c) {
        case '"':
            quoted = true;
            pending = true;
            break;
        // Carriage returns outside quotes are dropped, so CRLF and LF files read the same.
        case '\r':
            break;
        case '\n':
            // A line with nothing on it gives no row, so blank lines vanish. A line holding only a
            // separator gives two empty fields.
            if (pending) {
                row << QString::fromUtf8(field);
                rows << row;
            }
            row.clear();
            field.clear();
            pending = false;
            break;
        default:
            field += c;
            pending = true;
        }
    }
    // Flushes the last row when the data does not end with a line end.
    if (pending) {
        row << QString::fromUtf8(field);
        rows << row;
    }
    return rows;
}

ReadResult readOrangeBook(const QByteArray& productsTxt) {
    ReadResult result;
    // A field that holds double quotes comes quoted as in a CSV file: "HY-PAM ""25""".
    QList<QStringList> rows = parseCsv(productsTxt, '~');
    // When the first row joins to blank there is no header to find columns in.
    if (rows.isEmpty() || rows.first().join(QString()).trimmed().isEmpty()) {
        result.error = QStringLiteral("products.txt is empty");
        return result;
    }
    QStringList header = rows.takeFirst();
    for (QString& h : header)
        h = h.trimmed();
    const char* const wanted[] = {"Ingredient", "DF;Route", "Trade_Name", "Strength",
                                  "Appl_Type",  "Appl_No",  "Product_No"};
    int col[7];
    for (int k = 0; k < 7; ++k) {
        // Columns are matched by their exact trimmed name, so their order in the file does not
        // matter.
        col[k] = header.indexOf(QLatin1String(wanted[k]));
        if (col[k] < 0) {
            result.error = QStringLiteral("products.txt has no column %1").arg(wanted[k]);
            return result;
        }
    }
    // needed is one past the rightmost wanted column. Shorter rows are skipped instead of being
    // indexed out of range.
    const int needed = *std::max_element(col, col + 7) + 1;
    for (const QStringList& f : std::as_const(rows)) {
        if (f.join(QString()).trimmed().isEmpty())
            continue;
        bool applOk = false;
        bool productOk = false;
        const std::optional<qint32> id =
            f.size() < needed ? std::nullopt
                              : orangeBookId(f.at(col[4]), f.at(col[5]).toLongLong(&applOk),
                                             f.at(col[6]).toLongLong(&productOk));
        // toLongLong returns 0 for text that is not a number, and orangeBookId would accept 0.
        // That is why the two ok flags are checked as well.
        if (!id || !applOk || !productOk) {
            ++result.skipped;
            continue;
        }
        const QStringList names = splitIngredients(f.at(col[0]));
        const QStringList strengths = orangeBookStrengths(f.at(col[3]));
        QList<Ingredient> ingredients;
        for (int i = 0; i < names.size(); ++i) {
            // When the counts disagree the strengths cannot be paired and are left out.
            const bool paired = strengths.size() == names.size();
            ingredients << Ingredient{names.at(i), paired ? strengths.at(i) : QString()};
        }
        const QString dfRoute = f.at(col[1]);
        // The dosage form comes before the first ";" and the comma-separated routes after it:
        // "TABLET;ORAL" gives form "TABLET" and the routes "ORAL". A field without ";" is all
        // form.
        const int semicolon = dfRoute.indexOf(QLatin1Char(';'));
        const QString form = semicolon < 0 ? dfRoute : dfRoute.left(semicolon);
        const QStringList routes =
            semicolon < 0 ? QStringList() : splitRoutes(dfRoute.mid(semicolon + 1));
        const QString name = drugName(tradeName(f.at(col[2])), ingredients, formText(form, routes));
        // When drugName returns an empty name, the row is counted as skipped.
        if (name.isEmpty()) {
            ++result.skipped;
            continue;
        }
        result.products << Product{*id, name};
    }
    return result;
}

ReadResult readDpd(const QByteArray& drugTxt, const QByteArray& ingredTxt,
                   const QByteArray& formTxt, const QByteArray& routeTxt) {
    ReadResult result;
    // Column positions of the extract's documented layout.
    enum { kCode = 0, kClass = 2, kBrand = 4 };
    enum { kIngredient = 2, kStrength = 4, kUnit = 5, kDosageValue = 7, kDosageUnit = 9 };
    enum { kFormName = 2 };
    enum { kRouteName = 2 };

    // The side files are keyed by the drug code text exactly as written, untrimmed, and the drug
    // file's code is looked up untrimmed too. A code with several ingredient rows collects them in
    // file order.
    QHash<QString, QList<Ingredient>> ingredients;
    for (const QStringList& r : parseCsv(ingredTxt)) {
        // Ingredient rows too short to reach the dosage unit column are dropped without being
        // counted.
        if (r.size() > kDosageUnit) {
            ingredients[r.at(kCode)] << Ingredient{
                r.at(kIngredient),
                dpdStrength(r.at(kStrength), r.at(kUnit), r.at(kDosageValue), r.at(kDosageUnit))};
        }
    }
    QHash<QString, QStringList> forms;
    for (const QStringList& r : parseCsv(formTxt)) {
        if (r.size() > kFormName)
            forms[r.at(kCode)] << r.at(kFormName);
    }
    QHash<QString, QStringList> routes;
    for (const QStringList& r : parseCsv(routeTxt)) {
        if (r.size() > kRouteName)
            routes[r.at(kCode)] << r.at(kRouteName);
    }

    const QList<QStringList> drugs = parseCsv(drugTxt);
    // Only an empty drug file is an error. Empty side files just leave names without ingredients,
    // form or route.
    if (drugs.isEmpty()) {
        result.error = QStringLiteral("the drug file is empty");
        return result;
    }
    for (const QStringList& r : drugs) {
        if (r.size() <= kBrand) {
            ++result.skipped;
            continue;
        }
        bool ok = false;
        const std::optional<qint32> id = dpdId(r.at(kCode).trimmed().toLongLong(&ok));
        // A row is skipped when its code is not a number or is out of range, or when its class is
        // not "Human" in any letter case.
        if (!ok || !id ||
            r.at(kClass).trimmed().compare(QLatin1String("Human"), Qt::CaseInsensitive) != 0) {
            ++result.skipped;
            continue;
        }
        const QString code = r.at(kCode);
        const QStringList productForms = forms.value(code);
        QString form;
        // With exactly one form, the routes join it. With several forms, each is written without
        // routes and they are joined by commas. With none, the form is empty.
        if (productForms.size() == 1) {
            form = formText(productForms.first(), routes.value(code));
        } else {
            QStringList each;
            for (const QString& f : productForms)
                each << formText(f, {});
            form = each.join(QLatin1String(", "));
        }
        const QString name = drugName(r.at(kBrand), ingredients.value(code), form);
        if (name.isEmpty()) {
            ++result.skipped;
            continue;
        }
        result.products << Product{*id, name};
    }
    return result;
}

} // namespace artg
