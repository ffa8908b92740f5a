#pragma once

#include "Report.h"

#include <QRectF>
#include <QString>
#include <QVector>

class QFont;

namespace report {

// Paper and margins, in points: A4 portrait.
struct PageGeometry {
    qreal width = 595.276;
    qreal height = 841.89;
    qreal left = 34, right = 34, top = 30, bottom = 28;
    qreal contentWidth() const { return width - left - right; }
};

// One line of a cell's text as laid out; top is measured from the top of the row.
struct TextLine {
    QString text;
    qreal top = 0;
    qreal height = 0;
    qreal ascent = 0;
    qreal width = 0;
};

struct Cell {
    qreal x = 0; // from the left margin
    qreal width = 0;
    FontStyle font;
    Qt::Alignment align = Qt::AlignLeft;
    Border border = Border::None;
    bool shaded = false;
    qreal padX = 0;
    QString text;                    // the whole text, as written to RTF
    Special special = Special::None; // text filled in per page
    QVector<TextLine> lines;
};

// A band of cells side by side; it may be split between lines when it does not fit a page.
struct Row {
    qreal height = 0;
    qreal spaceBefore = 0; // dropped at the top of a page
    QVector<Cell> cells;
    bool keepWithNext = false;
    int table = -1; // rows of one subreport instance share a number
    bool tableHeader = false;
    int block = -1; // rows of a section kept on one page when they fit
    bool pageBreakBefore = false;
};

// The rows of one record, and what comes after it.
struct Group {
    int record = -1;
    QVector<Row> rows;
    bool newPageAfter = false;
    bool resetPageNumberAfter = false;
};

// A part of a row placed on a page: the row's lines whose top lies in [from, to).
struct Fragment {
    const Row* row = nullptr;
    qreal from = 0;
    qreal to = 0;
    qreal y = 0; // page position of the row's point `from`
};

struct Page {
    int group = 0;
    int number = 1; // within its numbering run
    int count = 1;  // pages in that run
    QVector<Row> header, footer;
    qreal headerTop = 0, footerTop = 0;
    QVector<Fragment> fragments;
};

struct Document {
    PageGeometry geometry;
    QVector<Group> groups;
    QVector<Page> pages;
    // For RTF: per numbering run, its first group and its header and footer rows.
    struct Run {
        int firstGroup = 0;
        int lastGroup = 0;
        QVector<Row> header, footer;
    };
    QVector<Run> runs;
    QString title;
};

// Measures text the same way for every output: at a fixed high resolution, without hinting.
class TextMeasure {
public:
    static const QFont& font(const FontStyle& style);
    static qreal lineHeight(const FontStyle& style);
    static qreal ascent(const FontStyle& style);
    // Breaks text into lines no wider than width (points); newlines are kept.
    static QVector<TextLine> breakLines(const QString& text, const FontStyle& style, qreal width);
    static constexpr int kDpi = 1200;
};

// Turns a report and its records into pages.
class Composer {
public:
    explicit Composer(Report& report);
    std::unique_ptr<Document> compose();

private:
    void layoutSection(Report& report, Section& section, const RecordValues& record, qreal xOffset,
                       qreal width, QVector<Row>* rows, int table);
    bool layoutSubreport(SubreportObject& sub, const RecordValues& record, qreal xOffset,
                         qreal width, QVector<Row>* rows);
    Row makeRow(const QVector<const ReportObject*>& objects, qreal xOffset, qreal width);
    QVector<Row> pageBand(SectionKind kind, const RecordValues& record, int number, int count);
    void paginate(Document& doc);

    Report& m_report;
    int m_nextTable = 0;
    int m_nextBlock = 0;
    bool m_failed = false;
    PageGeometry m_geometry;
};

} // namespace report
