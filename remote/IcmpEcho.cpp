/*
 * Checks whether an IPv4 host answers an ICMP echo within one shared time budget, without blocking
 * other windows. pinger returns the Pinger installed with setPinger, or otherwise a static
 * IcmpPinger. IcmpPinger::echo resolves the address (numerically, or by a Qt look-up in a local
 * event loop), opens an unprivileged ping socket or falls back to a raw one, sends one echo and
 * waits in another local event loop. readAnswer matches each arriving datagram against this echo's
 * sequence, and also its id on raw sockets. The result is Replied, Failed, TimedOut, Unresolved or
 * NoHandle.
 */
#include "remote/IcmpEcho.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane {

namespace {

// When this is null, pinger() uses its static IcmpPinger, so setPinger(nullptr) restores the
// default.
Pinger *g_pinger = nullptr;

// Computes the Internet checksum, a one's-complement sum of big-endian 16-bit words with an odd
// last byte padded with zero. For example, bytes 01 02 03 sum to 0x0102 + 0x0300 = 0x0402, whose
// complement is 0xFBFD.
quint16 checksum(const unsigned char *data, size_t size)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (size % 2)
        sum += quint32(data[size - 1]) << 8;
    // Carries are folded back into the low 16 bits, so 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

// Owns a socket descriptor and closes it on every return path of echo. A negative value is never
// closed.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// What one datagram says about our echo; Pending when it is someone else's.
enum class Answer { Pending, Replied, Failed };

Answer readAnswer(const unsigned char *buf, ssize_t size, bool raw, quint16 id, quint16 seq)
{
    const unsigned char *icmp = buf;
    ssize_t left = size;
    // A raw socket delivers the IP header as well. Its length is the low nibble times four, so a
    // first byte of 0x45 gives 20 bytes.
    if (raw) {
        if (left < 20)
            return Answer::Pending;
        const int headerSize = (buf[0] & 0x0f) * 4;
        icmp += headerSize;
        left -= headerSize;
    }
    if (left < 8)
        return Answer::Pending;
    const quint8 type = icmp[0];
    if (type == ICMP_ECHOREPLY) {
        const quint16 replyId = quint16(icmp[4] << 8 | icmp[5]);
        const quint16 replySeq = quint16(icmp[6] << 8 | icmp[7]);
        // A datagram socket only ever sees its own echoes; the kernel picks their id.
        if (replySeq == seq && (!raw || replyId == id))
            return Answer::Replied;
        return Answer::Pending;
    }
    if (type == ICMP_DEST_UNREACH || type == ICMP_TIME_EXCEEDED || type == ICMP_PARAMETERPROB) {
        // The error quotes our request: its IP header, then its first 8 bytes.
        const unsigned char *quoted = icmp + 8;
        // There must be room for the 8-byte ICMP header and at least a minimal quoted IP header
        // before quoted[0] is read.
        if (left < 8 + 20)
            return Answer::Pending;
        const int quotedHeader = (quoted[0] & 0x0f) * 4;
        // Once the quoted header's own length is known, there must also be room for the 8 quoted
        // ICMP bytes.
        if (left < 8 + quotedHeader + 8)
            return Answer::Pending;
        const unsigned char *request = quoted + quotedHeader;
        const quint16 reqId = quint16(request[4] << 8 | request[5]);
        const quint16 reqSeq = quint16(request[6] << 8 | request[7]);
        // Only an error that quotes an echo request with this sequence (and, on a raw socket, this
        // id) counts as Failed. Any other error is left Pending.
        if (request[0] == ICMP_ECHO && reqSeq == seq && (!raw || reqId == id))
            return Answer::Failed;
    }
    return Answer::Pending;
}

} // namespace

Pinger::~Pinger() = default;

Pinger &pinger()
{
    static IcmpPinger icmp;
    return g_pinger ? *g_pinger : icmp;
}

void setPinger(Pinger *p)
{
    g_pinger = p;
}

int IcmpPinger::startLookup(const QString &name, QObject *context, LookupDone done)
{
    return QHostInfo::lookupHost(name, context, std::move(done));
}

void IcmpPinger::abortLookup(int id)
{
    QHostInfo::abortHostLookup(id);
}

EchoResult IcmpPinger::echo(const QString &address)
{
    EchoResult result;
    // The name look-up and the echo share one wait, so the check never holds the user
    // longer than the echo alone would.
    QElapsedTimer budget;
    budget.start();
    const QString host = address.trimmed();
    if (host.isEmpty()) {
        result.outcome = EchoResult::Unresolved;
        return result;
    }
    sockaddr_in target{};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_NUMERICHOST; // an address in any of its written forms, never a look-up
    addrinfo *found = nullptr;
    // With AI_NUMERICHOST and AF_INET, only written IPv4 forms succeed here. Anything else falls
    // to the name or IPv6 branches.
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) == 0 && found) {
        std::memcpy(&target, found->ai_addr, sizeof target);
        freeaddrinfo(found);
    } else if (!QHostAddress().setAddress(host)) {
        // A name: resolved on Qt's look-up threads while this one keeps serving events.
        std::optional<QHostInfo> info;
        QEventLoop loop;
        QObject context;
        const int lookup = startLookup(host, &context, [&](const QHostInfo &answer) {
            info = answer;
            loop.quit();
        });
        // The look-up can answer before this point, and then no wait is started. The wait only
        // gets what is left of kTimeoutMs, never a negative time.
        if (!info) {
            QTimer::singleShot(int(std::max<qint64>(0, kTimeoutMs - budget.elapsed())), &loop,
                               &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (!info) {
            // The look-up is cancelled so that its answer cannot reach the callback after the
            // locals it captures are gone.
            abortLookup(lookup);
            result.outcome = EchoResult::TimedOut;
            return result;
        }
        const QList<QHostAddress> addresses = info->addresses();
        const auto v4 = std::find_if(addresses.cbegin(), addresses.cend(), [](const QHostAddress &a) {
            return a.protocol() == QAbstractSocket::IPv4Protocol;
        });
        // The first IPv4 address found is used. A name with only IPv6 addresses counts as
        // Unresolved.
        if (info->error() != QHostInfo::NoError || v4 == addresses.cend()) {
            result.outcome = EchoResult::Unresolved;
            return result;
        }
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(v4->toIPv4Address());
    } else {
        // An IPv6 address: the echo is IPv4 only.
        result.outcome = EchoResult::Unresolved;
        return result;
    }
    const qint64 left = kTimeoutMs - budget.elapsed();
    // If the look-up used up the whole budget, the result is TimedOut without sending anything.
    if (left <= 0) {
        result.outcome = EchoResult::TimedOut;
        return result;
    }

    bool raw = false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        // Ping sockets need net.ipv4.ping_group_range; a raw socket needs CAP_NET_RAW.
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        // On a raw socket, replies to every process arrive, which is why readAnswer also checks
        // the id there.
        raw = true;
    }
    if (fd < 0) {
        result.outcome = EchoResult::NoHandle;
        return result;
    }
    Fd socket(fd);
    const int ttl = kTimeToLive;
    ::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    if (!raw) {
        // Without it, the errors that routers send back never reach a datagram socket.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    }

    static quint16 sequence = 0;
    // The sequence is shared by all calls and wraps from 65535 to 0, so each echo can be told
    // apart from earlier late replies.
    const quint16 seq = ++sequence;
    const quint16 id = quint16(::getpid());
    unsigned char packet[8 + kDataSize];
    std::memset(packet, 'A', sizeof packet);
    packet[0] = ICMP_ECHO;
    packet[1] = 0;
    // The checksum field must be zero while the sum is computed, and the result is then written in
    // its place.
    packet[2] = packet[3] = 0;
    packet[4] = quint8(id >> 8);
    packet[5] = quint8(id);
    packet[6] = quint8(seq >> 8);
    packet[7] = quint8(seq);
    const quint16 sum = checksum(packet, sizeof packet);
    packet[2] = quint8(sum >> 8);
    packet[3] = quint8(sum);

    QElapsedTimer elapsed;
    elapsed.start();
    if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr *>(&target), sizeof target) <
        0) {
        result.outcome = EchoResult::Failed;
        return result;
    }

    // The wait keeps other windows alive, as the program's other network waits do.
    QEventLoop loop;
    // TimedOut stays the result unless the notifier sees an answer before the timer fires.
    result.outcome = EchoResult::TimedOut;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        unsigned char buf[kReplyBufferSize];
        // Every queued datagram is drained. Those that are not ours are skipped, and EAGAIN
        // returns to wait for more.
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    return;
                // An ICMP error queued for our echo (host or network unreachable).
                unsigned char drain[kReplyBufferSize];
                ::recv(fd, drain, sizeof drain, MSG_ERRQUEUE);
                // On this path roundTripMs is left at its initial value, because only the time of
                // a matching datagram is recorded.
                result.outcome = EchoResult::Failed;
                loop.quit();
                return;
            }
            const Answer a = readAnswer(buf, n, raw, id, seq);
            if (a == Answer::Pending)
                continue;
            result.outcome = a == Answer::Replied ? EchoResult::Replied : EchoResult::Failed;
            result.roundTripMs = int(elapsed.elapsed());
            loop.quit();
            return;
        }
    });
    // Only the time left after resolving is given to the wait, so resolving and waiting together
    // stay within kTimeoutMs.
    timer.start(int(left));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

} // namespace orvane
