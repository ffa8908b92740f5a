#pragma once

#include <QDialog>
#include <QVariant>

class QComboBox;
class QLabel;

// Moves all of a patient's reviews to another facility; a facility name that matches none can
// be added on the spot.
class frmMovePatient : public QDialog {
    Q_OBJECT
public:
    // Reads the review; isLoaded() is false when it is gone.
    frmMovePatient(const QString& reviewId, const QString& currentNhid, QWidget* parent = nullptr);
    bool isLoaded() const { return m_loaded; }
    // True once a move was made.
    bool moved() const { return m_moved; }

    QComboBox* combo() const { return m_dbcSelNH; }
    // The combo's lost-focus resolution of the typed text.
    void ResolveTypedFacility();
    // OK button.
    void Ok();
    QString chosenNhid() const;

private:
    struct Facility {
        QString nhid;
        QString name;
    };
    void loadFacilities();
    void showFacility(int index);
    int firstNotHome() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QLabel* m_lblSurname = nullptr;
    QLabel* m_lblName = nullptr;
    QLabel* m_lblDOB = nullptr;
    QComboBox* m_dbcSelNH = nullptr;
    QList<Facility> m_facilities; // by name
    int m_current = -1;           // the facility shown
    QVariant m_surname, m_name, m_dob;
    bool m_loaded = false;
    bool m_moved = false;
    bool m_resolving = false;
};
