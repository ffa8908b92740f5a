/*
 * Writes a backup of the database into the backup folder, either as one plain copy or as a stream
 * split into numbered pieces. backup refuses the database's own folder and holds the database
 * lock. It then chooses copyPlain for an uncompressed backup to a fixed disk; otherwise it may
 * pack the database into a cabinet file, and writePieces does the writing. writePieces loops over
 * disks: prepareDisk lists the folder and asks before removing an earlier backup, and the room
 * check in writePieces is called back before anything is deleted. The read position, the running
 * checksum and one block read but not yet written carry from disk to disk, so a dropped disk can
 * be redone from where it began.
 */
#include "BackupStream.h"
#include "DatabaseFiles.h"
#include "Feedback.h"
#include "FileSteps.h"
#include "Media.h"
#include "PosixFile.h"
#include "Utility.h"
#include "Warden.h"
#include "ui/MsgBox.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>

namespace dbwarden {

namespace {

// Every name in a folder, hidden ones too, without "." and "..".
bool listFolder(const QString& folder, QStringList* names, FileError* error) {
    // An empty folder name means the current directory.
    DIR* d =
        ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!d) {
        *error = FileSteps::lastSystemError();
        return false;
    }
    // errno is cleared before each readdir, so a nonzero value after the loop marks a read error
    // rather than the end of the folder.
    errno = 0;
    while (dirent* e = ::readdir(d)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names->append(name);
        errno = 0;
    }
    const bool ok = errno == 0;
    if (!ok)
        *error = FileSteps::lastSystemError();
    ::closedir(d);
    // The names are sorted so they come out in a stable order whatever order the file system
    // returns.
    names->sort();
    return ok;
}

QString systemText(const FileError& e) {
    // The error number and its text, joined by a colon, for the message boxes.
    return QString::number(e.number) + QLatin1Char(':') + e.text;
}

// A piece of a backup of the file `lower`: its name, ".p" and a number (names in lower case).
bool isPieceName(const QString& name, const QString& lower) {
    // For "data.mdb", "data.mdb.p12" is a piece, while "data.mdb.p" and "data.mdb.p1x" are not.
    const QString prefix = lower + QStringLiteral(".p");
    if (name.size() <= prefix.size() || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (!name.at(i).isDigit())
            return false;
    return true;
}

// Whether the rest of the data goes onto a disk with this room, counted as the writing counts.
bool fitsOn(qint64 free, qint64 left, bool withHeader) {
    // A disk with 64 KB or less free is never used, which matches the free > 65535 test in
    // writePieces.
    if (free <= 65535)
        return false;
    // The first disk also carries the 4-byte stream header.
    if (withHeader)
        free -= 4;
    while (left > 0) {
        const qint64 block = qMin<qint64>(BackupStream::kBlockSize, left);
        // Each block costs its size plus 3, and the check keeps room for the 2-byte checksum. With
        // one 100-byte block and 105 bytes free: 105 >= 102 passes, 2 remain, and 2 >= 2 fits.
        if (free < block + 2)
            return false;
        free -= block + 3;
        left -= block;
    }
    return free >= 2; // the sum
}

QString kilobytes(qint64 bytes) {
    // Rounds up: 1 byte shows as 1 KB, and a negative value as 0 KB.
    return QString::number((qMax<qint64>(bytes, 0) + 1023) / 1024) + QStringLiteral(" KB");
}

} // namespace

bool Warden::backup() {
    const QString& b = m_args.backupLocation;
    // A copy beside the database is lost with it, and its plain copy would be the database.
    if (DatabaseFiles(m_args.databasePath).isDatabaseFolder(b)) {
        ui::MsgBox(QStringLiteral("A backup cannot be written to the database's own folder:\n") +
                       b +
                       QStringLiteral("\n\nA copy there is lost with the database. Please "
                                      "choose another folder for backups."),
                   ui::Icon::Critical, ui::Buttons::Ok, Titles::backup());
        return false;
    }
    // Whether the location is removable is settled once here, and it decides both the plain-copy
    // choice and whether the backup may span disks.
    const bool removable = m_media->isRemovable(b);
    // Nobody writes to the database while it is packed or copied.
    if (!m_hold.isHeld() && !lockDatabase(Lock::Hold))
        return false;
    // An uncompressed backup to a fixed disk is a single plain file. One to a removable disk still
    // goes through the piece writer, stored rather than packed, so that it can span disks.
    if (m_args.uncompressed && !removable)
        return copyPlain();
    QString source = m_args.databasePath;
    quint8 type = BackupStream::kStored;
    if (!m_args.uncompressed) {
        m_fb->setBackupStatus(QStringLiteral("Compressing database file..."));
        // On success, source names the cabinet file beside the database, and the stream is marked
        // as cabinet data.
        if (!packDatabase(&source)) {
            m_fb->setBackupStatus(QStringLiteral("DB file compression failed."));
            return false;
        }
        m_fb->setBackupStatus(QStringLiteral("DB file compressed."));
        type = BackupStream::kCabinet;
    }
    return writePieces(source, removable, type);
}

bool Warden::copyPlain() {
    // The destination is the backup location followed directly by the file name, with no separator
    // added.
    const QString dest = m_args.backupLocation + m_file;
    m_fb->setBackupStatus(QStringLiteral("Copying file..."));
    if (DatabaseFiles(m_args.databasePath).owns(dest)) {
        ui::MsgBox(QStringLiteral("The backup file\n") + dest +
                       QStringLiteral("\nis the database itself, through a link, and is not "
                                      "overwritten.\nPlease choose another folder for backups."),
                   ui::Icon::Critical, ui::Buttons::Ok, Titles::backup());
        return false;
    }
    if (FileSteps::exists(dest) &&
        ui::MsgBox(QStringLiteral("Destination backup file already exists.\n") + dest +
                       QStringLiteral("\nDo you wish to overwrite it?"),
                   ui::Icon::Warning, ui::Buttons::OkCancel, Titles::backup()) != ui::Answer::Ok)
        return false;
    // The earlier copy stays until the new one is whole.
    const QString part = dest + QStringLiteral(".part");
    FileError e;
    // The copy goes to a .part file, and its progress callback keeps events running. Only a whole
    // copy is moved over dest by replace. On either failure the .part file is removed.
    if (!FileSteps::copy(m_args.databasePath, part, &e,
                         [this](qint64, qint64) { m_fb->letEventsRun(); }) ||
        !FileSteps::replace(part, dest, &e)) {
        FileSteps::remove(part);
        ui::MsgBox(QStringLiteral("Error encountered while writing ") + dest + QLatin1Char('\n') +
                       systemText(e),
                   ui::Icon::Warning, ui::Buttons::Ok, Titles::backup());
        return false;
    }
    m_fb->setBackupStatus(QStringLiteral("Backup complete."));
    return true;
}

bool Warden::packDatabase(QString* source) {
    // Any earlier cabinet beside the database is removed before packing.
    const QString cabinet = m_args.databasePath + QStringLiteral(".cab");
    FileSteps::remove(cabinet);
    Utility packer(utilityPath(), m_fb, m_settings.utilityLimitMs);
    Utility::Failure f;
    if (!packer.pack(cabinet, m_args.databasePath, &f)) {
        // No message is shown when the packer stopped because the program is closing.
        if (!packer.stoppedByClosing())
            ui::MsgBox(QStringLiteral("Error ") + QString::number(f.number) + QStringLiteral(": ") +
                           f.description + QStringLiteral("\nCouldn't start the ") +
                           packer.program() +
                           QStringLiteral(" compression utility.\nContact support for assistance."),
                       ui::Icon::Critical, ui::Buttons::Ok, Titles::compactBackup());
        return false;
    }
    // Closing during packing returns false even though the cabinet was made, and source is left
    // unchanged.
    if (m_fb->closing())
        return false;
    *source = cabinet;
    return true;
}

bool Warden::prepareDisk(bool removable, const std::function<bool(qint64)>& mayClear) {
    const QString& b = m_args.backupLocation;
    const QString toTitle = QStringLiteral("Backup MDB to ") + b;
    const DatabaseFiles own(m_args.databasePath);
    // Names are compared in lower case, so a backup written as "DATA.MDB" is recognised as the
    // same as "data.mdb".
    const QString f = m_file.toLower();
    // Loops until the disk is ready, the user cancels, or mayClear declines. Any other problem
    // puts its text in a Retry/Cancel box and starts again from listing the folder.
    for (;;) {
        QString text;
        QStringList names;
        FileError e;
        if (!listFolder(b, &names, &e)) {
            text = QStringLiteral("An error was encountered attempting to access the disk:\n") +
                   systemText(e);
            if (removable)
                text += QStringLiteral("\nPlease make sure the removable disk is in place.");
        } else {
            // Only the backup's own names; anything else there is the user's and stays.
            QStringList plain, pieces, doomed;
            for (const QString& n : std::as_const(names)) {
                // A name that is the database itself, under any name, is never offered for
                // deletion.
                if (own.owns(b + n))
                    continue;
                const QString lower = n.toLower();
                if (lower == f)
                    plain << n;
                else if (isPieceName(lower, f))
                    pieces << n;
            }
            // The plain copy and the pieces are asked about separately, the plain copy first. Yes
            // adds that group to doomed; No stops the asking and turns into a request to move the
            // files.
            for (const QStringList& found : {plain, pieces}) {
                if (found.isEmpty() || !text.isEmpty())
                    continue;
                const ui::Answer a =
                    ui::MsgBox(QStringLiteral("This disk contains an existing backup file.\n"
                                              "Do you wish to overwrite this file?"),
                               ui::Icon::Warning, ui::Buttons::YesNoCancel, toTitle);
                if (a == ui::Answer::Cancel)
                    return false;
                if (a == ui::Answer::No) {
                    text = QStringLiteral("Please move or delete any of these files:\n") + b +
                           m_file + QLatin1Char('\n') + b + m_file + QStringLiteral(".p*");
                    if (removable)
                        text += QStringLiteral("\nor insert a different disk.");
                    break;
                }
                doomed << found;
            }
            // The earlier backup stays until the new one is sure to be written.
            if (text.isEmpty()) {
                // The size of what would be deleted goes to mayClear, which adds it to the disk's
                // reported free space before deciding whether the backup fits.
                qint64 freed = 0;
                for (const QString& n : std::as_const(doomed))
                    freed += QFileInfo(b + n).size();
                if (!mayClear(freed))
                    return false;
            }
            // Deleting stops at the first failure, and its text leads to Retry. Files already
            // removed stay removed.
            for (const QString& n : std::as_const(doomed)) {
                if (!text.isEmpty())
                    break;
                if (!FileSteps::remove(b + n, &e)) {
                    text = QStringLiteral("An error was encountered while deleting ") + b + n +
                           QLatin1Char('\n') + systemText(e) +
                           QStringLiteral("\n\nPlease correct the problem");
                    if (removable)
                        text += QStringLiteral(" or insert a different disk.");
                }
            }
        }
        if (text.isEmpty())
            return true;
        if (ui::MsgBox(text + QStringLiteral("\nThen press Retry."), ui::Icon::Warning,
                       ui::Buttons::RetryCancel, toTitle) != ui::Answer::Retry)
            return false;
    }
}

bool Warden::writePieces(const QString& source, bool removable, quint8 type) {
    const QString& b = m_args.backupLocation;
    PosixFile in;
    // A source that cannot be opened and an empty one both give length 0 and the same message.
    const qint64 length = in.openRead(source) ? in.size() : 0;
    if (length <= 0) {
        ui::MsgBox(QStringLiteral("Could not determine database size"), ui::Icon::Critical,
                   ui::Buttons::Ok, Titles::backup());
        return false;
    }
    const QString toTitle = QStringLiteral("Backup MDB to ") + b;
    if (length > 0x7FFFFFFF) {
        // The stream's length field has 31 bits.
        ui::MsgBox(QStringLiteral("Error encountered while reading source data.\n6:Overflow"),
                   ui::Icon::Warning, ui::Buttons::Ok, toTitle);
        return false;
    }

    // A Mark is the point a disk starts from: the source position, the checksum so far, and a
    // block already read but not yet written because the previous disk was full.
    struct Mark {
        qint64 position = 0;
        quint16 sum = 0;
        QByteArray pending;
    };
    Mark now;
    QStringList written;
    // A fixed disk that could not take the whole backup keeps nothing of it.
    auto discard = [&] {
        if (!removable)
            for (const QString& p : std::as_const(written))
                FileSteps::remove(p);
    };
    // disk is raised before each piece is written and lowered again when that disk is dropped, so
    // it counts the disks that hold data.
    int disk = 0;
    bool secondPass = false;
    // A removable disk is a folder like any other until the backup does not fit on it; then
    // the user may let it go on over further disks, each asked for in turn.
    bool spanning = false;
    for (;;) {
        m_fb->letEventsRun();
        if (m_fb->closing()) {
            discard();
            return false;
        }
        // A fixed disk gets one pass; its check comes first, so the piece just written is not
        // taken for an earlier backup.
        if (!removable && secondPass) {
            discard();
            ui::MsgBox(QStringLiteral("Destination disk full"), ui::Icon::Critical, ui::Buttons::Ok,
                       Titles::backup());
            return false;
        }
        if (removable && secondPass &&
            ui::MsgBox(QStringLiteral("Insert removable disk #") + QString::number(disk + 1) +
                           QStringLiteral(" for this backup."),
                       ui::Icon::Information, ui::Buttons::OkCancel,
                       QStringLiteral("Backup MDB - ") + b) != ui::Answer::Ok)
            return false;
        // The room on the disk once an earlier backup is gone: whether the backup fits is
        // asked before that backup is deleted, so declining to go on keeps it.
        qint64 free = 0;
        // prepareDisk calls this once it knows what it would delete. Returning false cancels the
        // whole backup while the earlier backup is still there.
        const auto mayClear = [&](qint64 freed) {
            free = m_media->freeSpace(b);
            // A negative free space, meaning unknown, counts as 4 GiB before spanning, so writing
            // is simply tried. Once spanning it counts as 0, so that disk is dropped and asked for
            // again.
            free = free < 0 ? (spanning ? 0 : 4294967296LL) : free + freed;
            // Only a removable disk that is not yet spanning is checked in advance. length -
            // now.position is what remains, and the header counts only for the first disk.
            if (removable && !spanning && !fitsOn(free, length - now.position, disk == 0)) {
                if (ui::MsgBox(QStringLiteral("The backup does not fit on this disk:\n") + b +
                                   QStringLiteral("\n") + kilobytes(length + 7) +
                                   QStringLiteral(" are needed, ") + kilobytes(free) +
                                   QStringLiteral(" are free.\n\nDo you wish to write it over "
                                                  "several removable disks? You will be asked "
                                                  "for each next disk."),
                               ui::Icon::Question, ui::Buttons::OkCancel,
                               toTitle) != ui::Answer::Ok)
                    return false;
                spanning = true;
            }
            return true;
        };
        if (!prepareDisk(removable, mayClear)) {
            discard();
            return false;
        }
        // Every later turn is a second pass: a fixed disk then stops with "disk full", and a
        // removable one asks for the next disk.
        secondPass = true;
        ++disk;
        // The mark is taken before writing, so a failed disk can be redone with the same position,
        // checksum and pending block.
        const Mark mark = now;
        bool dropped = true;
        // A disk with 64 KB or less free gets no piece and is dropped.
        if (free > 65535) {
            // Pieces are named after the database file plus ".p" and the disk number, such as
            // data.mdb.p1, which isPieceName recognises when a later backup runs.
            const QString piece = b + m_file + QStringLiteral(".p") + QString::number(disk);
            PosixFile out;
            QString step;
            FileError fe;
            if (!out.create(piece)) {
                step = QStringLiteral("opening ");
                fe = out.error();
            } else {
                // The piece is recorded as soon as it exists, so discard can remove it from a
                // fixed disk.
                written << piece;
                if (disk == 1) {
                    if (!out.writeAll(BackupStream::header(length, type)))
                        step = QStringLiteral("saving ");
                    free -= 4;
                }
                while (step.isEmpty()) {
                    // A block that does not fit together with the 2-byte checksum stays pending
                    // for the next disk. This piece is then closed and kept, so dropped is false.
                    if (free < now.pending.size() + 2) {
                        dropped = false;
                        break;
                    }
                    if (!now.pending.isEmpty()) {
                        if (!out.writeAll(now.pending)) {
                            step = QStringLiteral("saving ");
                            break;
                        }
                        // Each block written costs its size plus 3, the same count that fitsOn
                        // uses.
                        free -= now.pending.size() + 3;
                        now.pending.clear();
                    }
                    // The percentage runs from 1 to 99 over the data: halfway through the source,
                    // position * 98 / length + 1 is 50.
                    m_fb->setBackupStatus(QStringLiteral("Disk ") + QString::number(disk) +
                                          QStringLiteral(", Data ") +
                                          QString::number(now.position * 98 / length + 1) +
                                          QLatin1Char('%'));
                    m_fb->letEventsRun();
                    // The checksum goes onto the disk that takes the last block, and then the
                    // piece is synced and closed.
                    if (now.position >= length) {
                        if (!out.writeAll(BackupStream::checksumBytes(now.sum)))
                            step = QStringLiteral("saving ");
                        else if (!out.syncAndClose())
                            step = QStringLiteral("writing ");
                        if (!step.isEmpty())
                            break;
                        in.close();
                        m_fb->setBackupStatus(QStringLiteral("Backup complete."));
                        return true;
                    }
                    // Blocks are at most kBlockSize, and the last one is shorter. A block is read
                    // here but written on the next turn, after the room check.
                    QByteArray block(qMin<qint64>(BackupStream::kBlockSize, length - now.position),
                                     Qt::Uninitialized);
                    const qint64 got = in.read(block.data(), block.size());
                    if (got != block.size()) {
                        FileError re = in.error();
                        // A short read that is not an error is reported as number 5 with its own
                        // text.
                        if (got >= 0)
                            re = FileError{5, QStringLiteral("The source file ended early.")};
                        out.close();
                        in.close();
                        discard();
                        ui::MsgBox(
                            QStringLiteral("Error encountered while reading source data.\n") +
                                systemText(re),
                            ui::Icon::Warning, ui::Buttons::Ok, toTitle);
                        return false;
                    }
                    now.pending = block;
                    now.position += got;
                    now.sum = BackupStream::addToChecksum(now.sum, block.constData(), got);
                }
                // Reached when the disk is full: the piece is finished, and the outer loop moves
                // on to the next disk.
                if (step.isEmpty() && !out.syncAndClose())
                    step = QStringLiteral("writing ");
                if (!step.isEmpty())
                    fe = out.error();
            }
            if (!step.isEmpty()) {
                // A write or close error drops the disk even if some data reached it, so the same
                // data is written again on the disk that replaces it.
                dropped = true;
                ui::MsgBox(QStringLiteral("No backup data written to this disk!\n\n"
                                          "Error encountered while ") +
                               step + piece + QLatin1Char('\n') + systemText(fe) +
                               QStringLiteral("\n(This disk is now NOT INCLUDED in this backup.)"),
                           ui::Icon::Warning, ui::Buttons::Ok, toTitle);
            }
        }
        if (dropped) {
            // The same disk number again, from where this disk began.
            now = mark;
            --disk;
            if (!in.seek(now.position)) {
                discard();
                ui::MsgBox(QStringLiteral("Error encountered while reading source data.\n") +
                               systemText(in.error()),
                           ui::Icon::Warning, ui::Buttons::Ok, toTitle);
                return false;
            }
        }
    }
}

} // namespace dbwarden
