#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace db {
class Database;
}

namespace exchange {

// "Choose Reviews": which reviews an export takes, as a query listing their ReviewIDs, with
// a count of the matching reviews that follows the choices after a short pause.
class frmChooseReviews : public QDialog {
    Q_OBJECT
public:
    explicit frmChooseReviews(db::Database& database, QWidget* parent = nullptr);

    // Shows the window modally, starting from the current review and facility.
    void ShowForm(const QString& hReviewGUID, const QString& hFacilityGUID, QWidget* owner);
    // Sets the choices for a review and facility (what ShowForm does before it shows).
    void Load(const QString& hReviewGUID, const QString& hFacilityGUID);

    bool OK = false;
    QString SQLwhichListsReviewIDs() const;

    // The condition that keeps only each patient's latest review.
    static QString LatestReviewCondition();

    QGroupBox* fraFacilityPatient;
    QRadioButton* optAllFacilities;
    QRadioButton* optFacility;
    QRadioButton* optPatient;
    QLabel* lblPatient;
    QLabel* lblDOB;
    QGroupBox* fraDeceased;
    QRadioButton* optAllDeceased;
    QRadioButton* optExcludeDeceased;
    QRadioButton* optOnlyDeceased;
    QGroupBox* fraHistory;
    QRadioButton* optPriorReviews;
    QRadioButton* optLatestReview;
    QGroupBox* fraDates;
    QRadioButton* optAllDates;
    QRadioButton* optDatesUpTo;
    QRadioButton* optExactly;
    QRadioButton* optDatesSince;
    QDateEdit* dtpDate;
    QLabel* lblCount;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QTimer* tmrCount;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choicesChanged();
    void countReviews();

    db::Database& m_db;
    QString m_reviewId;
    QString m_facilityId;
    QString m_countedQuery;
    QString m_countText;
};

} // namespace exchange
