#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lumira {

// Progress of a long task. The caller sets lblTask's text, calls SetTask/SetPartTask, and treats
// the window being hidden (Cancel, Escape or closing it) as a request to cancel.
//
// The bar's range is 10 - nDone .. nOutOf - nDone + 10 with the value at 10, so it shows nDone of
// nOutOf and a part step can be added. QProgressBar counts in whole numbers, so every bar
// position is multiplied by kScale.
class frmProgress : public QDialog {
    Q_OBJECT
public:
    static constexpr int kScale = 100;

    explicit frmProgress(QWidget* parent = nullptr);

    void SetTask(int nDone, int nOutOf);
    // fPartDone: the fraction (0..1) of the next step that is done.
    void SetPartTask(double fPartDone);

    QLabel* lblTask;
    QProgressBar* prgTask;
    QPushButton* cmdCancel;
};

} // namespace lumira
