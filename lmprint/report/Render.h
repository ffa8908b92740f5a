#pragma once

#include "Layout.h"

class QPainter;
class QIODevice;

namespace report {

// Draws one laid-out page; `scale` is device pixels per point.
void drawPage(QPainter& painter, const Document& doc, const Page& page, qreal scale);

// Writes the document as RTF: one section per page-numbering run, with its page heading and
// footing, the rows as paragraphs or table rows. False when the device refuses the data.
bool writeRtf(const Document& doc, QIODevice& out);

} // namespace report
