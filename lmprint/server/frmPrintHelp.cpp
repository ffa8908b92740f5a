/*
 * Builds the modal help dialog about printers, fonts and missing text. A heading enlarged from its
 * own font, wrapped paragraphs and a bold wrapped warning are stacked in reading order, followed
 * by a two-column grid of sample lines each drawn in the family it names, and a single OK button
 * that accepts the dialog. The paragraph helper gives each label an object name and word wrapping.
 */
#include "frmPrintHelp.h"

#include "ui/BoldLabel.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lmprint {

namespace {

// Creates a word-wrapped label owned by parent and gives it the object name, so each paragraph can
// be found by name.
QLabel* paragraph(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

} // namespace

frmHelp::frmHelp(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Lumira Printing - Help"));
    setModal(true);

    QLabel* heading =
        ui::BoldLabel(this, "lblHeading", QStringLiteral("Printers, Fonts, and Missing Text"));
    QFont big = heading->font();
    // The heading is scaled from its own size: a 9-point bold font becomes 11.7 points.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    heading->setFont(big);
    QLabel* intro = paragraph(
        this, "lblIntro",
        QStringLiteral("You can choose which printer to use for Lumira reports.  You can also "
                       "choose which font to use for printing long text fields, such as the CMR "
                       "Review Findings.  As well as adding a touch of personalisation to the "
                       "look and feel of your printed reports, there is a technical reason you "
                       "may wish to choose a different font."));
    QLabel* warning = ui::BoldLabel(
        this, "lblMissing",
        QStringLiteral("If you are sometimes missing text at the bottom of report sections or the "
                       "bottom or right of the page, you may need to select a different font or "
                       "size !"));
    // BoldLabel is used here instead of paragraph, so wrapping is turned on separately for this
    // longer text.
    warning->setWordWrap(true);
    QLabel* why = paragraph(
        this, "lblWhy",
        QStringLiteral("In order to correctly format a report, Lumira needs to know exactly how "
                       "big a font is going to appear on your printer.  Some printers don't "
                       "correctly report the exact size of every font - a small error which can "
                       "add up to missing text if there is a lot of text in one field."));
    QLabel* enjoys =
        paragraph(this, "lblEnjoys",
                  QStringLiteral("If you are choosing a font, the author personally enjoys:"));

    auto* samples = new QGridLayout;
    // Each entry pairs a label's object name with its caption and the font family the caption is
    // drawn in.
    const struct {
        const char* name;
        const char* text;
        const char* family;
    } fonts[] = {{"lblComic", "Comic 9 or 10", "Comic Sans MS"},
                 {"lblArial", "Arial 9 or 10", "Arial"},
                 {"lblLucida", "Lucida 9 or 10", "Lucida Console"},
                 {"lblTimes", "Times New Roman 10", "Times New Roman"}};
    int at = 0;
    for (const auto& f : fonts) {
        QLabel* sample = paragraph(this, f.name, QString::fromLatin1(f.text));
        QFont font(QString::fromLatin1(f.family));
        // Every sample is drawn at 9.75 points whatever its caption says, so the four lines
        // compare at one size.
        font.setPointSizeF(9.75);
        sample->setFont(font);
        // at / 2 and at % 2 lay the samples out two per row: entries 0 and 1 on row 0, entries 2
        // and 3 on row 1.
        samples->addWidget(sample, at / 2, at % 2);
        ++at;
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    // As the default button, Enter presses OK, which reaches accept through the accepted signal.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(intro);
    layout->addWidget(warning);
    layout->addWidget(why);
    layout->addWidget(enjoys);
    layout->addLayout(samples);
    layout->addWidget(buttons);
    // The width floor keeps the wrapped paragraphs from narrowing into a tall column.
    setMinimumWidth(460);
}

} // namespace lmprint
