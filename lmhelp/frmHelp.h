#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <array>

class QFrame;
class QPushButton;

// The tips window: eight fixed pages of keyboard tips for the review editor, one shown at a time.
class frmHelp : public QWidget {
    Q_OBJECT
public:
    static constexpr int PageCount = 8;

    explicit frmHelp(QWidget* parent = nullptr);

    // Shows page p (3 shows 2) at the window's position, sized to the page and kept on screen.
    void ShowPage(int p);

    QFrame* page(int index) const { return m_pages.at(index); }
    QString pageTitle(int index) const;

signals:
    // The user dismissed the window (Esc or its close box).
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildPage(int index);
    void clampToScreen();
    void dismiss();

    std::array<QFrame*, PageCount> m_pages{};
    QSize m_clampedFrame; // the frame the last clamp counted
};
