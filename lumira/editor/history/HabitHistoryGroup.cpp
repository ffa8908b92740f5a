/*
 * Builds one habit's group box: the Unknown, Never and Yes radio buttons, the amount boxes and the
 * Stopped check with its years-ago box. These are bound to a record source for smoking, caffeine
 * or alcohol. The widgets mirror a HabitView: each user change passes the current view to a
 * function such as ChooseHabit or SetStopped and applies the view that comes back. While apply
 * runs, m_applying is set, so the signals raised by its own widget changes do not feed back into
 * it. Restore reads the habit's flags from the current record, and WriteSummary writes the flags
 * and a summary text back to it.
 */
#include "editor/history/HabitHistoryGroup.h"

#include "bound/BoundCheckBox.h"
#include "bound/BoundTextBox.h"
#include "bound/DataSource.h"
#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "helpers/KeyRules.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace editor {

namespace {

// The members named Field or Flag, and summary, are record column names; the rest are widget
// object names and captions.
struct Names {
    const char* title;
    const char* unknown;
    const char* never;
    const char* neverText;
    const char* yes;
    const char* yesText;
    const char* amount;
    const char* amountField;
    const char* stop;
    const char* stopField;
    const char* stopYears;
    const char* stopYearsField;
    const char* neverFlag;
    const char* yesFlag;
    const char* summary;
};

// The tables are built once, on first use. Any habit other than Smoking or Caffeine gets the
// alcohol names.
const Names& namesOf(Habit h) {
    static const Names smoking{"Smoking History     ",
                               "optUnSmk",
                               "optNevSmk",
                               "Never Smoked",
                               "optSmk",
                               "Smoked",
                               "txtNumPack",
                               "PackPerDay",
                               "chkSmokeStop",
                               "SmokeStop",
                               "txtSmokeStop",
                               "SmokeYearStop",
                               "NeverSmoke",
                               "Smoked",
                               "SmokeHist"};
    static const Names caffeine{"Caffeine History     ",
                                "optUnCaf",
                                "optNevCaf",
                                "Never Consumed",
                                "optCaf",
                                "Consumed",
                                "txtCafDay",
                                "CafPerDay",
                                "chkCafStop",
                                "CafStop",
                                "txtCafStopYear",
                                "CafYearStop",
                                "NeverCaf",
                                "Caf",
                                "CafHist"};
    static const Names alcohol{"Alcohol History     ",
                               "optUnAlco",
                               "optNevAlco",
                               "Never Consumed",
                               "optAlco",
                               "Consumed",
                               "txtAlcoPer",
                               "AlcoPerDay",
                               "chkStopAlco",
                               "AlcoStop",
                               "txtAlcoStop",
                               "AlcoYearStop",
                               "AlcoNever",
                               "Alco",
                               "AlcoHist"};
    return h == Habit::Smoking ? smoking : h == Habit::Caffeine ? caffeine : alcohol;
}

// Amount boxes are made with range true, which gives a wider box of 70 pixels; year boxes use
// false and 40 pixels. The same flag is passed twice to the numeric key filter.
bound::BoundLineEdit* numberBox(QWidget* parent, const char* name, bound::DataSource* source,
                                const char* field, int maxLength, bool range) {
    auto* e = new bound::BoundLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setInputLimit(maxLength); // the count's own rule; the column's size applies too
    e->setMaximumWidth(range ? 70 : 40);
    e->setDataField(QLatin1String(field));
    e->setDataSource(source);
    lumira::InstallNumericKeyFilter(e, range, range);
    return e;
}

QRadioButton* radio(const QString& text, const char* name, QWidget* parent) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

// Fails when there is no source, no recordset, or a closed one. It also fails when the cursor is
// off either end, unless a new record is being added, since that row still has fields to set. On
// failure, out is left untouched.
bool currentRecord(bound::DataSource* source, db::Recordset** out) {
    db::Recordset* rs = source ? source->recordset() : nullptr;
    if (!rs || !rs->isOpen())
        return false;
    if ((rs->eof() || rs->bof()) && rs->editMode() != db::EditMode::Add)
        return false;
    *out = rs;
    return true;
}

} // namespace

// Parented to the frame, so the group is deleted along with its frame.
HabitHistoryGroup::HabitHistoryGroup(Habit habit, QGroupBox* frame, bound::DataSource* source)
    : QObject(frame), m_habit(habit), m_source(source) {
    const Names& n = namesOf(habit);
    frame->setTitle(QLatin1String(n.title));
    auto* grid = new QGridLayout(frame);
    optUnknown = radio(QStringLiteral("Unknown"), n.unknown, frame);
    optNever = radio(QLatin1String(n.neverText), n.never, frame);
    optYes = radio(QLatin1String(n.yesText), n.yes, frame);
    m_choices = new QButtonGroup(this);
    m_choices->addButton(optUnknown);
    m_choices->addButton(optNever);
    m_choices->addButton(optYes);
    // Unknown is checked before any connection exists, so no handler runs for this default.
    optUnknown->setChecked(true);
    grid->addWidget(optUnknown, 0, 0);
    grid->addWidget(optNever, 0, 1);
    grid->addWidget(optYes, 0, 2);

    auto* amounts = new QHBoxLayout;
    txtAmount = numberBox(frame, n.amount, source, n.amountField, 10, true);
    amounts->addWidget(txtAmount);
    // Only smoking gets a years box and only alcohol gets the day and week radios. Later code
    // tests txtYears and optDay before touching them.
    if (habit == Habit::Smoking) {
        amounts->addWidget(new QLabel(QStringLiteral("packs a day for"), frame));
        txtYears = numberBox(frame, "txtSmkYears", source, "SmokeYears", 3, false);
        amounts->addWidget(txtYears);
        amounts->addWidget(new QLabel(QStringLiteral("years"), frame));
    } else if (habit == Habit::Caffeine) {
        amounts->addWidget(new QLabel(QStringLiteral("drinks per day"), frame));
    } else {
        amounts->addWidget(new QLabel(QStringLiteral("drinks"), frame));
        optDay = radio(QStringLiteral("per Day"), "optDay", frame);
        optWeek = radio(QStringLiteral("per Week"), "optWeek", frame);
        // The period radios are in their own exclusive group, so one of them stays checked
        // whatever the habit choice is.
        auto* period = new QButtonGroup(this);
        period->addButton(optDay);
        period->addButton(optWeek);
        optDay->setChecked(true);
        amounts->addWidget(optDay);
        amounts->addWidget(optWeek);
    }
    amounts->addStretch();
    grid->addLayout(amounts, 1, 0, 1, 3);

    auto* stop = new QHBoxLayout;
    chkStop = new bound::BoundCheckBox(QStringLiteral("Stopped"), frame);
    chkStop->setObjectName(QLatin1String(n.stop));
    chkStop->setDataField(QLatin1String(n.stopField));
    chkStop->setDataSource(source);
    txtStop = numberBox(frame, n.stopYears, source, n.stopYearsField, 3, false);
    stop->addWidget(chkStop);
    stop->addWidget(txtStop);
    stop->addWidget(new QLabel(QStringLiteral("years ago"), frame));
    stop->addStretch();
    grid->addLayout(stop, 2, 0, 1, 3);

    // Applies the view for a record with no flags set, giving the starting enabled and cleared
    // states before any signal is connected.
    apply(RestoreHabit(habit, false, false, false));

    // toggled fires for the button turned off as well as for the one turned on; only the one
    // turned on reports a choice, so each change is handled once.
    connect(optUnknown, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chosen(HabitChoice::Unknown);
    });
    connect(optNever, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chosen(HabitChoice::Never);
    });
    connect(optYes, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chosen(HabitChoice::Yes);
    });
    // Every text and check handler skips work while apply is running. Otherwise the clears and
    // setChecked calls inside apply would compute a new view from one that is only half applied.
    connect(chkStop, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_applying)
            apply(SetStopped(m_habit, m_view, on));
    });
    connect(txtAmount, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_applying)
            apply(AmountTyped(m_habit, m_view, t));
    });
    if (txtYears)
        connect(txtYears, &QLineEdit::textChanged, this, [this](const QString& t) {
            if (!m_applying)
                apply(YearsTyped(m_habit, m_view, t));
        });
    connect(txtStop, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_applying)
            apply(YearsAgoTyped(m_habit, m_view, t));
    });
    // clicked is not emitted by setChecked, so Restore and apply never write AlcoPer; only a
    // user's press on a radio does.
    if (optDay) {
        connect(optDay, &QRadioButton::clicked, this, [this] { periodChosen(false); });
        connect(optWeek, &QRadioButton::clicked, this, [this] { periodChosen(true); });
    }
}

void HabitHistoryGroup::chosen(HabitChoice choice) {
    if (!m_applying)
        apply(ChooseHabit(m_habit, m_view, choice));
}

// outer makes apply nest safely: a nested call leaves m_applying set, and only the outermost call
// clears it.
void HabitHistoryGroup::apply(const HabitView& v) {
    const bool outer = !m_applying;
    m_applying = true;
    m_view = v;
    QRadioButton* want = v.choice == HabitChoice::Yes     ? optYes
                         : v.choice == HabitChoice::Never ? optNever
                                                          : optUnknown;
    // Checking the wanted button unchecks the others through the exclusive group. The resulting
    // toggled signals reach chosen, which returns because m_applying is set.
    if (!want->isChecked())
        want->setChecked(true);
    if (v.emptyAmount) {
        txtAmount->clear();
        if (txtYears)
            txtYears->clear();
    }
    if (v.emptyYearsAgo)
        txtStop->clear();
    // setChecked is called only when the state differs, which avoids a needless toggled signal.
    if (chkStop->isChecked() != v.stopped)
        chkStop->setChecked(v.stopped);
    txtAmount->setEnabled(v.amountEnabled);
    if (txtYears)
        txtYears->setEnabled(v.amountEnabled);
    txtStop->setEnabled(v.yearsAgoEnabled);
    chkStop->setEnabled(v.stopEnabled);
    if (optDay) {
        optDay->setEnabled(v.periodEnabled);
        optWeek->setEnabled(v.periodEnabled);
    }
    // The clear requests act once; they are reset so that a later view computed from m_view does
    // not clear the boxes again.
    m_view.emptyAmount = false;
    m_view.emptyYearsAgo = false;
    if (outer)
        m_applying = false;
}

// Writes "Week" or "Day" straight into the record, starting an edit if needed. Nothing happens
// when there is no current record or the edit cannot start.
void HabitHistoryGroup::periodChosen(bool week) {
    db::Recordset* rs = nullptr;
    if (!currentRecord(m_source, &rs) || !db::EnsureEditing(*rs))
        return;
    rs->setValue(QStringLiteral("AlcoPer"), week ? QStringLiteral("Week") : QStringLiteral("Day"));
}

// With no current record, all flags are false and the period is empty. The amount and year boxes
// are bound to the source, so they are not filled here.
void HabitHistoryGroup::Restore() {
    const Names& n = namesOf(m_habit);
    db::Recordset* rs = nullptr;
    bool yes = false, never = false, stopped = false;
    QString period;
    if (currentRecord(m_source, &rs)) {
        yes = rs->value(QLatin1String(n.yesFlag)).toBool();
        never = rs->value(QLatin1String(n.neverFlag)).toBool();
        stopped = rs->value(QLatin1String(n.stopField)).toBool();
        if (m_habit == Habit::Alcohol)
            period = rs->value(QStringLiteral("AlcoPer")).toString();
    }
    if (optDay) {
        m_applying = true;
        (PeriodIsWeek(period) ? optWeek : optDay)->setChecked(true);
        m_applying = false;
    }
    apply(RestoreHabit(m_habit, yes, never, stopped));
}

// Reads the entry from the widgets, not the record. years stays empty for habits without a years
// box, and perWeek is false when there is no week radio.
HabitEntry HabitHistoryGroup::entry() const {
    HabitEntry e;
    e.choice = m_view.choice;
    e.amount = txtAmount->text();
    if (txtYears)
        e.years = txtYears->text();
    e.stopped = chkStop->isChecked();
    e.yearsAgo = txtStop->text();
    e.perWeek = optWeek && optWeek->isChecked();
    return e;
}

// Returns false when there is no current record or any field write fails. The Never and Yes flags
// are written before any summary.
bool HabitHistoryGroup::WriteSummary() {
    const Names& n = namesOf(m_habit);
    db::Recordset* rs = nullptr;
    if (!currentRecord(m_source, &rs))
        return false;
    const HabitEntry e = entry();
    auto set = [rs](const char* field, const QVariant& value) {
        return db::SetFieldIfChanged(*rs, QLatin1String(field), value);
    };
    if (!set(n.neverFlag, e.choice == HabitChoice::Never) ||
        !set(n.yesFlag, e.choice == HabitChoice::Yes))
        return false;
    switch (m_habit) {
    case Habit::Smoking:
        // When SmokingSummary, or CaffeineSummary below, gives no text, the summary column is left
        // as it was and the call still succeeds.
        if (const auto s = SmokingSummary(e))
            return set(n.summary, *s);
        return true;
    case Habit::Caffeine:
        if (const auto s = CaffeineSummary(e))
            return set(n.summary, *s);
        return true;
    case Habit::Alcohol:
        // Alcohol writes AlcoPer only when the choice is Yes, and always writes its summary.
        if (e.choice == HabitChoice::Yes && !set("AlcoPer", AlcoholPeriod(e)))
            return false;
        return set(n.summary, AlcoholSummary(e));
    }
    return true;
}

} // namespace editor
