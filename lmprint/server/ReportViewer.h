#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;

namespace report {
class Report;
struct Document;
} // namespace report

class ReportPageView;

// The report viewer: a prepared report shown page by page, with its print and export buttons.
class ReportViewer : public QWidget {
    Q_OBJECT
public:
    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    // The report to show (not owned); null forgets it and the pages laid out from it.
    void ReportSource(report::Report* report);
    report::Report* reportSource() const { return m_report; }
    // Lays the report out and shows its first page; false (nothing shown) when it cannot.
    bool ViewReport();

    const report::Document* document() const { return m_doc.get(); }
    int pageCount() const;
    int currentPage() const { return m_page; } // 0-based
    void showPage(int page);

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    // Raised when the user presses the buttons; a handler that clears *useDefault declines the
    // viewer's own handling (printing on the current printer, saving a PDF).
    void PrintButtonClicked(bool* useDefault);
    void ExportButtonClicked(bool* useDefault);

private:
    void updatePageControls();
    void applyZoom();
    void defaultExport();

    report::Report* m_report = nullptr;
    std::unique_ptr<report::Document> m_doc;
    int m_page = 0;
    QAction* m_actPrint;
    QAction* m_actExport;
    QAction* m_actFirst;
    QAction* m_actPrevious;
    QAction* m_actNext;
    QAction* m_actLast;
    QLabel* m_lblPage;
    QComboBox* m_cboZoom;
    QScrollArea* m_scroll;
    ReportPageView* m_view;
};
