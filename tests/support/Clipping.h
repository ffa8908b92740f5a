/*
 * Header-only checks used by tests: clippedTexts gathers the given widget and every shown
 * descendant belonging to the same top-level window. It sends each one to the check for its kind,
 * and also to the overlap check as a possible layout parent. All checks append to one shared list
 * of readable findings, built with nameOf for the widget and with textWidth for the drawn text
 * width. saveShot is separate and writes a picture only when the environment asks for one.
 */
#pragma once

// Finds text a window shows cut: a label, button or grid heading whose text is wider than the
// room the widget gives it, a grid wider than its view, and controls a layout squeezed on top of
// each other or past their frame's edge. Each finding names the widget and the text, so a failed
// check says what reads badly.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

namespace clipping {

// Uses the object name, or the class name when the object name is empty, and prefixes it with the
// nearest named ancestor below the window, for example "panel/QLabel". Only one ancestor is ever
// added.
inline QString nameOf(const QWidget* w) {
    QString path = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                             : w->objectName();
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty())
            return p->objectName() + QLatin1Char('/') + path;
    return path;
}

// The text as drawn: without the access-key ampersand, its widest line.
inline int textWidth(const QFontMetrics& fm, QString text, bool mnemonic) {
    if (mnemonic) {
        // A doubled ampersand draws as one literal '&', so it is swapped for a 0x1 character
        // before single ampersands are removed, then restored; "Save && E&xit" measures as "Save &
        // Exit".
        text.replace(QLatin1String("&&"), QString(QChar(0x1)));
        text.remove(QLatin1Char('&'));
        text.replace(QChar(0x1), QLatin1Char('&'));
    }
    int widest = 0;
    // For multi-line text the result is the width of the widest line.
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

// isVisibleTo lets the checks run against a window that has not been shown yet; zero-sized widgets
// are skipped.
inline bool shown(const QWidget* w, const QWidget* window) {
    return w->isVisibleTo(window) && w->width() > 0 && w->height() > 0;
}

inline void checkLabel(const QLabel* l, QStringList& found) {
    if (l->text().isEmpty())
        return;
    // The room is the contents rect shrunk by the margin on all four sides, then narrowed by the
    // indent. A negative indent on a framed label is taken as half the width of an 'x'.
    QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    int indent = l->indent();
    if (indent < 0 && l->frameWidth() > 0)
        indent = l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0)
        room.setWidth(room.width() - indent);
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    // Wrapped or rich text is laid out in a QTextDocument. For wrapped text, idealWidth catches a
    // single word longer than the line, and the height catches wrapping into more lines than fit.
    // One pixel of slack is allowed each way.
    if (l->wordWrap() || rich) {
        // A wrapped text needs its height; a word longer than the line still needs its width.
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        if (rich)
            doc.setHtml(l->text());
        else
            doc.setPlainText(l->text());
        if (l->wordWrap())
            doc.setTextWidth(room.width());
        const int needW = qCeil(l->wordWrap() ? doc.idealWidth() : doc.size().width());
        const int needH = qCeil(doc.size().height());
        if (needW > room.width() + 1 || needH > room.height() + 1)
            found << QStringLiteral("label %1 \"%2\" needs %3x%4, has %5x%6")
                         .arg(nameOf(l), l->text())
                         .arg(needW)
                         .arg(needH)
                         .arg(room.width())
                         .arg(room.height());
        return;
    }
    const QFontMetrics fm = l->fontMetrics();
    // Ampersands are only treated as access keys when the label has a buddy.
    const int need = textWidth(fm, l->text(), l->buddy() != nullptr);
    // Plain labels are also checked for height: the number of lines times the font's line height.
    const int lines = int(l->text().count(QLatin1Char('\n'))) + 1;
    if (need > room.width() || lines * fm.height() > room.height() + 1)
        found << QStringLiteral("label %1 \"%2\" needs %3, has %4")
                     .arg(nameOf(l), l->text())
                     .arg(need)
                     .arg(room.width());
}

inline void checkButton(const QAbstractButton* b, QStringList& found) {
    if (b->text().isEmpty())
        return;
    // An icon-only tool button with an icon shows no text, so there is nothing to cut.
    if (auto* tb = qobject_cast<const QToolButton*>(b);
        tb && tb->toolButtonStyle() == Qt::ToolButtonIconOnly && !tb->icon().isNull())
        return;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QRect room = b->rect();
    // Check boxes, radio buttons and push buttons get their text area from the style. Any other
    // button, such as a tool button with text, is judged by its size hint against its width and
    // then left.
    if (qobject_cast<const QCheckBox*>(b))
        room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
    else if (qobject_cast<const QRadioButton*>(b))
        room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
    else if (qobject_cast<const QPushButton*>(b))
        room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    else if (b->sizeHint().width() > b->width()) {
        found << QStringLiteral("button %1 \"%2\" needs %3, has %4")
                     .arg(nameOf(b), b->text())
                     .arg(b->sizeHint().width())
                     .arg(b->width());
        return;
    }
    // The need adds the icon width plus 4 pixels of spacing when there is an icon.
    int need = textWidth(b->fontMetrics(), b->text(), true);
    if (!b->icon().isNull())
        need += b->iconSize().width() + 4;
    if (need > room.width())
        found << QStringLiteral("button %1 \"%2\" needs %3, has %4")
                     .arg(nameOf(b), b->text())
                     .arg(need)
                     .arg(room.width());
}

inline void checkHeader(const QHeaderView* h, QStringList& found) {
    // Only horizontal headers with a model are checked, since only they hold column headings.
    if (!h->model() || h->orientation() != Qt::Horizontal)
        return;
    // The header margin counts on both sides of the text.
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int s = 0; s < h->count(); ++s) {
        // Hidden or zero-width sections show no text and are skipped.
        if (h->isSectionHidden(s) || h->sectionSize(s) == 0)
            continue;
        const QString text = h->model()->headerData(s, Qt::Horizontal).toString();
        int need = h->fontMetrics().horizontalAdvance(text) + margin;
        // Only the section showing the sort indicator needs the room for its mark.
        if (h->isSortIndicatorShown() && h->sortIndicatorSection() == s)
            need += h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h);
        if (need > h->sectionSize(s))
            found << QStringLiteral("heading %1 \"%2\" needs %3, has %4")
                         .arg(nameOf(h), text)
                         .arg(need)
                         .arg(h->sectionSize(s));
    }
    // More than one pixel of total section length beyond the header's width means the grid scrolls
    // sideways.
    if (h->length() > h->width() + 1)
        found << QStringLiteral("grid %1 is %2 wide in a view of %3: its columns scroll sideways")
                     .arg(nameOf(h))
                     .arg(h->length())
                     .arg(h->width());
}

// Rows on show whose text the view elides.
inline void checkItems(const QAbstractItemView* v, QStringList& found) {
    // Without a model there are no rows to check.
    const QAbstractItemModel* m = v->model();
    if (!m)
        return;
    const QRect view = v->viewport()->rect();
    // Visits every cell under a parent and descends only through column-0 cells that have
    // children. Cells with an empty visual rect or outside the viewport are skipped, and the room
    // is cut off at the viewport's right edge.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < m->rowCount(parent); ++r)
            for (int c = 0; c < m->columnCount(parent); ++c) {
                const QModelIndex i = m->index(r, c, parent);
                const QRect at = v->visualRect(i);
                if (at.isEmpty() || !view.intersects(at))
                    continue;
                const QString text = i.data().toString();
                const int room = qMin(at.right(), view.right()) - at.left() + 1;
                if (!text.isEmpty() && v->sizeHintForIndex(i).width() > room)
                    found << QStringLiteral("row %1 \"%2\" needs %3, has %4")
                                 .arg(nameOf(v), text)
                                 .arg(v->sizeHintForIndex(i).width())
                                 .arg(room);
                if (c == 0 && m->hasChildren(i))
                    walk(i);
            }
    };
    walk(QModelIndex());
}

// Searches nested layouts recursively, so a widget inside a sub-layout still counts as managed by
// the parent's layout.
inline bool inLayout(const QLayout* l, const QWidget* w) {
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem* item = l->itemAt(i);
        if (item->widget() == w || (item->layout() && inLayout(item->layout(), w)))
            return true;
    }
    return false;
}

// Laid-out controls cover each other or run past their frame only when a layout was squeezed
// below what its controls need.
inline void checkOverlap(const QWidget* parent, const QWidget* window, QStringList& found) {
    // Widgets without a layout place their children by hand, so the check only looks at laid-out
    // children.
    if (!parent->layout())
        return;
    QList<const QWidget*> managed;
    // Only direct, shown, non-window children that the layout or one of its sub-layouts holds are
    // compared.
    for (const QObject* o : parent->children())
        if (auto* w = qobject_cast<const QWidget*>(o);
            w && !w->isWindow() && shown(w, window) && inLayout(parent->layout(), w))
            managed << w;
    for (int i = 0; i < managed.size(); ++i) {
        const QRect a = managed[i]->geometry();
        // A child is reported only when it is partly inside the parent and ends more than one
        // pixel past its right edge; children lying wholly outside are not reported.
        if (!parent->rect().contains(a) && !a.intersected(parent->rect()).isEmpty() &&
            a.right() > parent->rect().right() + 1)
            found << QStringLiteral("%1 runs past the right edge of %2")
                         .arg(nameOf(managed[i]), nameOf(parent));
        // Each pair is compared once, starting from the next index, so every overlap is reported a
        // single time.
        for (int j = i + 1; j < managed.size(); ++j)
            if (a.intersects(managed[j]->geometry()))
                found << QStringLiteral("%1 and %2 cover each other")
                             .arg(nameOf(managed[i]), nameOf(managed[j]));
    }
}

struct Options {
    // Off by default, so clippedTexts checks only labels, buttons, headings and overlaps unless a
    // test asks for item rows.
    bool items = false; // also the rows of lists, trees and grids
};

// Everything the window (or one part of it) shows cut or covered; empty when it reads well.
inline QStringList clippedTexts(const QWidget* window, Options options = {}) {
    QStringList found;
    // The given widget is checked too. Descendants whose top-level window differs, such as dialogs
    // parented to it, are left out.
    QList<const QWidget*> all{window};
    for (const QWidget* w : window->findChildren<QWidget*>())
        if (shown(w, window) && w->window() == window->window())
            all << w;
    for (const QWidget* w : all) {
        // Each widget gets only the first check its type matches, but checkOverlap runs for every
        // widget.
        if (auto* l = qobject_cast<const QLabel*>(w))
            checkLabel(l, found);
        else if (auto* b = qobject_cast<const QAbstractButton*>(w))
            checkButton(b, found);
        else if (auto* h = qobject_cast<const QHeaderView*>(w))
            checkHeader(h, found);
        else if (auto* v = qobject_cast<const QAbstractItemView*>(w); v && options.items)
            checkItems(v, found);
        checkOverlap(w, window, found);
    }
    return found;
}

// Saves the window's picture as name in the folder LUMIRA_SHOTS names, when it names one.
inline bool saveShot(QWidget* window, const QString& name) {
    // With the variable unset, nothing is saved and the result is true, so callers can verify it
    // either way.
    const QString folder = qEnvironmentVariable("LUMIRA_SHOTS");
    if (folder.isEmpty())
        return true;
    // The folder is created on demand; the picture format follows the file name's suffix.
    QDir().mkpath(folder);
    return window->grab().save(folder + QLatin1Char('/') + name);
}

} // namespace clipping
