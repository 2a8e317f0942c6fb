// report-collector [--port N] [--bind ADDRESS] [--out FILE] [--max-message BYTES] [--idle-timeout SECONDS]
// Prints "listening on PORT" to standard error once ready (port 0 picks a free one).
#include "tools/report-collector/ReportCollector.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <cstdio>

using namespace orvane;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("report-collector"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Receives Faultline's error reports."));
    // process() handles --help and malformed options itself before any value is read.
    parser.addHelpOption();
    // Defaults are given as text, so a default value passes through the same checks below as one
    // typed by the user.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port (default 2003)."),
                                        QStringLiteral("N"), QString::number(UploadMessage::kDefaultPort));
    const QCommandLineOption bindOption(QStringLiteral("bind"), QStringLiteral("Address to listen on."),
                                        QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Append each report to FILE."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption maxOption(
        QStringLiteral("max-message"),
        QStringLiteral(
            "Drop a connection holding more than BYTES without a whole message (default 1048576)."),
        QStringLiteral("BYTES"), QString::number(ReportCollector::kDefaultMaxMessage));
    const QCommandLineOption idleOption(
        QStringLiteral("idle-timeout"), QStringLiteral("Drop a connection silent for SECONDS (default 60)."),
        QStringLiteral("SECONDS"), QString::number(ReportCollector::kDefaultIdleSeconds));
    parser.addOptions({portOption, bindOption, outOption, maxOption, idleOption});
    parser.process(app);

    bool ok = false;
    // ok rejects text that is not a non-negative number, and the 65535 bound keeps the value
    // within quint16; 0 is accepted, and the port actually chosen is printed later.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "report-collector: bad port\n");
        return 2;
    }
    const qlonglong maxMessage = parser.value(maxOption).toLongLong(&ok);
    // A zero or negative limit is refused.
    if (!ok || maxMessage <= 0) {
        std::fprintf(stderr, "report-collector: bad --max-message\n");
        return 2;
    }
    const int idleSeconds = parser.value(idleOption).toInt(&ok);
    // The one-day cap keeps idleSeconds * 1000 within an int for the timer (86400 * 1000 =
    // 86,400,000).
    if (!ok || idleSeconds <= 0 || idleSeconds > 24 * 3600) {
        std::fprintf(stderr, "report-collector: bad --idle-timeout\n");
        return 2;
    }
    ReportCollector collector;
    collector.setMaxMessage(maxMessage);
    collector.setIdleSeconds(idleSeconds);
    // The output file is opened before listening, so a bad path exits with 1 before any connection
    // is accepted.
    if (parser.isSet(outOption) && !collector.setOutput(parser.value(outOption))) {
        std::fprintf(stderr, "report-collector: cannot open %s\n", qPrintable(parser.value(outOption)));
        return 1;
    }
    if (!collector.listen(QHostAddress(parser.value(bindOption)), quint16(port))) {
        std::fprintf(stderr, "report-collector: %s\n", qPrintable(collector.errorString()));
        return 1;
    }
    // This line is printed only after listen succeeds and shows the real port; the flush makes it
    // visible at once to a process reading standard error.
    std::fprintf(stderr, "listening on %u\n", unsigned(collector.port()));
    std::fflush(stderr);
    return app.exec();
}
