#pragma once
// A desk for the end-to-end test: a virtual X screen (Xvfb) with Debian's openbox as its window
// manager, a keyboard and mouse worked through xdotool, and the windows' places as the widgetmap
// plug-in reports them. Every wait is a bounded poll of a condition; a failure throws StepFailed
// with the step that was being done.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/prctl.h>

namespace endtoend {

struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One line of a widget map, split at its tabs (see WidgetMapPlugin.cpp).
struct Seen {
    QString window;     // title of the window it is in
    QStringList fields; // the line's fields, the kind first
    QRect rect;
    bool enabled = true;
    bool selected = false; // a view's cell
    QString text;
};

class Desk {
public:
    static QString missing() {
        for (const char* p :
             {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xdotool", "/usr/bin/xwd",
              "/usr/bin/xprop", "/usr/bin/xwininfo", "/usr/bin/convert"})
            if (!QFileInfo::exists(QString::fromLatin1(p)))
                return QStringLiteral("%1 is missing: install xvfb, openbox, xdotool, x11-apps, "
                                      "x11-utils and imagemagick (scripts/install-deps)")
                    .arg(QString::fromLatin1(p));
        return QString();
    }

    explicit Desk(const QString& mapFolder) : m_maps(mapFolder) {}
    ~Desk() { stop(); }

    QString display() const { return m_display; }
    QString step() const { return m_step; }
    void setStep(const QString& s) { m_step = s; }

    [[noreturn]] void fail(const QString& what) const {
        throw StepFailed(QStringLiteral("step \"%1\": %2\nwindows on the screen:\n%3")
                             .arg(m_step, what, windowList())
                             .toStdString());
    }

    // Starts the screen on a free display and its window manager.
    void start() {
        for (int n = 91; n < 160 && m_display.isEmpty(); ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_xvfb.setProcessChannelMode(QProcess::MergedChannels);
            m_xvfb.setChildProcessModifier([]() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
            m_xvfb.start(QStringLiteral("/usr/bin/Xvfb"),
                         {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1600x1200x24"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_xvfb.waitForStarted())
                fail(QStringLiteral("Xvfb did not start: ") + m_xvfb.errorString());
            // Up when its socket is there; ended when another server took the number first.
            QDeadlineTimer deadline(20000);
            while (!deadline.hasExpired() && m_xvfb.state() == QProcess::Running &&
                   !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                m_xvfb.waitForFinished(50);
            if (m_xvfb.state() == QProcess::Running)
                m_display = QStringLiteral(":%1").arg(n);
        }
        if (m_display.isEmpty())
            fail(QStringLiteral("no free display for Xvfb: ") +
                 QString::fromLocal8Bit(m_xvfb.readAll()));
        // The socket is there before the server answers on it.
        waitFor(QStringLiteral("Xvfb answers on ") + m_display, 20000, [this]() {
            int code = -1;
            run(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("-len"), QStringLiteral("0")}, &code);
            return code == 0;
        });
        m_wm.setProcessEnvironment(environment());
        m_wm.setProcessChannelMode(QProcess::MergedChannels);
        m_wm.setChildProcessModifier([]() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // openbox may still fail to open a display that has only just come up: it ends at
        // once, and is started again.
        for (int attempt = 1;; ++attempt) {
            m_wm.start(QStringLiteral("/usr/bin/openbox"), {});
            bool managed = false;
            waitFor(QStringLiteral("openbox manages the screen"), 20000, [&]() {
                managed = run(QStringLiteral("xprop"),
                              {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                              .contains(QLatin1String("window id"));
                return managed || m_wm.state() == QProcess::NotRunning;
            });
            if (managed)
                return;
            if (attempt == 3)
                fail(QStringLiteral("openbox ended: ") + QString::fromLocal8Bit(m_wm.readAll()));
        }
    }

    void stop() {
        for (QProcess* p : {&m_wm, &m_xvfb}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    // The environment of a program shown on this screen.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("LUMIRA_TEST"));
        return env;
    }

    QString run(const QString& program, const QStringList& args, int* code = nullptr) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, args);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
        }
        if (code)
            *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

    // ---- Waiting ----------------------------------------------------------------------------

    void waitFor(const QString& what, int ms, const std::function<bool()>& done) const {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                fail(QStringLiteral("gave up waiting (%1 s) until %2").arg(ms / 1000).arg(what));
            QThread::msleep(50);
        }
    }

    // What look() finds once it stays in one place: a page that scrolls or a window that is
    // placed moves what was read a moment before.
    Seen settle(const QString& what, int ms,
                const std::function<std::optional<Seen>()>& look) const {
        std::optional<Seen> found;
        waitFor(what, ms, [&]() {
            const std::optional<Seen> first = look();
            if (!first)
                return false;
            QThread::msleep(150);
            found = look();
            return found && found->rect == first->rect;
        });
        return *found;
    }

    // ---- What is on the screen --------------------------------------------------------------

    QList<Seen> seen() const {
        QList<Seen> all;
        const QDir dir(m_maps);
        for (const QString& name : dir.entryList({QStringLiteral("*.map")}, QDir::Files)) {
            // <program>-<pid>.map: a program that was killed leaves its last map behind.
            const QString pid = name.section(QLatin1Char('-'), -1).section(QLatin1Char('.'), 0, 0);
            if (!running(pid))
                continue;
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QString window;
            for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
                const QStringList x = line.split(QLatin1Char('\t'));
                if (x.size() < 2)
                    continue;
                Seen s;
                s.fields = x;
                if (x[0] == QLatin1String("W")) {
                    window = x[1];
                    s.rect = rectOf(x.value(2));
                } else if (x[0] == QLatin1String("C")) {
                    s.rect = rectOf(x.value(2));
                    s.enabled = x.value(3) == QLatin1String("1");
                    s.text = unescape(x.value(5));
                } else if (x[0] == QLatin1String("B")) {
                    s.rect = rectOf(x.value(2));
                    s.enabled = x.value(3) == QLatin1String("1");
                    s.text = unescape(x.value(1));
                } else if (x[0] == QLatin1String("M")) {
                    s.text = unescape(x.value(1));
                } else if (x[0] == QLatin1String("I")) {
                    s.rect = rectOf(x.value(5));
                    s.text = unescape(x.value(4));
                    s.selected = x.value(6) == QLatin1String("1");
                } else if (x[0] == QLatin1String("T")) {
                    s.rect = rectOf(x.value(4));
                    s.text = unescape(x.value(3));
                }
                s.window = window;
                all << s;
            }
        }
        return all;
    }

    QString windowList() const {
        QStringList titles;
        for (const Seen& s : seen())
            if (s.fields[0] == QLatin1String("W") || s.fields[0] == QLatin1String("M"))
                titles << QStringLiteral("  %1 %2").arg(
                    s.fields[0], s.fields[0] == QLatin1String("W") ? s.window : s.text);
        return titles.join(QLatin1Char('\n'));
    }

    std::optional<Seen> find(const QRegularExpression& window,
                             const std::function<bool(const Seen&)>& match) const {
        for (const Seen& s : seen())
            if (window.match(s.window).hasMatch() && match(s))
                return s;
        return std::nullopt;
    }

    static QRegularExpression title(const QString& exact) {
        return QRegularExpression(
            QRegularExpression::anchoredPattern(QRegularExpression::escape(exact)));
    }

    bool hasWindow(const QRegularExpression& window) const {
        return find(window, [](const Seen& s) { return s.fields[0] == QLatin1String("W"); })
            .has_value();
    }

    // The window, shown, active and placed by the window manager.
    Seen waitWindow(const QRegularExpression& window, int ms = 30000) const {
        std::optional<Seen> w;
        waitFor(QStringLiteral("a window titled /%1/ is shown and active").arg(window.pattern()),
                ms, [&]() {
                    w = find(window, [](const Seen& s) {
                        return s.fields[0] == QLatin1String("W") &&
                               s.fields.value(5) == QLatin1String("1");
                    });
                    return w.has_value();
                });
        QRect last;
        waitFor(
            QStringLiteral("the window /%1/ stays in place").arg(window.pattern()), 10000, [&]() {
                QThread::msleep(150);
                w = find(window, [](const Seen& s) { return s.fields[0] == QLatin1String("W"); });
                const bool still = w && w->rect == last;
                if (w)
                    last = w->rect;
                return still;
            });
        return *w;
    }

    void waitNoWindow(const QRegularExpression& window, int ms = 30000) const {
        waitFor(QStringLiteral("the window titled /%1/ is gone").arg(window.pattern()), ms,
                [&]() { return !hasWindow(window); });
    }

    // A named widget, shown (and enabled) in the window, where it stays.
    Seen widget(const QRegularExpression& window, const QString& name, bool enabled = true,
                int ms = 20000) const {
        return settle(
            QStringLiteral("%1 is shown%2 in /%3/")
                .arg(name, enabled ? QStringLiteral(" and enabled") : QString(), window.pattern()),
            ms, [&]() {
                return find(window, [&](const Seen& s) {
                    return s.fields[0] == QLatin1String("C") && s.fields[1] == name &&
                           (!enabled || s.enabled);
                });
            });
    }

    void waitText(const QRegularExpression& window, const QString& name,
                  const QString& text) const {
        waitFor(QStringLiteral("%1 in /%2/ reads \"%3\"").arg(name, window.pattern(), text), 20000,
                [&]() {
                    return find(window,
                                [&](const Seen& s) {
                                    return s.fields[0] == QLatin1String("C") &&
                                           s.fields[1] == name && s.text == text;
                                })
                        .has_value();
                });
    }

    // The text of the message box titled so, once it is shown.
    QString messageText(const QRegularExpression& window) const {
        std::optional<Seen> m;
        waitFor(
            QStringLiteral("a message titled /%1/ is shown").arg(window.pattern()), 30000, [&]() {
                m = find(window, [](const Seen& s) { return s.fields[0] == QLatin1String("M"); });
                return m.has_value();
            });
        return m->text;
    }

    // A button without a name (a message box's), by its text without the "&".
    Seen button(const QRegularExpression& window, const QString& text) const {
        // A click before the window manager has placed the box goes astray.
        waitWindow(window);
        return settle(QStringLiteral("a button \"%1\" in /%2/").arg(text, window.pattern()), 20000,
                      [&]() {
                          return find(window, [&](const Seen& s) {
                              return s.fields[0] == QLatin1String("B") && s.enabled &&
                                     QString(s.text).remove(QLatin1Char('&')) == text;
                          });
                      });
    }

    // A visible cell of a view.
    Seen cell(const QRegularExpression& window, const QString& view, int row, int column) const {
        return settle(QStringLiteral("cell %1,%2 of %3 is shown").arg(row).arg(column).arg(view),
                      20000, [&]() {
                          return find(window, [&](const Seen& s) {
                              return s.fields[0] == QLatin1String("I") && s.fields[1] == view &&
                                     s.fields[2].toInt() == row && s.fields[3].toInt() == column;
                          });
                      });
    }

    // A visible row of a list by its text (and selected, when asked).
    Seen item(const QRegularExpression& window, const QString& view, const QString& text,
              bool selected = false) const {
        return settle(QStringLiteral("\"%1\" is shown%2 in %3")
                          .arg(text, selected ? QStringLiteral(" selected") : QString(), view),
                      20000, [&]() {
                          return find(window, [&](const Seen& s) {
                              return s.fields[0] == QLatin1String("I") && s.fields[1] == view &&
                                     s.text == text && (!selected || s.selected);
                          });
                      });
    }

    Seen tab(const QRegularExpression& window, const QString& text) const {
        return settle(QStringLiteral("a tab \"%1\"").arg(text), 20000, [&]() {
            return find(window, [&](const Seen& s) {
                return s.fields[0] == QLatin1String("T") && s.text == text && s.rect.width() > 0;
            });
        });
    }

    // ---- The keyboard and the mouse ---------------------------------------------------------

    void click(const Seen& s) const { clickAt(s.rect.center()); }
    // A radio button or check box takes a click only on its mark and caption; stretched by its
    // layout, its middle may lie past a short caption. It is clicked on its mark, at its left.
    void tick(const Seen& s) const {
        clickAt(QPoint(s.rect.left() + std::min(s.rect.width(), s.rect.height()) / 2,
                       s.rect.center().y()));
    }
    void clickAt(const QPoint& p) const {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
                 QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")});
    }
    void type(const QString& text) const {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("12"),
                 QStringLiteral("--"), text});
    }
    void key(const QString& keys) const {
        xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"),
                 QStringLiteral("--"), keys});
    }
    void xdotool(const QStringList& args) const {
        int code = -1;
        const QString out = run(QStringLiteral("/usr/bin/xdotool"), args, &code);
        if (code != 0)
            fail(QStringLiteral("xdotool %1 failed: %2").arg(args.join(QLatin1Char(' ')), out));
    }

    // ---- Screenshots ------------------------------------------------------------------------

    // The screen into folder/name.png: the root window, then every managed window, bottom to
    // top, from its own contents (a dialog's pixels on the root window may not be drawn yet
    // under Xvfb, while the window's own image is).
    void screenshot(const QString& folder, const QString& name) const {
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        const QDir dir(folder);
        const QString root = dir.filePath(QStringLiteral(".root.xwd"));
        run(QStringLiteral("xwd"),
            {QStringLiteral("-root"), QStringLiteral("-silent"), QStringLiteral("-out"), root});
        QStringList convert = {QStringLiteral("xwd:") + root};
        const QString stacking =
            run(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        static const QRegularExpression ids(QStringLiteral("0x[0-9a-f]+"));
        int n = 0;
        for (auto it = ids.globalMatch(stacking.section(QLatin1Char('#'), 1)); it.hasNext();) {
            const QString id = it.next().captured();
            const QString geometry = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
            static const QRegularExpression xy(QStringLiteral(
                "Absolute upper-left X:\\s+(-?\\d+)\\s+Absolute upper-left Y:\\s+(-?\\d+)"));
            const QRegularExpressionMatch m = xy.match(geometry);
            if (!m.hasMatch())
                continue;
            const QString file = dir.filePath(QStringLiteral(".w%1.xwd").arg(n++));
            int code = -1;
            run(QStringLiteral("xwd"),
                {QStringLiteral("-id"), id, QStringLiteral("-silent"), QStringLiteral("-out"),
                 file},
                &code);
            if (code != 0)
                continue;
            convert << QStringLiteral("xwd:") + file << QStringLiteral("-geometry")
                    << QStringLiteral("+%1+%2").arg(m.captured(1), m.captured(2))
                    << QStringLiteral("-composite");
        }
        convert << dir.filePath(name + QStringLiteral(".png"));
        run(QStringLiteral("convert"), convert);
        for (const QString& f :
             dir.entryList({QStringLiteral(".*.xwd")}, QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(f));
    }

private:
    // A program that ended without its clean-up may wait, a zombie, to be reaped.
    static bool running(const QString& pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const int end = line.lastIndexOf(')');
        return end > 0 && line.mid(end + 2, 1) != "Z";
    }

    static QRect rectOf(const QString& text) {
        const QStringList n = text.split(QLatin1Char(' '));
        return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt())
                             : QRect();
    }
    static QString unescape(QString s) {
        return s.replace(QLatin1String("\\n"), QLatin1String("\n"));
    }

    QString m_maps;
    QString m_display;
    QString m_step;
    QProcess m_xvfb;
    QProcess m_wm;
};

} // namespace endtoend
