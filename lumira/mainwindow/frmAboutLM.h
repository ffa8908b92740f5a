#pragma once

#include <QDialog>

// Who makes Lumira and how to reach them.
class frmAboutLM : public QDialog {
    Q_OBJECT
public:
    explicit frmAboutLM(QWidget* parent = nullptr);
};
