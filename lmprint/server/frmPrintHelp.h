#pragma once

#include <QDialog>

namespace lmprint {

// "Lumira Printing - Help": why the font of the long text fields matters.
class frmHelp : public QDialog {
    Q_OBJECT
public:
    explicit frmHelp(QWidget* parent = nullptr);
};

} // namespace lmprint
