#pragma once

#include "clsMetaRecordset.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace db {
class Database;
}
namespace lumira {
class frmProgress;
}

namespace exchange {

// Review (.lmx) and doctor (.drx) exchange files: export of chosen reviews and of every
// doctor, and their import in one transaction that is rolled back whole on any failure or
// cancel. Progress shows in a progress window over the main window; hiding it cancels.
// An export first names the texts whose characters the file would change and lets the user
// stop; an import first walks the whole file and refuses, unread, one whose sections do not
// account for every byte. A review file's home review details come last, after the drugs,
// where readers of files without them stop.
class clsImportExportLM : public QObject {
    Q_OBJECT
public:
    explicit clsImportExportLM(db::Database& database, QWidget* mainWindow = nullptr);
    ~clsImportExportLM() override;

    bool Export(const QString& sSQLwhichListsReviewIDs, const QString& sFileName);
    bool Import(const QString& sFileName);
    bool ExportDoctors(const QString& sFileName);
    bool ImportDoctors(const QString& sFileName);

    // Asked the first time an import meets a record that both sides hold with comparable time
    // stamps; shows frmImportStyle over the main window unless replaced.
    std::function<int(QWidget*)> ImportStyleQuestion;

    clsMetaRecordset moMetaRecordset;

    // One section of an export: its query and, for joined tables, the key every table's row
    // carries.
    struct ExportSection {
        QString sql;
        QString keyField;
    };
    // The sections of a review export, for the reviews a query lists: facilities, reviews,
    // test results, drugs and home review details. Readers that know only the first four stop
    // there and load them as before.
    static QList<ExportSection> ReviewExportSections(const QString& sSQLwhichListsReviewIDs);

signals:
    // An import changes facilities and reviews: the main window's tree must be built again.
    void TreeNeedsRebuilding();

private slots:
    void onProgress(double fPortionFinished, bool& bCancel);

private:
    // What one export or import shows and logs.
    struct ExchangeTexts {
        QString where; // log location; the step number follows
        QString what;  // "Lumira Reviews" or "Doctors"
        QString title;
        QString task;
    };
    // One section of an import: the tables it may fill and what merges it into them.
    struct ImportSection {
        QStringList tables;
        std::function<bool(const QStringList& tables)> merge;
    };
    bool runExport(const QString& sFileName, const QList<ExportSection>& sections,
                   const ExchangeTexts& texts);
    // Asks before an export whose texts would arrive changed; true to go on.
    bool confirmUncarriedTexts(const QList<ExportSection>& sections, const ExchangeTexts& texts);
    // The first requiredSections must be in the file; the others may follow.
    bool runImport(const QString& sFileName, const QList<ImportSection>& sections,
                   int requiredSections, const ExchangeTexts& texts);
    void showProgress(const QString& task);
    void closeProgress();

    db::Database& m_db;
    QPointer<QWidget> m_mainWindow;
    QPointer<lumira::frmProgress> m_progress;
};

// Tables each section of a file may fill.
QStringList FacilityTables();
QStringList ReviewTables();
QStringList HomeReviewTables();

} // namespace exchange
