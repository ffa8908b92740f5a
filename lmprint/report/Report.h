#pragma once

#include "Formula.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QPrinter;

namespace db {
class Database;
}

// A small report engine: designs built in code from named sections holding field, text and
// subreport objects; data read through the database layer; a record selection formula;
// pages laid out once and drawn with QPainter on a printer or a PDF writer, or written as RTF.
namespace report {

class Report;
class Section;
struct Document;

// Sizes are in points (1/72 inch) throughout.
struct FontStyle {
    QString family = QStringLiteral("DejaVu Sans");
    qreal pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontStyle& o) const {
        return family == o.family && pointSize == o.pointSize && bold == o.bold &&
               italic == o.italic;
    }
};

enum class ObjectKind { Field, Text, Subreport };
enum class Border { None, Box, Below, Above };

class ReportObject {
public:
    virtual ~ReportObject() = default;
    ObjectKind kind() const { return m_kind; }

    QString name;
    bool hidden = false;
    // Place in the section: objects with the same row number share a line band; x and width
    // are measured from the left margin (of the subreport, inside one); width 0 runs to the
    // right margin.
    int row = 0;
    qreal x = 0;
    qreal width = 0;
    qreal minHeight = 0; // e.g. room to write by hand
    FontStyle font;
    Qt::Alignment align = Qt::AlignLeft;
    Border border = Border::None;
    bool shaded = false;
    qreal inset = 0; // text kept this far from the cell's sides (boxed cells have their own)

protected:
    explicit ReportObject(ObjectKind kind) : m_kind(kind) {}

private:
    ObjectKind m_kind;
};

class TextObject : public ReportObject {
public:
    TextObject() : ReportObject(ObjectKind::Text) {}
    QString text;
};

// Values only known when a page is drawn.
enum class Special { None, PageNumber, PageNofM, PrintDate, RecordCount };

using FormulaFunction = std::function<QVariant(const RecordValues&)>;

class FieldObject : public ReportObject {
public:
    enum class Source { Database, Parameter, Formula, Special };
    FieldObject() : ReportObject(ObjectKind::Field) {}

    Source source = Source::Database;
    QString reference; // Database: "table.field"; Parameter: its name
    FormulaFunction formula;
    Special special = Special::None;

    // The current value: set for each record (or page) before the section's format event.
    QVariant value;

    // A caption printed in its own cell at x, the value then starting labelWidth further on;
    // both go when the field is hidden or suppressed.
    QString label;
    qreal labelWidth = 0;
    FontStyle labelFont;

    QString prefix;    // printed before a value that is not empty
    QString emptyText; // printed instead of an empty value
    bool suppressIfEmpty = false;
    bool freeText = false; // long free text, where the chosen print font goes
    QString dateFormat = QStringLiteral("d MMM yyyy");

    // The value as printed (without prefix).
    QString valueText() const;
    bool isEmptyValue() const;
    // What the field prints: prefix + value, the empty text, or nothing.
    QString displayText() const;
};

class SubreportObject : public ReportObject {
public:
    SubreportObject();
    ~SubreportObject() override;
    Report* openSubreport() const { return m_subreport.get(); }
    void setSubreport(std::unique_ptr<Report> subreport);

    QString linkFrom; // "table.field" of the parent's record
    QString linkTo;   // field of the subreport's first table

private:
    std::unique_ptr<Report> m_subreport;
};

enum class SectionKind { PageHeader, ReportHeader, Body, ReportFooter, PageFooter, NoData };

class Section {
public:
    Section(Report* report, const QString& name, SectionKind kind);
    ~Section();

    QString name() const { return m_name; }
    SectionKind kind() const { return m_kind; }
    Report* report() const { return m_report; }

    bool hidden = false;
    bool newPageBefore = false;
    bool newPageAfter = false;
    bool resetPageNumberAfter = false;
    bool keepTogether = false;    // starts a new page rather than split, when it fits on one
    bool repeatOnNewPage = false; // subreport column headings: drawn again on each new page
    qreal spaceBefore = 0;
    // Rows whose band keeps with the next one (headings).
    QList<int> keepWithNextRows;
    // Extra space above a row of the section.
    QHash<int, qreal> rowSpaceBefore;

    const std::vector<std::unique_ptr<ReportObject>>& objects() const { return m_objects; }
    template <class T> T* add(const QString& objectName, int row) {
        auto o = std::make_unique<T>();
        o->name = objectName;
        o->row = row;
        T* raw = o.get();
        m_objects.push_back(std::move(o));
        return raw;
    }
    ReportObject* object(const QString& objectName) const;
    FieldObject* field(const QString& objectName) const;

    // Raised each time an instance of the section is laid out, before it is drawn.
    using FormatHandler = std::function<void(Section&)>;
    void onFormat(FormatHandler handler) { m_handlers.push_back(std::move(handler)); }
    void raiseFormat();

private:
    Report* m_report;
    QString m_name;
    SectionKind m_kind;
    std::vector<std::unique_ptr<ReportObject>> m_objects;
    std::vector<FormatHandler> m_handlers;
};

struct TableLocation {
    QString name;        // as the design and its fields call it
    QString location;    // database file
    QString subLocation; // table in that file
    QString connect;
};

// A table joined to the report's first one: for each record, the row of `table` whose
// `toField` equals the record's `fromTable.fromField` (Nulls when none).
struct TableLink {
    QString fromTable, fromField, table, toField;
};

struct Parameter {
    QString name; // without "?"
    QString value;
    bool hasValue = false;
};

struct PrintingStatus {
    int recordsDone = 0;
    int recordsTotal = 0;
    bool completed = true;
};

// An engine failure: a number, a description, and the system's error code when there is one.
struct EngineError {
    int number = 0;
    QString description;
    int systemError = 0;
    bool isSet() const { return number != 0; }
};

enum ErrorNumber {
    kErrFormula = 501,   // the selection formula cannot be read or names an unknown field
    kErrDatabase = 502,  // a table could not be opened or read
    kErrFile = 503,      // the export file could not be written
    kErrCancelled = 504, // printing was cancelled
    kErrParameter = 505, // a parameter needs a value and none was given
    kErrPrinter = 506,   // the printer could not be used
    kErrFormat = 507     // unknown export format
};

enum class ExportFormat { Pdf, Rtf };

class Report {
public:
    explicit Report(const QString& title);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString title() const { return m_title; }

    // Sections, in print order.
    Section* addSection(const QString& name, SectionKind kind);
    const std::vector<std::unique_ptr<Section>>& sections() const { return m_sections; }
    Section* section(const QString& name) const;
    // Subreports of every section, this level only.
    QList<SubreportObject*> subreportObjects() const;

    // Tables: the first is the one records come from.
    QList<TableLocation>& tables() { return m_tables; }
    const QList<TableLocation>& tables() const { return m_tables; }
    QList<TableLink>& links() { return m_links; }
    // Record order: "table.field" texts.
    QStringList sortFields;

    // Parameters by name; "?Pharmacy" and "Pharmacy" are the same one.
    void addParameter(const QString& name);
    QList<Parameter>& parameters() { return m_parameters; }
    Parameter* parameter(const QString& name);
    bool parameterPrompting() const { return m_prompting; }
    void setParameterPrompting(bool on) { m_prompting = on; }
    // Asks the user for a parameter's value; false cancels. Called only while prompting is on
    // and the parameter has no value.
    using Prompter = std::function<bool(const QString& name, QString* value)>;
    void setPrompter(Prompter prompter) { m_prompter = std::move(prompter); }

    // The record selection formula. False (and the report selects nothing) when it cannot be
    // read; lastError() then says why.
    bool setRecordSelectionFormula(const QString& text);
    QString recordSelectionFormula() const { return m_formula.text(); }

    // Drops data read earlier; the next run reads the database again.
    void refresh();
    // Checks that every table (and every subreport's) can be found at its location.
    bool verifyDatabase();
    // Reads the selected records now (a run reads them when not done yet).
    bool readRecords();
    int recordCount() const { return int(m_records.size()); }
    const std::vector<RecordValues>& records() const { return m_records; }

    // Lays out every page; null on failure (lastError()).
    std::unique_ptr<Document> layout();

    // Prints on the process's current printer (setCurrentPrinterName), without prompting.
    bool printOut(int copies);
    // Prints on a printer set up by the caller.
    bool printTo(QPrinter& printer, int copies);
    bool exportToFile(ExportFormat format, const QString& path);

    PrintingStatus printingStatus() const { return m_status; }
    void cancelPrinting() { m_cancel = true; }
    // Called between records and pages of a run, so a window can repaint and take a Stop.
    void setYield(std::function<void()> yield) { m_yield = std::move(yield); }

    const EngineError& lastError() const { return m_error; }

    // Subreports: the report and record they are printed for.
    Report* parentReport() const { return m_parent; }
    // Rows of this (sub)report's first table for one value of its link field.
    bool readSubreportRows(const QString& linkTo, const QVariant& key,
                           std::vector<RecordValues>* rows);
    // The ORDER BY fields of a subreport's rows.
    QStringList rowOrder;

    // Internal, used by layout.
    void setError(int number, const QString& description, int systemError = 0);
    void clearError() { m_error = EngineError(); }
    void assignValues(const RecordValues& record, SectionKind kind);
    bool isCancelled() const { return m_cancel; }
    void yieldNow();
    void setStatus(int done, int total, bool completed);

private:
    db::Database* connection(const QString& location);
    bool readTable(db::Database& database, const QString& table, const QString& where,
                   const QVariantList& params, const QString& orderBy,
                   std::vector<RecordValues>* rows, const QString& prefix);
    bool fieldsOf(const TableLocation& table, QStringList* fields);
    bool promptForParameters();
    bool render(QPrinter* printer, const QString& pdfPath, int copies);
    Report* root();
    // Subreports find their connections and parameters through the report above them.
    void adoptSubreports();

    QString m_title;
    std::vector<std::unique_ptr<Section>> m_sections;
    QList<TableLocation> m_tables;
    QList<TableLink> m_links;
    QList<Parameter> m_parameters;
    bool m_prompting = true;
    Prompter m_prompter;
    Formula m_formula;
    bool m_formulaOk = true;
    QString m_formulaError;

    std::vector<RecordValues> m_records;
    bool m_haveRecords = false;
    QHash<QString, std::vector<RecordValues>> m_rowCache;
    std::map<QString, std::unique_ptr<db::Database>> m_connections;

    PrintingStatus m_status;
    bool m_cancel = false;
    std::function<void()> m_yield;
    EngineError m_error;
    Report* m_parent = nullptr;
};

// The printer printOut uses: a CUPS queue name; empty means the system's default.
void setCurrentPrinterName(const QString& name);
QString currentPrinterName();

} // namespace report
