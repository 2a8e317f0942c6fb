#include "telephony/CallServerLink.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"

#include <QCoreApplication>
#include <QTcpSocket>

namespace orvane {

namespace {

const QString kConnecting = QStringLiteral("A ligar a ISDN Server ...");
const QString kConnected = QStringLiteral("Ligado a ISDN Server");
const QString kDown = QStringLiteral("ERRO: Desligado de ISDN Server");
const QString kNotConfigured = QStringLiteral("Serviço telefónico não configurado");

constexpr int kErrTypeMismatch = 13;
constexpr int kErrInvalidUseOfNull = 94;

const ProcedureNames proc(QStringLiteral("frmMain"));

} // namespace

CallServerLink::CallServerLink(QObject *parent) : QObject(parent), m_Winsock1(new QTcpSocket(this))
{
    m_Winsock1->setObjectName(QStringLiteral("Winsock1"));
    connect(m_Winsock1, &QTcpSocket::readyRead, this, &CallServerLink::Winsock1_DataArrival);
    connect(m_Winsock1, &QTcpSocket::disconnected, this, [this] {
        // Qt also signals our own close; only the peer's close is news.
        if (!m_closingOurselves)
            Winsock1_Close();
    });
}

CallServerLink::~CallServerLink()
{
    // The socket dies after this object; its last signals must not reach it.
    m_Winsock1->disconnect(this);
    m_Winsock1->abort();
}

void CallServerLink::setNotificationHandler(std::function<void()> handler)
{
    m_notify = std::move(handler);
}

void CallServerLink::ReStart()
{
    // A value that cannot be read leaves the one read before.
    if (std::optional<QString> s = ObterValorString(kKeyRdis, QStringLiteral("Server"), std::nullopt))
        m_server = *s;
    if (std::optional<QString> p = ObterValorString(kKeyRdis, QStringLiteral("Port"), std::nullopt))
        m_port = *p;
    if (!socketClosed()) {
        mnDesligar_Click();
        QCoreApplication::processEvents();
    }
    mnConnect_Click();
}

void CallServerLink::mnConnect_Click()
{
    guarded(proc("mnConnect_Click"), [this] {
        showState(kConnecting, false);
        if (!socketClosed())
            closeSocket();
        // A new connection registers anew, and may report a missing "MSNs" again.
        m_registered = false;
        m_missingMsnsReported = false;
        // Nothing to connect to: said plainly, with the link to try again once configured.
        if (m_port.isEmpty() || m_server.isEmpty()) {
            showState(kNotConfigured, true);
            return;
        }
        bool ok = false;
        const uint port = m_port.trimmed().toUInt(&ok);
        if (!ok || port > 65535)
            throw OrvaneError(kErrTypeMismatch,
                              QStringLiteral("Type mismatch: call-server port \"%1\"").arg(m_port));
        m_Winsock1->connectToHost(m_server, quint16(port));
        showState(kConnected, false);
    });
}

void CallServerLink::mnDesligar_Click()
{
    guarded(proc("mnDesligar_Click"), [this] {
        m_ticks = 0;
        closeSocket();
        showState(kDown, true);
    });
}

void CallServerLink::Timer1_Timer()
{
    guarded(proc("Timer1_Timer"), [this] {
        if (++m_ticks >= kTicksPerCheck) {
            m_ticks = 0;
            if (!socketConnected()) {
                m_registered = false;
                mnConnect_Click();
            }
        }
        if (!socketConnected() && m_registered)
            m_registered = false;
        if (socketConnected() && !m_registered) {
            showState(kConnected, false);
            const std::optional<QString> msns =
                ObterValorString(kKeyRdis, QStringLiteral("MSNs"), std::nullopt);
            if (!msns) {
                // Every 400 ms would flood the reporter; once per connection tells enough.
                if (m_missingMsnsReported)
                    return;
                m_missingMsnsReported = true;
                throw OrvaneError(kErrInvalidUseOfNull,
                                  QStringLiteral("Invalid use of Null: no \"MSNs\" value under ") + kKeyRdis);
            }
            m_Winsock1->write(msns->toLatin1());
            // Out at once: a close right after would otherwise drop it from the buffer.
            m_Winsock1->flush();
            m_registered = true;
        }
    });
}

void CallServerLink::Winsock1_Close()
{
    guarded(proc("Winsock1_Close", ReportRule::Filtered), [this] { showState(kDown, true); });
}

void CallServerLink::Winsock1_DataArrival()
{
    guarded(proc("Winsock1_DataArrival"), [this] {
        // The workstation's code page is single-byte: one byte, one character.
        const QString chunk = QString::fromLatin1(m_Winsock1->readAll());
        if (chunk.size() < kMinNotification)
            return;
        if (m_notify)
            m_notify();
    });
}

void CallServerLink::closeSocket()
{
    m_closingOurselves = true;
    m_Winsock1->abort();
    m_closingOurselves = false;
    m_registered = false;
}

bool CallServerLink::socketClosed() const
{
    return m_Winsock1->state() == QAbstractSocket::UnconnectedState;
}

bool CallServerLink::socketConnected() const
{
    return m_Winsock1->state() == QAbstractSocket::ConnectedState;
}

void CallServerLink::showState(const QString &caption, bool reconnectOffered)
{
    m_caption = caption;
    m_reconnectOffered = reconnectOffered;
    Q_EMIT stateShown(caption, reconnectOffered);
}

} // namespace orvane
