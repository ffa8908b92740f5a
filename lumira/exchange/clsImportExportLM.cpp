/*
 * Exports and imports exchange files through moMetaRecordset: an export writes a list of query
 * sections in order, and an import merges a list of sections in order inside one database
 * transaction. runExport scans every section for characters the file cannot carry and asks the
 * user before the file is opened, then writes each section and removes the file if any section
 * fails. runImport checks the file's layout before the transaction begins, merges each section the
 * file holds, then commits; on any failure it logs the step, reports and rolls back. The progress
 * window that showProgress makes is polled through onProgress, and hiding it cancels the work.
 */
#include "clsImportExportLM.h"

#include "UncarriedTexts.h"
#include "frmImportStyle.h"

#include "helpers/ErrorLog.h"
#include "helpers/frmProgress.h"

#include "db/Database.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QFile>
#include <QLabel>

namespace exchange {

// The import layout check and the merge lambdas both use these lists; the first review table is
// also the table the review export's joins start from.
QStringList FacilityTables() {
    return {QStringLiteral("nursing_home")};
}

QStringList HomeReviewTables() {
    return {QStringLiteral("dmmr")};
}

QStringList ReviewTables() {
    return {QStringLiteral("patient_details"),          QStringLiteral("comprehensive_med_review"),
            QStringLiteral("intervention_record_form"), QStringLiteral("medical_problems"),
            QStringLiteral("patient_history"),          QStringLiteral("therapy")};
}

clsImportExportLM::clsImportExportLM(db::Database& database, QWidget* mainWindow)
    : m_db(database), m_mainWindow(mainWindow) {
    moMetaRecordset.MessageParent = mainWindow;
    // The connection is direct so that onProgress runs inside the emitting call and can set
    // bCancel through the reference before the record set reads it; a queued call would run too
    // late to cancel anything.
    connect(&moMetaRecordset, &clsMetaRecordset::Progress, this, &clsImportExportLM::onProgress,
            Qt::DirectConnection);
    // The default shows frmImportStyle modally and answers with the style the user picks.
    ImportStyleQuestion = [](QWidget* parent) {
        frmImportStyle form(parent);
        form.exec();
        return form.ImportStyle;
    };
    // The member is read at each call, so a caller may replace ImportStyleQuestion after
    // construction; an emptied function answers kKeepInLumira without asking.
    moMetaRecordset.ImportStyleQuestion = [this] {
        return ImportStyleQuestion ? ImportStyleQuestion(m_mainWindow) : int(kKeepInLumira);
    };
}

clsImportExportLM::~clsImportExportLM() {
    // A window still open when this object goes away is deleted here.
    closeProgress();
}

void clsImportExportLM::onProgress(double fPortionFinished, bool& bCancel) {
    // Letting events run lets a click on the progress window take effect during a long export or
    // import; with no window, or a hidden one, the work is cancelled.
    QApplication::processEvents();
    if (!m_progress || m_progress->isHidden()) {
        bCancel = true;
        return;
    }
    m_progress->SetPartTask(fPortionFinished);
}

void clsImportExportLM::showProgress(const QString& task) {
    closeProgress();
    m_progress = new lumira::frmProgress(m_mainWindow);
    // Closing the window then only hides it, which onProgress reads as a cancel, and deletion
    // stays with closeProgress.
    m_progress->setAttribute(Qt::WA_DeleteOnClose, false);
    m_progress->lblTask->setText(task);
    m_progress->show();
    QApplication::processEvents();
}

void clsImportExportLM::closeProgress() {
    // m_progress is a QPointer and is null once the window is deleted, so a second call, such as
    // the one the destructor makes, does nothing.
    if (m_progress) {
        m_progress->hide();
        delete m_progress.data();
    }
}

// For a query s that lists review ids, the facilities section selects only the homes those reviews
// name. The review section joins the five other review tables to patient_details and carries the
// key "patient_details!ReviewID". The order of the sections must match the order of sections in
// Import.
QList<clsImportExportLM::ExportSection> clsImportExportLM::ReviewExportSections(const QString& s) {
    // Outer joins: a review that lacks one of its rows (a file converted from an old version)
    // still travels, and the missing row is made again where it is read.
    QString joins;
    // mid(1) skips patient_details, which is the table the select starts from.
    for (const QString& table : ReviewTables().mid(1))
        joins +=
            QStringLiteral(" left join %1 on %1.reviewid = patient_details.reviewid").arg(table);
    return {
        {QStringLiteral("select * from nursing_home where NHID in (select NHID from "
                        "patient_details where reviewid in (") +
             s + QStringLiteral("))"),
         QString()},
        {QStringLiteral("select * from patient_details") + joins +
             QStringLiteral(" where patient_details.reviewid in (") + s + QStringLiteral(")"),
         QStringLiteral("patient_details!ReviewID")},
        {QStringLiteral("select * from test_results where reviewid in (") + s + QStringLiteral(")"),
         QString()},
        {QStringLiteral("select * from drugs where reviewid in (") + s + QStringLiteral(")"),
         QString()},
        // Last, after the sections every reader knows.
        {QStringLiteral("select * from dmmr where reviewid in (") + s + QStringLiteral(")"),
         QString()},
    };
}

bool clsImportExportLM::confirmUncarriedTexts(const QList<ExportSection>& sections,
                                              const ExchangeTexts& texts) {
    UncarriedTexts uncarried;
    db::Error error;
    for (const ExportSection& section : sections) {
        // A query that cannot be read stops the export before any file is opened, and it is logged
        // as step 0.
        if (!uncarried.scan(m_db, section.sql, &error)) {
            lumira::LogError(texts.where + QStringLiteral("0"), error);
            ui::MsgBox(QStringLiteral("Export was cancelled."), ui::Icon::Warning, ui::Buttons::Ok,
                       texts.title, m_mainWindow);
            return false;
        }
    }
    // When no text would change, the user is not asked.
    if (uncarried.isEmpty())
        return true;
    // At most 15 owners are listed, followed by one line giving the count of the rest.
    const QString text =
        QStringLiteral("These texts hold characters that an exchange file cannot carry:\n\n") +
        uncarried.describe(m_db, 15).join(QLatin1Char('\n')) +
        QStringLiteral("\n\nIn the file each such character becomes \"?\". Choose OK to export "
                       "anyway, or Cancel to change the texts first.");
    // The second button, Cancel, is the default, so pressing Enter does not export changed texts.
    return ui::MsgBox(text, ui::Icon::Warning, ui::Buttons::OkCancel, texts.title, m_mainWindow,
                      ui::DefaultButton::Second) == ui::Answer::Ok;
}

bool clsImportExportLM::runExport(const QString& sFileName, const QList<ExportSection>& sections,
                                  const ExchangeTexts& texts) {
    // Before the file is touched: an older file of that name stays when the user stops here.
    if (!confirmUncarriedTexts(sections, texts))
        return false;
    if (!moMetaRecordset.OpenFile(sFileName, clsMetaRecordset::kWrite))
        return false;
    showProgress(texts.task);
    bool ok = true;
    int step = 0;
    // The loop stops at the first section that fails, but the increment still runs. If section 0
    // fails, step becomes 1, so the log names failing sections counting from 1.
    for (; ok && step < sections.size(); ++step) {
        m_progress->SetTask(step, int(sections.size()));
        ok = moMetaRecordset.ExportToFile(m_db, sections.at(step).sql, sections.at(step).keyField);
    }
    // The file is closed before it is removed.
    moMetaRecordset.CloseFile();
    closeProgress();
    if (!ok) {
        lumira::LogError(texts.where + QString::number(step), moMetaRecordset.lastError());
        // A file left half written by a failed or cancelled section is deleted.
        QFile::remove(sFileName);
        ui::MsgBox(QStringLiteral("Export was cancelled."), ui::Icon::Warning, ui::Buttons::Ok,
                   texts.title, m_mainWindow);
        return false;
    }
    ui::MsgBox(QStringLiteral("Export was complete."), ui::Icon::Information, ui::Buttons::Ok,
               texts.title, m_mainWindow);
    return true;
}

bool clsImportExportLM::Export(const QString& sSQLwhichListsReviewIDs, const QString& sFileName) {
    // The export texts leave what empty because only the import messages use it.
    return runExport(sFileName, ReviewExportSections(sSQLwhichListsReviewIDs),
                     {QStringLiteral("clsImportExportLM.Export."), QString(),
                      QStringLiteral("Export Lumira Reviews"),
                      QStringLiteral("Exporting review data ...")});
}

bool clsImportExportLM::ExportDoctors(const QString& sFileName) {
    return runExport(sFileName, {{QStringLiteral("select * from Doctor"), QString()}},
                     {QStringLiteral("clsImportExportLM.ExportDoctors."), QString(),
                      QStringLiteral("Export Lumira Doctors"),
                      QStringLiteral("Exporting Doctors ...")});
}

bool clsImportExportLM::runImport(const QString& sFileName, const QList<ImportSection>& sections,
                                  int requiredSections, const ExchangeTexts& texts) {
    // The signal is emitted even when the file later fails to open or is refused.
    emit TreeNeedsRebuilding();
    if (!moMetaRecordset.OpenFile(sFileName, clsMetaRecordset::kRead))
        return false;
    // Steps: 1 the transaction, 2.. the sections, then the commit. A section whose layout is
    // at fault is logged with its own step.
    int step = 1;
    db::Error error;
    QList<QStringList> layout;
    for (const ImportSection& section : sections)
        layout << section.tables;
    // A file that says less than it holds, or more, is refused before anything is written.
    if (!moMetaRecordset.CheckLayout(layout, requiredSections)) {
        // A faulty section with index 0 is logged as step 2, the same number its merge step would
        // have had.
        lumira::LogError(texts.where + QString::number(moMetaRecordset.FaultySection() + 2),
                         moMetaRecordset.lastError());
        moMetaRecordset.CloseFile();
        ui::MsgBox(texts.what +
                       QStringLiteral(" import failed.\nThe file is damaged or "
                                      "incomplete, or it is not a ") +
                       texts.what + QStringLiteral(" file; nothing was imported.\n") +
                       QuotedFilePath(sFileName),
                   ui::Icon::Critical, ui::Buttons::Ok, texts.title, m_mainWindow);
        lumira::LogLine(texts.what + QStringLiteral(" import failed"));
        return false;
    }
    // This can be fewer than sections.size(). A review file that ends after the drugs holds 4
    // sections, so the loop never merges the home review details.
    const int present = moMetaRecordset.SectionsInFile();
    bool ok = m_db.beginTrans();
    if (!ok)
        error = m_db.lastError();
    if (ok) {
        showProgress(texts.task);
        for (int n = 0; ok && n < present; ++n) {
            step = n + 2;
            m_progress->SetTask(n, present);
            // Each merge is given the tables of its own section and reads from the file that
            // moMetaRecordset has open.
            ok = sections.at(n).merge(sections.at(n).tables);
            if (!ok)
                error = moMetaRecordset.lastError();
        }
    }
    if (ok) {
        // The commit takes the step after the last section: with 5 sections present it is logged
        // as step 7.
        step = present + 2;
        ok = m_db.commitTrans();
        if (!ok)
            error = m_db.lastError();
    }
    moMetaRecordset.CloseFile();
    if (ok) {
        closeProgress();
        ui::MsgBox(QStringLiteral("Import was complete."), ui::Icon::Information, ui::Buttons::Ok,
                   texts.title, m_mainWindow);
        return true;
    }
    lumira::LogError(texts.where + QString::number(step), error);
    closeProgress();
    ui::MsgBox(texts.what + QStringLiteral(" import failed."), ui::Icon::Critical, ui::Buttons::Ok,
               texts.title, m_mainWindow);
    lumira::LogLine(texts.what + QStringLiteral(" import failed"));
    // The rollback runs only when a transaction is still open; if beginTrans failed there is
    // nothing to roll back.
    if (m_db.inTransaction())
        m_db.rollback();
    return false;
}

bool clsImportExportLM::Import(const QString& sFileName) {
    // The id lists live in this frame and the lambdas capture them by reference; runImport has
    // called every lambda before it returns, so the references are still valid when they are used.
    LoadedIds facilities;
    LoadedIds reviews;
    clsMetaRecordset& m = moMetaRecordset;
    db::Database& d = m_db;
    // child builds a merge for one child table. The key field is captured by value and outlives
    // this call, while m, d and reviews are captured by reference. Every child section is handed
    // the review ids that the review section gathered.
    const auto child = [&](const QString& keyField) {
        return [&m, &d, &reviews, keyField](const QStringList& tables) {
            return m.ImportChildRecordsetFromFile(d, keyField, reviews, tables);
        };
    };
    return runImport(
        sFileName,
        {{FacilityTables(),
          [&](const QStringList& tables) {
              // Facilities are given no time stamp field, unlike reviews, which compare
              // lstmoddate.
              return m.ImportParentRecordsetFromFile(d, QStringLiteral("nursing_home!NHID"),
                                                     QString(), facilities, tables);
          }},
         {ReviewTables(),
          [&](const QStringList& tables) {
              return m.ImportParentRecordsetFromFile(d, QStringLiteral("patient_details!ReviewID"),
                                                     QStringLiteral("patient_details!lstmoddate"),
                                                     reviews, tables);
          }},
         {{QStringLiteral("test_results")}, child(QStringLiteral("test_results!ReviewID"))},
         {{QStringLiteral("drugs")}, child(QStringLiteral("drugs!ReviewID"))},
         // Files of earlier versions end after the drugs: their home details stay as they are.
         {HomeReviewTables(), child(QStringLiteral("dmmr!ReviewID"))}},
        4,
        {QStringLiteral("clsImportExportLM.Import."), QStringLiteral("Lumira Reviews"),
         QStringLiteral("Import Lumira Reviews"), QStringLiteral("Importing review data ...")});
}

bool clsImportExportLM::ImportDoctors(const QString& sFileName) {
    LoadedIds doctors;
    // A doctor file has one section, and that section is required.
    return runImport(sFileName,
                     {{{QStringLiteral("doctor")},
                       [&](const QStringList& tables) {
                           return moMetaRecordset.ImportParentRecordsetFromFile(
                               m_db, QStringLiteral("doctor!DoctorID"),
                               QStringLiteral("doctor!lstmoddate"), doctors, tables);
                       }}},
                     1,
                     {QStringLiteral("clsImportExportLM.ImportDoctors."), QStringLiteral("Doctors"),
                      QStringLiteral("Import Doctors"), QStringLiteral("Importing Doctors ...")});
}

} // namespace exchange
