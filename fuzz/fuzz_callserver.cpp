// The call-server link's reader, fed by a real loopback peer: any bytes the server sends are
// taken without a crash, and a chunk of fewer than ten characters is never a call.
#include "fuzz/FuzzSupport.h"
#include "telephony/CallServerLink.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace orvane;

namespace {

struct Link {
    CallServerLink link;
    QTcpServer server;
    QTcpSocket *peer = nullptr;
    int notifications = 0;

    Link()
    {
        link.setNotificationHandler([this] { ++notifications; });
        fuzz::require(server.listen(QHostAddress::LocalHost), "the stand-in server listens");
        link.Winsock1()->connectToHost(QHostAddress::LocalHost, server.serverPort());
        fuzz::require(link.Winsock1()->waitForConnected(5000) && server.waitForNewConnection(5000),
                      "the link connects");
        peer = server.nextPendingConnection();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Link *l = new Link;
    const int before = l->notifications;
    l->peer->write(fuzz::bytes(data, size));
    l->peer->waitForBytesWritten(5000);
    // The first part comes at once on loopback; whatever follows is there by then.
    if (size > 0 && l->link.Winsock1()->waitForReadyRead(1000)) {
        while (l->link.Winsock1()->waitForReadyRead(0)) {
        }
    }
    const int calls = l->notifications - before;
    if (size < size_t(CallServerLink::kMinNotification))
        fuzz::require(calls == 0, "fewer than ten characters are no call");
    fuzz::require(l->link.Winsock1()->state() == QAbstractSocket::ConnectedState, "the link stays up");
    return 0;
}
