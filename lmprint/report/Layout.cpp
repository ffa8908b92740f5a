/*
 * Measures text on a fixed device and turns report sections into rows of positioned, line-broken
 * cells, then cuts those rows into page fragments. compose walks the report's records in order.
 * For each record it assigns the record's values, then lays out the report header (first record
 * only), the body sections and the report footer (last record only) into one Group. layoutSection
 * lays out subreports through layoutSubreport, which runs the subreport's own sections once per
 * linked row. paginate then places each group's rows on pages and numbers the pages in runs. Last,
 * it builds every page's header and footer bands through pageBand, which fills in page-number and
 * date fields first.
 */
#include "Layout.h"

#include "sys/Clock.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QTextLayout>

#include <cmath>
#include <limits>
#include <map>

namespace report {

namespace {

// Text is measured on this device, whatever it is later drawn on, so a page breaks the same
// way on screen, printer and PDF. Its resolution is high enough for hinting not to matter.
class MeasureDevice : public QPaintDevice {
public:
    // No paint engine is offered: this device only serves QFontMetricsF and QTextLayout, which
    // query metric() for resolution and size.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    // Reports an A4 sheet at kDpi. Millimetres become pixels as mm * kDpi * 10 / 254, with the
    // multiplications done first so integer division loses as little as possible.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return TextMeasure::kDpi;
        case PdmWidth:
            return 210 * TextMeasure::kDpi * 10 / 254;
        case PdmHeight:
            return 297 * TextMeasure::kDpi * 10 / 254;
        case PdmWidthMM:
            return 210;
        case PdmHeightMM:
            return 297;
        case PdmNumColors:
            return 1 << 24;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // With a pixel ratio of 1, the scaled ratio is the scale factor itself.
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

// Created on first use and shared by every measurement, so all fonts are measured at one
// resolution.
MeasureDevice& device() {
    static MeasureDevice d;
    return d;
}

// Device pixels per inch are kDpi and points per inch are 72, so multiplying by this turns device
// units into points.
constexpr qreal kToPoints = 72.0 / TextMeasure::kDpi;

// Separates cache entries by family, size, weight and slant, e.g. family "Serif", 9 pt, bold,
// upright gives "Serif/9b-".
QString fontKey(const FontStyle& s) {
    return s.family + QLatin1Char('/') + QString::number(s.pointSize) + (s.bold ? u'b' : u'-') +
           (s.italic ? u'i' : u'-');
}

// lineHeight and ascent are already in points. fm stays in device units, so callers convert its
// widths with kToPoints.
struct Metrics {
    QFont font;
    qreal lineHeight = 0;
    qreal ascent = 0;
    std::unique_ptr<QFontMetricsF> fm;
};

// Looks up or builds the font and its metrics for a style. Entries are created once per key and
// returned by reference, so references stay valid for the process. A size of zero or less gives a
// 9 pt font but keeps its own key.
Metrics& metricsOf(const FontStyle& style) {
    // Kept for the life of the process and never destroyed: fonts must not be released after
    // the application object has gone. (A plain static hash dropped its entries at exit.)
    static auto* const cache = new QHash<QString, Metrics*>;
    const QString key = fontKey(style);
    auto it = cache->find(key);
    if (it != cache->end())
        return **it;
    auto* m = new Metrics;
    m->font = QFont(style.family);
    m->font.setPointSizeF(style.pointSize > 0 ? style.pointSize : 9);
    m->font.setBold(style.bold);
    m->font.setItalic(style.italic);
    // Without hinting, glyph advances scale with size rather than snapping to device pixels, which
    // keeps the breaks the same on every output.
    m->font.setHintingPreference(QFont::PreferNoHinting);
    m->fm = std::make_unique<QFontMetricsF>(m->font, &device());
    m->lineHeight = m->fm->lineSpacing() * kToPoints;
    m->ascent = m->fm->ascent() * kToPoints;
    cache->insert(key, m);
    return *m;
}

// Turns every line-ending form into '\n'. "\r\n" is replaced before a lone '\r', or each CRLF
// would become two breaks. Example: "a\r\n\r\n  " becomes "a", while leading spaces stay.
QString normalised(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\t'), QLatin1String("    "));
    t.replace(QChar::LineSeparator, QLatin1Char('\n'));
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // Trailing blank lines print as nothing.
    int end = t.size();
    while (end > 0 && t.at(end - 1).isSpace())
        --end;
    t.truncate(end);
    return t;
}

// Drops trailing whitespace only, so indentation at the start of a line is kept.
QString rightTrimmed(const QString& s) {
    int end = s.size();
    while (end > 0 && s.at(end - 1).isSpace())
        --end;
    return s.left(end);
}

// Inner padding in points: boxed or shaded cells get kBoxPadX/kBoxPadY, while plain cells get
// kPlainPadY vertically and the object's own inset horizontally.
constexpr qreal kBoxPadX = 2.5;
constexpr qreal kBoxPadY = 1.5;
constexpr qreal kPlainPadY = 0.6;

} // namespace

const QFont& TextMeasure::font(const FontStyle& style) {
    return metricsOf(style).font;
}

qreal TextMeasure::lineHeight(const FontStyle& style) {
    return metricsOf(style).lineHeight;
}

qreal TextMeasure::ascent(const FontStyle& style) {
    return metricsOf(style).ascent;
}

// Breaks text into lines that are each one line height tall, with tops counted from 0 in points.
// Blank paragraphs still take a line, so "a\n\nb" gives tops 0, h and 2h. Empty text gives no
// lines.
QVector<TextLine> TextMeasure::breakLines(const QString& text, const FontStyle& style,
                                          qreal width) {
    QVector<TextLine> lines;
    const QString t = normalised(text);
    if (t.isEmpty())
        return lines;
    Metrics& m = metricsOf(style);
    // The width is floored at 1 point so a zero or negative width still lays out, one piece per
    // line.
    const qreal devWidth = std::max<qreal>(width, 1) / kToPoints;
    qreal y = 0;
    const QStringList paragraphs = t.split(QLatin1Char('\n'));
    for (const QString& p : paragraphs) {
        const QString para = rightTrimmed(p);
        if (para.isEmpty()) {
            lines.append(TextLine{QString(), y, m.lineHeight, m.ascent, 0});
            y += m.lineHeight;
            continue;
        }
        const qreal natural = m.fm->horizontalAdvance(para);
        // A paragraph that fits needs no QTextLayout pass; its natural width is reused as the line
        // width.
        if (natural <= devWidth) {
            lines.append(TextLine{para, y, m.lineHeight, m.ascent, natural * kToPoints});
            y += m.lineHeight;
            continue;
        }
        QTextLayout layout(para, m.font, &device());
        QTextOption option;
        // Words wider than the column are split mid-word rather than overflowing the cell.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(devWidth);
            // Trailing spaces left at a wrap are cut so the stored width covers only visible text,
            // which matters for right or centred alignment.
            const QString piece = rightTrimmed(para.mid(line.textStart(), line.textLength()));
            lines.append(TextLine{piece, y, m.lineHeight, m.ascent,
                                  m.fm->horizontalAdvance(piece) * kToPoints});
            y += m.lineHeight;
        }
        layout.endLayout();
    }
    return lines;
}

Composer::Composer(Report& report) : m_report(report) {}

// Builds one row from the objects sharing a row index. A text object gives one cell; a field gives
// an optional label cell followed by a value cell. First lines are then put on a common baseline.
// The row height is the tallest cell content plus padding, or an object's minHeight if larger.
// Last, bottom-aligned cells are pushed down.
Row Composer::makeRow(const QVector<const ReportObject*>& objects, qreal xOffset, qreal width) {
    Row row;
    QVector<qreal> minHeights;
    QVector<bool> bottom;
    auto addCell = [&](const ReportObject* o, qreal x, qreal w, const QString& text,
                       const FontStyle& font, Qt::Alignment align, Border border, bool shaded,
                       Special special) {
        Cell cell;
        cell.text = text;
        cell.special = special;
        cell.x = xOffset + x;
        // A width of zero or less stretches the cell to the end of the row. The width is then
        // clipped to the row's right edge and floored at 4. Example: xOffset 10, width 100, x 80,
        // w 50 gives cell.x 90 and width min(50, 20) = 20.
        cell.width = w > 0 ? w : width - x;
        cell.width = std::max<qreal>(4, std::min(cell.width, xOffset + width - cell.x));
        cell.font = font;
        cell.align = align;
        cell.border = border;
        cell.shaded = shaded;
        cell.padX = (border == Border::Box || shaded) ? kBoxPadX : o->inset;
        const qreal padY = (border == Border::Box || shaded) ? kBoxPadY : kPlainPadY;
        // Lines are broken inside both horizontal paddings, then moved down by the top padding.
        cell.lines = TextMeasure::breakLines(cell.text, cell.font, cell.width - 2 * cell.padX);
        for (TextLine& l : cell.lines)
            l.top += padY;
        row.cells.append(cell);
        minHeights.append(o->minHeight);
        // Remembers bottom alignment per cell; it can only be applied once the row height is
        // known.
        bottom.append(align & Qt::AlignBottom);
    };
    for (const ReportObject* o : objects) {
        if (o->kind() == ObjectKind::Text) {
            addCell(o, o->x, o->width, static_cast<const TextObject*>(o)->text, o->font, o->align,
                    o->border, o->shaded, Special::None);
            continue;
        }
        const auto* f = static_cast<const FieldObject*>(o);
        // An empty field is dropped only if it also has no emptyText to show instead.
        if (f->suppressIfEmpty && f->isEmptyValue() && f->emptyText.isEmpty())
            continue;
        qreal x = o->x, w = o->width;
        if (!f->label.isEmpty()) {
            // The label keeps only the vertical alignment bits and is never boxed or shaded.
            addCell(o, x, f->labelWidth, f->label, f->labelFont, o->align & Qt::AlignVertical_Mask,
                    Border::None, false, Special::None);
            x += f->labelWidth;
            // The value gets what is left of the field's width. With no fixed width it stays 0,
            // and addCell stretches it to the row end.
            w = w > 0 ? w - f->labelWidth : 0;
        }
        addCell(o, x, w, f->displayText(), o->font, o->align, o->border, o->shaded, f->special);
    }
    // First lines of side-by-side cells share one baseline.
    qreal baseline = 0;
    // Example: a boxed cell's first baseline is at 1.5 + 8 = 9.5 and a plain one's at 0.6 + 10 =
    // 10.6. The baseline becomes 10.6, and the boxed cell's lines move down by 1.1.
    for (const Cell& c : row.cells)
        if (!c.lines.isEmpty())
            baseline = std::max(baseline, c.lines.first().top + c.lines.first().ascent);
    for (Cell& c : row.cells)
        if (!c.lines.isEmpty()) {
            const qreal shift = baseline - (c.lines.first().top + c.lines.first().ascent);
            for (TextLine& l : c.lines)
                l.top += shift;
        }
    // Height is measured after the baseline shift, so cells that were moved down are counted in
    // full.
    for (int i = 0; i < row.cells.size(); ++i) {
        const Cell& c = row.cells[i];
        const qreal padY = (c.border == Border::Box || c.shaded) ? kBoxPadY : kPlainPadY;
        const qreal text = c.lines.isEmpty() ? 0 : c.lines.last().top + c.lines.last().height;
        row.height = std::max({row.height, text + padY, minHeights[i]});
    }
    // Captions and names written on a line sit on it.
    for (int i = 0; i < row.cells.size(); ++i) {
        Cell& c = row.cells[i];
        if (!bottom[i] || c.lines.isEmpty())
            continue;
        // The shift is never negative, because the height already covers each cell's text plus its
        // own bottom padding, which is at least kPlainPadY. Moving the lines therefore never grows
        // the row.
        const qreal shift = row.height - kPlainPadY - (c.lines.last().top + c.lines.last().height);
        for (TextLine& l : c.lines)
            l.top += shift;
    }
    return row;
}

void Composer::layoutSection(Report& report, Section& section, const RecordValues& record,
                             qreal xOffset, qreal width, QVector<Row>* rows, int table) {
    // The format is raised before `hidden` is read, so the check sees the flags this call sets.
    section.raiseFormat();
    if (section.hidden)
        return;
    const int start = rows->size();
    // Each kept-together section run gets a fresh block id, shared by the rows made here but not
    // by rows of nested subreports.
    const int block = section.keepTogether ? m_nextBlock++ : -1;
    std::map<int, QVector<const ReportObject*>> byRow;
    for (const auto& o : section.objects())
        if (!o->hidden)
            byRow[o->row].append(o.get());
    // std::map visits row indexes in ascending order. Within a row, subreports are laid out after
    // the plain cells, so their rows follow.
    for (const auto& [index, objects] : byRow) {
        QVector<const ReportObject*> plain;
        QVector<SubreportObject*> subs;
        for (const ReportObject* o : objects) {
            if (o->kind() == ObjectKind::Subreport)
                subs.append(const_cast<SubreportObject*>(static_cast<const SubreportObject*>(o)));
            else
                plain.append(o);
        }
        if (!plain.isEmpty()) {
            Row row = makeRow(plain, xOffset, width);
            if (!row.cells.isEmpty()) {
                row.keepWithNext = section.keepWithNextRows.contains(index);
                row.table = table;
                // Rows of a section that repeats on new pages become the heading paginate shows
                // again when this table continues on the next page.
                row.tableHeader = section.repeatOnNewPage;
                row.block = block;
                row.spaceBefore = section.rowSpaceBefore.value(index);
                rows->append(row);
            }
        }
        for (SubreportObject* s : subs) {
            const qreal w = s->width > 0 ? s->width : width - s->x;
            // A failed subreport read is remembered in m_failed; compose stops after the current
            // record.
            if (!layoutSubreport(*s, record, xOffset + s->x, w, rows))
                m_failed = true;
        }
    }
    // The section's spacing and page break go on the first row it added, which may be a subreport
    // row.
    if (rows->size() > start) {
        Row& first = (*rows)[start];
        first.spaceBefore = std::max(first.spaceBefore, section.spaceBefore);
        first.pageBreakBefore = first.pageBreakBefore || section.newPageBefore;
    }
    Q_UNUSED(report);
}

// Returns false only when reading linked rows fails; a subreport that doesn't open adds nothing
// and counts as success.
bool Composer::layoutSubreport(SubreportObject& sub, const RecordValues& record, qreal xOffset,
                               qreal width, QVector<Row>* rows) {
    Report* r = sub.openSubreport();
    if (!r)
        return true;
    std::vector<RecordValues> subRows;
    // The link value is looked up under the lower-case field name, matching how RecordValues keys
    // are stored.
    if (!r->readSubreportRows(sub.linkTo, record.value(sub.linkFrom.toLower()), &subRows))
        return false;
    // Every subreport instance gets a new table id, so its headings repeat only for its own rows.
    const int table = m_nextTable++;
    auto run = [&](SectionKind kind, const RecordValues& values) {
        for (const auto& s : r->sections())
            if (s->kind() == kind)
                layoutSection(*r, *s, values, xOffset, width, rows,
                              kind == SectionKind::NoData ? -1 : table);
    };
    // With no linked rows, only NoData sections run, and they see the parent record's values.
    if (subRows.empty()) {
        r->assignValues(record, SectionKind::Body);
        run(SectionKind::NoData, record);
        return true;
    }
    RecordValues merged = record;
    // Sub-row values override parent values with the same key. The header sees the first row
    // merged in, and the footer sees the last, because merged is left holding it.
    for (auto it = subRows.front().cbegin(); it != subRows.front().cend(); ++it)
        merged.insert(it.key(), it.value());
    r->assignValues(merged, SectionKind::Body);
    run(SectionKind::ReportHeader, merged);
    for (const RecordValues& row : subRows) {
        merged = record;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            merged.insert(it.key(), it.value());
        r->assignValues(merged, SectionKind::Body);
        run(SectionKind::Body, merged);
    }
    run(SectionKind::ReportFooter, merged);
    return true;
}

// Lays out the main report's page header or footer sections for one page. A negative number writes
// placeholder text ("1", "Page 1") for run-level bands. Values are always assigned as PageHeader,
// even when a footer is requested.
QVector<Row> Composer::pageBand(SectionKind kind, const RecordValues& record, int number,
                                int count) {
    m_report.assignValues(record, SectionKind::PageHeader);
    for (const auto& s : m_report.sections()) {
        if (s->kind() != SectionKind::PageHeader && s->kind() != SectionKind::PageFooter)
            continue;
        for (const auto& o : s->objects()) {
            if (o->kind() != ObjectKind::Field)
                continue;
            auto* f = static_cast<FieldObject*>(o.get());
            switch (f->special) {
            case Special::PageNumber:
                f->value = number < 0 ? QVariant(QStringLiteral("1")) : QVariant(number);
                break;
            case Special::PageNofM:
                f->value = number < 0 ? QStringLiteral("Page 1")
                                      : QStringLiteral("Page %1 of %2").arg(number).arg(count);
                break;
            case Special::PrintDate:
                f->value = sys::Today();
                break;
            case Special::RecordCount:
            case Special::None:
                break;
            }
        }
    }
    QVector<Row> rows;
    const qreal width = m_geometry.contentWidth();
    for (const auto& s : m_report.sections())
        if (s->kind() == kind)
            layoutSection(m_report, *s, record, 0, width, &rows, -1);
    return rows;
}

namespace {

// The first row's spaceBefore is left out, matching paginate, which drops the gap at the top of a
// page.
qreal bandHeight(const QVector<Row>& rows) {
    qreal h = 0;
    for (int i = 0; i < rows.size(); ++i)
        h += rows[i].height + (i > 0 ? rows[i].spaceBefore : 0);
    return h;
}

// Where to end the part of a row that starts at `from` and may take `available` points:
// before the first line that would cross the limit. Lines never straddle a page.
qreal cutPoint(const Row& row, qreal from, qreal available) {
    // Example: from 0, available 30, one cell with lines at tops 0, 12 and 24, each 12 high. The
    // line at 24 ends at 36 > 30, so the cut is at 24. Lines starting above `from` are ignored.
    const qreal limit = from + available;
    qreal cut = std::numeric_limits<qreal>::max();
    for (const Cell& c : row.cells)
        for (const TextLine& l : c.lines)
            if (l.top >= from && l.top + l.height > limit) {
                cut = std::min(cut, l.top);
                break;
            }
    if (cut == std::numeric_limits<qreal>::max())
        return row.height; // only padding or a writing space is left over
    return cut;
}

// The first line's end after `from`: a page always takes at least one line.
qreal firstLineEnd(const Row& row, qreal from) {
    // Only the first line at or after `from` in each cell is considered, so the result is the
    // earliest line end among the cells.
    qreal end = std::numeric_limits<qreal>::max();
    for (const Cell& c : row.cells)
        for (const TextLine& l : c.lines)
            if (l.top >= from) {
                end = std::min(end, l.top + l.height);
                break;
            }
    return end == std::numeric_limits<qreal>::max() ? row.height : end;
}

} // namespace

void Composer::paginate(Document& doc) {
    const PageGeometry& g = m_geometry;
    const std::vector<RecordValues>& records = m_report.records();
    // A group whose record index is out of range, such as the one made when there are no records,
    // reads empty values.
    static const RecordValues none;
    auto recordOf = [&](int group) -> const RecordValues& {
        const int r = doc.groups.value(group).record;
        return r >= 0 && r < int(records.size()) ? records[size_t(r)] : none;
    };

    QVector<qreal> headerHeight(doc.groups.size()), footerHeight(doc.groups.size());
    for (int i = 0; i < doc.groups.size(); ++i) {
        // Band heights are measured once per group as "page 1 of 1" to size the body area before
        // the page count is known.
        headerHeight[i] = bandHeight(pageBand(SectionKind::PageHeader, recordOf(i), 1, 1));
        footerHeight[i] = bandHeight(pageBand(SectionKind::PageFooter, recordOf(i), 1, 1));
    }

    qreal y = 0, bodyTop = 0, bodyBottom = 0;
    bool atTop = true;
    QHash<int, const Row*> tableHeaders;
    auto newPage = [&](int group) {
        Page p;
        p.group = group;
        doc.pages.append(p);
        // A 6-point gap below a non-empty header and a 4-point gap above a non-empty footer
        // separate the bands from the body.
        bodyTop = g.top + headerHeight[group] + (headerHeight[group] > 0 ? 6 : 0);
        bodyBottom = g.height - g.bottom - footerHeight[group] - (footerHeight[group] > 0 ? 4 : 0);
        y = bodyTop;
        atTop = true;
    };
    auto place = [&](const Row* row, qreal from, qreal to) {
        doc.pages.last().fragments.append(Fragment{row, from, to, y});
        y += to - from;
        atTop = false;
    };
    // A table going on over a page break shows its column headings again.
    auto continueTable = [&](const Row& row) {
        if (row.table < 0 || row.tableHeader)
            return;
        const Row* h = tableHeaders.value(row.table);
        // A stored heading is repeated only if it takes less than a quarter of the body height,
        // e.g. under 150 points of a 600-point body.
        if (h && h->height < (bodyBottom - bodyTop) / 4)
            place(h, 0, h->height);
    };

    QVector<int> groupEndPage(doc.groups.size());
    for (int gi = 0; gi < doc.groups.size(); ++gi) {
        const Group& group = doc.groups[gi];
        // A group starts a page only at the very beginning or when the previous group asked for a
        // break; otherwise it continues on the same page.
        if (gi == 0 || doc.groups[gi - 1].newPageAfter)
            newPage(gi);
        int checkedBlock = -1;
        for (int ri = 0; ri < group.rows.size(); ++ri) {
            const Row& row = group.rows[ri];
            if (row.pageBreakBefore && !atTop)
                newPage(gi);
            if (row.tableHeader && row.table >= 0)
                tableHeaders.insert(row.table, &row);
            // A block is measured once, at its first row. It moves to a new page only if it won't
            // fit in the space left but would fit on an empty page; longer blocks flow normally.
            if (row.block >= 0 && row.block != checkedBlock) {
                checkedBlock = row.block;
                qreal h = row.height;
                for (int k = ri + 1; k < group.rows.size() && group.rows[k].block == row.block; ++k)
                    h += group.rows[k].height + group.rows[k].spaceBefore;
                if (!atTop && y + row.spaceBefore + h > bodyBottom && h <= bodyBottom - bodyTop)
                    newPage(gi);
            }
            // Headings keep with what follows them: the chain of kept rows and the start of
            // the next one (the whole of it when it is a block kept on one page).
            qreal need = row.height;
            // Example: a 14-point heading kept with a 100-point row whose first line ends at 12
            // needs 14 + gap + min(100, 24) = 38 + gap points.
            for (int k = ri; k + 1 < group.rows.size() && group.rows[k].keepWithNext; ++k) {
                const Row& next = group.rows[k + 1];
                qreal part = std::min(next.height, firstLineEnd(next, 0) * 2);
                if (next.block >= 0 && (k + 1 == ri + 1 || next.block != group.rows[k].block)) {
                    qreal h = next.height;
                    for (int j = k + 2; j < group.rows.size() && group.rows[j].block == next.block;
                         ++j)
                        h += group.rows[j].height + group.rows[j].spaceBefore;
                    // A kept block following the heading counts in full if it is at most half the
                    // body height.
                    if (h <= (bodyBottom - bodyTop) / 2)
                        part = h;
                }
                need += next.spaceBefore + (next.keepWithNext ? next.height : part);
                if (!next.keepWithNext)
                    break;
            }
            const qreal gap = atTop ? 0 : row.spaceBefore;
            // At the top of a page the row stays even if it doesn't fit, so an oversized chain
            // can't produce endless empty pages.
            if (!atTop && y + gap + need > bodyBottom) {
                newPage(gi);
                continueTable(row);
            } else {
                y += gap;
            }
            qreal from = 0;
            // Places the row in fragments until it is used up. The 0.01 tolerance absorbs
            // floating-point rounding in the comparisons.
            for (;;) {
                const qreal available = bodyBottom - y;
                if (row.height - from <= available + 0.01) {
                    place(&row, from, row.height);
                    break;
                }
                qreal cut = cutPoint(row, from, available);
                // If no whole line fits, the row moves to a fresh page. On an already empty page
                // the first line is placed anyway, even if it runs past the body bottom.
                if (cut <= from + 0.01) {
                    if (!atTop) {
                        newPage(gi);
                        continueTable(row);
                        continue;
                    }
                    cut = firstLineEnd(row, from);
                }
                place(&row, from, cut);
                from = cut;
                // Stops when only padding or nothing is left, so no page is opened for a sliver.
                if (from >= row.height - 0.01)
                    break;
                newPage(gi);
                continueTable(row);
            }
        }
        // Records the index of the last page this group used, which the numbering pass below
        // relies on.
        groupEndPage[gi] = doc.pages.size() - 1;
    }

    // Page numbers run until a group that resets them.
    int runStart = 0;
    // Runs end at a group that resets numbering, or at the last group. Example: groups ending on
    // pages 1, 3 and 5, with a reset after the second group, number pages 0–3 as 1–4 of 4 and
    // pages 4–5 as 1–2 of 2.
    int runFirstGroup = 0;
    for (int gi = 0; gi < doc.groups.size(); ++gi) {
        const bool last = gi == doc.groups.size() - 1;
        if (!doc.groups[gi].resetPageNumberAfter && !last)
            continue;
        const int runEnd = groupEndPage[gi];
        for (int p = runStart; p <= runEnd; ++p) {
            doc.pages[p].number = p - runStart + 1;
            doc.pages[p].count = runEnd - runStart + 1;
        }
        Document::Run run;
        run.firstGroup = runFirstGroup;
        run.lastGroup = gi;
        // Run-level bands use the run's first record and placeholder page text.
        run.header = pageBand(SectionKind::PageHeader, recordOf(runFirstGroup), -1, -1);
        run.footer = pageBand(SectionKind::PageFooter, recordOf(runFirstGroup), -1, -1);
        doc.runs.append(run);
        runStart = runEnd + 1;
        runFirstGroup = gi + 1;
    }

    for (Page& p : doc.pages) {
        // The final bands are laid out with each page's real number and count.
        p.header = pageBand(SectionKind::PageHeader, recordOf(p.group), p.number, p.count);
        p.footer = pageBand(SectionKind::PageFooter, recordOf(p.group), p.number, p.count);
        p.headerTop = g.top;
        // The footer is placed so that it ends at the bottom margin.
        p.footerTop = g.height - g.bottom - bandHeight(p.footer);
    }
}

// Returns null on cancellation or after a failed subreport read, with the report status set to the
// records done so far. Otherwise the whole document is returned, paginated.
std::unique_ptr<Document> Composer::compose() {
    auto doc = std::make_unique<Document>();
    doc->geometry = m_geometry;
    doc->title = m_report.title();
    const std::vector<RecordValues>& records = m_report.records();
    const int total = int(records.size());
    m_report.setStatus(0, total, false);
    const qreal width = m_geometry.contentWidth();
    // The page-break and numbering flags are read after layoutSection, so they come from visible
    // sections only, as the format just raised decides.
    auto runSections = [&](SectionKind kind, const RecordValues& record, Group& group) {
        for (const auto& s : m_report.sections()) {
            if (s->kind() != kind)
                continue;
            layoutSection(m_report, *s, record, 0, width, &group.rows, -1);
            if (!s->hidden) {
                group.newPageAfter = group.newPageAfter || s->newPageAfter;
                group.resetPageNumberAfter = group.resetPageNumberAfter || s->resetPageNumberAfter;
            }
        }
    };
    // With no records, a single group still carries the report header and footer, which are laid
    // out with empty values.
    if (total == 0) {
        Group group;
        const RecordValues none;
        m_report.assignValues(none, SectionKind::Body);
        runSections(SectionKind::ReportHeader, none, group);
        runSections(SectionKind::ReportFooter, none, group);
        doc->groups.append(group);
    }
    for (int i = 0; i < total; ++i) {
        // Cancellation is checked before each record, so at most one record's layout is wasted.
        if (m_report.isCancelled()) {
            m_report.setError(kErrCancelled, QStringLiteral("Printing was cancelled."));
            m_report.setStatus(i, total, true);
            return nullptr;
        }
        const RecordValues& record = records[size_t(i)];
        Group group;
        group.record = i;
        m_report.assignValues(record, SectionKind::Body);
        if (i == 0)
            runSections(SectionKind::ReportHeader, record, group);
        runSections(SectionKind::Body, record, group);
        if (i == total - 1)
            runSections(SectionKind::ReportFooter, record, group);
        if (m_failed) {
            m_report.setStatus(i, total, true);
            return nullptr;
        }
        doc->groups.append(std::move(group));
        m_report.setStatus(i + 1, total, false);
        m_report.yieldNow();
    }
    paginate(*doc);
    return doc;
}

} // namespace report
