#pragma once

#include <QStringList>

class QWidget;

namespace lumira {

// The main window as the other windows reach it: the editor shows it again when it is left, and
// windows that change facilities or reviews ask for the tree to be rebuilt.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    virtual void SetUpdate() = 0; // rebuild the tree when the main window is next shown
    // These reviews were added, changed or removed: the tree shows their patients afresh when
    // the main window is next shown.
    virtual void ReviewsChanged(const QStringList& reviewIds) {
        Q_UNUSED(reviewIds);
        SetUpdate();
    }
    virtual void ShowMainWindow() = 0; // show it again (the editor hides it while open)
    virtual QWidget* window() = 0;     // owner of the editor and of dialogs
    // Shows the options window on that tab, modally over the main window; a backup chosen
    // there ends the program when the window closes.
    virtual void ShowOptions(int tab) = 0;
};

// The review editor as the main window, the printing hand-shake and the shut-down reach it.
// It opens the review named by state().CurrentReviewID / CurrentNHID.
class ReviewEditorLink {
public:
    virtual ~ReviewEditorLink() = default;
    virtual void Home() = 0;
    virtual void ShowPMP() = 0;
    virtual bool WriteDatabase() = 0; // false when the save failed
    virtual QWidget* window() = 0;
    // After the report layouts changed: disables the sections no report prints.
    virtual void HideSections() = 0;
    // After the doctors changed: starts the doctors list again; false when it cannot.
    virtual bool InitDoctorDictionary() = 0;
};

// The options window's "PMP &Medications" tab, which the editor's sort button opens.
inline constexpr int kMedicationsOptionsTab = 8;

// Each window registers itself when it is created and clears the link when it goes; nothing
// owns the other, so either may be absent (tests create one without the other).
void SetMainWindowLink(MainWindowLink* link);
MainWindowLink* MainWindow();
void SetReviewEditorLink(ReviewEditorLink* link);
ReviewEditorLink* ReviewEditor();

} // namespace lumira
