#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace exchange {

// Asks which version to keep when an import file and Lumira hold the same record.
class frmImportStyle : public QDialog {
    Q_OBJECT
public:
    explicit frmImportStyle(QWidget* parent = nullptr);

    // 1 keep the newest, 2 keep the file's, 3 keep Lumira's (also when closed otherwise).
    int ImportStyle = 3;

    QLabel* lblExisting;
    QLabel* lblNote;
    QLabel* lblNoteText;
    QLabel* lblQuestion;
    QPushButton* cmdNewest;
    QPushButton* cmdLumira;
    QPushButton* cmdFile;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose(int style);
};

} // namespace exchange
