#pragma once

#include "bound/BoundCheckBox.h"
#include "bound/BoundList.h"
#include "bound/BoundTextBox.h"
#include "bound/DataSource.h"
#include "editor/QuickInsert.h"
#include "helpers/FormLinks.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QVector>
#include <functional>
#include <memory>

namespace lumira {
class DictionaryClient;
}

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabBar;
class QTimer;
class QVBoxLayout;
class frmPMPMenu;
namespace editor {
class IrfSheet;
class HistorySheet;
class HomeReviewSection;
class LabTestsGrid;
class ListFocusBox;
class MedProblemsChecklist;
} // namespace editor
namespace lumira {
struct CreatininePatient;
}
namespace lumira::drugs {
class DrugsGrid;
}

// The review editor: one long page holding the whole review, loaded once at start-up and shown
// for each review the main window opens. Everything is saved in one transaction.
class frmPMP : public QMainWindow, public lumira::ReviewEditorLink {
    Q_OBJECT
public:
    explicit frmPMP(QWidget* parent = nullptr);
    ~frmPMP() override;

    // ReviewEditorLink
    void Home() override;
    void ShowPMP() override;
    bool WriteDatabase() override;
    QWidget* window() override { return this; }

    // The load steps that can fail (the doctors list's server); false after logging the step,
    // when the program must end.
    bool Form_Load();
    // Starts the doctors list again (after the doctors changed). False when it cannot.
    bool InitDoctorDictionary() override;
    lumira::DictionaryClient& doctorDictionary() { return *moDoctorDictionary; }
    // Quick insert: the sources of the menu and the Alt keys; a source runs on the focused field.
    lumira::QuickInsertSources& quickInsertSources() { return m_quickInsert; }
    void InsertFromTextSource(lumira::ITextSource& source);
    // The doctor field's text from the doctors list.
    void ChooseDoctor();

    void RollbackDatabase();
    void HideAll();
    void HideSections() override;
    // Required patient fields; false when something is missing or a validator refused.
    bool RequiredFieldsCheck();
    // Date check of the whole editor (first step of the save).
    bool CheckDates();

    // Layout and navigation.
    void SizeScrollArea();
    void ScrollToActiveControl(bool bForceRefresh);
    void SetPrevActiveControl();
    bool MultiPageActive() const;
    bool ViewportActive() const;
    bool ShowNewForm(QWidget* button);
    // Moves the page to a scroll value (animated unless told otherwise).
    void ScrollTo(int value, bool animate = true);

    // F1 and the help images call the tips server through this (set at start-up).
    using TipsShower = std::function<void(int page, double xTwips, double yTwips)>;
    static void setTipsShower(TipsShower shower);

    // Section tab keys shown now, in order ("k0", "k2", ...), and their page positions.
    QStringList tabKeys() const;
    QVector<int> tabPositions() const { return m_tabTags; }
    // Page extent (pixels) of the block that holds a control.
    QPair<int, int> PageExtent(QWidget* control) const;

    int highestDrugNumber() const { return m_maxSeqAdd; }
    double highestDisplayPosition() const { return m_maxSeqDisplay; }
    bool validationFailed() const { return m_validationFailed; }
    QWidget* viewportTextBox() const { return m_viewportBox; }
    frmPMPMenu* menuBar2() const { return m_menu; }
    // The intervention record's drug strip and lists.
    editor::IrfSheet* irfSheet() const { return m_irf; }
    // Re-reads the intervention record's drugs after drug rows were written, added or deleted,
    // while the intervention record is shown.
    void RefreshIRFDrugs();
    lumira::drugs::DrugsGrid* drugsGrid() const { return m_drugs; }

    // Record sources, in the window's order.
    bound::DataSource* datDMMR;
    bound::DataSource* datPat;
    bound::DataSource* datNH;
    bound::DataSource* datDrugs;
    bound::DataSource* datTherapy;
    bound::DataSource* datPatHist;
    bound::DataSource* datMedProb;
    bound::DataSource* datTstRes;
    bound::DataSource* datCMR;
    bound::DataSource* datIVR;
    bound::DataSource* datIRFDrugs;

    // Patient details.
    bound::BoundLineEdit* txtSurname;
    bound::BoundLineEdit* txtName;
    bound::BoundLineEdit* mskDOB;
    QLabel* lblDOBFormat;
    bound::BoundComboBox* dbcSelNH;
    bound::BoundLineEdit* txtDoc;
    QPushButton* cmdChooseDoc;
    QRadioButton* optfemale;
    QRadioButton* optmale;
    bound::BoundLineEdit* txtGender;
    bound::BoundLineEdit* txtHeight;
    bound::BoundLineEdit* txtWeight;
    bound::BoundLineEdit* txtPhone;
    bound::BoundLineEdit* txtBedNum;
    bound::BoundLineEdit* txtPenNum;
    bound::BoundLineEdit* txtSafeNum;
    bound::BoundLineEdit* txtMedicare;
    bound::BoundLineEdit* txtDVA;
    bound::BoundLineEdit* txtAddr1;
    bound::BoundLineEdit* txtAddr2;
    bound::BoundLineEdit* txtSuburb;
    bound::BoundComboBox* cmbState;
    bound::BoundLineEdit* txtPostCode;
    bound::BoundCheckBox* chkMDU;
    bound::BoundCheckBox* chkGen;
    bound::BoundPlainTextEdit* txtRelSocHist;
    bound::BoundLineEdit* txtDispNum;
    // History, conditions, therapy, intervention record, CMR.
    bound::BoundPlainTextEdit* txtSigMedHist;
    bound::BoundPlainTextEdit* txtSigSurgHist;
    bound::BoundPlainTextEdit* txtExistProb;
    bound::BoundPlainTextEdit* txtAgent;
    bound::BoundPlainTextEdit* txtReaction;
    bound::BoundPlainTextEdit* txtApproxDate;
    bound::BoundPlainTextEdit* txtOthInfo;
    bound::BoundLineEdit* mskIRFDate;
    bound::BoundPlainTextEdit* txtRecommendation;
    bound::BoundPlainTextEdit* txtReviewFindings;
    bound::BoundPlainTextEdit* txtActionsInterventions;
    bound::BoundPlainTextEdit* txtRecommendations;
    bound::BoundPlainTextEdit* txtResultsSummary;
    // Histories and measurements.
    QLabel* lblBMIVal = nullptr;
    editor::HistorySheet* history = nullptr;
    editor::MedProblemsChecklist* lstMedProb = nullptr;
    editor::LabTestsGrid* dbgTestRes = nullptr;
    editor::HomeReviewSection* homeReview = nullptr;
    editor::ListFocusBox* picHighlight = nullptr;
    // The open review's date of birth, weight and gender, for the creatinine calculator.
    lumira::CreatininePatient creatininePatient() const;

    // Page.
    QTabBar* tsSections;
    QFrame* fraScrollContainer;
    QWidget* fraScrollContents;
    QScrollBar* vscPMP;
    QFrame* fraViewport;
    QLabel* lblViewportTitle;
    QLabel* lblViewportHint;
    QFrame* picViewport;
    QLabel* lblViewportLabel;
    QTimer* tmrFocus;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class frmPMPMenu;
    void buildWindow();
    void buildSheets();
    QFrame* newSheet(const char* name, const QString& heading);
    QWidget* tabPoint(int index, QWidget* parent);
    template <typename T>
    T* bind(T* control, const char* name, bound::DataSource* source, const char* field);
    void openSource(bound::DataSource* source, const QString& query);
    bool isHomeReview() const;
    void facilityChanged();
    void validateFacility();
    void validateState();
    // False when the date check refused (its message is shown, the focus is back in a box).
    bool leaveDateBox(QLineEdit* box);
    void patientRepositioned();
    void selectPmpOnly();
    void setCaption();
    bool storedDatesShowable() const;
    bool keyPressed(QKeyEvent* key);
    void focusTimerTick();
    void runFocusTimerNow();
    void nextTab(int direction);
    void putSheets();
    void frameIncluded(int* top, QFrame* sheet);
    void frameNotUsed(QFrame* sheet);
    void setScrollBar();
    void setSectionExtents();
    void rebuildTabs();
    void tabClicked(int index);
    void placeToolbar();
    void showHelp(int page);
    static int helpContextOf(const QWidget* focused);
    void selectTabFor(QWidget* control);
    bool somethingTyped() const;
    void saveAndLeave();
    // A failed save: says why and puts the user on the field at fault (showing its form).
    void showSaveFailure(const db::Error& error, QWidget* atFault);
    void showField(QWidget* field);
    // The editor's Print: saves, then the printing server's dialog for this review.
    void saveAndPrint();
    void leaveEditor();
    QString viewportTitleFor(QWidget* textBox) const;
    bool sectionEnabled(const QString& key) const;

    frmPMPMenu* m_menu = nullptr;
    lumira::drugs::DrugsGrid* m_drugs = nullptr;
    std::unique_ptr<lumira::DictionaryClient> moDoctorDictionary;
    lumira::QuickInsertSources m_quickInsert;
    QList<QFrame*> m_sheets; // page order
    QFrame* fraDMMR = nullptr;
    QFrame* fraIRF = nullptr;
    editor::IrfSheet* m_irf = nullptr;
    QFrame* fraCMR = nullptr;
    QGroupBox* fraHomeAddress = nullptr;
    QList<QWidget*> m_facilityFields;
    QList<QWidget*> m_homeFields;
    QVector<QWidget*> m_tabPoints;
    QHash<QString, QList<QWidget*>> m_sectionControls;
    QVector<int> m_tabTags;
    QList<bound::DataSource*> m_sources;
    QPointer<QWidget> m_lastActive;
    QPointer<QWidget> m_viewportBox;
    QPointer<QWidget> m_helpArea[8];
    bool m_saving = false;
    bool m_validationFailed = false;
    bool m_scrolledAway = false;
    bool m_inShowNewForm = false;
    bool m_loadingReview = false;
    bool m_choosingDoctor = false;
    int m_pressedTab = 0;
    int m_blink = 0;
    qint32 m_maxSeqAdd = 0;
    double m_maxSeqDisplay = 0;
};
