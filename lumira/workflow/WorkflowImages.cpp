/*
 * Draws 16-pixel workflow pictures from a string key and hands them out as cached icons.
 * WorkflowImage looks the key up in a static cache and, on a miss, calls draw. draw strips an
 * optional "1" (active) or "0" (greyed) prefix and picks either a lettered badge from the badges
 * table or one of the hand-drawn shapes. A key it does not recognise yields a null pixmap, which
 * is cached as a null icon, so it is never redrawn. TreeImageKeys gives the unprefixed keys of the
 * main tree.
 */
#include "WorkflowImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lumira {

namespace {

// Side of every picture in pixels. Shapes use half-pixel offsets so that one-pixel antialiased
// pens fall on pixel centres.
constexpr int kSize = 16;

struct Badge {
    QColor fill;
    QString sign;
};

// The stages: one colour and one sign each, so the next task reads at a glance.
const QHash<QString, Badge>& badges() {
    // Built once, on the first call; later calls return the same table.
    static const QHash<QString, Badge> b = {
        {QStringLiteral("PMP"), {QColor(0x1f, 0x6f, 0xd0), QStringLiteral("P")}},
        {QStringLiteral("IRF"), {QColor(0xe0, 0x7b, 0x00), QStringLiteral("I")}},
        {QStringLiteral("CMR"), {QColor(0x8a, 0x3f, 0xc0), QStringLiteral("C")}},
        {QStringLiteral("FollowUp"), {QColor(0xd8, 0xb0, 0x00), QStringLiteral("F")}},
        {QStringLiteral("Bill"), {QColor(0x0a, 0x8a, 0x5a), QStringLiteral("$")}},
        {QStringLiteral("OldReview"), {QColor(0xc8, 0x10, 0x10), QStringLiteral("!")}},
        {QStringLiteral("OnlyOne"), {QColor(0x50, 0x60, 0x70), QStringLiteral("1")}},
    };
    return b;
}

// Halves the luminance and lifts it by 110, so any colour maps to a grey between 110 and 237; for
// example, a gray value of 100 gives 160.
QColor greyed(const QColor& c) {
    const int g = qGray(c.rgb());
    return QColor(g / 2 + 110, g / 2 + 110, g / 2 + 110);
}

void drawBadge(QPainter& p, const QColor& fill, const QString& sign) {
    p.setPen(fill.darker(140));
    p.setBrush(fill);
    // Inset by half a pixel so the one-pixel border stays inside the 16 by 16 pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, kSize - 1, kSize - 1), 3, 3);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, sign);
}

void drawEnvelope(QPainter& p, const QColor& c) {
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.setPen(QPen(Qt::white, 1.4));
    p.drawPolyline(QPolygonF({QPointF(2, 4), QPointF(8, 9), QPointF(14, 4)}));
}

void drawTick(QPainter& p, const QColor& c) {
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(QColor(0xe6, 0xf7, 0xe6));
    p.drawEllipse(QRectF(0.5, 0.5, kSize - 1, kSize - 1));
    p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(4, 8.5), QPointF(7, 11.5), QPointF(12.5, 4.5)}));
}

void drawCabinet(QPainter& p, bool open) {
    const QColor wood(0x9a, 0x6a, 0x3a);
    p.setPen(wood.darker(150));
    p.setBrush(wood);
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.setBrush(open ? QColor(0xf3, 0xe7, 0xc8) : wood.lighter(130));
    // An open drawer is drawn wider and shifted left (x 1.5, width 11 against 3.5 and 9), so it
    // sticks out past the cabinet's side.
    p.drawRect(QRectF(open ? 1.5 : 3.5, 3.5, open ? 11 : 9, 4));
    p.drawRect(QRectF(3.5, 9.5, 9, 4));
}

void drawHouse(QPainter& p, bool open) {
    const QColor wall(0x3c, 0x8d, 0xbc);
    p.setPen(wall.darker(150));
    p.setBrush(QColor(0xb0, 0x40, 0x30));
    p.drawPolygon(QPolygonF({QPointF(1, 8), QPointF(8, 1.5), QPointF(15, 8)}));
    p.setBrush(wall);
    p.drawRect(QRectF(3.5, 8, 9, 6.5));
    p.setBrush(open ? QColor(0xff, 0xe0, 0x80) : wall.darker(130));
    p.drawRect(QRectF(6.5, 10, 3, 4.5));
}

QPixmap draw(const QString& key) {
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    bool known = true;
    // The control's keys: "1" active, "0" greyed.
    bool grey = false;
    QString name = key;
    // The prefix is stripped only from keys longer than one character, so "1" or "0" alone stays a
    // name. For example, "0PMP" gives grey and "PMP".
    if (key.size() > 1 && (key.at(0) == QLatin1Char('1') || key.at(0) == QLatin1Char('0'))) {
        grey = key.at(0) == QLatin1Char('0');
        name = key.mid(1);
    }
    const auto tint = [grey](const QColor& c) { return grey ? greyed(c) : c; };
    if (badges().contains(name)) {
        const Badge& b = badges()[name];
        drawBadge(p, tint(b.fill), b.sign);
    } else if (name == QLatin1String("Send")) {
        drawEnvelope(p, tint(QColor(0x0f, 0x8f, 0x9f)));
    } else if (name == QLatin1String("Complete") && key == name) {
        drawTick(p, QColor(0x1a, 0x9a, 0x2a));
    } else if (name == QLatin1String("subitem")) {
        p.setPen(Qt::NoPen);
        p.setBrush(tint(QColor(0x40, 0x40, 0x40)));
        p.drawEllipse(QPointF(8, 8), 3, 3);
    } else if (key == QLatin1String("cabnh") || key == QLatin1String("open")) {
        drawCabinet(p, key == QLatin1String("open"));
    } else if (key == QLatin1String("nh") || key == QLatin1String("nhopen")) {
        drawHouse(p, key == QLatin1String("nhopen"));
    } else if (key == QLatin1String("lt")) {
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.5));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
    } else {
        known = false;
    }
    p.end();
    // The painter is ended before the pixmap is returned; an unknown key returns a null pixmap
    // instead.
    return known ? pm : QPixmap();
}

} // namespace

QIcon WorkflowImage(const QString& key) {
    // Keyed by the full key, so "1PMP" and "0PMP" are separate entries. Null icons for unknown
    // keys are stored too.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QPixmap pm = draw(key);
        it = cache.insert(key, pm.isNull() ? QIcon() : QIcon(pm));
    }
    return *it;
}

// All keys are unprefixed, so badges come out in their active colours and "Complete" comes out as
// the tick.
QStringList TreeImageKeys() {
    return {QStringLiteral("cabnh"),    QStringLiteral("open"), QStringLiteral("nh"),
            QStringLiteral("nhopen"),   QStringLiteral("PMP"),  QStringLiteral("CMR"),
            QStringLiteral("IRF"),      QStringLiteral("Send"), QStringLiteral("FollowUp"),
            QStringLiteral("Complete"), QStringLiteral("Bill"), QStringLiteral("OldReview"),
            QStringLiteral("lt")};
}

} // namespace lumira
