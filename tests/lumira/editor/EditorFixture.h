#pragma once

// Pieces the editor tests share: a main window that asks nothing, and the rows besides
// Patient_Details that the main window's New makes for a review.

#include "db/Database.h"
#include "editor/frmPMP.h"
#include "helpers/FormLinks.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTest>

namespace editorfixture {

struct QuietMainWindow : lumira::MainWindowLink {
    void SetUpdate() override {}
    void ShowMainWindow() override {}
    QWidget* window() override { return nullptr; }
    // The options tabs asked for (the editor's sort button asks for one).
    QList<int> optionsShown;
    void ShowOptions(int tab) override { optionsShown << tab; }
};

// History, problems, therapy, an intervention record and a medication review dated day; false
// (with the database's error) when a row cannot be added.
inline bool addReviewRows(db::Database& d, const QString& id, const QDate& day) {
    for (const char* t : {"Patient_History", "Medical_Problems", "Therapy"})
        if (!d.execute(QStringLiteral("INSERT INTO %1 (ReviewID) VALUES (?)").arg(QLatin1String(t)),
                       {id}))
            return false;
    return d.execute(
               QStringLiteral("INSERT INTO Intervention_Record_Form (ReviewID, REVIEWDATE) VALUES "
                              "(?, ?)"),
               {id, day}) &&
           d.execute(QStringLiteral("INSERT INTO Comprehensive_Med_Review (ReviewID, CMR_date) "
                                    "VALUES (?, ?)"),
                     {id, day});
}

// Leaves the editor for the main window (here a stand-in), as the program does between two
// reviews, so that the next ShowPMP activates the editor again; false when the main window
// does not become active.
inline bool leaveForMainWindow(frmPMP& editor, QWidget& mainWindow) {
    editor.HideAll();
    mainWindow.show();
    mainWindow.activateWindow();
    return QTest::qWaitForWindowActive(&mainWindow);
}

} // namespace editorfixture
