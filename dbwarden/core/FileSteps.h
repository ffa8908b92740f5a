#pragma once

#include <QString>
#include <functional>

// File operations for swapping a database in, each one step the system does whole or not at
// all, and each reporting the system's error number and text.
namespace dbwarden {

struct FileError {
    int number = 0;
    QString text;
};

namespace FileSteps {

bool exists(const QString& path);
// A missing file is no failure.
bool remove(const QString& path, FileError* error = nullptr);
bool removeTree(const QString& folder);
// Puts from in place of to in one step: to names the old file or the new, never neither.
bool replace(const QString& from, const QString& to, FileError* error);
// A second name for the same file where the filesystem has them, otherwise a copy.
bool linkOrCopy(const QString& from, const QString& to, FileError* error);
// Copies to a new private file and makes it reach the disk. progress gets the bytes done.
bool copy(const QString& from, const QString& to, FileError* error,
          const std::function<void(qint64 done, qint64 total)>& progress = {});
// Makes a file's contents, or a folder's names, reach the disk.
bool sync(const QString& path, FileError* error = nullptr);
bool sameFile(const QString& a, const QString& b);
FileError lastSystemError();

} // namespace FileSteps

} // namespace dbwarden
