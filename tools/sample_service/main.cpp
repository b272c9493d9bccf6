/*
 * Starts the sample server from the command line: it reads the options, loads the catalog, takes
 * the port, and then serves until the event loop ends. Wrong arguments exit with 2, a failed load
 * or listen with 1.
 */
#include "SampleCatalog.h"
#include "SampleHttpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gavelo_sample_service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Answers the auction item request for a few sample "
                                                    "auctions, and serves their images, on 127.0.0.1."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("port"),
                                 QStringLiteral("Port to listen on; 0 picks a free one."));
    // Without the option the samples come from the Qt resources built into the program, which the
    // ":/" prefix selects.
    const QCommandLineOption folderOption(
        QStringLiteral("folder"),
        QStringLiteral("Serve the items/*.xml and images/* of this folder instead."),
        QStringLiteral("folder"), QStringLiteral(":/sample"));
    parser.addOption(folderOption);
    parser.process(app);

    QTextStream err(stderr);
    bool portOk = false;
    const QStringList positional = parser.positionalArguments();
    const uint port = positional.size() == 1 ? positional.first().toUInt(&portOk) : 0;
    // portOk stays false unless there is exactly one argument and it is a number. The range is
    // checked before the cast below, which would turn 70000 into 4464.
    if (!portOk || port > 65535) {
        err << "usage: gavelo_sample_service [--folder <folder>] <port>" << Qt::endl;
        return 2;
    }

    SampleCatalog catalog;
    QString error;
    if (!catalog.load(parser.value(folderOption), &error)) {
        err << error << Qt::endl;
        return 1;
    }
    SampleHttpServer server(catalog);
    if (!server.listen(static_cast<quint16>(port), &error)) {
        err << "cannot listen on 127.0.0.1:" << port << ": " << error << Qt::endl;
        return 1;
    }
    // Asks the server for its port, since 0 has been replaced by the one picked. Requests are
    // handled only inside exec, so the address is set before the first answer.
    const QString baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    catalog.setBaseUrl(baseUrl);

    QTextStream out(stdout);
    out << "listening on " << baseUrl << Qt::endl;
    out << "sample auctions: " << catalog.auctionIDs().join(QStringLiteral(", ")) << Qt::endl;
    return app.exec();
}
