#pragma once

#include <QObject>
#include <QPointer>

class frmHelp;

// The tips object the main program creates. It owns the tips window, which goes with it.
class clsLMHelp : public QObject {
    Q_OBJECT
public:
    explicit clsLMHelp(QObject* parent = nullptr);
    ~clsLMHelp() override;

    // Shows page iHelp with the window's left and top edges at x, y (twips, screen), or where the
    // window is when both are -1. x and y are by reference and come back as they are.
    void Show(int iHelp, double& x, double& y);
    // The same, shaped as the generated adaptor calls it: x comes back as the result, y in yOut.
    double Show(int iHelp, double x, double y, double& yOut);

    frmHelp* form() const;

private:
    QPointer<frmHelp> m_form;
};
