/*
 * Starts the dictionary process in one of two ways. With a peer address on the command line, it
 * registers the clsDictionary factory and serves objects through ipc::runServer. Without one, it
 * needs --show followed by at least six values. It then loads that table read-only into a local
 * dictionary, opens the lookup once loading is over, and quits on the lookup's result.
 */
#include "DictionaryServer.h"

#include "clsDictionary.h"
#include "clsdictionary_adaptor.h"
#include "frmDictionary.h"
#include "ipc/ServerHost.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

namespace dict {

void registerClasses(ipc::ServerHost& host) {
    host.registerClass(QStringLiteral("clsDictionary"), [] {
        auto* object = new clsDictionary;
        // Each new object gets a ClsDictionaryAdaptor constructed on it before the host receives
        // it.
        new ClsDictionaryAdaptor(object);
        return object;
    });
}

int run(const QStringList& arguments) {
    const QString address = ipc::peerAddress(arguments);
    if (address.isEmpty()) {
        const int at = arguments.indexOf(QStringLiteral("--show"));
        // For example, with --show at index 1 at least 8 arguments are needed: the six required
        // values sit at indexes 2 to 7. The caption and typed keywords are optional and read with
        // value().
        if (at < 0 || arguments.size() < at + 7) {
            std::fprintf(stderr, "usage: dictionary --show DB TABLE INDEX ID KEYWORDS TEXT "
                                 "[caption] [keywords]\n");
            return 2;
        }
        const QStringList a = arguments.mid(at + 1);
        clsDictionary dictionary;
        dictionary.setReadOnly(true);
        dictionary.setCaption(a.value(6, QStringLiteral("Dictionary")));
        QString error;
        // A nonzero result means loading could not start, and error then holds the reason.
        if (dictionary.InitLoadPhrases(a[0], a[1], a[2], a[3], a[4], a[5], error) != 0) {
            std::fprintf(stderr, "dictionary: %s\n", qPrintable(error));
            return 1;
        }
        const QString typed = a.value(7);
        // The lookup opens once loading is over, with the keywords typed in.
        auto* poll = new QTimer(&dictionary);
        // Checks every 20 ms. The first time the dictionary reports Idle, the timer stops and the
        // lookup opens once, so it cannot open twice.
        QObject::connect(poll, &QTimer::timeout, &dictionary, [&dictionary, poll, typed] {
            if (dictionary.Status() != clsDictionary::Idle)
                return;
            poll->stop();
            dictionary.ModalClientLookup(typed, 0, 0, false);
        });
        poll->start(20);
        // Any lookup result ends the event loop, whether a phrase was chosen or not.
        dictionary.onLookupResult = [](bool) { QCoreApplication::quit(); };
        return QApplication::exec();
    }
    ipc::ServerHost host;
    registerClasses(host);
    return ipc::runServer(host, address);
}

} // namespace dict
