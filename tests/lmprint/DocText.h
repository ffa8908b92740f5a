#pragma once
// Reading back what a laid-out report shows, and what pdftotext and unrtf get from its files.

#include "report/Layout.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace doctext {

inline void rowText(const report::Row& row, QStringList* out) {
    for (const report::Cell& c : row.cells)
        if (!c.text.isEmpty())
            *out << c.text;
}

// Every cell of the body, in order.
inline QString body(const report::Document& doc) {
    QStringList out;
    for (const report::Group& g : doc.groups)
        for (const report::Row& r : g.rows)
            rowText(r, &out);
    return out.join(QLatin1Char('\n'));
}

inline QString page(const report::Page& p) {
    QStringList out;
    for (const report::Row& r : p.header)
        rowText(r, &out);
    const report::Row* last = nullptr;
    for (const report::Fragment& f : p.fragments)
        if (f.row != last) {
            rowText(*f.row, &out);
            last = f.row;
        }
    for (const report::Row& r : p.footer)
        rowText(r, &out);
    return out.join(QLatin1Char('\n'));
}

inline const report::Cell* findCell(const report::Document& doc, const QString& text) {
    for (const report::Group& g : doc.groups)
        for (const report::Row& r : g.rows)
            for (const report::Cell& c : r.cells)
                if (c.text == text)
                    return &c;
    return nullptr;
}

// Runs a tool and returns what it printed; empty when it could not run.
inline QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QStringList words(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC)
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// True when `wanted` appears in `got` in order, with only words from `allowed` (page headings
// and footings) between its words. Reports the first word that went missing.
inline bool containsInOrder(const QStringList& got, const QStringList& wanted,
                            const QSet<QString>& allowed, QString* missing) {
    int at = 0;
    for (int w = 0; w < wanted.size(); ++w) {
        while (at < got.size() && got.at(at) != wanted.at(w)) {
            if (w > 0 && !allowed.contains(got.at(at))) {
                *missing = QStringLiteral("'%1' (word %2) found '%3' instead")
                               .arg(wanted.at(w))
                               .arg(w)
                               .arg(got.at(at));
                return false;
            }
            ++at;
        }
        if (at >= got.size()) {
            *missing = QStringLiteral("'%1' (word %2) is missing").arg(wanted.at(w)).arg(w);
            return false;
        }
        ++at;
    }
    return true;
}

} // namespace doctext
