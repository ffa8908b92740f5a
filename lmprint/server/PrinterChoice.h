#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The rules of the "Printer" frame: which printers are listed and how, which fonts the long
// free-text fields may be printed in, and what is said when the chosen printer has gone.
namespace lmprint {

// First entry of the font list: the designs' own fonts. The space sorts it first.
inline constexpr char DefaultFontText[] = " <default>";
inline constexpr char FontSampleText[] = "AaBbGgQqYyZz";
// Size tried when no size is chosen yet, and its place in the size list.
inline constexpr int DefaultFontSize = 9;
QStringList FontSizes();

struct PrinterEntry {
    QString name;        // the queue's name, which the print is sent to
    QString description; // what the system calls it; may be empty
};

// "name (description)", or the name alone when the description says nothing more; empty for a
// printer without a name.
QString PrinterDisplayName(const PrinterEntry& printer);

struct PrinterList {
    QStringList texts;  // display names in system order, empty ones left out
    QStringList queues; // the queue of each text
    int selected = -1;  // the entry whose text is the remembered one, else -1
};

// The list for the printers in system order; remembered is the printer text chosen before, or
// when empty the system's default printer's text.
PrinterList BuildPrinterList(const QList<PrinterEntry>& printers, const QString& remembered,
                             const QString& defaultPrinter);

// What making a font of a name at a size gave.
struct FontMade {
    bool made = false;
    QString family; // the family the system actually gave
    bool latin = false;
    bool symbol = false; // a symbol font: its characters are not letters
};
using MakeFont = std::function<FontMade(const QString& name, int size)>;

// The usable fonts, sorted, after DefaultFontText: fonts both the screen and the printer have,
// each once, that come out under their own name at that size and write Latin text.
QStringList UsableFonts(const QStringList& screenFonts, const QStringList& printerFonts, int size,
                        const MakeFont& make);

// Makes the font through the system's font database.
FontMade MakeSystemFont(const QString& name, int size);

// The warning when no printer is chosen at print time; remembered is the printer text the list
// showed before it was read again.
QString NoPrinterText(const QString& remembered);

} // namespace lmprint
