#pragma once

#include <QString>
#include <functional>

class QHostInfo;
class QObject;

namespace orvane {

// One ICMP echo: 32 bytes of "A", time to live 255, a 2000 ms wait.
struct EchoResult {
    enum Outcome {
        Replied,    // status 0
        TimedOut,   // no reply within the wait
        Failed,     // a reply or error other than success
        NoHandle,   // no ICMP socket could be made
        Unresolved, // the text is no IPv4 address or known name; nothing was sent
    };
    Outcome outcome = Failed;
    int roundTripMs = 0;
};

class Pinger {
public:
    virtual ~Pinger();
    // Waits for the reply while the program's other windows keep working.
    virtual EchoResult echo(const QString &address) = 0;
};

// An ICMP datagram ("ping") socket, or a raw socket where those are not allowed. A host
// name is resolved without blocking, within the same wait as the echo.
class IcmpPinger : public Pinger {
public:
    EchoResult echo(const QString &address) override;

    static constexpr int kDataSize = 32;
    static constexpr int kTimeToLive = 255;
    static constexpr int kTimeoutMs = 2000;
    static constexpr int kReplyBufferSize = 163;

protected:
    using LookupDone = std::function<void(const QHostInfo &)>;
    // Starts resolving a host name; done runs later on this thread unless context is
    // gone by then. Returns an id for abortLookup.
    virtual int startLookup(const QString &name, QObject *context, LookupDone done);
    virtual void abortLookup(int id);
};

// The pinger the status check uses; tests install a scripted one (not owned; nullptr
// restores the ICMP one).
Pinger &pinger();
void setPinger(Pinger *p);

} // namespace orvane
