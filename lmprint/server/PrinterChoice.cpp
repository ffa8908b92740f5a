/*
 * Builds the printer frame's choices: each printer's display text paired with its queue name, the
 * entry to preselect, the sizes and fonts offered, and the warning shown when no printer is
 * chosen. BuildPrinterList uses PrinterDisplayName both to match the remembered or default printer
 * and to skip nameless printers, so texts and queues grow together and stay aligned by index.
 * UsableFonts checks each candidate through a MakeFont callback; MakeSystemFont is the one backed
 * by the system's font database, and a caller can pass another.
 */
#include "PrinterChoice.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSet>

namespace lmprint {

QStringList FontSizes() {
    return {QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"),
            QStringLiteral("12")};
}

QString PrinterDisplayName(const PrinterEntry& printer) {
    const QString name = printer.name.trimmed();
    const QString description = printer.description.trimmed();
    if (name.isEmpty())
        return QString();
    // A description equal to the name apart from case adds nothing: "Laser" described as "laser"
    // shows as "Laser".
    if (description.isEmpty() || description.compare(name, Qt::CaseInsensitive) == 0)
        return name;
    return name + QStringLiteral(" (") + description + QLatin1Char(')');
}

PrinterList BuildPrinterList(const QList<PrinterEntry>& printers, const QString& remembered,
                             const QString& defaultPrinter) {
    PrinterList list;
    QString wanted = remembered;
    // With nothing remembered, the default printer is found by its queue name and its display text
    // becomes the one to select; if several entries carry that name, the last one sets it.
    if (wanted.isEmpty()) {
        for (const PrinterEntry& p : printers)
            if (p.name == defaultPrinter)
                wanted = PrinterDisplayName(p);
    }
    for (const PrinterEntry& p : printers) {
        const QString text = PrinterDisplayName(p);
        if (text.isEmpty())
            continue;
        // Only the first matching text is selected, so duplicates keep the earliest index; the
        // index is taken before appending, so it points at this entry.
        if (list.selected < 0 && !wanted.isEmpty() && text == wanted)
            list.selected = int(list.texts.size());
        list.texts << text;
        list.queues << p.name;
    }
    return list;
}

QStringList UsableFonts(const QStringList& screenFonts, const QStringList& printerFonts, int size,
                        const MakeFont& make) {
    QSet<QString> screen;
    for (const QString& f : screenFonts)
        screen.insert(f.trimmed());
    QStringList usable;
    for (const QString& raw : printerFonts) {
        const QString name = raw.trimmed();
        // Taken out of the screen's set so that it is offered once.
        if (!screen.remove(name))
            continue;
        const FontMade font = make(name, size);
        // A font is dropped when it cannot be drawn at that size, when the system gave another
        // family (compared ignoring case), when it lacks Latin, or when it is a symbol font.
        if (!font.made || font.family.compare(name, Qt::CaseInsensitive) != 0 || !font.latin ||
            font.symbol)
            continue;
        usable << name;
    }
    // Sorting ignores case; the default entry is put in front only after sorting, so it leads
    // whatever its text.
    std::sort(usable.begin(), usable.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    usable.prepend(QString::fromLatin1(DefaultFontText));
    return usable;
}

FontMade MakeSystemFont(const QString& name, int size) {
    FontMade made;
    QFont font(name, size);
    // No fallback to a look-alike: the font is wanted under its own name or not at all.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QFontInfo info(font);
    made.family = info.family();
    // The writing systems are looked up by the asked-for name, not by the family the system
    // returned.
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(name);
    made.latin = systems.contains(QFontDatabase::Latin);
    made.symbol = systems.contains(QFontDatabase::Symbol);
    // A bitmap font that lacks the size would be drawn at another one.
    made.made = QFontDatabase::isScalable(name) || QFontDatabase::pointSizes(name).contains(size);
    return made;
}

QString NoPrinterText(const QString& remembered) {
    if (remembered.isEmpty())
        return QStringLiteral("You must select a printer before printing");
    return QStringLiteral("The printer \"") + remembered +
           QStringLiteral("\" is no longer available.\nPlease select a printer.");
}

} // namespace lmprint
