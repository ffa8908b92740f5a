/*
 * Paints laid-out pages with a QPainter and runs whole print jobs, PDF exports and RTF exports.
 * Report::render gets a Document from layout(), chooses a paint device (the given QPrinter, or a
 * QPdfWriter over a truncated file), then paints each page once per copy through drawPage.
 * drawPage draws the header band, the body fragments and the footer band. drawRowPart serves both
 * bands and fragments: it draws only the text lines of a row whose top falls in a given slice, so
 * a row split across pages shows each line once. Once layout succeeds, each exit path sets the
 * status to completed, and failures are recorded through setError.
 */
#include "Render.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <cerrno>
#include <cstring>

namespace report {

namespace {

// The fill colour for cells marked shaded.
const QColor kShade(232, 232, 232);

// Draws the slice [from, to) of a row, in points, with its top at page position y. left is the
// left margin and scale turns points into device pixels. Cell rectangles are only as tall as the
// slice, so shading and boxes are drawn per piece. The 0.01 tolerance puts a line whose top sits
// exactly on a split point into the later slice only. With from=0 and to=40, a line at top 40 is
// skipped here and drawn in the slice that starts at 40.
void drawRowPart(QPainter& p, const Row& row, qreal from, qreal to, qreal y, qreal left,
                 qreal scale) {
    for (const Cell& c : row.cells) {
        const QRectF rect((left + c.x) * scale, y * scale, c.width * scale, (to - from) * scale);
        if (c.shaded)
            p.fillRect(rect, kShade);
        const qreal padX = c.padX;
        bool fontSet = false;
        for (const TextLine& l : c.lines) {
            if (l.top < from - 0.01 || l.top >= to - 0.01 || l.text.isEmpty())
                continue;
            // The font is set lazily, so a cell with no visible line in this slice never looks one
            // up.
            if (!fontSet) {
                p.setFont(TextMeasure::font(c.font));
                fontSet = true;
            }
            qreal x = left + c.x + padX;
            if (c.align & Qt::AlignRight)
                x = left + c.x + c.width - padX - l.width;
            else if (c.align & Qt::AlignHCenter)
                x = left + c.x + (c.width - l.width) / 2;
            // The baseline is the slice's page y, plus the line's offset inside the slice, plus
            // its ascent. With y=500, from=40, top=52 and ascent 8, this gives 520.
            const qreal baseline = y + (l.top - from) + l.ascent;
            p.drawText(QPointF(x * scale, baseline * scale), l.text);
        }
        switch (c.border) {
        case Border::Box:
            p.drawRect(rect);
            break;
        // A Below rule is drawn only on the slice that reaches the row's bottom, and an Above rule
        // only on the slice that starts at its top, so a split row gets each rule once. A Box is
        // drawn around every slice.
        case Border::Below:
            if (to >= row.height - 0.01)
                p.drawLine(rect.bottomLeft(), rect.bottomRight());
            break;
        case Border::Above:
            if (from <= 0.01)
                p.drawLine(rect.topLeft(), rect.topRight());
            break;
        case Border::None:
            break;
        }
    }
}

// Stacks header or footer rows downward from top, each drawn whole. spaceBefore is skipped for the
// first row, just as it is dropped at the top of a page.
void drawBand(QPainter& p, const QVector<Row>& rows, qreal top, qreal left, qreal scale) {
    qreal y = top;
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            y += rows[i].spaceBefore;
        drawRowPart(p, rows[i], 0, rows[i].height, y, left, scale);
        y += rows[i].height;
    }
}

} // namespace

void drawPage(QPainter& p, const Document& doc, const Page& page, qreal scale) {
    // The pen is 0.5 point wide, scaled to device pixels. The brush is cleared so drawRect
    // outlines boxes without filling over text that is already drawn.
    QPen pen(Qt::black);
    pen.setWidthF(0.5 * scale);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal left = doc.geometry.left;
    drawBand(p, page.header, page.headerTop, left, scale);
    for (const Fragment& f : page.fragments)
        drawRowPart(p, *f.row, f.from, f.to, f.y, left, scale);
    drawBand(p, page.footer, page.footerTop, left, scale);
}

// A null printer means PDF export to pdfPath.
bool Report::render(QPrinter* printer, const QString& pdfPath, int copies) {
    std::unique_ptr<Document> doc = layout();
    if (!doc)
        return false;
    const int total = recordCount();
    copies = std::max(1, copies);

    QFile file;
    std::unique_ptr<QPdfWriter> writer;
    QPaintDevice* device = printer;
    if (!printer) {
        file.setFileName(pdfPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const int e = errno;
            setError(kErrFile,
                     QStringLiteral("The file '%1' cannot be written: %2")
                         .arg(pdfPath, file.errorString()),
                     e);
            setStatus(total, total, true);
            return false;
        }
        writer = std::make_unique<QPdfWriter>(&file);
        writer->setPageSize(QPageSize(QPageSize::A4));
        writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        writer->setResolution(TextMeasure::kDpi);
        writer->setTitle(doc->title);
        writer->setCreator(QStringLiteral("Lumira"));
        device = writer.get();
    } else {
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Portrait);
        printer->setFullPage(true);
        printer->setDocName(doc->title);
        // When the printer can make copies itself, it is given the count and the loop below runs
        // once. Otherwise the whole document is painted copies times in sequence.
        if (printer->supportsMultipleCopies()) {
            printer->setCopyCount(copies);
            copies = 1;
        }
    }

    QPainter painter;
    if (!painter.begin(device)) {
        setError(printer ? kErrPrinter : kErrFile,
                 printer ? QStringLiteral("The printer cannot be used.")
                         : QStringLiteral("The file '%1' cannot be written.").arg(pdfPath));
        setStatus(total, total, true);
        return false;
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A point is 1/72 inch, so this is device pixels per point. For the PDF writer at kDpi it is
    // 1200/72, about 16.67.
    const qreal scale = device->logicalDpiX() / 72.0;
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (const Page& page : doc->pages) {
            // Cancellation is checked before each page. A partly written PDF is deleted, and a
            // print job is aborted.
            if (isCancelled()) {
                painter.end();
                if (printer)
                    printer->abort();
                else
                    file.remove();
                setError(kErrCancelled, QStringLiteral("Printing was cancelled."));
                setStatus(m_status.recordsDone, total, true);
                return false;
            }
            // A new page is started before every page except the very first, including between
            // copies.
            if (!first) {
                const bool ok = printer ? printer->newPage() : writer->newPage();
                if (!ok) {
                    painter.end();
                    setError(kErrFile, QStringLiteral("A new page could not be started."));
                    setStatus(total, total, true);
                    return false;
                }
            }
            first = false;
            drawPage(painter, *doc, page, scale);
            // Gives the report's yield callback a turn after each page, if one is set.
            yieldNow();
        }
    }
    painter.end();
    if (!printer) {
        // The writer is released before the file's error state is read, so all of its output has
        // gone to the file.
        writer.reset();
        if (file.error() != QFileDevice::NoError) {
            setError(kErrFile, QStringLiteral("The file '%1' cannot be written: %2")
                                   .arg(pdfPath, file.errorString()));
            file.close();
            setStatus(total, total, true);
            return false;
        }
        file.close();
    }
    setStatus(total, total, true);
    return true;
}

// Uses the name set through setCurrentPrinterName when it is non-empty; otherwise the printer
// QPrinter picks by default.
bool Report::printOut(int copies) {
    QPrinter printer(QPrinter::HighResolution);
    if (!currentPrinterName().isEmpty())
        printer.setPrinterName(currentPrinterName());
    if (!printer.isValid()) {
        setError(kErrPrinter, QStringLiteral("No printer is available."));
        return false;
    }
    return render(&printer, QString(), copies);
}

bool Report::printTo(QPrinter& printer, int copies) {
    return render(&printer, QString(), copies);
}

// PDF goes through render with one copy. RTF lays out the same Document and hands it to writeRtf.
bool Report::exportToFile(ExportFormat format, const QString& path) {
    if (format == ExportFormat::Pdf)
        return render(nullptr, path, 1);
    if (format != ExportFormat::Rtf) {
        setError(kErrFormat, QStringLiteral("Unknown export format."));
        return false;
    }
    std::unique_ptr<Document> doc = layout();
    if (!doc)
        return false;
    const int total = recordCount();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const int e = errno;
        setError(
            kErrFile,
            QStringLiteral("The file '%1' cannot be written: %2").arg(path, file.errorString()), e);
        setStatus(total, total, true);
        return false;
    }
    // flush runs only when writeRtf succeeded, and either failure gives the same file error.
    const bool ok = writeRtf(*doc, file) && file.flush();
    file.close();
    setStatus(total, total, true);
    if (!ok) {
        setError(
            kErrFile,
            QStringLiteral("The file '%1' cannot be written: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

} // namespace report
