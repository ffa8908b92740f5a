/*
 * Builds the history sheet: one HabitHistoryGroup per habit frame, all over the same history data
 * source, plus the dietary grid laid out in code. Restore hands the record's stored choices to
 * each group when a review opens. Validate asks the groups to write their flags and summaries
 * during save, in the order smoking, alcohol, caffeine, and stops at the first that fails. The
 * sheet is parented to the diet frame, so it is deleted with that widget.
 */
#include "editor/history/HistorySheet.h"

#include "bound/BoundCheckBox.h"
#include "bound/BoundTextBox.h"
#include "editor/history/HabitHistoryGroup.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>

namespace editor {

HistorySheet::HistorySheet(QGroupBox* smokingFrame, QGroupBox* caffeineFrame,
                           QGroupBox* alcoholFrame, QGroupBox* diet, bound::DataSource* history)
    : QObject(diet) {
    smoking = new HabitHistoryGroup(Habit::Smoking, smokingFrame, history);
    caffeine = new HabitHistoryGroup(Habit::Caffeine, caffeineFrame, history);
    alcohol = new HabitHistoryGroup(Habit::Alcohol, alcoholFrame, history);

    // The diet frame gets its layout here. The checkbox spans both columns, and each label sits
    // left of its box.
    auto* grid = new QGridLayout(diet);
    chkNADiet = new bound::BoundCheckBox(QStringLiteral("Not Applicable"), diet);
    chkNADiet->setObjectName(QStringLiteral("chkNADiet"));
    chkNADiet->setDataField(QStringLiteral("NADietHist"));
    chkNADiet->setDataSource(history);
    txtNumMeal = new bound::BoundLineEdit(diet);
    txtNumMeal->setObjectName(QStringLiteral("txtNumMeal"));
    txtNumMeal->setMaximumWidth(40);
    txtNumMeal->setDataField(QStringLiteral("NumMeals"));
    txtNumMeal->setDataSource(history);
    txtFoodRest = new bound::BoundPlainTextEdit(diet);
    txtFoodRest->setObjectName(QStringLiteral("txtFoodRest"));
    txtFoodRest->setTabChangesFocus(true);
    txtFoodRest->setFixedHeight(48);
    txtFoodRest->setDataField(QStringLiteral("FoodRest"));
    txtFoodRest->setDataSource(history);
    grid->addWidget(chkNADiet, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Number of meals per day:"), diet), 1, 0);
    grid->addWidget(txtNumMeal, 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Food Restrictions:"), diet), 2, 0, Qt::AlignTop);
    grid->addWidget(txtFoodRest, 2, 1);
    connect(chkNADiet, &QCheckBox::toggled, this, &HistorySheet::dietNotApplicable);
    // Run once with false so both boxes have their enabled look before any record is shown. Later
    // toggles of the checkbox switch them through the connection above.
    dietNotApplicable(false);
}

void HistorySheet::dietNotApplicable(bool on) {
    // Greyed like a button face while not applicable, so the boxes read as switched off.
    for (QWidget* w : {static_cast<QWidget*>(txtNumMeal), static_cast<QWidget*>(txtFoodRest)}) {
        w->setEnabled(!on);
        QPalette p = w->palette();
        // Base is the field background. While off it takes the default palette's Button colour;
        // while on it goes back to the default Base colour.
        p.setColor(QPalette::Base, QPalette().color(on ? QPalette::Button : QPalette::Base));
        w->setPalette(p);
    }
}

void HistorySheet::Restore() {
    smoking->Restore();
    caffeine->Restore();
    alcohol->Restore();
}

bool HistorySheet::Validate() {
    // Smoking first: when it cannot be written there is no record and nothing else is tried.
    if (!smoking->WriteSummary())
        return false;
    // && stops at the first false, so caffeine is written only when alcohol succeeded.
    return alcohol->WriteSummary() && caffeine->WriteSummary();
}

} // namespace editor
