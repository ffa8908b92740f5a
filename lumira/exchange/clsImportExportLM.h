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

    // The four section queries of a review export, for the reviews a query lists.
    static QStringList ReviewExportQueries(const QString& sSQLwhichListsReviewIDs);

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
    bool runExport(const QString& sFileName, const QStringList& queries,
                   const ExchangeTexts& texts);
    bool runImport(const QString& sFileName, const QList<std::function<bool()>>& sections,
                   const ExchangeTexts& texts);
    void showProgress(const QString& task);
    void closeProgress();

    db::Database& m_db;
    QPointer<QWidget> m_mainWindow;
    QPointer<lumira::frmProgress> m_progress;
};

// Tables each section of a file may fill.
QStringList FacilityTables();
QStringList ReviewTables();

} // namespace exchange
