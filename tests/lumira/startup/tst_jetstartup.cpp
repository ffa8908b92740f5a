// Databases of the earlier program's Access format met at start-up.
#include "../../support/SharedFiles.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/Version.h"
#include "startup/Databases.h"
#include "startup/JetConversion.h"
#include "startup/ShutDown.h"
#include "ui/MsgBox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumira;

namespace {

using support::fileHash;
using support::sharedMdb;

QString convertPrompt(const QStringList& paths) {
    QString s;
    for (const QString& p : paths)
        s += QStringLiteral("\nThe database %1 is kept in the Access (Jet) format.\nLumira will "
                            "convert it into its own format and keep the original, unchanged, "
                            "as %1.jet.\n")
                 .arg(p);
    return s + QStringLiteral("\nThis may take a few minutes.");
}

} // namespace

class tst_JetStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_ended = 0;

    QString file(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }

    // A data folder holding a copy of a shared Access file under the given name.
    bool makeFolder(const char* sharedName, const char* as) {
        m_dir = std::make_unique<QTemporaryDir>();
        state() = AppState();
        state().ProgramDir = m_dir->path();
        state().AppTitle = VersionTitle() + QStringLiteral(" - ");
        return QFile::copy(sharedMdb(QLatin1String(sharedName)), file(as)) &&
               QFile::setPermissions(file(as), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

private slots:
    void init() {
        m_ended = 0;
        setProcessEnd([this]() { ++m_ended; });
        if (!QFile::exists(sharedMdb(QStringLiteral("fruit.mdb"))))
            QSKIP("The Access test files are not on this machine.");
    }
    void cleanup() {
        ui::setMessageBoxHandler({});
        SystemParameters().close();
        ReviewsDb().close();
    }

    void nothingToConvert() {
        m_dir = std::make_unique<QTemporaryDir>();
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(ConvertJetDatabases(file("Lumira.mdb"), file("LMNotes.mdb")));
        QVERIFY(boxes.shown().isEmpty());
    }

    void cancelLeavesTheFile() {
        QVERIFY(makeFolder("fruit.mdb", "LMNotes.mdb"));
        const QByteArray before = fileHash(file("LMNotes.mdb"));
        ui::ScriptedMessageBoxes boxes;
        boxes.answer(ui::Answer::Cancel);
        QVERIFY(!ConvertJetDatabases(file("Lumira.mdb"), file("LMNotes.mdb")));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text, convertPrompt({file("LMNotes.mdb")}));
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira"));
        QCOMPARE(boxes.last().buttons, ui::Buttons::OkCancel);
        QCOMPARE(m_ended, 1);
        QCOMPARE(fileHash(file("LMNotes.mdb")), before);
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.mdb*")}, QDir::Files),
                 QStringList{"LMNotes.mdb"});
    }

    // The start-up converts the notes file and keeps the original beside it; the converted copy
    // is then checked like any notes database, and one without notes is refused by name.
    void startUpConvertsAndKeepsOriginal() {
        QVERIFY(makeFolder("fruit.mdb", "LMNotes.mdb"));
        QVERIFY(QFile::copy(
            QDir(QStringLiteral(LUMIRA_PROGRAM_DIR)).filePath(QStringLiteral("LMBlank.mdb")),
            file("LMBlank.mdb")));
        const QByteArray original = fileHash(sharedMdb(QStringLiteral("fruit.mdb")));
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(!InitialiseLumiraMDB());
        QCOMPARE(boxes.shown().size(), 2);
        QCOMPARE(boxes.shown().first().text, convertPrompt({file("LMNotes.mdb")}));
        QCOMPARE(boxes.last().text,
                 QStringLiteral("The database ") + file("LMNotes.mdb") +
                     QStringLiteral(" cannot be used: it has no table Notes.\n\nLumira has not "
                                    "changed it.\nPlease restore it from your latest backup, or "
                                    "contact Lumira support."));
        QCOMPARE(m_ended, 1);
        QCOMPARE(fileHash(file("LMNotes.mdb.jet")), original);
        QVERIFY(!QFile::exists(file("LMNotes.mdb.converting")));
        QVERIFY(!QFile::exists(file("LMNotes.mdb.converting.ldb")));
        db::Database notes;
        QVERIFY(notes.open(file("LMNotes.mdb")));
        QCOMPARE(notes.scalar(QStringLiteral("SELECT count(*) FROM Fruit")).toInt(), 37);
        QCOMPARE(notes.scalar(QStringLiteral("SELECT count(*) FROM [Muffin/Bread]")).toInt() > 0,
                 true);
    }

    // A second conversion never overwrites the copy an earlier one kept.
    void keptCopyIsNeverReplaced() {
        QVERIFY(makeFolder("testV1997.mdb", "Lumira.mdb"));
        QVERIFY(QFile::copy(sharedMdb(QStringLiteral("fruit.mdb")), file("Lumira.mdb.jet")));
        const QByteArray earlier = fileHash(file("Lumira.mdb.jet"));
        const QByteArray original = fileHash(file("Lumira.mdb"));
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(ConvertJetDatabases(file("Lumira.mdb"), file("LMNotes.mdb")));
        QVERIFY(boxes.last().text.contains(file("Lumira.mdb.2.jet")));
        QCOMPARE(fileHash(file("Lumira.mdb.jet")), earlier);
        QCOMPARE(fileHash(file("Lumira.mdb.2.jet")), original);
        QCOMPARE(JetKeepPath(file("Lumira.mdb")), file("Lumira.mdb.3.jet"));
    }

    void damagedFileIsLeftAndReported() {
        QVERIFY(makeFolder("testV2003.mdb", "Lumira.mdb"));
        {
            QFile f(file("Lumira.mdb"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(4096));
            f.seek(4096);
            f.write(QByteArray(4096, '\xff'));
        }
        const QByteArray before = fileHash(file("Lumira.mdb"));
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(!ConvertJetDatabases(file("Lumira.mdb"), file("LMNotes.mdb")));
        QCOMPARE(boxes.shown().size(), 2);
        const QString text = boxes.last().text;
        QVERIFY2(text.startsWith(QStringLiteral("Lumira could not convert the database ") +
                                 file("Lumira.mdb") + QStringLiteral(".\n")),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\n\nThe original file has not been changed.\nFor "
                                              "further assistance, contact Lumira support.")),
                 qPrintable(text));
        QCOMPARE(boxes.last().icon, ui::Icon::Warning);
        QCOMPARE(m_ended, 1);
        QCOMPARE(fileHash(file("Lumira.mdb")), before);
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.mdb*")}, QDir::Files),
                 QStringList{"Lumira.mdb"});
    }
};

QTEST_MAIN(tst_JetStartup)
#include "tst_jetstartup.moc"
