/*
 * Tests the general helpers: the UnTrap.log log and its roll-over, permissions and silent
 * failures; choice of the data folder; GUID texts; SQL text pieces; drug lookup keys; numeric key
 * filtering and checks; the busy pointer; the progress window and load progress; and window
 * placement. Before each test, init makes a fresh temporary folder the program folder, resets the
 * shared AppState and fixes the clock at 5 Mar 2024 14:07:09, so logLine can predict each log line
 * exactly. main also serves as a child process: with kGuidFailureChild set it runs
 * guidFailureChild instead of the tests, so one test can watch NewGuidText end a separate process.
 */
#include "../support/AsNobody.h"
#include "helpers/AppState.h"
#include "helpers/DataFolder.h"
#include "helpers/DrugLookupKey.h"
#include "helpers/ErrorLog.h"
#include "helpers/FormPlacement.h"
#include "helpers/KeyRules.h"
#include "helpers/LoadProgress.h"
#include "helpers/NewGuidText.h"
#include "helpers/SqlText.h"
#include "helpers/clsShowHourglass.h"
#include "helpers/frmProgress.h"

#include "db/DbError.h"
#include "sys/Clock.h"
#include "sys/LocaleText.h"
#include "ui/MsgBox.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <memory>

#include <sys/stat.h>

using namespace lumira;

namespace {

// Name of the environment variable that newGuidTextFailureEndsProcess sets for its child and main
// checks at start-up.
const char* const kGuidFailureChild = "LUMIRA_GUID_FAILURE_CHILD";

// Returns "<missing>" when the file cannot be opened, so a missing file never compares equal to an
// empty expected content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// lstat does not follow symbolic links, so this reports the mode of the path itself. Masking with
// 07777 keeps only the permission bits, and 0 means the path could not be read.
mode_t modeOf(const QString& path) {
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// QVERIFY and QCOMPARE return from this helper, not the calling test; the failure is still
// recorded.
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), qint64(content.size()));
}

} // namespace

class TestHelpers : public QObject {
    Q_OBJECT

private:
    // A new QTemporaryDir per test; replacing it in init deletes the previous test's folder and
    // its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    const QDateTime m_now{QDate(2024, 3, 5), QTime(14, 7, 9)};

    // The line LogLine writes for text at m_now.
    QByteArray logLine(const QString& text) const {
        return (sys::GeneralDateText(m_now) + '\t' + text + '\n').toUtf8();
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        state() = AppState();
        // LogLine writes into ProgramDir, so every log file in these tests lands in the temporary
        // folder.
        state().ProgramDir = m_dir->path();
        const QDateTime now = m_now;
        sys::setClock([now] { return now; });
    }

    void cleanup() {
        sys::setClock({});
        // Drops any scripted GUID generator that a test installed.
        setGuidGenerator({});
        state() = AppState();
    }

    // ---- Log --------------------------------------------------------------------------------

    void logLineAppendsToUnTrapLog() {
        // Two lines go to UnTrap.log in order, and a small log never creates UnTrap2.log.
        LogLine(QStringLiteral("Lumira Vers 1.0.0 - started"));
        LogLine(QStringLiteral("second"));
        QCOMPARE(LogFilePath(), m_dir->filePath("UnTrap.log"));
        QCOMPARE(readAll(m_dir->filePath("UnTrap.log")),
                 logLine("Lumira Vers 1.0.0 - started") + logLine("second"));
        QVERIFY(!QFile::exists(m_dir->filePath("UnTrap2.log")));
        // The time ends with its seconds: no time-zone name after it.
        const QByteArray seconds = QLocale::system().toString(m_now.time(), "ss").toUtf8();
        QVERIFY(readAll(m_dir->filePath("UnTrap.log")).contains(seconds + "\tsecond\n"));
    }

    // The size is checked before writing. A log of exactly 100000 bytes gets the new line
    // appended, while one of 100001 bytes replaces UnTrap2.log and the new UnTrap.log holds only
    // the new line.
    void logRollsOverAboveLimit_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("rolls");
        QTest::newRow("exactly 100000 bytes stays") << 100000 << false;
        QTest::newRow("100001 bytes moves") << 100001 << true;
    }
    void logRollsOverAboveLimit() {
        QFETCH(int, size);
        QFETCH(bool, rolls);
        const QByteArray big(size, 'x');
        writeFile(m_dir->filePath("UnTrap.log"), big);
        writeFile(m_dir->filePath("UnTrap2.log"), "older log\n");

        LogLine(QStringLiteral("next"));

        if (rolls) {
            QCOMPARE(readAll(m_dir->filePath("UnTrap2.log")), big);
            QCOMPARE(readAll(m_dir->filePath("UnTrap.log")), logLine("next"));
        } else {
            QCOMPARE(readAll(m_dir->filePath("UnTrap2.log")), QByteArray("older log\n"));
            QCOMPARE(readAll(m_dir->filePath("UnTrap.log")), big + logLine("next"));
        }
    }

    // Each setup leaves the log unwritable in a different way; logging must return without
    // touching existing files or creating folders.
    void logFailuresAreIgnored_data() {
        QTest::addColumn<QString>("setup");
        QTest::newRow("program folder is a file") << "folder-is-file";
        QTest::newRow("program folder missing") << "folder-missing";
        QTest::newRow("log is a folder") << "log-is-folder";
        QTest::newRow("no program folder set") << "no-folder";
    }
    void logFailuresAreIgnored() {
        QFETCH(QString, setup);
        const QString file = m_dir->filePath("plain");
        if (setup == "folder-is-file") {
            writeFile(file, "content");
            state().ProgramDir = file;
        } else if (setup == "folder-missing") {
            state().ProgramDir = m_dir->filePath("nowhere/deeper");
        } else if (setup == "log-is-folder") {
            QVERIFY(QDir(m_dir->path()).mkdir("UnTrap.log"));
        } else {
            state().ProgramDir.clear();
        }
        // LogError is exercised on the same unwritable setups as LogLine.
        db::Error err;
        err.number = 3022;
        err.text = QStringLiteral("duplicate");

        LogLine(QStringLiteral("lost"));
        LogError(QStringLiteral("frmLoad.Activate: Load begin"), err);

        if (setup == "folder-is-file")
            QCOMPARE(readAll(file), QByteArray("content"));
        // A missing program folder must not be created, not even its first level.
        QVERIFY(!QFileInfo::exists(m_dir->filePath("nowhere")));
        if (setup == "log-is-folder")
            QVERIFY(QFileInfo(m_dir->filePath("UnTrap.log")).isDir());
        // A failed write must not trigger a roll-over either.
        QVERIFY(!QFileInfo::exists(m_dir->filePath("UnTrap2.log")));
    }

    // The log names patients: only its user may read it, however it came to be.
    void logIsTheUsersAlone() {
        // A newly created log is owner read and write only, even with an older UnTrap2.log beside
        // it.
        writeFile(m_dir->filePath("UnTrap2.log"), "older log\n");
        LogLine(QStringLiteral("new log"));
        QCOMPARE(modeOf(m_dir->filePath("UnTrap.log")), mode_t(0600));
        // A log an earlier version left readable by others is tightened before the next line.
        QVERIFY(QFile::setPermissions(m_dir->filePath("UnTrap.log"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther));
        // Opening the existing file with Truncate keeps its permissions, so the oversized log is
        // still readable by others when LogLine rolls it over.
        writeFile(m_dir->filePath("UnTrap.log"), QByteArray(100001, 'x'));
        LogLine(QStringLiteral("rolled"));
        QCOMPARE(modeOf(m_dir->filePath("UnTrap.log")), mode_t(0600));
        // The rolled file keeps 0600 too, so tightening happens before the rename.
        QCOMPARE(modeOf(m_dir->filePath("UnTrap2.log")), mode_t(0600));
    }

    // ---- Data folder ------------------------------------------------------------------------

    void dataFolder_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<QString>("expected"); // "program", "user" or "none"
        QTest::newRow("writable program folder") << "plain" << false << "program";
        QTest::newRow("installed: program folder not writable") << "plain" << true << "user";
        QTest::newRow("not writable but holding the reviews database")
            << "holds reviews" << true << "program";
        QTest::newRow("no program folder") << "missing" << false << "none";
    }
    // The home folder is owned by the AsNobody user and the temporary folder is opened to 0755, so
    // that user can reach both. With XDG_DATA_HOME pointed at home/share, the expected user folder
    // is home/share/Lumira. As that user, a program folder the test created itself is not
    // writable; the folder is still chosen when it already holds the reviews database.
    void dataFolder() {
        QFETCH(QString, setup);
        QFETCH(bool, asNobody);
        QFETCH(QString, expected);
        const QString home = m_dir->filePath("home");
        QVERIFY(QDir().mkpath(home));
        QCOMPARE(::chown(QFile::encodeName(home).constData(), AsNobody::kUid, AsNobody::kGid), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
        const QString program = m_dir->filePath("program");
        if (setup != QLatin1String("missing"))
            QVERIFY(QDir().mkpath(program));
        if (setup == QLatin1String("holds reviews"))
            writeFile(m_dir->filePath("program/Lumira.mdb"), "x");
        const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/share")));
        state().ProgramDir = program;
        QString folder;
        QString error;
        {
            std::unique_ptr<AsNobody> nobody;
            if (asNobody)
                nobody = std::make_unique<AsNobody>();
            // If AsNobody could not switch user, nothing runs, folder and error stay empty, and
            // the test is skipped below.
            if (!nobody || nobody->active()) {
                folder = DataFolder();
                error = DataFolderError();
                // Logging runs under the same identity, so the log should land in whichever folder
                // was chosen.
                LogLine(QStringLiteral("here"));
            }
        }
        // Restores the caller's XDG_DATA_HOME before any check can return early.
        qputenv("XDG_DATA_HOME", oldXdg);
        if (asNobody && folder.isEmpty() && error.isEmpty())
            QSKIP("acting as an ordinary user needs root");

        const QString user = home + QStringLiteral("/share/Lumira");
        if (expected == QLatin1String("program")) {
            QCOMPARE(folder, program);
        } else if (expected == QLatin1String("user")) {
            QCOMPARE(folder, user);
            // A user data folder is created for its owner only.
            QCOMPARE(modeOf(user), mode_t(0700));
        } else {
            QCOMPARE(folder, QString());
            QVERIFY(!error.isEmpty());
        }
        if (!folder.isEmpty())
            QCOMPARE(LogFilePath(), folder + QStringLiteral("/UnTrap.log"));
        // A log is expected in the program folder only when it was chosen and writable. The "holds
        // reviews" row picks it as the AsNobody user, who cannot write there, so no log appears.
        QCOMPARE(QFileInfo::exists(program + QStringLiteral("/UnTrap.log")),
                 expected == QLatin1String("program") && !asNobody);
        QCOMPARE(QFileInfo::exists(user + QStringLiteral("/UnTrap.log")),
                 expected == QLatin1String("user"));
    }

    // UnTrap2.log is made a folder with something inside, so the roll-over cannot replace it; the
    // new line must still be appended to the oversized log.
    void logKeepsWritingWhenRollOverIsBlocked() {
        // An old log that cannot be replaced must not cost the new line.
        QVERIFY(QDir(m_dir->path()).mkpath("UnTrap2.log/inside"));
        const QByteArray big(100001, 'x');
        writeFile(m_dir->filePath("UnTrap.log"), big);
        LogLine(QStringLiteral("kept"));
        QCOMPARE(readAll(m_dir->filePath("UnTrap.log")), big + logLine("kept"));
    }

    // Error number 0 logs nothing. Each engine error follows on its own line after four tabs as
    // "DBEngine source: number, text".
    void logError_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("engineErrors");
        QTest::addColumn<QString>("expected"); // empty: nothing logged
        QTest::newRow("no pending error") << 0 << 0 << QString();
        QTest::newRow("error without engine errors")
            << 3044 << 0 << QStringLiteral("frmLoad.InitialiseLumiraMDB: 3044, Cannot open");
        QTest::newRow("two engine errors")
            << 3044 << 2
            << QStringLiteral("frmLoad.InitialiseLumiraMDB: 3044, Cannot open\n"
                              "\t\t\t\tDBEngine SQLite: 14, unable to open database file\n"
                              "\t\t\t\tDBEngine QSQLITE: 2, Error opening database");
    }
    void logError() {
        QFETCH(int, number);
        QFETCH(int, engineErrors);
        QFETCH(QString, expected);
        db::Error err;
        err.number = number;
        err.text = QStringLiteral("Cannot open");
        const QList<db::EngineError> engine{{"SQLite", 14, "unable to open database file"},
                                            {"QSQLITE", 2, "Error opening database"}};
        // mid(0, n) keeps the first n engine errors.
        err.engineErrors = engine.mid(0, engineErrors);

        LogError(QStringLiteral("frmLoad.InitialiseLumiraMDB"), err);

        // Nothing pending means no log file is created at all.
        if (expected.isEmpty())
            QVERIFY(!QFile::exists(m_dir->filePath("UnTrap.log")));
        else
            QCOMPARE(readAll(m_dir->filePath("UnTrap.log")), logLine(expected));
    }

    // ---- Identifier texts -------------------------------------------------------------------

    void guidTextByteOrder_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // Each expected text reverses the first four bytes and each following pair, so 00 01 02 03
        // gives 03020100 and 08 09 gives 0908. Hex digits are upper case and every byte keeps its
        // leading zero.
        QTest::newRow("counting bytes") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
                                        << "03020100-0504-0706-0908-0B0A0F0E0D0C";
        QTest::newRow("falling bytes") << QByteArray::fromHex("ffeeddccbbaa99887766554433221100")
                                       << "CCDDEEFF-AABB-8899-6677-445500112233";
        QTest::newRow("zero padding") << QByteArray::fromHex("0a0000000b000c000d000e000f000000")
                                      << "0000000A-000B-000C-000D-000E0000000F";
    }
    void guidTextByteOrder() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(GuidTextFromBytes(bytes), expected);
    }

    void guidTextOfQUuid() {
        // The same uuid text must come from GuidText and from NewGuidText once the generator is
        // scripted to return it.
        const QUuid u(0x01234567, 0x89ab, 0xcdef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef);
        QCOMPARE(GuidText(u), QStringLiteral("01234567-89AB-CDEF-2301-6745EFCDAB89"));
        setGuidGenerator([u] { return u; });
        QCOMPARE(NewGuidText(), QStringLiteral("01234567-89AB-CDEF-2301-6745EFCDAB89"));
    }

    // Fresh texts must be upper-case hex in 8-4-4-4-12 groups, and two calls must differ.
    void newGuidTextShape() {
        static const QRegularExpression shape(
            "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
        const QString a = NewGuidText();
        const QString b = NewGuidText();
        QVERIFY2(shape.match(a).hasMatch(), qPrintable(a));
        QVERIFY2(shape.match(b).hasMatch(), qPrintable(b));
        QVERIFY(a != b);
    }

    // Runs this test binary again with kGuidFailureChild set and waits up to 30 seconds. The child
    // must exit normally with a non-zero code after printing exactly one critical OK message line
    // and no "returned" line, so NewGuidText ended the process instead of returning.
    void newGuidTextFailureEndsProcess() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kGuidFailureChild, "1");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY(child.exitCode() != 0);
        QCOMPARE(out,
                 QStringLiteral("message|Windows could not create a GUID|Lumira|critical|ok\n"));
    }

    // ---- SQL text pieces ----------------------------------------------------------------------

    void quoteId() {
        // QuoteId wraps the text in single quotes.
        QCOMPARE(QuoteId(QStringLiteral("AB")), QStringLiteral("'AB'"));
        QCOMPARE(QuoteId(QStringLiteral("03020100-0504-0706-0908-0B0A0F0E0D0C")),
                 QStringLiteral("'03020100-0504-0706-0908-0B0A0F0E0D0C'"));
    }

    // A literal is "#d Mon yyyy#" with English month names and no time, even while the default
    // locale is German. The default is restored before comparing, because a failing QCOMPARE
    // returns at once and would leave German set for later tests.
    void dateLiteralIgnoresLocale_data() {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("March") << QDateTime(QDate(2004, 3, 5), QTime()) << "#5 Mar 2004#";
        QTest::newRow("May") << QDateTime(QDate(2021, 5, 9), QTime(23, 59)) << "#9 May 2021#";
        QTest::newRow("October") << QDateTime(QDate(2020, 10, 1), QTime(8, 0)) << "#1 Oct 2020#";
        QTest::newRow("December") << QDateTime(QDate(1999, 12, 31), QTime()) << "#31 Dec 1999#";
    }
    void dateLiteralIgnoresLocale() {
        QFETCH(QDateTime, value);
        QFETCH(QString, expected);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString fromDateTime = DateLiteral(value);
        const QString fromDate = DateLiteral(value.date());
        QLocale::setDefault(before);
        QCOMPARE(fromDateTime, expected);
        QCOMPARE(fromDate, expected);
    }

    // Blank means no value, a null value of any type, or empty text. A space, zero and false are
    // values.
    void isBlank_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("blank");
        QTest::newRow("no value") << QVariant() << true;
        QTest::newRow("Null text") << QVariant(QMetaType::fromType<QString>()) << true;
        QTest::newRow("Null number") << QVariant(QMetaType::fromType<int>()) << true;
        QTest::newRow("empty text") << QVariant(QString("")) << true;
        QTest::newRow("space") << QVariant(QString(" ")) << false;
        QTest::newRow("zero") << QVariant(0) << false;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("date") << QVariant(QDate(2004, 3, 5)) << false;
    }
    void isBlank() {
        QFETCH(QVariant, value);
        QFETCH(bool, blank);
        QCOMPARE(IsBlank(value), blank);
    }

    // FileExists is true for a folder as well as a file, and false for an empty path.
    void fileExists() {
        const QString file = m_dir->filePath("Lumira.mdb");
        writeFile(file, "x");
        QVERIFY(FileExists(file));
        QVERIFY(FileExists(m_dir->path()));
        QVERIFY(!FileExists(m_dir->filePath("LMNotes.mdb")));
        QVERIFY(!FileExists(QString()));
    }

    // ---- Drug lookup key --------------------------------------------------------------------

    void drugLookupKey_data() {
        // The key is lower case. Strength numbers and units, bracketed parts and some words are
        // dropped, runs of one letter keep a single letter, and the result is cut to 50
        // characters. The rows pin exact outputs: "Coffee" gives "cofe", "Zzz tablets" gives
        // "tablets", and a name of digits gives an empty key.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("strength dropped") << "Aspirin 300mg tablets"
                                          << "aspirin tablets";
        QTest::newRow("lone unit letter") << "Calcium 1.2 g tablet"
                                          << "calcium tablet";
        QTest::newRow("doubled letters") << "Coffee"
                                         << "cofe";
        QTest::newRow("bracketed part") << "Panadol Osteo (paracetamol) 665mg"
                                        << "panadol osteo";
        QTest::newRow("injection shortened") << "Heparin injection 5000 units"
                                             << "heparin nj units";
        QTest::newRow("unclosed bracket ends the walk") << "Brufen (ibuprofen 200 tabs"
                                                        << "brufen";
        QTest::newRow("run keeps one letter") << "Ferrous Sulphate"
                                              << "ferous sulphate";
        QTest::newRow("run of a whole word") << "Zzz tablets"
                                             << "tablets";
        QTest::newRow("one-letter key cleared") << "A tablets"
                                                << "tablets";
        QTest::newRow("trailing unit letter") << "Calcium 600 g"
                                              << "calcium";
        QTest::newRow("trailing litre") << "Water 1 l"
                                        << "water";
        QTest::newRow("words removed") << "Aspirin chewable 100 mg blister"
                                       << "aspirin";
        QTest::newRow("units removed") << "Zinc 50 mg/ml"
                                       << "zinc";
        QTest::newRow("microgram before mg") << "Vitamin B12 1000microgram injection"
                                             << "vitamin b nj";
        QTest::newRow("for and syringe") << "Insulin for injection syringe"
                                         << "insulinj syng";
        QTest::newRow("hyphen breaks words") << "Nitrolingual-spray"
                                             << "nitrolingual spray";
        QTest::newRow("quotes break words") << "Sandoz \"Brand\" 'Fort'"
                                            << "sandoz brand fort";
        QTest::newRow("cut at 50") << "Abcdefghij Klmnopqrst Uvwxyzabcd Efghijklmn Opqrstuvwx Yz"
                                   << "abcdefghij klmnopqrst uvwxyzabcd efghijklmn opqrst";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("digits only") << "1000"
                                     << "";
    }
    void drugLookupKey() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(DrugLookupKey(name), key);
    }

    // ---- Number keys and values -------------------------------------------------------------

    void numericKeyFilter_data() {
        // Digits 0 to 9 and backspace always pass. A dot or minus passes only when its flag is
        // set, and any other character fails, including a non-ASCII digit.
        QTest::addColumn<QChar>("key");
        QTest::addColumn<bool>("dot");
        QTest::addColumn<bool>("minus");
        QTest::addColumn<bool>("passes");
        QTest::newRow("digit") << QChar('7') << false << false << true;
        QTest::newRow("zero") << QChar('0') << false << false << true;
        QTest::newRow("backspace") << QChar('\b') << false << false << true;
        QTest::newRow("dot allowed") << QChar('.') << true << false << true;
        QTest::newRow("dot refused") << QChar('.') << false << true << false;
        QTest::newRow("minus allowed") << QChar('-') << false << true << true;
        QTest::newRow("minus refused") << QChar('-') << true << false << false;
        QTest::newRow("letter") << QChar('a') << true << true << false;
        QTest::newRow("comma") << QChar(',') << true << true << false;
        QTest::newRow("plus") << QChar('+') << true << true << false;
        QTest::newRow("space") << QChar(' ') << true << true << false;
        QTest::newRow("other digit") << QChar(0x0663) << true << true << false;
    }
    void numericKeyFilter() {
        QFETCH(QChar, key);
        QFETCH(bool, dot);
        QFETCH(bool, minus);
        QFETCH(bool, passes);
        QCOMPARE(NumericKeyFilter(key, dot, minus), passes);
    }

    void numericKeyFilterOnLineEdit_data() {
        QTest::addColumn<bool>("dot");
        QTest::addColumn<bool>("minus");
        QTest::addColumn<QString>("expected");
        QTest::newRow("digits only") << false << false << "1244";
        QTest::newRow("dots") << true << false << "1.2.44";
        QTest::newRow("minus") << false << true << "1-244";
    }
    // Typing "1a.-2 .x45" keeps "1245" when only digits pass, "1.2.45" with dots, or "1-245" with
    // minus. Backspace removes the 5, Left moves the caret before the 4, and the typed 4 gives
    // "1244", "1.2.44" or "1-244".
    void numericKeyFilterOnLineEdit() {
        QFETCH(bool, dot);
        QFETCH(bool, minus);
        QFETCH(QString, expected);
        QLineEdit box;
        InstallNumericKeyFilter(&box, dot, minus);
        QTest::keyClicks(&box, "1a.-2 .x45");
        QTest::keyClick(&box, Qt::Key_Backspace); // backspace passes
        QTest::keyClick(&box, Qt::Key_Left);      // so do keys that type nothing
        QTest::keyClicks(&box, "4");
        QCOMPARE(box.text(), expected);
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier); // shortcuts pass: select all
        QCOMPARE(box.selectedText(), expected);
    }

    // Surrounding spaces are ignored, but the whole text must be one number above zero; trailing
    // words, zero, negatives, inf and nan fail.
    void isPositiveNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("positive");
        QTest::newRow("whole") << "2" << true;
        QTest::newRow("fraction") << "0.001" << true;
        QTest::newRow("spaces around") << " 2.5 " << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("letters") << "x" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("number then text") << "5 packs" << false;
        QTest::newRow("infinity") << "inf" << false;
        QTest::newRow("not a number") << "nan" << false;
    }
    void isPositiveNumber() {
        QFETCH(QString, text);
        QFETCH(bool, positive);
        QCOMPARE(IsPositiveNumber(text), positive);
    }

    // A range is two numbers above zero joined by a minus, with optional spaces around it. A
    // single number also passes, but zero anywhere, an open end, a third part or a doubled minus
    // fails.
    void isPositiveRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("positive");
        QTest::newRow("range") << "2-3" << true;
        QTest::newRow("fractional range") << "1.5-2.5" << true;
        QTest::newRow("spaced range") << "2 - 3" << true;
        QTest::newRow("zero start") << "0-3" << false;
        QTest::newRow("zero end") << "2-0" << false;
        QTest::newRow("open end") << "2-" << false;
        QTest::newRow("three parts") << "2-3-4" << false;
        QTest::newRow("letters") << "x" << false;
        QTest::newRow("single number") << "5" << true;
        QTest::newRow("leading minus") << "-5" << true;
        QTest::newRow("leading minus zero") << "-0" << false;
        QTest::newRow("double minus") << "--3" << false;
        QTest::newRow("minus alone") << "-" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isPositiveRange() {
        QFETCH(QString, text);
        QFETCH(bool, positive);
        QCOMPARE(IsPositiveRange(text), positive);
    }

    // ---- Busy pointer -------------------------------------------------------------------------

    void nestedHourglassesKeepTheBusyPointer() {
        // Nested hourglasses count up in BusyCount; the wait cursor stays until the outermost one
        // ends, and then no override cursor is left.
        QVERIFY(!QGuiApplication::overrideCursor());
        auto outer = std::make_unique<clsShowHourglass>();
        QCOMPARE(state().BusyCount, 1);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            clsShowHourglass inner;
            QCOMPARE(state().BusyCount, 2);
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QCOMPARE(state().BusyCount, 1);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        outer.reset();
        QCOMPARE(state().BusyCount, 0);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void hourglassCounterNeverBelowZero() {
        // Somebody else's override cursor must survive a counter that was reset meanwhile.
        QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
        {
            // The counter is forced to zero while this hourglass lives, so its end finds nothing
            // to undo and the pointing-hand cursor must survive.
            clsShowHourglass busy;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            state().BusyCount = 0;
        }
        QCOMPARE(state().BusyCount, 0);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        {
            // A new hourglass counts from zero again, and its end restores the cursor that was
            // there before it.
            clsShowHourglass again;
            QCOMPARE(state().BusyCount, 1);
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        QGuiApplication::restoreOverrideCursor();
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // ---- Progress window --------------------------------------------------------------------

    void progressWindow() {
        // The window's controls are found by object name, and the Cancel button hides the window.
        frmProgress w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Lumira Progress"));
        QCOMPARE(w.findChild<QLabel*>("lblTask"), w.lblTask);
        QCOMPARE(w.findChild<QProgressBar*>("prgTask"), w.prgTask);
        auto* cancel = w.findChild<QPushButton*>("cmdCancel");
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        w.show();
        QVERIFY(w.isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    // SetTask sets the range so that a fixed value of 10 * kScale marks done of outOf. For 3 of 10
    // the range is 700 to 1700 and (1000 - 700) / 1000 is 0.3, so one step is 100. SetPartTask
    // then adds that part of one step: 1000 + 0.5 * 100 = 1050.
    void progressRanges_data() {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("outOf");
        QTest::addColumn<double>("part");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("partValue");
        QTest::newRow("3 of 10") << 3 << 10 << 0.5 << 700 << 1700 << 1050;
        QTest::newRow("start") << 0 << 4 << 0.25 << 1000 << 1400 << 1025;
        QTest::newRow("all done") << 10 << 10 << 0.5 << 0 << 1000 << 1000;
        QTest::newRow("beyond ten") << 25 << 40 << 1.0 << -1500 << 2500 << 1100;
    }
    void progressRanges() {
        QFETCH(int, done);
        QFETCH(int, outOf);
        QFETCH(double, part);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, partValue);
        frmProgress w;
        w.SetTask(done, outOf);
        QCOMPARE(w.prgTask->minimum(), minimum);
        QCOMPARE(w.prgTask->maximum(), maximum);
        // The value never moves; the range moves around it, and at 25 of 40 the minimum falls
        // below zero, to -1500.
        QCOMPARE(w.prgTask->value(), 10 * frmProgress::kScale);
        // The bar shows done of outOf ...
        QCOMPARE(double(w.prgTask->value() - minimum) / (maximum - minimum), double(done) / outOf);
        w.SetPartTask(part);
        QCOMPARE(w.prgTask->value(), partValue);
    }

    // ---- Loading progress ------------------------------------------------------------------

    void loadProgress() {
        // Steps shrink as loading goes on: 6 first, then 5 four times, 4 once, 3 five times and 2
        // after that, on a 0 to 100 bar. Completion fills the bar, and later advances leave it
        // full.
        QProgressBar bar;
        bar.setRange(0, 100);
        setLoadProgressBar(&bar);
        const QList<int> expected{6, 11, 16, 21, 25, 28, 31, 34, 37, 40, 42, 44, 46, 48, 50};
        QList<int> seen;
        for (int i = 0; i < expected.size(); ++i) {
            AdvanceLoadProgress();
            seen << bar.value();
        }
        QCOMPARE(seen, expected);
        CompleteLoadProgress();
        QCOMPARE(bar.value(), 100);
        AdvanceLoadProgress();
        AdvanceLoadProgress();
        QCOMPARE(bar.value(), 100);

        // A newly registered bar starts counting again.
        QProgressBar fine;
        fine.setRange(0, 1000);
        // Registering a new bar restarts the count; on a 0 to 1000 bar the first step gives 62.
        setLoadProgressBar(&fine);
        AdvanceLoadProgress();
        QCOMPARE(fine.value(), 62);
        // With no bar registered, advancing does nothing and the old bar keeps its value.
        setLoadProgressBar(nullptr);
        AdvanceLoadProgress();
        QCOMPARE(fine.value(), 62);
    }

    void loadProgressNeverFillsBeforeCompletion() {
        QProgressBar bar;
        bar.setRange(0, 100);
        setLoadProgressBar(&bar);
        for (int i = 0; i < 5000; ++i)
            AdvanceLoadProgress();
        // Even after 5000 advances the bar stops one short of full; only CompleteLoadProgress
        // fills it.
        QCOMPARE(bar.value(), 99);
        setLoadProgressBar(nullptr);
    }

    // ---- Window placement -------------------------------------------------------------------

    void placementFollowsTheOtherWindow_data() {
        // Saving the main window's placement also moves the registered review editor. A normal
        // main window puts a normal or maximised editor at its position as a normal window, and a
        // maximised main window maximises the editor in place. A minimised main window remembers
        // nothing and changes nothing, and a minimised editor is left alone.
        QTest::addColumn<int>("mainState");     // Qt::WindowState of the main window
        QTest::addColumn<int>("editorState");   // ... and of the review editor before
        QTest::addColumn<bool>("remembered");   // whether the main window's placement is kept
        QTest::addColumn<int>("expectedState"); // editor afterwards
        QTest::addColumn<QPoint>("expectedPos");
        const int normal = Qt::WindowNoState;
        const int maximised = Qt::WindowMaximized;
        const int minimised = Qt::WindowMinimized;
        QTest::newRow("normal moves the editor")
            << normal << normal << true << normal << QPoint(120, 80);
        QTest::newRow("maximised editor made normal")
            << normal << maximised << true << normal << QPoint(120, 80);
        QTest::newRow("maximised main maximises the editor")
            << maximised << normal << true << maximised << QPoint(300, 200);
        QTest::newRow("minimised main remembers nothing")
            << minimised << normal << false << normal << QPoint(300, 200);
        QTest::newRow("minimised editor left alone")
            << normal << minimised << true << minimised << QPoint(300, 200);
    }
    void placementFollowsTheOtherWindow() {
        QFETCH(int, mainState);
        QFETCH(int, editorState);
        QFETCH(bool, remembered);
        QFETCH(int, expectedState);
        QFETCH(QPoint, expectedPos);
        QWidget mainWindow;
        QWidget editor;
        RegisterPlacementWindow(PlacementWindow::Main, &mainWindow);
        RegisterPlacementWindow(PlacementWindow::ReviewEditor, &editor);
        mainWindow.move(120, 80);
        mainWindow.setWindowState(Qt::WindowState(mainState));
        editor.move(300, 200);
        editor.setWindowState(Qt::WindowState(editorState));

        SaveFormPlacement(&mainWindow);

        QCOMPARE(state().Placement.remembered, remembered);
        if (remembered)
            QCOMPARE(int(state().Placement.windowState), mainState);
        if (remembered && mainState == Qt::WindowNoState) {
            // Position is remembered in twips, rounded to whole units; the left edge uses the x
            // conversion and the top the y conversion.
            QCOMPARE(state().Placement.left, qRound(ui::Twips::fromPixelsX(120)));
            QCOMPARE(state().Placement.top, qRound(ui::Twips::fromPixelsY(80)));
        }
        QCOMPARE(int(editor.windowState()), expectedState);
        QCOMPARE(editor.pos(), expectedPos);
    }

    void placementWithoutPartner() {
        QWidget mainWindow;
        RegisterPlacementWindow(PlacementWindow::Main, &mainWindow);
        {
            QWidget editor;
            RegisterPlacementWindow(PlacementWindow::ReviewEditor, &editor);
        } // the editor is gone: the main window must not reach it
        mainWindow.move(40, 30);
        SaveFormPlacement(&mainWindow);
        QVERIFY(state().Placement.remembered);

        // Nothing remembered: applying leaves a window where it is.
        state().Placement = FormPlacementState();
        QWidget other;
        other.move(10, 20);
        ApplyFormPlacement(&other);
        QCOMPARE(other.pos(), QPoint(10, 20));

        // A remembered placement is applied to any window that asks.
        SaveFormPlacement(&mainWindow);
        ApplyFormPlacement(&other);
        QCOMPARE(other.pos(), QPoint(40, 30));
        // Clears both registrations, so no later test finds these stack widgets once they are
        // destroyed.
        RegisterPlacementWindow(PlacementWindow::Main, nullptr);
        RegisterPlacementWindow(PlacementWindow::ReviewEditor, nullptr);
    }
};

// Child mode of newGuidTextFailureEndsProcess: report each message on stdout, then let the
// failing generator end the process.
static int guidFailureChild() {
    // Each message becomes one stdout line of text, title, icon and buttons separated by '|'.
    // Returning Ok answers the message without a dialog, and the flush gets the line out before
    // the process ends.
    ui::setMessageBoxHandler([](const ui::MessageRecord& m) {
        QTextStream out(stdout);
        out << "message|" << m.text << '|' << m.title << '|'
            << (m.icon == ui::Icon::Critical ? "critical" : "other") << '|'
            << (m.buttons == ui::Buttons::Ok ? "ok" : "other") << '\n';
        out.flush();
        return ui::Answer::Ok;
    });
    // The generator returns a null uuid, the failing case that NewGuidText must treat as fatal.
    setGuidGenerator([] { return QUuid(); });
    const QString text = NewGuidText();
    // Printed only if NewGuidText returns; the parent's expected output has no such line.
    QTextStream(stdout) << "returned " << text << '\n';
    return 0;
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The child branch runs before the test object exists, so the child runs no tests.
    if (qEnvironmentVariableIsSet(kGuidFailureChild))
        return guidFailureChild();
    TestHelpers t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_helpers.moc"
