/*
 * Shows the program folder's logo file through a QMovie on a label. Open must succeed before Play,
 * ShowFrame or scaling have any effect; a box set earlier is applied when the movie opens. A
 * frameChanged handler pauses the movie on its last frame, so each play runs once.
 */
#include "LogoAnimation.h"

#include "AppState.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>

namespace lumira {

LogoAnimation::LogoAnimation(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("aniLogo"));
    setAlignment(Qt::AlignCenter);
}

bool LogoAnimation::Open() {
    const QString path = QDir(state().ProgramDir).filePath(QStringLiteral("BWLogo2.avi"));
    if (!QFileInfo::exists(path))
        return false;
    // The movie is parented to the label and dies with it. An unreadable file is deleted at once
    // and m_movie stays null.
    auto* movie = new QMovie(path, QByteArray(), this);
    if (!movie->isValid()) {
        delete movie;
        return false;
    }
    m_movie = movie;
    if (m_box.isValid())
        setFrameBox(m_box);
    // Once only: stop on the last frame.
    connect(m_movie, &QMovie::frameChanged, this, [this](int frame) {
        // frameCount() is 0 when the format does not report it; such a movie is never paused here.
        if (m_movie->frameCount() > 0 && frame >= m_movie->frameCount() - 1)
            m_movie->setPaused(true);
    });
    setMovie(m_movie);
    return true;
}

void LogoAnimation::setFrameBox(const QSize& box) {
    m_box = box;
    setMinimumSize(box);
    if (!m_movie)
        return;
    // The frame size is read from the file, or the box is used when it is unknown, and then scaled
    // to fit the box keeping its shape: a 200x100 frame in a 100x100 box becomes 100x50.
    QSize frame = QImageReader(m_movie->fileName()).size();
    if (frame.isEmpty())
        frame = box;
    m_movie->setScaledSize(frame.scaled(box, Qt::KeepAspectRatio));
}

void LogoAnimation::Play() {
    if (!m_movie)
        return;
    m_movie->stop();
    // Stopping and rewinding first makes a click during play, or after the pause at the end, start
    // over from frame 0.
    m_movie->jumpToFrame(0);
    m_movie->start();
}

void LogoAnimation::ShowFrame(int frame) {
    if (!m_movie)
        return;
    m_movie->stop();
    m_movie->jumpToFrame(0);
    // Steps forward one frame at a time until the wanted frame or until the movie cannot go on. A
    // number past the end therefore leaves the last frame, and the movie stays stopped.
    while (m_movie->currentFrameNumber() < frame && m_movie->jumpToNextFrame()) {
    }
}

void LogoAnimation::mouseReleaseEvent(QMouseEvent* event) {
    if (m_playsOnClick && m_movie && event->button() == Qt::LeftButton)
        Play();
    QLabel::mouseReleaseEvent(event);
}

} // namespace lumira
