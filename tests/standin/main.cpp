// velvo-standin: the local stand-in service as a program.
//   velvo-standin [--port N] [--files DIR]

#include "standin/StandinServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("velvo-standin");

    QCommandLineParser parser;
    parser.setApplicationDescription("Local stand-in of the font service.");
    parser.addHelpOption();
    QCommandLineOption portOption("port", "Port to listen on (0: any free port).", "N", "0");
    QCommandLineOption filesOption("files", "Folder whose files are served for download.", "DIR");
    parser.addOption(portOption);
    parser.addOption(filesOption);
    parser.process(app);

    bool ok = false;
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        QTextStream(stderr) << "velvo-standin: bad --port value\n";
        return 2;
    }

    StandinServer server;
    if (parser.isSet(filesOption)) server.serveFolder(parser.value(filesOption));
    if (!server.start(port)) {
        QTextStream(stderr) << "velvo-standin: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    QTextStream(stdout) << "velvo-standin listening; service_base_url=" << server.baseUrl() << Qt::endl;

    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    const int rc = app.exec();
    server.stop();
    return rc;
}
