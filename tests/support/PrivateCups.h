#pragma once
// A CUPS scheduler of the test's own: its configuration, spool and logs in a temporary folder,
// reached through its own socket (CUPS_SERVER), with a cups-pdf queue. The machine's own CUPS is
// neither used nor changed. cups-pdf writes where its system-wide configuration says ("Out",
// ${HOME}/PDF on Debian), for the user the job comes from.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace support {

class PrivateCups {
public:
    static constexpr char Backend[] = "/usr/lib/cups/backend/cups-pdf";
    static constexpr char Ppd[] = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
    static constexpr char PdfConf[] = "/etc/cups/cups-pdf.conf";

    // Why no private printer can be had here; empty when it can.
    static QString missing() {
        for (const char* f : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/bin/lpstat", Backend,
                              Ppd, PdfConf, "/usr/bin/pdftotext"})
            if (!QFileInfo::exists(QString::fromLatin1(f)))
                return QStringLiteral("%1 is missing: install cups, printer-driver-cups-pdf and "
                                      "poppler-utils (scripts/install-deps)")
                    .arg(QString::fromLatin1(f));
        // The backend is the root's alone (mode 0700): a scheduler run by anyone else cannot
        // start it.
        if (::geteuid() != 0)
            return QStringLiteral("cups-pdf runs only under a scheduler started as root");
        return QString();
    }

    ~PrivateCups() { stop(); }

    QString server() const {
        return m_dir ? m_dir->filePath(QStringLiteral("cups.sock")) : QString();
    }
    QString log() const {
        QFile f(m_dir ? m_dir->filePath(QStringLiteral("log/error_log")) : QString());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).right(4000) : QString();
    }

    // Starts the scheduler and waits until it answers; the environment's CUPS_SERVER then
    // names it, for this process and the processes it starts.
    bool start(QString* error) {
        // Under /tmp itself: the filters (user "lp") must pass through every folder above the
        // spool, and a socket path must stay short.
        m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/lumira-cups-XXXXXX"));
        const QDir d(m_dir->path());
        // The filters run as "lp": they must reach the spool through this folder.
        QFile::setPermissions(d.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
        for (const char* sub : {"etc", "spool/tmp", "cache", "state", "log"})
            d.mkpath(QLatin1String(sub));
        const QString p = d.path();
        if (!write(d.filePath(QStringLiteral("etc/cupsd.conf")),
                   QStringLiteral("Listen %1/cups.sock\nLogLevel info\nBrowsing No\n"
                                  "WebInterface No\nDefaultAuthType None\n"
                                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                  "  </Limit>\n</Policy>\n")
                       .arg(p)) ||
            !write(d.filePath(QStringLiteral("etc/cups-files.conf")),
                   QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                                  "CacheDir %1/cache\nStateDir %1/state\n"
                                  "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                  "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                  "PageLog %1/log/page_log\nPrintcap %1/printcap\n")
                       .arg(p))) {
            *error = QStringLiteral("cannot write the scheduler's configuration in ") + p;
            return false;
        }
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // A test that is killed takes its scheduler with it.
        m_cupsd.setChildProcessModifier([]() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                      {QStringLiteral("-f"), QStringLiteral("-c"), d.filePath("etc/cupsd.conf"),
                       QStringLiteral("-s"), d.filePath("etc/cups-files.conf")});
        if (!m_cupsd.waitForStarted()) {
            *error = QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
            return false;
        }
        qputenv("CUPS_SERVER", server().toLocal8Bit());
        // Answering "lpstat -r" means it listens and has read its configuration.
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (m_cupsd.state() != QProcess::Running) {
                *error = QStringLiteral("cupsd ended: ") +
                         QString::fromLocal8Bit(m_cupsd.readAll()) + log();
                return false;
            }
            if (QFileInfo::exists(server()) && run(QStringLiteral("lpstat"), {QStringLiteral("-r")})
                                                   .contains(QLatin1String("is running")))
                return true;
            m_cupsd.waitForReadyRead(50);
        }
        *error = QStringLiteral("cupsd did not answer: ") + log();
        return false;
    }

    // A cups-pdf queue, enabled and the scheduler's default.
    bool addPdfQueue(const QString& name, const QString& description, QString* error) {
        QString out;
        if (!runOk(QStringLiteral("lpadmin"),
                   {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                    QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), QString::fromLatin1(Ppd),
                    QStringLiteral("-D"), description,
                    // Turned into PostScript by the other converters, the fonts lose their
                    // character maps and the printed text cannot be read back.
                    QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo")},
                   &out) ||
            !runOk(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}, &out)) {
            *error = out + log();
            return false;
        }
        return true;
    }

    bool removeQueue(const QString& name) {
        QString out;
        return runOk(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}, &out);
    }

    // The folder cups-pdf writes this user's files to, as its configuration's "Out" says.
    static QString outputFolder() {
        QString out = QStringLiteral("${HOME}/PDF");
        QFile conf(QString::fromLatin1(PdfConf));
        if (conf.open(QIODevice::ReadOnly)) {
            static const QRegularExpression line(QStringLiteral("^\\s*Out\\s+(\\S.*)$"),
                                                 QRegularExpression::MultilineOption);
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(conf.readAll()));
            if (m.hasMatch())
                out = m.captured(1).trimmed();
        }
        const passwd* user = ::getpwuid(::geteuid());
        if (user) {
            out.replace(QLatin1String("${HOME}"), QString::fromLocal8Bit(user->pw_dir));
            out.replace(QLatin1String("${USER}"), QString::fromLocal8Bit(user->pw_name));
        }
        return out;
    }

    static QSet<QString> pdfFiles() {
        const QStringList names =
            QDir(outputFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        QSet<QString> files;
        for (const QString& n : names)
            files.insert(QDir(outputFolder()).filePath(n));
        return files;
    }

    // The text of the PDFs written since before was taken.
    static QString pdfTextSince(const QSet<QString>& before) {
        QString text;
        for (const QString& f : pdfFiles())
            if (!before.contains(f))
                text += run(QStringLiteral("pdftotext"),
                            {QStringLiteral("-layout"), f, QStringLiteral("-")});
        return text;
    }

    static void removePdfsSince(const QSet<QString>& before) {
        for (const QString& f : pdfFiles())
            if (!before.contains(f))
                QFile::remove(f);
    }

    void stop() {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished();
            }
        }
        qunsetenv("CUPS_SERVER");
        m_dir.reset();
    }

    static QString run(const QString& program, const QStringList& args, int* code = nullptr) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        p.waitForFinished(30000);
        if (code)
            *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromLocal8Bit(p.readAll());
    }

private:
    static bool runOk(const QString& program, const QStringList& args, QString* out) {
        int code = -1;
        *out = run(program, args, &code);
        return code == 0;
    }

    static bool write(const QString& path, const QString& text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_cupsd;
};

} // namespace support
