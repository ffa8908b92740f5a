#pragma once

#include <QObject>
#include <QStringList>

class QFrame;
class QRadioButton;

namespace bound {
class BoundPlainTextEdit;
class DataSource;
} // namespace bound

namespace editor {

class ListFocusBox;
class MultiColumnList;

// The field of an issue item: "Issue" + its text without the first character and the leading
// blanks, cut before any "/" (" Cognition/Memory" is IssueCognition).
QString IssueFieldOf(const QString& itemText);
QStringList HomeIssueItems();
QStringList VaccinationItems();
QStringList VaccinationFields();

// The home-review section over the review's DMMR record: who gives the doses, equipment,
// handling, the issues and vaccinations lists and their comments.
class HomeReviewSection : public QObject {
    Q_OBJECT
public:
    HomeReviewSection(QFrame* sheet, bound::DataSource* dmmr, ListFocusBox* focusBox);

    // Choices and lists from the record (on repositioning the record source).
    void Restore();
    // Save step: while the record is being edited, every item's selection into its field.
    bool Validate();

    QRadioButton* optDMMRMedicateSelf = nullptr;
    QRadioButton* optDMMRMedicateCarer = nullptr;
    bound::BoundPlainTextEdit* txtDMMREquipment = nullptr;
    bound::BoundPlainTextEdit* txtDMMRHandling = nullptr;
    MultiColumnList* lstDMMRIssues = nullptr;
    bound::BoundPlainTextEdit* txtDMMRIssueOther = nullptr;
    MultiColumnList* lstDMMRVacc = nullptr;
    bound::BoundPlainTextEdit* txtDMMROtherVacc = nullptr;

private:
    bool ourRecord() const;
    void doseChosen();
    void listClicked(MultiColumnList* list);
    bound::DataSource* m_source;
};

} // namespace editor
