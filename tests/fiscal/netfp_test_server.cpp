// The tests' Net.FP server on its own, to try the program's windows by hand:
// prints its address, then answers until it is stopped (Ctrl+C).
//
//   netfp_test_server [TAX_NUMBER]

#include "support/netfp_server.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    morlenta::test::NetFpServer::Printer printer;
    if (argc > 1)
        printer.taxIdentificationNumber = QString::fromLocal8Bit(argv[1]);
    morlenta::test::NetFpServer server({printer});
    std::printf("%s\n", server.url().toLocal8Bit().constData());
    std::fflush(stdout);
    return app.exec();
}
