// agent-sim: a stand-in for the workstation agent. See --help.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <unistd.h>

namespace {

// The --help text, which also sums up the wire format used below: the request tags, the reply tags
// and the Windows-1252 encoding that encode and decode apply.
const char *const kDescription =
    "A stand-in for the agent on an end user's workstation, for demos and tests.\n"
    "\n"
    "Listens on a TCP port and prints each request a technician's message window sends\n"
    "(\"#1#name#text\" asks for remote access, \"#2#name#text\" only informs), one a line\n"
    "on standard output. With --reply every request is answered at once with that text;\n"
    "otherwise each line typed on standard input is sent as the reply to the connection\n"
    "that sent the latest request. Replies are a tag and a separator, then the user's\n"
    "text: \"#SIM:text\" accepts, \"#NAO:text\" refuses, \"#INF:text\" confirms reading.\n"
    "Text travels as Windows-1252. \"listening on PORT\" is printed to standard error once\n"
    "ready.";

// Turns a reply into Windows-1252 bytes. If Qt has no codec for that name, toLatin1 is used
// instead, which gives the same bytes except in the 0x80 to 0x9F range.
QByteArray encode(const QString &text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}

// The counterpart of encode for incoming bytes. Each readyRead chunk is decoded on its own with a
// fresh decoder, so a request that arrives in two reads is printed as two request lines.
QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromLatin1(bytes);
}

// Writes one line in the local 8-bit encoding and flushes at once, so a test reading the pipe sees
// each event when it happens and not when the stdio buffer fills.
void out(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("agent-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("TCP port (default 2009; 0 picks a free one)."),
                                        QStringLiteral("N"), QStringLiteral("2009"));
    const QCommandLineOption bindOption(QStringLiteral("bind"),
                                        QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                        QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption replyOption(
        QStringLiteral("reply"), QStringLiteral("Answer every request with TEXT."), QStringLiteral("TEXT"));
    const QCommandLineOption closeOption(QStringLiteral("close-after-reply"),
                                         QStringLiteral("Close the connection after each reply."));
    parser.addOptions({portOption, bindOption, replyOption, closeOption});
    parser.process(app);

    bool ok = false;
    // toUInt already rejects signs and text. The range check catches numbers that fit a uint but
    // not a port before the quint16 cast wraps them: 70000 would otherwise become port 4464.
    const uint port = parser.value(portOption).toUInt(&ok);
    // Text that is not an address gives a null QHostAddress, which is reported together with a bad
    // port as exit code 2.
    const QHostAddress bind(parser.value(bindOption));
    if (!ok || port > 65535 || bind.isNull()) {
        std::fprintf(stderr, "agent-sim: bad port or address\n");
        return 2;
    }
    // isSet is tested rather than an empty value, so --reply= still answers every request, with an
    // empty text.
    const bool autoReply = parser.isSet(replyOption);
    const QString reply = parser.value(replyOption);
    const bool closeAfter = parser.isSet(closeOption);

    QTcpServer server;
    // With port 0 the system picks the port, and serverPort reports that number in the ready line
    // at the end.
    if (!server.listen(bind, quint16(port))) {
        std::fprintf(stderr, "agent-sim: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // The connection that sent the latest request. The QPointer turns null once that socket is
    // deleted after a disconnect, so the stdin handler can tell that there is nobody to answer.
    QPointer<QTcpSocket> latest;
    // flush hands the bytes to the socket before a possible disconnectFromHost, which in turn
    // waits for pending data to be written before closing.
    const auto answer = [closeAfter](QTcpSocket *socket, const QString &text) {
        socket->write(encode(text));
        socket->flush();
        out(QStringLiteral("replied: ") + text);
        if (closeAfter)
            socket->disconnectFromHost();
    };

    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        // Loops because one newConnection signal can stand for several queued connections.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            const QString peer = socket->peerAddress().toString();
            out(QStringLiteral("connected: ") + peer);
            // The socket is the context object, so this handler goes away with it. Every chunk of
            // bytes counts as one request and makes this socket the one that typed replies go to.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket, peer] {
                out(QStringLiteral("request from ") + peer + QStringLiteral(": ") +
                    decode(socket->readAll()));
                latest = socket;
                if (autoReply)
                    answer(socket, reply);
            });
            // deleteLater is used because the socket is still emitting its signal; its deletion is
            // what clears latest.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, peer] {
                out(QStringLiteral("closed: ") + peer);
                socket->deleteLater();
            });
        }
    });

    // Reads standard input inside the event loop, so typed replies and network traffic are served
    // by one thread without either one blocking the other.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[4096];
        // A raw read leaves no bytes in a stdio buffer, where the notifier could not see them.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false); // end of input: keep serving with what we have
            return;
        }
        // Bytes are kept until a newline arrives, since one read can hold half a line or several
        // lines.
        pending.append(buf, n);
        qsizetype eol;
        while ((eol = pending.indexOf('\n')) >= 0) {
            // Carriage returns are removed, so a line from a terminal and a line from a CRLF file
            // send the same text. The newline itself is never sent.
            const QString line = QString::fromLocal8Bit(pending.left(eol)).remove(QLatin1Char('\r'));
            pending.remove(0, eol + 1);
            if (!latest)
                out(QStringLiteral("no request to answer yet"));
            else
                answer(latest, line);
        }
    });

    // Printed only after listen succeeded, so a script can wait for this line and read the port
    // from it.
    std::fprintf(stderr, "listening on %u\n", unsigned(server.serverPort()));
    std::fflush(stderr);
    return app.exec();
}
