#pragma once

#include <QDialog>

class QLabel;
class QMovie;

// Who makes Lumira and how to reach them.
class frmAboutLM : public QDialog {
    Q_OBJECT
public:
    explicit frmAboutLM(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void playLogo();
    QLabel* m_aniLogo = nullptr;
    QMovie* m_movie = nullptr;
};
