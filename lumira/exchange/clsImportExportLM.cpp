#include "clsImportExportLM.h"

#include "frmImportStyle.h"

#include "helpers/ErrorLog.h"
#include "helpers/frmProgress.h"

#include "db/Database.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QFile>
#include <QLabel>

namespace exchange {

QStringList FacilityTables() {
    return {QStringLiteral("nursing_home")};
}

QStringList ReviewTables() {
    return {QStringLiteral("patient_details"),          QStringLiteral("comprehensive_med_review"),
            QStringLiteral("intervention_record_form"), QStringLiteral("medical_problems"),
            QStringLiteral("patient_history"),          QStringLiteral("therapy")};
}

clsImportExportLM::clsImportExportLM(db::Database& database, QWidget* mainWindow)
    : m_db(database), m_mainWindow(mainWindow) {
    moMetaRecordset.MessageParent = mainWindow;
    connect(&moMetaRecordset, &clsMetaRecordset::Progress, this, &clsImportExportLM::onProgress,
            Qt::DirectConnection);
    ImportStyleQuestion = [](QWidget* parent) {
        frmImportStyle form(parent);
        form.exec();
        return form.ImportStyle;
    };
    moMetaRecordset.ImportStyleQuestion = [this] {
        return ImportStyleQuestion ? ImportStyleQuestion(m_mainWindow) : int(kKeepInLumira);
    };
}

clsImportExportLM::~clsImportExportLM() {
    closeProgress();
}

void clsImportExportLM::onProgress(double fPortionFinished, bool& bCancel) {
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
    m_progress->setAttribute(Qt::WA_DeleteOnClose, false);
    m_progress->lblTask->setText(task);
    m_progress->show();
    QApplication::processEvents();
}

void clsImportExportLM::closeProgress() {
    if (m_progress) {
        m_progress->hide();
        delete m_progress.data();
    }
}

QStringList clsImportExportLM::ReviewExportQueries(const QString& s) {
    return {
        QStringLiteral("select * from nursing_home where NHID in (select NHID from "
                       "patient_details where reviewid in (") +
            s + QStringLiteral("))"),
        QStringLiteral(
            "select * from patient_details, comprehensive_med_review, intervention_record_form, "
            "medical_problems, patient_history, therapy where comprehensive_med_review.reviewid = "
            "patient_details.reviewid and intervention_record_form.reviewid = "
            "patient_details.reviewid and medical_problems.reviewid = patient_details.reviewid "
            "and patient_history.reviewid = patient_details.reviewid and therapy.reviewid = "
            "patient_details.reviewid and patient_details.reviewid in (") +
            s + QStringLiteral(")"),
        QStringLiteral("select * from test_results where reviewid in (") + s + QStringLiteral(")"),
        QStringLiteral("select * from drugs where reviewid in (") + s + QStringLiteral(")"),
    };
}

bool clsImportExportLM::runExport(const QString& sFileName, const QStringList& queries,
                                  const ExchangeTexts& texts) {
    if (!moMetaRecordset.OpenFile(sFileName, clsMetaRecordset::kWrite))
        return false;
    showProgress(texts.task);
    bool ok = true;
    int step = 0;
    for (; ok && step < queries.size(); ++step) {
        m_progress->SetTask(step, int(queries.size()));
        ok = moMetaRecordset.ExportToFile(m_db, queries.at(step));
    }
    moMetaRecordset.CloseFile();
    closeProgress();
    if (!ok) {
        lumira::LogError(texts.where + QString::number(step), moMetaRecordset.lastError());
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
    return runExport(sFileName, ReviewExportQueries(sSQLwhichListsReviewIDs),
                     {QStringLiteral("clsImportExportLM.Export."), QString(),
                      QStringLiteral("Export Lumira Reviews"),
                      QStringLiteral("Exporting review data ...")});
}

bool clsImportExportLM::ExportDoctors(const QString& sFileName) {
    return runExport(sFileName, {QStringLiteral("select * from Doctor")},
                     {QStringLiteral("clsImportExportLM.ExportDoctors."), QString(),
                      QStringLiteral("Export Lumira Doctors"),
                      QStringLiteral("Exporting Doctors ...")});
}

bool clsImportExportLM::runImport(const QString& sFileName,
                                  const QList<std::function<bool()>>& sections,
                                  const ExchangeTexts& texts) {
    emit TreeNeedsRebuilding();
    if (!moMetaRecordset.OpenFile(sFileName, clsMetaRecordset::kRead))
        return false;
    // Steps: 1 the transaction, 2.. the sections, then the commit.
    int step = 1;
    db::Error error;
    bool ok = m_db.beginTrans();
    if (!ok)
        error = m_db.lastError();
    if (ok) {
        showProgress(texts.task);
        for (int n = 0; ok && n < sections.size(); ++n) {
            step = n + 2;
            m_progress->SetTask(n, int(sections.size()));
            ok = sections.at(n)();
            if (!ok)
                error = moMetaRecordset.lastError();
        }
    }
    if (ok) {
        step = int(sections.size()) + 2;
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
    if (m_db.inTransaction())
        m_db.rollback();
    return false;
}

bool clsImportExportLM::Import(const QString& sFileName) {
    LoadedIds facilities;
    LoadedIds reviews;
    clsMetaRecordset& m = moMetaRecordset;
    db::Database& d = m_db;
    return runImport(
        sFileName,
        {[&] {
             return m.ImportParentRecordsetFromFile(d, QStringLiteral("nursing_home!NHID"),
                                                    QString(), facilities, FacilityTables());
         },
         [&] {
             return m.ImportParentRecordsetFromFile(d, QStringLiteral("patient_details!ReviewID"),
                                                    QStringLiteral("patient_details!lstmoddate"),
                                                    reviews, ReviewTables());
         },
         [&] {
             return m.ImportChildRecordsetFromFile(d, QStringLiteral("test_results!ReviewID"),
                                                   reviews, {QStringLiteral("test_results")});
         },
         [&] {
             return m.ImportChildRecordsetFromFile(d, QStringLiteral("drugs!ReviewID"), reviews,
                                                   {QStringLiteral("drugs")});
         }},
        {QStringLiteral("clsImportExportLM.Import."), QStringLiteral("Lumira Reviews"),
         QStringLiteral("Import Lumira Reviews"), QStringLiteral("Importing review data ...")});
}

bool clsImportExportLM::ImportDoctors(const QString& sFileName) {
    LoadedIds doctors;
    return runImport(sFileName, {[&] {
                         return moMetaRecordset.ImportParentRecordsetFromFile(
                             m_db, QStringLiteral("doctor!DoctorID"),
                             QStringLiteral("doctor!lstmoddate"), doctors,
                             {QStringLiteral("doctor")});
                     }},
                     {QStringLiteral("clsImportExportLM.ImportDoctors."), QStringLiteral("Doctors"),
                      QStringLiteral("Import Doctors"), QStringLiteral("Importing Doctors ...")});
}

} // namespace exchange
