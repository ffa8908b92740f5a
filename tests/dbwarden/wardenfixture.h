#pragma once
// What the Dbwarden tests share: a window stand-in that records what it is shown, media whose
// free space and kind the test sets, message boxes answered by the test, and databases.
#include "core/Feedback.h"
#include "core/Media.h"
#include "db/Database.h"
#include "ui/MsgBox.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <functional>
#include <sqlite3.h>

namespace fixture {

class RecordingFeedback : public dbwarden::Feedback {
public:
    QStringList compactLine, backupLine, pauses;
    int spins = 0;
    bool restoreLayout = false;
    bool isClosing = false;
    QString caption, title, path;
    std::function<void(int)> onPause;
    // Becomes true (the window unloading) when a status line shows this text.
    QString closeAt;

    void showRun(const QString& c, const QString& t, const QString& p) override {
        caption = c;
        title = t;
        path = p;
    }
    void setCompactStatus(const QString& text) override {
        if (!isClosing)
            compactLine << text;
        isClosing = isClosing || text == closeAt;
    }
    void setBackupStatus(const QString& text) override {
        if (!isClosing)
            backupLine << text;
        isClosing = isClosing || text == closeAt;
    }
    void showRestoreLayout() override { restoreLayout = true; }
    void advanceSpinner() override { ++spins; }
    void hideSpinner() override {}
    void letEventsRun() override {}
    void pause(int ms) override {
        pauses << QString::number(ms);
        if (onPause)
            onPause(int(pauses.size()));
    }
    bool closing() const override { return isClosing; }
};

class FakeMedia : public dbwarden::Media {
public:
    bool removable = false;
    // Free space of each disk in turn; the last one stays. Empty: unknown.
    QList<qint64> free;
    int asked = 0;
    bool isRemovable(const QString&) override { return removable; }
    qint64 freeSpace(const QString&) override {
        if (free.isEmpty())
            return -1;
        return free.at(qMin<int>(asked++, int(free.size()) - 1));
    }
};

// Records every message box; the test's reaction answers (the first button when it has none).
class Boxes {
public:
    QList<ui::MessageRecord> shown;
    std::function<ui::Answer(const ui::MessageRecord&)> react;

    Boxes() {
        m_previous = ui::setMessageBoxHandler([this](const ui::MessageRecord& m) {
            shown << m;
            if (react)
                return react(m);
            switch (m.buttons) {
            case ui::Buttons::YesNo:
            case ui::Buttons::YesNoCancel:
                return ui::Answer::Yes;
            case ui::Buttons::RetryCancel:
                return ui::Answer::Cancel; // never loop on a failure nobody fixes
            default:
                return ui::Answer::Ok;
            }
        });
    }
    ~Boxes() { ui::setMessageBoxHandler(m_previous); }
    QStringList texts() const {
        QStringList t;
        for (const auto& m : shown)
            t << m.text;
        return t;
    }
    bool showed(const QString& text) const { return texts().contains(text); }

private:
    ui::MessageBoxHandler m_previous;
};

inline QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& b) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == b.size();
}

// A reviews-like database: the tables a restore looks for, and rows with text that packs well
// and text that packs less; with `holes` most rows are deleted again, so compaction has room to
// win.
inline bool makeDatabase(const QString& path, int rows, int blobBytes = 200, bool holes = false,
                         quint32 seed = 1) {
    db::Database d;
    if (!d.create(path) ||
        !d.execute(QStringLiteral("CREATE TABLE System_Parameters (Company Text(100))")) ||
        !d.execute(QStringLiteral("CREATE TABLE Patient_Details (Surname Text(50))")) ||
        !d.execute(QStringLiteral(
            "CREATE TABLE Reviews (N Long, Surname Text(50), Notes Memo, Scan Memo)")) ||
        !d.beginTrans())
        return false;
    QRandomGenerator r(seed);
    for (int i = 0; i < rows; ++i) {
        // Random letters: a cabinet packs them to about three quarters.
        static const char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        QString blob(blobBytes, Qt::Uninitialized);
        for (QChar& c : blob)
            c = QLatin1Char(alphabet[r.bounded(64)]);
        if (!d.execute(
                QStringLiteral("INSERT INTO Reviews (N, Surname, Notes, Scan) VALUES (?, ?, ?, ?)"),
                {i, QStringLiteral("Patient %1").arg(i),
                 QStringLiteral("Review notes for patient %1. ").repeated(10).arg(i), blob}))
            return false;
    }
    if (!d.commitTrans())
        return false;
    if (holes && !d.execute(QStringLiteral("DELETE FROM Reviews WHERE N >= ?"), {rows / 4}))
        return false;
    d.close();
    return true;
}

// Rows and their sums, read through the layer as the main program would read them.
inline QString content(db::Database& d) {
    const QString marker = d.tableExists(QStringLiteral("Marker"))
                               ? d.scalar(QStringLiteral("select Word from Marker")).toString()
                               : QString();
    return d.scalar(QStringLiteral("select count(*) from Reviews")).toString() + QLatin1Char('/') +
           d.scalar(QStringLiteral("select sum(N) from Reviews")).toString() + QLatin1Char('/') +
           marker;
}

inline QString content(const QString& path) {
    db::Database d;
    if (!d.open(path))
        return QStringLiteral("<cannot open: %1>").arg(d.lastError().text);
    return content(d);
}

inline bool setMarker(const QString& path, const QString& word) {
    db::Database d;
    return d.open(path) &&
           (d.tableExists(QStringLiteral("Marker")) ||
            d.execute(QStringLiteral("CREATE TABLE Marker (Word Text(20))"))) &&
           d.execute(QStringLiteral("DELETE FROM Marker")) &&
           d.execute(QStringLiteral("INSERT INTO Marker (Word) VALUES (?)"), {word});
}

inline QString integrityCheck(const QString& path) {
    sqlite3* h = nullptr;
    QString result;
    // Read-write, so the log it opens is folded away again when it closes.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW)
                result +=
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            sqlite3_finalize(s);
        }
    }
    sqlite3_close(h);
    return result;
}

} // namespace fixture
