/*
 * Turns a laid-out Document into one RTF file. RtfWriter::write gives each of the document's runs
 * an RTF section with its own header and footer rows and page numbers starting again at 1, then
 * writes the body rows of that run's groups. A row with one plain cell becomes a paragraph; any
 * other row becomes a one-row table. Font families are collected into m_fonts while the rows are
 * written, so the font table and page setup go in front of the body only after the body is built.
 */
#include "Render.h"

#include <QIODevice>

#include <algorithm>

namespace report {

namespace {

// RTF measures in twips, 20 to the point: a 36 pt margin gives 720.
int twips(qreal points) {
    return qRound(points * 20);
}

class RtfWriter {
public:
    explicit RtfWriter(const Document& doc) : m_doc(doc) {}

    QByteArray write() {
        QByteArray body;
        for (int r = 0; r < m_doc.runs.size(); ++r) {
            const Document::Run& run = m_doc.runs[r];
            if (r > 0)
                body += "\\sect\n";
            // A band's height is its rows' heights plus the space above each row. Example: a 36 pt
            // top margin and a 30 pt header put the body top at 72 pt, 6 pt more, written as 1560.
            const qreal headerHeight = bandHeight(run.header);
            const qreal footerHeight = bandHeight(run.footer);
            const PageGeometry& g = m_doc.geometry;
            body += "\\sectd\\sbkpage\\pgnrestart\\pgnstarts1";
            body += "\\headery" + QByteArray::number(twips(g.top));
            body += "\\footery" + QByteArray::number(twips(g.bottom));
            // The body starts below the heading, as on the printed page.
            body += "\\margtsxn" + QByteArray::number(twips(g.top + headerHeight + 6));
            body += "\\margbsxn" + QByteArray::number(twips(g.bottom + footerHeight + 4));
            body += "\n{\\header ";
            rows(run.header, &body);
            body += "}\n{\\footer ";
            rows(run.footer, &body);
            body += "}\n";
            // The range is also capped at groups.size(), so a lastGroup past the end adds nothing.
            for (int gi = run.firstGroup; gi <= run.lastGroup && gi < m_doc.groups.size(); ++gi) {
                const Group& group = m_doc.groups[gi];
                rows(group.rows, &body);
                // There is no break after a run's last group, because the next run's section
                // already starts a page through \sbkpage.
                if (group.newPageAfter && gi < run.lastGroup)
                    body += "\\pard\\plain\\page\n";
            }
        }
        const PageGeometry& g = m_doc.geometry;
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil " + escape(m_fonts[i]) + ";}";
        // Colour entry 2 is the light grey that shaded table cells choose with \clcbpat2.
        out += "}\n{\\colortbl;\\red0\\green0\\blue0;\\red232\\green232\\blue232;}\n";
        out += "{\\info{\\title " + escape(m_doc.title) + "}}\n";
        out += "\\paperw" + QByteArray::number(twips(g.width)) + "\\paperh" +
               QByteArray::number(twips(g.height)) + "\\margl" + QByteArray::number(twips(g.left)) +
               "\\margr" + QByteArray::number(twips(g.right)) + "\\margt" +
               QByteArray::number(twips(g.top)) + "\\margb" + QByteArray::number(twips(g.bottom)) +
               "\n";
        out += body;
        out += "}\n";
        return out;
    }

private:
    static qreal bandHeight(const QVector<Row>& rows) {
        qreal h = 0;
        for (const Row& r : rows)
            h += r.height + r.spaceBefore;
        return h;
    }

    static QByteArray escape(const QString& text) {
        QByteArray out;
        out.reserve(text.size() + 8);
        for (const QChar c : text) {
            const ushort u = c.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\n') {
                out += "\\line ";
            } else if (u == '\r') {
                continue;
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u < 0x20) {
                continue;
            } else {
                out += "\\u" + QByteArray::number(qint16(u)) + '?';
            }
        }
        return out;
    }

    // Font numbers are positions in m_fonts, given in the order the families are first met; a
    // repeated family reuses its number.
    int fontIndex(const QString& family) {
        int i = m_fonts.indexOf(family);
        if (i < 0) {
            m_fonts << family;
            i = m_fonts.size() - 1;
        }
        return i;
    }

    QByteArray charFormat(const FontStyle& f) {
        // \fs takes half-points, so 9 pt is written as 18.
        QByteArray out = "\\f" + QByteArray::number(fontIndex(f.family)) + "\\fs" +
                         QByteArray::number(qRound(f.pointSize * 2));
        out += f.bold ? "\\b" : "\\b0";
        out += f.italic ? "\\i" : "\\i0";
        return out + ' ';
    }

    static QByteArray alignment(Qt::Alignment a) {
        if (a & Qt::AlignRight)
            return "\\qr";
        if (a & Qt::AlignHCenter)
            return "\\qc";
        return "\\ql";
    }

    QByteArray cellText(const Cell& c) {
        QByteArray out = "{" + charFormat(c.font);
        // Page numbers become PAGE fields with 1 as the stored result, for the word processor to
        // update. Other specials print the text laid out for them.
        switch (c.special) {
        case Special::PageNumber:
            out += "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}";
            break;
        case Special::PageNofM:
            out += "Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}";
            break;
        default:
            out += escape(c.text);
        }
        return out + "}";
    }

    void rows(const QVector<Row>& rows, QByteArray* out) {
        for (const Row& r : rows)
            row(r, out);
    }

    void row(const Row& r, QByteArray* out) {
        // The cells are sorted on a copy so they are written left to right, as table cells must
        // be, without changing the document.
        QVector<Cell> cells = r.cells;
        std::sort(cells.begin(), cells.end(),
                  [](const Cell& a, const Cell& b) { return a.x < b.x; });
        const qreal contentWidth = m_doc.geometry.contentWidth();
        const bool simple = cells.size() == 1 && cells[0].border != Border::Box && !cells[0].shaded;
        if (simple) {
            const Cell& c = cells[0];
            *out += "\\pard\\plain";
            if (r.keepWithNext)
                *out += "\\keepn";
            *out += "\\li" + QByteArray::number(twips(c.x));
            *out += "\\ri" + QByteArray::number(std::max(0, twips(contentWidth - c.x - c.width)));
            if (r.spaceBefore > 0)
                *out += "\\sb" + QByteArray::number(twips(r.spaceBefore));
            if (c.border == Border::Below)
                *out += "\\brdrb\\brdrs\\brdrw10\\brsp20";
            else if (c.border == Border::Above)
                *out += "\\brdrt\\brdrs\\brdrw10\\brsp20";
            *out += alignment(c.align) + ' ' + cellText(c) + "\\par\n";
            return;
        }
        // A table row has no space-before of its own. A gap of 3 pt or more is therefore made with
        // a paragraph in a 2 pt font whose line spacing equals the gap; smaller gaps are dropped.
        if (r.spaceBefore >= 3)
            *out += "\\pard\\plain\\fs4\\sl" + QByteArray::number(twips(r.spaceBefore)) +
                    "\\slmult0\\par\n";
        // Rows start at the margin (a word processor joins rows into one table and would move
        // them all to the first row's indent); a leading gap becomes an empty cell.
        QByteArray def = "\\trowd\\trgaph50\\trleft0";
        if (r.tableHeader)
            def += "\\trhdr";
        if (r.keepWithNext)
            def += "\\trkeep";
        QByteArray content;
        qreal edge = 0;
        for (const Cell& c : cells) {
            // Half a point of slack stops rounding from creating sliver cells. Example: cells at
            // 0–100 and 150–200 give \cellx2000, a gap cell to \cellx3000, then \cellx4000.
            if (c.x > edge + 0.5) {
                // An empty cell fills the gap between two cells.
                def += "\\cellx" + QByteArray::number(twips(c.x));
                content += "\\pard\\intbl\\cell";
            }
            if (c.border == Border::Box)
                def += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                       "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
            else if (c.border == Border::Below)
                def += "\\clbrdrb\\brdrs\\brdrw10";
            else if (c.border == Border::Above)
                def += "\\clbrdrt\\brdrs\\brdrw10";
            if (c.shaded)
                def += "\\clcbpat2";
            def += "\\cellx" + QByteArray::number(twips(c.x + c.width));
            edge = c.x + c.width;
            content += "\\pard\\intbl" + alignment(c.align) + ' ' + cellText(c) + "\\cell";
        }
        *out += def + '\n' + content + "\\row\n";
    }

    const Document& m_doc;
    QStringList m_fonts;
};

} // namespace

// True only when every byte of the RTF was written to the device.
bool writeRtf(const Document& doc, QIODevice& out) {
    RtfWriter writer(doc);
    const QByteArray data = writer.write();
    return out.write(data) == data.size();
}

} // namespace report
