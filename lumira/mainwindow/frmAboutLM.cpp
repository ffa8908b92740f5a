#include "frmAboutLM.h"

#include "DesktopCommands.h"
#include "helpers/AppState.h"

#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

using namespace lumira;

frmAboutLM::frmAboutLM(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAboutLM"));
    setWindowTitle(state().AppTitle + QStringLiteral("Contacts"));
    auto* layout = new QVBoxLayout(this);
    m_aniLogo = new QLabel(this);
    m_aniLogo->setObjectName(QStringLiteral("aniLogo"));
    m_aniLogo->setAlignment(Qt::AlignCenter);
    m_aniLogo->installEventFilter(this);
    layout->addWidget(m_aniLogo);
    auto* product = new QLabel(QStringLiteral("Medication Management Software"), this);
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    layout->addWidget(product);
    auto* frame = new QGroupBox(QStringLiteral("Support"), this);
    auto* form = new QFormLayout(frame);
    form->addRow(QStringLiteral("Telephone:"),
                 new QLabel(QString::fromLatin1(kSupportPhone), frame));
    form->addRow(QStringLiteral("E-mail:"), new QLabel(QString::fromLatin1(kSupportEmail), frame));
    form->addRow(QStringLiteral("Post:"), new QLabel(QString::fromLatin1(kSupportPostal), frame));
    layout->addWidget(frame);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);

    m_movie = new QMovie(QDir(state().ProgramDir).filePath(QStringLiteral("BWLogo2.avi")),
                         QByteArray(), this);
    if (m_movie->isValid()) {
        m_aniLogo->setMovie(m_movie);
        // Once only: stop on the last frame.
        connect(m_movie, &QMovie::frameChanged, this, [this](int frame) {
            if (frame >= m_movie->frameCount() - 1)
                m_movie->setPaused(true);
        });
        playLogo();
    } else {
        m_aniLogo->hide();
    }
}

void frmAboutLM::playLogo() {
    m_movie->stop();
    m_movie->jumpToFrame(0);
    m_movie->start();
}

bool frmAboutLM::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_aniLogo && event->type() == QEvent::MouseButtonRelease && m_movie->isValid())
        playLogo();
    return QDialog::eventFilter(watched, event);
}
