/*
 * Fills the workstation status window line by line from database records and an ICMP echo.
 * readRecords queries, in order, the customer's login, the customer's server record, the chosen
 * user's workstation and that user's email, and hands each line to the sink as soon as it is
 * settled. It also leaves the workstation address in m_ipTag and sets m_ipUndefined when the
 * address is null. ping must come after readRecords, because it echoes exactly that address and
 * reports a bad one without sending anything.
 */
#include "remote/StatusCheck.h"

#include "foundation/db/Connection.h"
#include "remote/IcmpEcho.h"

namespace orvane {

namespace {

const QString kNoRecord = QStringLiteral("ERRO: não existe registo.");
const QString kUndefined = QStringLiteral("ERRO: não está definido.");

} // namespace

// Without a sink the values are dropped, so a StatusCheck built with an empty function still runs
// its queries but shows nothing.
void StatusCheck::set(StatusLine line, const QString &text, bool error, const QString &tag)
{
    if (m_sink)
        m_sink(line, LineValue{text, error, tag});
}

void StatusCheck::readRecords(Connection &cn, int clienteMainId, std::optional<int> utilizadorId)
{
    // Resetting the workstation state first keeps a second readRecords from pinging the previous
    // user's address when this one finds no workstation.
    m_ipTag.clear();
    m_ipUndefined = false;
    const QString customer = QString::number(clienteMainId);

    Recordset login = cn.execute(
        QStringLiteral("SELECT TOP 1 username, password FROM tbUsers WHERE cliente_main_id = ") + customer);
    // With no login row nothing is sent for the two Orvane lines, so they keep whatever they
    // showed before.
    if (!login.eof()) {
        set(StatusLine::OrvaneUsername, login.field(QStringLiteral("username")).toString());
        set(StatusLine::OrvanePassword, login.field(QStringLiteral("password")).toString());
    }
    login.close();

    // These flags carry the server result into the workstation step, where a missing domain is
    // replaced by the host name and keeps its error mark.
    bool domainShown = false;
    bool domainError = false;
    Recordset servers =
        cn.execute(QStringLiteral("SELECT * FROM tbServers WHERE cliente_main_id = ") + customer);
    if (servers.eof()) {
        domainError = true;
        set(StatusLine::Domain, kNoRecord, true);
        set(StatusLine::AdministratorPassword, kNoRecord, true);
    } else {
        const QVariant domain = servers.field(QStringLiteral("windows_domain"));
        if (domain.isNull()) {
            domainError = true;
            set(StatusLine::Domain, kUndefined, true);
        } else {
            domainShown = true;
            set(StatusLine::Domain, domain.toString());
        }
        // The administrator password itself is never shown, only whether it is set.
        if (servers.field(QStringLiteral("administrator_password")).isNull())
            set(StatusLine::AdministratorPassword, kUndefined, true);
        else
            set(StatusLine::AdministratorPassword, QStringLiteral("OK."));
    }
    servers.close();

    // Without a user only the email line reports the gap. The workstation and user lines stay as
    // they were, and ping will report an invalid IP because m_ipTag was cleared above.
    if (!utilizadorId) {
        set(StatusLine::Email, QStringLiteral("ERRO: não indicou o utilizador."), true);
        return;
    }
    const QString user = QString::number(*utilizadorId);
    Recordset station = cn.execute(
        QStringLiteral(
            "SELECT tbUtilizadores.*, tbClients.ip, tbClients.host FROM tbUtilizadores LEFT JOIN tbClients "
            "ON tbUtilizadores.utilizador_id = tbClients.utilizador_id WHERE tbUtilizadores.utilizador_id "
            "= ") +
        user);
    // Only the first joined row is read; if a user has several client rows, the others are
    // ignored.
    if (station.eof()) {
        set(StatusLine::Workstation, kNoRecord, true);
        set(StatusLine::UserName, kNoRecord, true);
        set(StatusLine::UserPassword, kNoRecord, true);
    } else {
        const QString host = station.field(QStringLiteral("host")).toString();
        // Example: with no windows_domain and host PC7, Domain becomes "PC7 (não tem domínio)" and
        // stays marked as an error. Without any server row it is replaced the same way and is
        // still marked as an error.
        if (!domainShown)
            set(StatusLine::Domain, host + QStringLiteral(" (não tem domínio)"), domainError);
        const QVariant ip = station.field(QStringLiteral("ip"));
        if (ip.isNull()) {
            m_ipUndefined = true;
            set(StatusLine::Workstation, kUndefined, true);
        } else {
            m_ipTag = ip.toString();
            set(StatusLine::Workstation,
                host.isEmpty() ? m_ipTag : m_ipTag + QStringLiteral(" (") + host + QLatin1Char(')'), false,
                m_ipTag);
        }
        if (station.field(QStringLiteral("password")).isNull())
            set(StatusLine::UserPassword, kUndefined, true);
        else
            set(StatusLine::UserPassword, QStringLiteral("OK."));
        const QVariant name = station.field(QStringLiteral("username"));
        if (name.isNull())
            set(StatusLine::UserName, kUndefined, true);
        else
            set(StatusLine::UserName, name.toString());
    }
    station.close();

    Recordset email = cn.execute(QStringLiteral("SELECT * FROM tbEmails WHERE utilizador_id = ") + user);
    // A row whose email is null counts as missing, the same as no row at all; only the first row
    // is examined.
    if (email.eof() || email.field(QStringLiteral("email")).isNull())
        set(StatusLine::Email, QStringLiteral("ERRO: o email não existe."), true);
    else
        set(StatusLine::Email, QStringLiteral("OK: ") + email.field(QStringLiteral("email")).toString());
    email.close();
}

void StatusCheck::ping(Pinger &p)
{
    // An undefined or empty address never reaches the pinger.
    if (m_ipUndefined || m_ipTag.isEmpty()) {
        set(StatusLine::Ping, QStringLiteral("ERRO: IP inválido."), true);
        return;
    }
    // The call returns only when the echo has settled as a reply, a timeout or a failure.
    const EchoResult r = p.echo(m_ipTag);
    // Each of the five outcomes gets its own text, and only Replied is not an error: a round trip
    // of 12 ms shows "OK: 12ms".
    switch (r.outcome) {
    case EchoResult::Replied:
        set(StatusLine::Ping, QStringLiteral("OK: ") + QString::number(r.roundTripMs) + QStringLiteral("ms"));
        break;
    case EchoResult::TimedOut:
        set(StatusLine::Ping, QStringLiteral("ERRO: tempo excedido."), true);
        break;
    case EchoResult::Failed:
        set(StatusLine::Ping, QStringLiteral("ERRO: não especificado."), true);
        break;
    case EchoResult::NoHandle:
        set(StatusLine::Ping, QStringLiteral("ERRO: não foi possível criar handle."), true);
        break;
    case EchoResult::Unresolved:
        set(StatusLine::Ping, QStringLiteral("ERRO: endereço não reconhecido."), true);
        break;
    }
}

} // namespace orvane
