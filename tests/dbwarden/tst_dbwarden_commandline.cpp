// Dbwarden's command line: how the tail is cut into arguments, which keywords and modes pass,
// and how the launcher's argument list is put back into a tail.
#include "core/CommandLine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace dbwarden;

Q_DECLARE_METATYPE(dbwarden::Mode)

namespace {
// The lines are written with ' for each double quote, to keep them readable.
QString q(const char* text) {
    // Turns each ' into a double quote and leaves every other character as it is, so q("'a' b")
    // gives "\"a\" b".
    return QString::fromLatin1(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}
} // namespace

// Each *_data slot fills a table, and the slot of the same name then runs once for each row.
class tst_DbwardenCommandLine : public QObject {
    Q_OBJECT

private slots:
    // The columns after valid are read only when valid is true, so invalid rows leave them empty.
    void parse_data() {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("uncompressed");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("after");

        // The keyword, mode, database and location are quoted, and the unquoted rest of the line
        // becomes the after-command as it stands.
        QTest::newRow("backup as the main program sends it")
            << q("'dbwarden2' 'backupc' '/data/Lumira.mdb' '/media/usb/' /opt/lumira/lumira")
            << true << "backupc" << false << "/data/Lumira.mdb"
            << "/media/usb/"
            << "/opt/lumira/lumira";
        QTest::newRow("compress with an empty location")
            << q("'dbwarden2' 'compress' '/data/Lumira.mdb' '' /opt/lumira/lumira") << true
            << "compress" << false << "/data/Lumira.mdb"
            << ""
            << "/opt/lumira/lumira";
        // A location without a trailing '/' is given one, so "/backups" comes back as "/backups/".
        QTest::newRow("restore, location gets its separator")
            << q("'dbwarden2' 'restore' '/data/LMNotes.mdb' '/backups' /opt/l/lumira") << true
            << "restore" << false << "/data/LMNotes.mdb"
            << "/backups/"
            << "/opt/l/lumira";
        // The keyword in capitals is accepted as well, and the mode comes back lower-cased.
        QTest::newRow("mode in capitals is lower-cased")
            << q("'DBWARDEN2' 'BACKUPC' '/d/Lumira.mdb' '/b/' x") << true << "backupc" << false
            << "/d/Lumira.mdb"
            << "/b/"
            << "x";
        // The mode field keeps the whole quoted text, so "compression please" is what r.mode
        // holds.
        QTest::newRow("only the first six letters count")
            << q("'dbwarden2' 'compression please' '/d/L.mdb' '' ") << true << "compression please"
            << false << "/d/L.mdb"
            << ""
            << "";
        // Only this row expects uncompressed to be true.
        QTest::newRow("backupu is the uncompressed backup")
            << q("'dbwarden2' 'backupu' '/d/L.mdb' '/b/' ") << true << "backupu" << true
            << "/d/L.mdb"
            << "/b/"
            << "";
        // The older keyword takes no mode field, so the first two quoted fields are the database
        // and the location, and r.mode reads "backup".
        QTest::newRow("older form has no mode and means backup")
            << q("'dbwarden' '/d/Lumira.mdb' '/b/' /opt/l/lumira -x") << true << "backup" << false
            << "/d/Lumira.mdb"
            << "/b/"
            << "/opt/l/lumira -x";
        // Spaces are trimmed at both ends of each field, while spaces inside a field are kept, as
        // in "/d/my data/L.mdb" and "after  cmd".
        QTest::newRow("spaces around and inside quotes are trimmed")
            << q("   '  dbwarden2 '   ' restore '  ' /d/my data/L.mdb '   '/b/'    after  cmd  ")
            << true << "restore" << false << "/d/my data/L.mdb"
            << "/b/"
            << "after  cmd";
        // Once the database field is unquoted, it runs to the end of the line with the quotes
        // kept, and the location and after-command stay empty.
        QTest::newRow("unquoted database path swallows the rest")
            << q("'dbwarden2' 'compress' /d/L.mdb '/b/' after") << true << "compress" << false
            << q("/d/L.mdb '/b/' after") << ""
            << "";
        QTest::newRow("missing closing quote runs to the end")
            << q("'dbwarden2' 'compress' '/d/L.mdb") << true << "compress" << false << "/d/L.mdb"
            << ""
            << "";
        QTest::newRow("unknown keyword")
            << q("'dbwarden3' 'backupc' '/d/L.mdb' '/b/'") << false << "" << false << ""
            << ""
            << "";
        // The same text as the first row is rejected when the keyword has no quotes.
        QTest::newRow("unquoted keyword takes the whole line")
            << q("dbwarden2 'backupc' '/d/L.mdb' '/b/'") << false << "" << false << ""
            << ""
            << "";
        QTest::newRow("unknown mode")
            << q("'dbwarden2' 'backdown' '/d/L.mdb' '/b/'") << false << "" << false << ""
            << ""
            << "";
        // Both "backdown" and "back" are rejected, so a mode has to match a known one and not just
        // start like one.
        QTest::newRow("mode shorter than six letters")
            << q("'dbwarden2' 'back' '/d/L.mdb'") << false << "" << false << ""
            << ""
            << "";
        QTest::newRow("empty line") << "" << false << "" << false << ""
                                    << ""
                                    << "";
    }
    // The other fields are compared only for valid rows.
    void parse() {
        QFETCH(QString, tail);
        QFETCH(bool, valid);
        const RunArgs r = CommandLine::parse(tail);
        QCOMPARE(r.valid, valid);
        if (!valid)
            return;
        // QTEST compares against the column of that name in the current row.
        QTEST(r.mode, "mode");
        QTEST(r.uncompressed, "uncompressed");
        QTEST(r.databasePath, "database");
        QTEST(r.backupLocation, "location");
        QTEST(r.afterCommand, "after");
    }

    // "Restore" with a capital R still maps to Mode::Restore, and the older form maps to
    // Mode::Backup.
    void modeKind_data() {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<Mode>("kind");
        QTest::addColumn<QString>("caption");
        QTest::newRow("backupc") << q("'dbwarden2' 'backupc' '/d/L.mdb'") << Mode::Backup
                                 << "Compress/Backup MDB";
        QTest::newRow("older form")
            << q("'dbwarden' '/d/L.mdb'") << Mode::Backup << "Compress/Backup MDB";
        QTest::newRow("restore") << q("'dbwarden2' 'Restore' '/d/L.mdb'") << Mode::Restore
                                 << "Restore MDB";
        QTest::newRow("compress") << q("'dbwarden2' 'compress' '/d/L.mdb'") << Mode::Compact
                                  << "Compress MDB";
    }
    // Every row uses the database /d/L.mdb, so one expected title fits all rows: the caption, a
    // space, then the path in double quotes.
    void modeKind() {
        QFETCH(QString, tail);
        const RunArgs r = CommandLine::parse(tail);
        QTEST(r.kind, "kind");
        QTEST(CommandLine::caption(r.kind), "caption");
        QCOMPARE(CommandLine::title(r),
                 CommandLine::caption(r.kind) + QStringLiteral(" \"/d/L.mdb\""));
    }

    // folderOf keeps the trailing separator, and for a bare file name it gives a null QString
    // while fileNameOf gives back the name itself.
    void folderAndFile() {
        QCOMPARE(CommandLine::folderOf(QStringLiteral("/data/x/Lumira.mdb")),
                 QStringLiteral("/data/x/"));
        QCOMPARE(CommandLine::fileNameOf(QStringLiteral("/data/x/Lumira.mdb")),
                 QStringLiteral("Lumira.mdb"));
        QCOMPARE(CommandLine::folderOf(QStringLiteral("Lumira.mdb")), QString());
        QCOMPARE(CommandLine::fileNameOf(QStringLiteral("Lumira.mdb")),
                 QStringLiteral("Lumira.mdb"));
    }

    // The launcher splits the line as a shell would; the tail rebuilt from the pieces must
    // parse to what the line said.
    void argumentsBackToTail_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("after");
        QTest::newRow("backup") << QStringList{"dbwarden2", "backupc", "/d/Lumira.mdb", "/b/",
                                               "/opt/lumira"}
                                << "/d/Lumira.mdb"
                                << "/b/"
                                << "/opt/lumira";
        // An after-command path with spaces comes back wrapped in double quotes, since parse keeps
        // the after-command text as written.
        QTest::newRow("spaces in paths")
            << QStringList{"dbwarden2", "restore", "/my data/Lumira.mdb", "/my backups/",
                           "/opt/my app/lumira"}
            << "/my data/Lumira.mdb"
            << "/my backups/"
            << "\"/opt/my app/lumira\"";
        // The database and location keep their apostrophe and quotes unchanged, while a quote
        // inside the quoted after-command is doubled: /opt/"q"/lumira comes back as
        // "/opt/""q""/lumira" in quotes.
        QTest::newRow("quotes in paths")
            << QStringList{"dbwarden2", "backupc", "/d/Jo's \"data\"/Lumira.mdb", "/b \"x\"/",
                           "/opt/\"q\"/lumira"}
            << "/d/Jo's \"data\"/Lumira.mdb"
            << "/b \"x\"/"
            << "\"/opt/\"\"q\"\"/lumira\"";
        // In the older form the arguments after the location are joined with single spaces into
        // the after-command.
        QTest::newRow("older form")
            << QStringList{"dbwarden", "/d/Lumira.mdb", "/b/", "/opt/lumira", "-v"}
            << "/d/Lumira.mdb"
            << "/b/"
            << "/opt/lumira -v";
        // Only four arguments are given, and the empty location has to survive the round trip as
        // an empty field.
        QTest::newRow("empty location, no after-command")
            << QStringList{"dbwarden2", "compress", "/d/Lumira.mdb", ""} << "/d/Lumira.mdb"
            << ""
            << "";
    }
    void argumentsBackToTail() {
        QFETCH(QStringList, arguments);
        // The tail is rebuilt from the arguments and then parsed again, so this tests both
        // functions together.
        const RunArgs r = CommandLine::parse(CommandLine::tailFromArguments(arguments));
        QVERIFY(r.valid);
        QTEST(r.databasePath, "database");
        QTEST(r.backupLocation, "location");
        QTEST(r.afterCommand, "after");
    }

    // The after-command's program may have spaces in its unquoted path.
    void afterCommandSplit() {
        // The folder and everything in it are removed when dir goes out of scope.
        QTemporaryDir dir;
        // The program's path contains a space ("my app") on purpose.
        const QString program = dir.filePath(QStringLiteral("my app/lumira"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("my app"))));
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The file has to exist on disk for the first three checks, because the last check shows
        // that a path naming no file is split at its spaces.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // The whole path comes back as one element even though it contains a space.
        QCOMPARE(CommandLine::splitAfterCommand(program), QStringList{program});
        QCOMPARE(CommandLine::splitAfterCommand(program + QStringLiteral(" --restored")),
                 (QStringList{program, QStringLiteral("--restored")}));
        QCOMPARE(
            CommandLine::splitAfterCommand(QLatin1Char('"') + program + QStringLiteral("\" -x")),
            (QStringList{program, QStringLiteral("-x")}));
        // A quote in the program's path comes doubled inside its quotes.
        QCOMPARE(CommandLine::splitAfterCommand(QStringLiteral("\"/a \"\"b\"\"/c\" -x")),
                 (QStringList{QStringLiteral("/a \"b\"/c"), QStringLiteral("-x")}));
        // Nothing of that name: the words are taken as they stand.
        QCOMPARE(CommandLine::splitAfterCommand(QStringLiteral("/nowhere/a b")),
                 (QStringList{QStringLiteral("/nowhere/a"), QStringLiteral("b")}));
        // A line of spaces alone yields no words at all.
        QVERIFY(CommandLine::splitAfterCommand(QStringLiteral("   ")).isEmpty());
    }
};

// The test needs no GUI, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_DbwardenCommandLine)
#include "tst_dbwarden_commandline.moc"
