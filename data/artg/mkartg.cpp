// Builds the drug list artg.mdb from the public product files (see README.md).
#include "DrugList.h"
#include "ListCheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

// Exit codes: 2 when -o is missing, 1 when the build or the read-back fails, and 0 on success.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mkartg"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Builds the drug list artg.mdb from the FDA Orange Book and Health "
                       "Canada Drug Product Database zip files."));
    parser.addHelpOption();
    const QCommandLineOption out({QStringLiteral("o"), QStringLiteral("out")},
                                 QStringLiteral("The drug list to write."), QStringLiteral("file"));
    parser.addOption(out);
    parser.addPositionalArgument(QStringLiteral("inputs"),
                                 QStringLiteral("Product zip files, or folders holding them."),
                                 QStringLiteral("[zip|folder...]"));
    // process() deals with --help and unknown options itself and ends the program in those cases.
    parser.process(app);
    if (!parser.isSet(out)) {
        std::fprintf(stderr, "mkartg: no output file given (-o)\n");
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    artg::DrugListBuilder builder;
    // The positional arguments go to the builder unchanged, as zip files or folders. Its messages
    // are printed even when the build fails.
    const bool ok = builder.build(parser.positionalArguments(), parser.value(out));
    for (const QString& m : builder.messages())
        std::printf("mkartg: %s\n", qPrintable(m));
    if (!ok) {
        std::fprintf(stderr, "mkartg: %s\n", qPrintable(builder.errorText()));
        return 1;
    }
    // Read back as the program's update does, without its sample names: any files may be given.
    QString why;
    // The builder's row count is passed in for comparison, with no sample lookups. A failed check
    // exits with 1, and the written file is not removed here.
    if (!artg::checkDrugList(parser.value(out), builder.rowCount(), {}, &why)) {
        std::fprintf(stderr, "mkartg: %s\n", qPrintable(why));
        return 1;
    }
    // elapsed() counts milliseconds, so 2340 ms prints as 2.34 s.
    std::printf("mkartg: wrote %s: %d drugs in %.2f s\n", qPrintable(parser.value(out)),
                builder.rowCount(), double(timer.elapsed()) / 1000.0);
    return 0;
}
