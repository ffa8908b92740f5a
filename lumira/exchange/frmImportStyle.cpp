/*
 * Builds a modal dialog that explains an import conflict and offers three buttons, each of which
 * stores a number in ImportStyle and accepts the dialog. showEvent resets ImportStyle to 3 before
 * each showing, so any close other than by these buttons leaves the value that keeps Lumira's
 * version.
 */
#include "frmImportStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace exchange {

// Every label and button is created in the initialiser list with the dialog as parent, so they
// exist before the body lays them out and are deleted with the dialog.
frmImportStyle::frmImportStyle(QWidget* parent)
    : QDialog(parent),
      lblExisting(new QLabel(
          QStringLiteral("There are records in this import file which are already in Lumira."),
          this)),
      lblNote(new QLabel(QStringLiteral("NOTE:"), this)),
      lblNoteText(new QLabel(QStringLiteral("Any records in the import file which aren't already "
                                            "in Lumira will always be loaded."),
                             this)),
      lblQuestion(new QLabel(QStringLiteral("If Lumira and the import file have different "
                                            "versions of the same record, which version would "
                                            "you like to keep?"),
                             this)),
      cmdNewest(new QPushButton(QStringLiteral("Keep the &newest"), this)),
      cmdLumira(new QPushButton(QStringLiteral("Keep the version already in &Lumira"), this)),
      cmdFile(new QPushButton(QStringLiteral("Keep the version from the import &file"), this)) {
    setObjectName(QStringLiteral("frmImportStyle"));
    setWindowTitle(QStringLiteral("Import Lumira Data"));
    setModal(true);
    lblExisting->setObjectName(QStringLiteral("lblExisting"));
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNoteText->setObjectName(QStringLiteral("lblNoteText"));
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    cmdNewest->setObjectName(QStringLiteral("cmdNewest"));
    cmdLumira->setObjectName(QStringLiteral("cmdLumira"));
    cmdFile->setObjectName(QStringLiteral("cmdFile"));
    // The font is copied from the label itself, so family and size stay and only the weight
    // changes.
    QFont bold = lblNote->font();
    bold.setBold(true);
    lblNote->setFont(bold);
    for (QLabel* l : {lblExisting, lblNoteText, lblQuestion})
        l->setWordWrap(true);

    auto* note = new QHBoxLayout;
    // AlignTop keeps NOTE: level with the first line while the wrapped text beside it grows
    // downwards; stretch 1 gives that text the spare width.
    note->addWidget(lblNote, 0, Qt::AlignTop);
    note->addWidget(lblNoteText, 1);
    auto* buttons = new QHBoxLayout;
    // Three answers side by side: a clear gap keeps them from reading as one long button.
    buttons->setSpacing(12);
    for (QPushButton* b : {cmdNewest, cmdLumira, cmdFile}) {
        b->setMinimumWidth(b->sizeHint().width() + 16); // the answer clear of its border
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblExisting);
    layout->addLayout(note);
    layout->addWidget(lblQuestion);
    layout->addLayout(buttons);

    // The numbers don't follow the button order: newest is 1, file is 2 and Lumira is 3, matching
    // the values in the header.
    connect(cmdNewest, &QPushButton::clicked, this, [this] { choose(1); });
    connect(cmdFile, &QPushButton::clicked, this, [this] { choose(2); });
    connect(cmdLumira, &QPushButton::clicked, this, [this] { choose(3); });
}

void frmImportStyle::showEvent(QShowEvent* event) {
    // Closing the window any other way keeps Lumira's version.
    ImportStyle = 3;
    QDialog::showEvent(event);
}

// The answer is stored before accept(), so it is already set when exec() returns.
void frmImportStyle::choose(int style) {
    ImportStyle = style;
    accept();
}

} // namespace exchange
