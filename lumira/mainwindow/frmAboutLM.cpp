/*
 * Builds the About dialog in its constructor alone. It shows an animated logo, the product line
 * and the support contacts, plus a line naming the installed drug list when there is one. One OK
 * button accepts the dialog.
 */
#include "frmAboutLM.h"

#include "DesktopCommands.h"
#include "db/DrugListSource.h"
#include "helpers/AppState.h"
#include "helpers/DrugListFile.h"
#include "helpers/LogoAnimation.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace lumira;

frmAboutLM::frmAboutLM(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAboutLM"));
    // The title is AppTitle followed directly by "Contacts", with no separator added here.
    setWindowTitle(state().AppTitle + QStringLiteral("Contacts"));
    auto* layout = new QVBoxLayout(this);
    auto* aniLogo = new LogoAnimation(this);
    aniLogo->setPlaysOnClick(true);
    layout->addWidget(aniLogo);
    auto* product = new QLabel(QStringLiteral("Medication Management Software"), this);
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    layout->addWidget(product);
    auto* frame = new QGroupBox(QStringLiteral("Support"), this);
    auto* form = new QFormLayout(frame);
    // The support constants are Latin-1 byte strings, converted as they are.
    form->addRow(QStringLiteral("Telephone:"),
                 new QLabel(QString::fromLatin1(kSupportPhone), frame));
    form->addRow(QStringLiteral("E-mail:"), new QLabel(QString::fromLatin1(kSupportEmail), frame));
    form->addRow(QStringLiteral("Post:"), new QLabel(QString::fromLatin1(kSupportPostal), frame));
    layout->addWidget(frame);
    // Which drug list the drugs lookup offers; nothing when none is installed.
    const QString list = db::DrugListSourceLine(DrugListPath());
    if (!list.isEmpty()) {
        auto* lblDrugList = new QLabel(list, this);
        lblDrugList->setObjectName(QStringLiteral("lblDrugList"));
        lblDrugList->setWordWrap(true);
        layout->addWidget(lblDrugList);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    // OK accepts the dialog, which ends the exec of whoever opened it.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);

    // The logo plays only if its animation opens; otherwise it is hidden, and the layout gives it
    // no space.
    if (aniLogo->Open())
        aniLogo->Play();
    else
        aniLogo->hide();
}
