#pragma once

#include <QLabel>

class QMovie;

namespace lumira {

// The logo animation "BWLogo2.avi" of the program folder: played once and stopped on its last
// frame, or shown as a still; a click plays it once more when asked to.
class LogoAnimation : public QLabel {
    Q_OBJECT
public:
    explicit LogoAnimation(QWidget* parent = nullptr);

    // Opens the program folder's logo; false (and nothing shown) when it is missing or unreadable.
    bool Open();
    bool isOpen() const { return m_movie != nullptr; }
    // From the first frame to the last, once.
    void Play();
    // One frame as a still picture; the last one when the animation is shorter.
    void ShowFrame(int frame);
    void setPlaysOnClick(bool on) { m_playsOnClick = on; }
    // Frames are scaled to fit this size, keeping their shape.
    void setFrameBox(const QSize& box);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QMovie* m_movie = nullptr;
    QSize m_box;
    bool m_playsOnClick = false;
};

} // namespace lumira
