// The print selection dialog on a real CUPS queue: a scheduler of the test's own with a cups-pdf
// printer. A report printed from the dialog comes out as a PDF whose text is read back; the
// printer frame lists the queue and the fonts the system can print with; a queue that went away
// is told by name.
#include "../../support/PrivateCups.h"
#include "../ReviewFixture.h"
#include "PrinterChoice.h"
#include "designs/PrintFont.h"
#include "frmPrinting.h"
#include "modLMPrint.h"
#include "ui/MsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>

namespace {
const QString Queue = QStringLiteral("LumiraPDF");
const QString Shown = QStringLiteral("LumiraPDF (Lumira test PDF)");
} // namespace

class TestPrintCups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void printerListed();
    void printsThePMPOnTheQueue();
    void fontListFromTheSystem();
    void chosenFontReachesThePrintedText();
    void printerGoneIsToldByName();

private:
    template <class T> T* child(const char* name) const {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }
    // Text of the PDFs cups-pdf wrote since the test began.
    QString newPdfText();

    support::PrivateCups m_cups;
    QSet<QString> m_before;
    std::unique_ptr<QTemporaryDir> m_dir;
    frmPrinting* m_form = nullptr;
    QString m_review;
};

void TestPrintCups::initTestCase() {
    const QString missing = support::PrivateCups::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QString error;
    QVERIFY2(m_cups.start(&error), qPrintable(error));
    QVERIFY2(m_cups.addPdfQueue(Queue, QStringLiteral("Lumira test PDF"), &error),
             qPrintable(error));
    QCOMPARE(QPrinterInfo::availablePrinterNames(), QStringList{Queue});
}

void TestPrintCups::init() {
    QString error;
    QVERIFY2(m_cups.addPdfQueue(Queue, QStringLiteral("Lumira test PDF"), &error),
             qPrintable(error));
    m_before = support::PrivateCups::pdfFiles();
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = fixture::makeDatabase(m_dir->path(), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    {
        db::Database d;
        QVERIFY(d.open(path));
        m_review = fixture::addReview(d, fixture::addFacility(d, QStringLiteral("Wattle Lodge")),
                                      QStringLiteral("Quokkason"), QStringLiteral("Merle"));
        fixture::fillReview(d, m_review, false);
    }
    lmprint::state().programDir = m_dir->path();
    m_form = new frmPrinting;
    m_form->FinishStartUp();
}

void TestPrintCups::cleanup() {
    delete m_form;
    m_form = nullptr;
    lmprint::state().report.reset();
    lmprint::state().database.close();
    m_dir.reset();
    // What this test printed goes again.
    support::PrivateCups::removePdfsSince(m_before);
}

void TestPrintCups::cleanupTestCase() {
    m_cups.stop();
}

QString TestPrintCups::newPdfText() {
    return support::PrivateCups::pdfTextSince(m_before);
}

void TestPrintCups::printerListed() {
    auto* printer = child<QComboBox>("cboPrinter");
    QCOMPARE(printer->count(), 1);
    QCOMPARE(printer->currentText(), Shown);
    // A printer there: preview and print-all are the user's choice again.
    QVERIFY(child<QCheckBox>("chkPreview")->isEnabled());
    QVERIFY(child<QCheckBox>("chkPrintAll")->isEnabled());
    ui::ScriptedMessageBoxes messages;
    m_form->ShowPrintForm(m_review);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QVERIFY(child<QPushButton>("cmdPMP")->isEnabled());
    QTest::qWait(20);
    QVERIFY(messages.shown().isEmpty()); // no "no printers" warning
}

void TestPrintCups::printsThePMPOnTheQueue() {
    ui::ScriptedMessageBoxes messages;
    child<QCheckBox>("chkPreview")->setChecked(false);
    child<QCheckBox>("chkPrintAll")->setChecked(false);
    m_form->ShowPrintForm(m_review);
    QCOMPARE(m_form->list()->selectedItems().size(), 1);
    child<QPushButton>("cmdPMP")->click();
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.last().text));
    QTRY_VERIFY2_WITH_TIMEOUT(
        newPdfText().contains(QLatin1String("QUOKKASON"), Qt::CaseInsensitive),
        qPrintable(m_cups.log()), 60000);
    QVERIFY(newPdfText().contains(QLatin1String("Wattle Lodge")));
    // The progress lines are cleared once the run is through, and the dialog is idle again.
    QTRY_COMPARE(child<QLabel>("lblProgress1")->text(), QString());
    QVERIFY(child<QPushButton>("cmdClose")->isEnabled());
    QVERIFY(!child<QPushButton>("cmdStop")->isVisible());
}

void TestPrintCups::fontListFromTheSystem() {
    auto* font = child<QComboBox>("cboFont");
    auto* size = child<QComboBox>("cboFontSize");
    auto* sample = child<QLabel>("lblSample");
    m_form->ShowPrintForm(m_review);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    font->showPopup();
    font->hidePopup();
    QStringList fonts;
    for (int i = 0; i < font->count(); ++i)
        fonts << font->itemText(i);
    QCOMPARE(fonts.value(0), QStringLiteral(" <default>"));
    QVERIFY2(fonts.contains(QStringLiteral("DejaVu Sans")), qPrintable(fonts.join(", ")));
    QCOMPARE(fonts.count(QStringLiteral("DejaVu Sans")), 1);
    QCOMPARE(font->currentText(), QStringLiteral(" <default>"));
    QCOMPARE(size->currentText(), QStringLiteral("9"));
    QVERIFY(font->isEnabled() && size->isEnabled());
    QVERIFY(!sample->isVisible());

    font->setCurrentText(QStringLiteral("DejaVu Sans"));
    emit font->activated(font->currentIndex());
    size->setCurrentText(QStringLiteral("12"));
    emit size->activated(size->currentIndex());
    QVERIFY(sample->isVisible());
    QCOMPARE(sample->text(), QStringLiteral("AaBbGgQqYyZz"));
    QCOMPARE(sample->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(sample->font().pointSize(), 12);
    const QString shots = qEnvironmentVariable("LUMIRA_SHOTS");
    if (!shots.isEmpty()) {
        QVERIFY(child<QWidget>("fraPrinter")
                    ->grab()
                    .save(QDir(shots).filePath(QStringLiteral("frmPrinting_printer.png"))));
        QVERIFY(m_form->grab().save(QDir(shots).filePath(QStringLiteral("frmPrinting_cups.png"))));
    }
    // Opened again for the same printer, the list is not read again: the choice stays.
    font->showPopup();
    font->hidePopup();
    QCOMPARE(font->currentText(), QStringLiteral("DejaVu Sans"));

    font->setCurrentIndex(0);
    emit font->activated(0);
    QVERIFY(!sample->isVisible());
}

// The free text of the CMR is printed in the font chosen in the dialog, and in the designs' own
// without one.
void TestPrintCups::chosenFontReachesThePrintedText() {
    ui::ScriptedMessageBoxes messages;
    child<QCheckBox>("chkPreview")->setChecked(false);
    m_form->ShowPrintForm(m_review);
    auto* font = child<QComboBox>("cboFont");
    font->showPopup();
    font->hidePopup();
    QVERIFY(font->findText(QStringLiteral("DejaVu Serif")) > 0);
    font->setCurrentText(QStringLiteral("DejaVu Serif"));
    child<QComboBox>("cboFontSize")->setCurrentText(QStringLiteral("12"));
    child<QPushButton>("cmdCMR")->click();
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.last().text));
    QTRY_VERIFY_WITH_TIMEOUT(newPdfText().contains(QLatin1String("Oxybutynin")), 60000);
    QCOMPARE(lmprint::CurrentPrintFont().name, QStringLiteral("DejaVu Serif"));
    QCOMPARE(lmprint::CurrentPrintFont().size, 12);
    QString fonts;
    for (const QString& f : support::PrivateCups::pdfFiles())
        if (!m_before.contains(f))
            fonts += support::PrivateCups::run(QStringLiteral("pdffonts"), {f});
    QVERIFY2(fonts.contains(QLatin1String("DejaVuSerif")), qPrintable(fonts));
}

void TestPrintCups::printerGoneIsToldByName() {
    ui::ScriptedMessageBoxes messages;
    QCOMPARE(child<QComboBox>("cboPrinter")->currentText(), Shown);
    QVERIFY(m_cups.removeQueue(Queue));
    QTRY_VERIFY(QPrinterInfo::availablePrinterNames().isEmpty());
    QVERIFY(!m_form->SelectChosenPrinter());
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(messages.last().title, QStringLiteral("Lumira - Print Report"));
    QCOMPARE(messages.last().text,
             QStringLiteral("The printer \"LumiraPDF (Lumira test PDF)\" is no longer "
                            "available.\nPlease select a printer."));
    // The list was read again: no printer now, so preview is forced.
    QVERIFY(child<QCheckBox>("chkPreview")->isChecked());
    QVERIFY(!child<QCheckBox>("chkPreview")->isEnabled());
}

QTEST_MAIN(TestPrintCups)
#include "tst_print_cups.moc"
