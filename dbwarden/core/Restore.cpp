/*
 * Restores the database from the backup location. After the user agrees to overwrite and the
 * database is locked, the backup becomes a work file, path.restore, either by copying a plain file
 * of the database's name or by reading the numbered pieces of a backup stream. A cabinet is then
 * unpacked into path.unpack. swapIn checks the result, keeps the previous database as path.old and
 * renames the result into place, and every failure goes through rollBackRestore.
 */
#include "BackupStream.h"
#include "DatabaseFiles.h"
#include "Feedback.h"
#include "FileSteps.h"
#include "Media.h"
#include "PosixFile.h"
#include "ReplacementCheck.h"
#include "Utility.h"
#include "Warden.h"
#include "ui/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace dbwarden {

namespace {

void showError(const QString& text) {
    ui::MsgBox(text, ui::Icon::Critical, ui::Buttons::Ok, Titles::restore());
}

// Whether the folder can be read at all, with the system's error when not.
bool folderReadable(const QString& folder, FileError* error) {
    DIR* d =
        ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!d) {
        *error = FileSteps::lastSystemError();
        return false;
    }
    ::closedir(d);
    return true;
}

} // namespace

bool Warden::restore() {
    const QString& path = m_args.databasePath;
    const QString& b = m_args.backupLocation;
    m_fb->showRestoreLayout();
    // Cleared first so that a failure before swapIn never makes rollBackRestore bring back an .old
    // from an earlier run.
    m_madeOld = false;

    if (FileSteps::exists(path) &&
        ui::MsgBox(QStringLiteral("The file \"") + path +
                       QStringLiteral("\" will be overwritten\nby the restored copy.\n\n"
                                      "Do you wish to continue?"),
                   ui::Icon::Question, ui::Buttons::YesNo, Titles::restore()) != ui::Answer::Yes) {
        rollBackRestore();
        return false;
    }
    if (!lockDatabase(Lock::Hold)) {
        rollBackRestore();
        return false;
    }

    const QString work = path + QStringLiteral(".restore");
    quint8 type = BackupStream::kStored;
    // Asked once here; readPieces only prompts for further disks when this is true.
    const bool removable = m_media->isRemovable(b);
    // In the database's own folder, or through a link, that name is the database itself.
    if (!DatabaseFiles(path).owns(b + m_file) && FileSteps::exists(b + m_file)) {
        m_fb->setBackupStatus(QStringLiteral("Copying file..."));
        FileError e;
        // The progress callback only lets window events run, keeping the window responsive during
        // a long copy; the byte counts are not used.
        if (!FileSteps::copy(b + m_file, work, &e,
                             [this](qint64, qint64) { m_fb->letEventsRun(); })) {
            showError(QStringLiteral("Error ") + QString::number(e.number) + QStringLiteral(", ") +
                      e.text + QStringLiteral("\r\nReading ") + b + m_file);
            rollBackRestore();
            return false;
        }
    } else if (!readPieces(removable, &type)) {
        rollBackRestore();
        return false;
    }

    m_fb->setBackupStatus(QStringLiteral("Renaming files..."));
    QString candidate = work;
    // Only a cabinet needs unpacking; the other types use the work file as it is.
    if (type == BackupStream::kCabinet) {
        const QString folder = path + QStringLiteral(".unpack");
        if (!unpackInto(work, folder)) {
            rollBackRestore();
            return false;
        }
        candidate = folder + QLatin1Char('/') + m_file;
    }
    if (!swapIn(candidate)) {
        rollBackRestore();
        return false;
    }
    // Clean-up happens only after the swap; the database in a cabinet's folder was renamed out of
    // it, so only the rest is removed.
    FileSteps::remove(work);
    FileSteps::removeTree(path + QStringLiteral(".unpack"));
    m_fb->setBackupStatus(QStringLiteral("Restore complete."));
    return true;
}

// Reads a backup split into pieces named backupLocation + file + ".p1", ".p2" and so on, through a
// StreamReader that asks opener for each piece in turn, and writes the data to path.restore. Every
// error is shown here, so the caller only rolls back.
bool Warden::readPieces(bool removable, quint8* type) {
    const QString& b = m_args.backupLocation;
    const QString work = m_args.databasePath + QStringLiteral(".restore");
    const DatabaseFiles own(m_args.databasePath);
    auto pieceName = [&](int n) { return b + m_file + QStringLiteral(".p") + QString::number(n); };
    auto readFailed = [&](const FileError& e) {
        return ui::MsgBox(QStringLiteral("Error ") + QString::number(e.number) +
                              QStringLiteral(", ") + e.text + QStringLiteral("\r\nReading ") + b,
                          ui::Icon::Critical, ui::Buttons::RetryCancel,
                          Titles::restore()) == ui::Answer::Retry;
    };
    auto opener = [&](int n) -> std::unique_ptr<QIODevice> {
        const QString piece = pieceName(n);
        for (;;) {
            FileError e;
            // An unreadable folder, for example one on a disk that is not mounted, is offered for
            // retry before any piece is looked for.
            if (!folderReadable(b, &e)) {
                if (!readFailed(e))
                    return nullptr;
                continue;
            }
            // A piece that is one of the database's own files is skipped as if missing, so the
            // database is never read back as its own backup.
            if (FileSteps::exists(piece) && !own.owns(piece)) {
                auto f = std::make_unique<QFile>(piece);
                if (f->open(QIODevice::ReadOnly))
                    return f;
                // The failure is reported with EIO as its number and Qt's error text.
                if (!readFailed(FileError{EIO, f->errorString()}))
                    return nullptr;
                continue;
            }
            // A removable disk is a folder like any other: only a backup that goes on asks for
            // its next disk.
            if (n == 1) {
                showError(QStringLiteral("No backup file found to restore"));
                return nullptr;
            }
            if (!removable) {
                showError(QStringLiteral("The backup is damaged or incomplete:\n") +
                          pieceName(n - 1) +
                          QStringLiteral("\nends before the end of the backup, and no next "
                                         "piece\n") +
                          piece + QStringLiteral("\nwas found."));
                return nullptr;
            }
            if (ui::MsgBox(QStringLiteral("Insert backup disk #") + QString::number(n),
                           ui::Icon::Warning, ui::Buttons::OkCancel,
                           Titles::restore()) != ui::Answer::Ok)
                return nullptr;
        }
    };
    StreamReader reader(opener, [&](const QString& why) {
        return readFailed(FileError{EIO, why});
    });
    // Shows the message for a failed status and always returns false, so callers can return its
    // result directly.
    auto failed = [&](StreamReader::Status s) {
        if (s == StreamReader::ChecksumFailure)
            showError(QStringLiteral("Check sum failure."));
        else if (s == StreamReader::DecompressionFailure)
            showError(QStringLiteral("Decompression failure."));
        else if (s == StreamReader::TrailingData)
            showError(QStringLiteral("The backup is damaged:\n") + pieceName(reader.piece()) +
                      QStringLiteral("\nholds %1 bytes after the end of the backup.")
                          .arg(reader.leftInPiece()));
        return false;
    };

    StreamReader::Status s = reader.start();
    if (s != StreamReader::Ok)
        return failed(s);
    // Only a cabinet or the database itself can be put back.
    if (!reader.olderLayout() && reader.type() != BackupStream::kCabinet &&
        reader.type() != BackupStream::kStored && reader.type() != BackupStream::kRunLength)
        return failed(StreamReader::DecompressionFailure);
    // A work file left by an earlier run is removed before a new private one is created.
    FileSteps::remove(work);
    PosixFile out;
    if (!out.create(work)) {
        showError(QStringLiteral("Error ") + QString::number(out.error().number) +
                  QStringLiteral(", ") + out.error().text + QStringLiteral("\r\nWriting ") + work);
        return false;
    }
    const qint64 length = reader.length();
    QByteArray chunk;
    while (reader.remaining() > 0) {
        s = reader.next(&chunk);
        if (s != StreamReader::Ok)
            return failed(s);
        if (!out.writeAll(chunk)) {
            showError(QStringLiteral("Error ") + QString::number(out.error().number) +
                      QStringLiteral(", ") + out.error().text + QStringLiteral("\r\nWriting ") +
                      work);
            return false;
        }
        // The percentage runs from 1 to 99: with length 1000 and 500 left it shows 500 * 98 / 1000
        // + 1 = 50%, and after the last chunk 99%.
        m_fb->setBackupStatus(
            QStringLiteral("Disk ") + QString::number(reader.piece()) + QStringLiteral(", Data ") +
            QString::number((length - reader.remaining()) * 98 / length + 1) + QLatin1Char('%'));
        m_fb->letEventsRun();
    }
    // The end of the stream is checked only after all data is written; a failure here still leads
    // the caller to discard the work file.
    s = reader.finish();
    if (s != StreamReader::Ok)
        return failed(s);
    // The data must reach the disk before the work file is used. An older layout is then recorded
    // as stored, so it is used without unpacking.
    if (!out.syncAndClose()) {
        showError(QStringLiteral("Error ") + QString::number(out.error().number) +
                  QStringLiteral(", ") + out.error().text + QStringLiteral("\r\nWriting ") + work);
        return false;
    }
    *type = reader.olderLayout() ? BackupStream::kStored : quint8(reader.type());
    return true;
}

bool Warden::unpackInto(const QString& cabinet, const QString& folder) {
    // A folder left by an earlier run is removed first, so only this cabinet's contents are found
    // afterwards; chmod then makes the folder private to its owner.
    FileSteps::removeTree(folder);
    if (!QDir().mkpath(folder)) {
        const FileError e = FileSteps::lastSystemError();
        showError(QStringLiteral("Error ") + QString::number(e.number) + QStringLiteral(": ") +
                  e.text + QStringLiteral("\nExtraction failed from cabinet\n") + cabinet +
                  QStringLiteral("\nContact support for assistance."));
        return false;
    }
    ::chmod(QFile::encodeName(folder).constData(), S_IRWXU);
    Utility unpacker(utilityPath(), m_fb, m_settings.utilityLimitMs);
    Utility::Failure f;
    const bool ran = unpacker.unpack(cabinet, folder, &f);
    // When the window is closing, the run was stopped on purpose and no message is shown.
    if (!ran && unpacker.stoppedByClosing())
        return false;
    // A failure not marked as having run to the end covers a utility that would not start, a
    // process error and the time limit, and gets the "Couldn't start" message.
    if (!ran && !f.ranToEnd) {
        showError(QStringLiteral("Error ") + QString::number(f.number) + QStringLiteral(": ") +
                  f.description + QStringLiteral("\nCouldn't start the ") + unpacker.program() +
                  QStringLiteral(" compression utility.\nContact support for assistance."));
        return false;
    }
    // A utility that exits with success but leaves no file of the database's name is treated as a
    // failed extraction with number 53.
    if (ran && !QFileInfo(folder + QLatin1Char('/') + m_file).isFile())
        f = Utility::Failure{53, QStringLiteral("File not found"), true};
    if (!ran || f.ranToEnd) {
        showError(QStringLiteral("Error ") + QString::number(f.number) + QStringLiteral(": ") +
                  f.description + QStringLiteral("\nExtraction failed from cabinet\n") + cabinet +
                  QStringLiteral("\nContact support for assistance."));
        return false;
    }
    return true;
}

bool Warden::swapIn(const QString& candidate) {
    const QString& path = m_args.databasePath;
    const QString old = path + QStringLiteral(".old");
    // Only a sound database ever takes the database's name.
    const QString problems = ReplacementCheck::problems(candidate, m_file);
    if (!problems.isEmpty()) {
        showError(QStringLiteral("The backup is damaged: what it restores is not a usable "
                                 "database.\n\n") +
                  problems + QStringLiteral("\n\nThe database \"") + path +
                  QStringLiteral("\" has been left as it was."));
        return false;
    }
    FileError e;
    // The candidate is forced to disk before the rename, so its data is already written when it
    // takes the database's name.
    if (!FileSteps::sync(candidate, &e)) {
        showError(QStringLiteral("Error ") + QString::number(e.number) + QStringLiteral(", ") +
                  e.text + QStringLiteral("\r\nWriting ") + candidate);
        return false;
    }
    ::chmod(QFile::encodeName(candidate).constData(), S_IRUSR | S_IWUSR);
    // The previous database keeps the name ".old"; the restored one takes the database's name
    // in one step, so that name always holds a whole database.
    FileSteps::remove(old);
    // The .old is a hard link where possible, so keeping the previous database usually costs no
    // space; m_madeOld records whether this run made it.
    if (FileSteps::exists(path))
        m_madeOld = FileSteps::linkOrCopy(path, old, nullptr);
    // If the rename fails, path still names the previous database, and rollBackRestore removes an
    // .old that is a link to it.
    if (!FileSteps::replace(candidate, path, &e)) {
        ui::MsgBox(QStringLiteral("Could not rename \"") + candidate + QStringLiteral("\"\nto \"") +
                       path + QStringLiteral("\"\n\nError ") + QString::number(e.number) +
                       QLatin1Char('\n') + e.text,
                   ui::Icon::Critical, ui::Buttons::Ok, Titles::restore());
        return false;
    }
    // Syncing the folder makes the rename itself reach the disk; an error here is not reported.
    FileSteps::sync(m_folder.isEmpty() ? QStringLiteral(".") : m_folder);
    return true;
}

// Undoes what a failed restore left. The work file and unpack folder go. An .old made by this run
// is renamed back when the database name is gone, or removed when it is a second name for the
// database still present; an .old that is a separate copy stays.
void Warden::rollBackRestore() {
    const QString& path = m_args.databasePath;
    const QString old = path + QStringLiteral(".old");
    m_fb->setBackupStatus(QStringLiteral("Tidying files..."));
    FileSteps::remove(path + QStringLiteral(".restore"));
    FileSteps::removeTree(path + QStringLiteral(".unpack"));
    // Only the ".old" this run made goes back; an earlier one never replaces the database.
    if (m_madeOld) {
        if (!FileSteps::exists(path))
            FileSteps::replace(old, path, nullptr);
        else if (FileSteps::sameFile(old, path))
            FileSteps::remove(old);
        m_madeOld = false;
    }
    m_fb->setBackupStatus(QStringLiteral("Restore failed."));
}

} // namespace dbwarden
