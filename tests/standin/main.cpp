// velvo-standin: the local stand-in service as a program.
//   velvo-standin [--port N] [--files DIR] [--demo DIR] [--confirm-qr-after N]
//                 [--slow-first-archive FONTID]... [--failing-archive FONTID]...
//                 [--update-tree DIR --update-key PEM [--update-version V]]
//                 [--endless-answers plain|gzip|length] [--pictures FILE] [--request-log FILE]

#include "standin/StandinDemoCatalogue.h"
#include "standin/StandinEndlessAnswers.h"
#include "standin/StandinPackages.h"
#include "standin/StandinServer.h"
#include "standin/StandinSignIn.h"

#include <pthread.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <thread>

// Sets up the server completely before it listens, then offers the update, prints the address and
// waits for a signal. Returns 2 for an option value it cannot use and 1 when the demo, the
// listening or the update fails.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("velvo-standin");

    QCommandLineParser parser;
    parser.setApplicationDescription("Local stand-in of the font service.");
    parser.addHelpOption();
    QCommandLineOption portOption("port", "Port to listen on (0: any free port).", "N", "0");
    QCommandLineOption filesOption("files", "Folder whose files are served for download.", "DIR");
    QCommandLineOption demoOption("demo", "Folder of a demo catalogue made by velvo-catalogue-gen.", "DIR");
    QCommandLineOption qrOption("confirm-qr-after", "Confirm a QR sign-in at its Nth status poll.", "N", "1");
    QCommandLineOption slowOption("slow-first-archive",
                                  "Serve this font's archive slowly the first time (repeatable).", "FONTID");
    QCommandLineOption failingOption("failing-archive",
                                     "Refuse this font's archive with HTTP 500 (repeatable).", "FONTID");
    QCommandLineOption updateTreeOption("update-tree", "Offer this program tree as a signed update.", "DIR");
    QCommandLineOption updateKeyOption("update-key", "Ed25519 private key (PEM) that signs the update.",
                                       "PEM");
    QCommandLineOption updateVersionOption("update-version", "Version of the offered update.", "V", "99.0.0");
    QCommandLineOption endlessOption(
        "endless-answers",
        "Answer every API request and every picture without end: chunked, plain "
        "(incompressible) or gzip (highly compressible), or length (plain under a "
        "Content-Length of a terabyte); each answer's start and end are printed.",
        "plain|gzip|length");
    QCommandLineOption picturesOption(
        "pictures", "Serve this file as every picture (a name ending in .png, .jpg, .jpeg, .gif or .webp).",
        "FILE");
    QCommandLineOption requestLogOption(
        "request-log", "Append a line per request as it is received and as it is answered.", "FILE");
    parser.addOption(requestLogOption);
    parser.addOption(picturesOption);
    parser.addOption(endlessOption);
    parser.addOption(updateTreeOption);
    parser.addOption(updateKeyOption);
    parser.addOption(updateVersionOption);
    parser.addOption(portOption);
    parser.addOption(qrOption);
    parser.addOption(slowOption);
    parser.addOption(failingOption);
    parser.addOption(filesOption);
    parser.addOption(demoOption);
    // Ends the program by itself for --help or an unknown option, so the code below sees only
    // options declared above.
    parser.process(app);

    bool ok = false;
    const int port = parser.value(portOption).toInt(&ok);
    // toInt clears ok for text that is no number. 0 passes and lets the system choose a free port;
    // 65536 is refused.
    if (!ok || port < 0 || port > 65535) {
        QTextStream(stderr) << "velvo-standin: bad --port value\n";
        return 2;
    }

    // Quit on SIGINT/SIGTERM: the signals are taken by a waiting thread, not a handler.
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    // Must come before the server starts its threads, because a new thread inherits the mask. A
    // thread with SIGINT unblocked could take the signal, and the default action would end the
    // process without server.stop().
    pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
    // sigwait blocks until one of the signals arrives. quit is queued to the application's thread,
    // so it takes effect in the event loop there, even when the signal came before exec. The
    // thread has its own copy of the set and is detached, since nothing joins it when main returns
    // early.
    std::thread([quitSignals] {
        int signal = 0;
        sigwait(&quitSignals, &signal);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    }).detach();

    StandinServer server;
    if (parser.isSet(requestLogOption) && !server.logRequestsTo(parser.value(requestLogOption))) {
        QTextStream(stderr) << "velvo-standin: cannot write " << parser.value(requestLogOption) << "\n";
        return 2;
    }
    if (parser.isSet(filesOption)) server.serveFolder(parser.value(filesOption));
    // Without the option the declared default "1" is read here. Text that is no number becomes 0,
    // which setConfirmAfterPolls raises to 1.
    StandinSignIn::setConfirmAfterPolls(server, parser.value(qrOption).toInt());
    StandinDemoCatalogue::Options demoOptions;
    // An option given twice yields both values: --slow-first-archive 12 --slow-first-archive 40
    // lists 12 and 40. The two lists take effect only together with --demo, as serve is not called
    // without it.
    for (const QString& id : parser.values(slowOption)) demoOptions.slowFirstArchives << id.toInt();
    for (const QString& id : parser.values(failingOption)) demoOptions.failingArchives << id.toInt();
    QString demoError;
    if (parser.isSet(demoOption) &&
        !StandinDemoCatalogue::serve(server, parser.value(demoOption), &demoError, demoOptions)) {
        QTextStream(stderr) << "velvo-standin: " << demoError << "\n";
        return 1;
    }
    if (parser.isSet(picturesOption)) {
        const QString picture = parser.value(picturesOption);
        // Checked now because the file is opened only when a picture is asked for, long after a
        // wrong path could be reported here.
        if (!QFileInfo(picture).isFile()) {
            QTextStream(stderr) << "velvo-standin: no file " << picture << "\n";
            return 2;
        }
        // Looks at the end of the name, in either case: "img/avatar/7.PNG" matches, "a.png.html"
        // does not. Being static, it can be used in the lambda below without a capture.
        static const QRegularExpression pictureName(QStringLiteral(R"(\.(png|jpe?g|gif|webp)$)"),
                                                    QRegularExpression::CaseInsensitiveOption);
        // The override is asked before registered downloads, so it also replaces the QR code
        // pictures of the sign-in. nullopt leaves other names to the usual lookup.
        server.setDownloadOverride([picture](const QString& name) -> std::optional<StandinDownload> {
            if (!pictureName.match(name).hasMatch()) return std::nullopt;
            StandinDownload download;
            download.filePath = picture;
            // The type follows the file served, not the name asked for: with a PNG file, a request
            // for "a.gif" is answered as image/png.
            download.contentType = "image/" + QFileInfo(picture).suffix().toLower().toLatin1();
            return download;
        });
    }
    // Declared outside the block so that what serve returns lives until main ends. It is destroyed
    // before the server, which is declared earlier.
    std::shared_ptr<StandinEndlessAnswers::Answers> endless;
    if (parser.isSet(endlessOption)) {
        const auto kind = StandinEndlessAnswers::kindNamed(parser.value(endlessOption));
        if (!kind) {
            QTextStream(stderr) << "velvo-standin: --endless-answers takes plain, gzip or length\n";
            return 2;
        }
        // Flushed after each line: output to a pipe is held in a buffer otherwise, and a process
        // watching it would see the lines late.
        endless = StandinEndlessAnswers::serve(server, *kind, [](const QString& line) {
            std::fprintf(stdout, "velvo-standin: %s\n", line.toUtf8().constData());
            std::fflush(stdout);
        });
    }
    if (!server.start(port)) {
        QTextStream(stderr) << "velvo-standin: cannot listen on 127.0.0.1:" << port
                            << " (is the port in use by another program or another stand-in?)\n";
        return 1;
    }
    QString updateError;
    // Comes after start, when the port is known and the server's addresses are the real ones. A
    // failure therefore has to stop the server, which the earlier returns need not do.
    if (parser.isSet(updateTreeOption) &&
        !StandinPackages::offerSignedUpdate(server, parser.value(updateTreeOption),
                                            parser.value(updateKeyOption), parser.value(updateVersionOption),
                                            &updateError)) {
        QTextStream(stderr) << "velvo-standin: " << updateError << "\n";
        server.stop();
        return 1;
    }
    // Printed last, so a process that waits for this line finds everything set up and learns the
    // port chosen for --port 0. Qt::endl flushes it at once.
    QTextStream(stdout) << "velvo-standin listening; service_base_url=" << server.baseUrl() << Qt::endl;

    // Requests are served on the server's own threads; this loop only waits for the quit queued by
    // the signal thread.
    const int rc = app.exec();
    server.stop();
    return rc;
}
