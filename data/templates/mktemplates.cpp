// Writes LMBlank.mdb and LMNtsBlk.mdb into the program folder given on the command line.
#include "db/LockFile.h"
#include "store/ReviewSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

bool make(const QDir& dir, const QString& name, ReviewSchema::Kind kind) {
    const QString target = dir.filePath(name);
    const QString temp = target + QStringLiteral(".new");
    QFile::remove(temp);
    QString error;
    if (!ReviewSchema::CreateDatabaseFile(temp, kind, &error)) {
        QTextStream(stderr) << "mktemplates: " << name << ": " << error << '\n';
        return false;
    }
    // The lock file of the finished temporary copy belongs to nobody: the program folder keeps
    // only what is shipped.
    QFile::remove(db::LockFile::pathFor(temp));
    // Replace the old template only once the new one is complete.
    QFile::remove(target);
    if (!QFile::rename(temp, target)) {
        QTextStream(stderr) << "mktemplates: cannot write " << target << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: mktemplates PROGRAM_FOLDER\n";
        return 2;
    }
    const QDir dir(args.at(1));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        QTextStream(stderr) << "mktemplates: cannot create " << dir.path() << '\n';
        return 1;
    }
    const bool ok = make(dir, QStringLiteral("LMBlank.mdb"), ReviewSchema::Kind::Reviews) &&
                    make(dir, QStringLiteral("LMNtsBlk.mdb"), ReviewSchema::Kind::Notes);
    return ok ? 0 : 1;
}
