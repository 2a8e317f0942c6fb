/*
 * Turns database records and the technician's choice into a launch plan: which program to start,
 * its arguments, any standard input and the messages to show first. CustomerCredentials::read and
 * WorkstationCredentials::read do the queries. planTerminal then applies the rules without
 * touching the database, choosing between RDP with the end user's credentials, the remote-control
 * client with the support account, or either program with the customer's administration account. A
 * message that stops the launch leaves program empty, so startTerminal starts nothing.
 */
#include "remote/TerminalPlan.h"

#include "foundation/db/Connection.h"

#include <QDir>
#include <QFileInfo>

namespace orvane {

namespace {

// These are markers that WorkstationCredentials::read writes in place of a null username or ip;
// planTerminal and addressMissing test for exactly these values.
const QString kUnknownUser = QStringLiteral("USER_UNKNOWN");
const QString kNoAddress = QStringLiteral("127.0.0.1");
// Appended to a message wherever the launch goes ahead without a domain or password.
const QString kLocalLogon = QStringLiteral(
    "\n\r\n\rO Orvane Manager vai tentar iniciar a sessão com as permissões locais do computador.");

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString text(const Recordset &rs, const char *column)
{
    return rs.field(QString::fromLatin1(column)).toString();
}

QString addressMessage(const RemoteSettings &s)
{
    return QStringLiteral("IP ou Hostname não encontrado. Verifique as definições do computador em ") +
           s.adminWebSite;
}

QString domainMessage()
{
    return QStringLiteral("O nome de domínio (DOMAIN) não está definido nos 'SERVIDORES' do cliente.") +
           kLocalLogon;
}

// The password keeps its position, empty: LaunchRDP reads it from standard input.
QStringList rdpArguments(const WorkstationCredentials &st, const QString &user, const QString &domainOrHost)
{
    // The address is paired with RDP's standard port 3389, and the trailing 1, 0 and 0 are passed
    // as they stand.
    return {st.address,          QStringLiteral("3389"), user, domainOrHost, QString(), QStringLiteral("1"),
            QStringLiteral("0"), QStringLiteral("0")};
}

QStringList dameWareArguments(const WorkstationCredentials &st, const QString &user, const QString &password,
                              const QString &domainOrHost)
{
    // Each option is a prefix joined to its value. This form passes -a:1 and a -d: domain or host,
    // whereas the support-account form passes -a:0 and no -d:.
    return {QStringLiteral("-c:"),
            QStringLiteral("-m:") + st.address,
            QStringLiteral("-u:") + user,
            QStringLiteral("-p:") + password,
            QStringLiteral("-d:") + domainOrHost,
            QStringLiteral("-a:1"),
            QStringLiteral("-md:"),
            QStringLiteral("-x:")};
}

// The administrator checks shared by RDP and DameWare; false when one stopped the launch.
bool administratorOnRecord(const CustomerCredentials &c, const RemoteSettings &s, TerminalLaunch &out)
{
    // The account is checked before the password, so a record lacking both yields only the account
    // message.
    if (blank(c.adminAccount)) {
        out.messages << QStringLiteral(
                            "O nome da conta de administração (ex: Administrator) não foi encontrado. "
                            "Verifique as definições do computador em ") +
                            s.adminWebSite;
        return false;
    }
    if (blank(c.adminPassword)) {
        out.messages << QStringLiteral(
                            "A palavra-passe da conta de administração (ex: Administrator) não foi "
                            "encontrada. Verifique as definições do computador em ") +
                            s.adminWebSite;
        return false;
    }
    return true;
}

} // namespace

CustomerCredentials CustomerCredentials::read(Connection &cn, int clienteMainId)
{
    const QString id = QString::number(clienteMainId);
    CustomerCredentials c;
    Recordset rs = cn.execute(
        QStringLiteral("SELECT * FROM tbServers WHERE windows_domain is not null AND cliente_main_id = ") +
        id);
    // Only the first server row that has a domain is used.
    if (!rs.eof()) {
        c.domain = text(rs, "windows_domain");
        c.adminAccount = text(rs, "administrator_account");
        c.adminPassword = text(rs, "administrator_password");
    }
    rs.close();
    // When no server row has a domain, the admin fields are cleared and refilled from the first
    // server row of any kind. The account can then still be used while domain stays empty, and
    // planTerminal reports the empty domain through domainMessage.
    if (c.domain.isEmpty()) {
        c.adminAccount.clear();
        c.adminPassword.clear();
        Recordset any = cn.execute(QStringLiteral("SELECT * FROM tbServers WHERE cliente_main_id = ") + id);
        if (!any.eof()) {
            c.adminAccount = text(any, "administrator_account");
            c.adminPassword = text(any, "administrator_password");
        }
        any.close();
    }
    return c;
}

bool WorkstationCredentials::addressMissing() const
{
    return address.isEmpty() || address == kNoAddress;
}

WorkstationCredentials WorkstationCredentials::read(Connection &cn, int chosenId, int editorUserId)
{
    const QString sql =
        QStringLiteral("SELECT tbUtilizadores.*, tbClients.ip, tbClients.host FROM tbUtilizadores "
                       "LEFT JOIN tbClients ON tbUtilizadores.utilizador_id = tbClients.utilizador_id "
                       "WHERE tbUtilizadores.utilizador_id = ");
    WorkstationCredentials w;
    // When the dialog chose someone other than the editor's user, that user's username and
    // password are read first and take priority. The editor's user rows then fill in only what is
    // still empty.
    if (chosenId != editorUserId) {
        Recordset rs = cn.execute(sql + QString::number(chosenId));
        if (!rs.eof()) {
            w.user = text(rs, "username");
            w.password = text(rs, "password");
        }
        rs.close();
    }
    Recordset rs = cn.execute(sql + QString::number(editorUserId));
    // Every joined row with a host is applied in turn, so with several client rows the last one's
    // host and address win, while user and password keep the first non-empty value. Rows without a
    // host are skipped; if there is none, address stays empty and addressMissing stops the launch.
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant host = rs.field(QStringLiteral("host"));
        if (host.isNull())
            continue;
        if (w.password.isEmpty())
            w.password = text(rs, "password");
        if (w.user.isEmpty()) {
            const QVariant user = rs.field(QStringLiteral("username"));
            // A null username becomes kUnknownUser, which stops an RDP launch with the end user's
            // credentials.
            w.user = user.isNull() ? kUnknownUser : user.toString();
        }
        w.host = host.toString();
        const QVariant ip = rs.field(QStringLiteral("ip"));
        // A null ip becomes kNoAddress, which addressMissing treats the same as no address.
        w.address = ip.isNull() ? kNoAddress : ip.toString();
    }
    rs.close();
    return w;
}

QString rdpLauncherPath(const QString &appFolder)
{
    // Beside the program in the build tree; installed, among the helpers users do not call.
    const QString beside = QDir(appFolder).filePath(QStringLiteral("LaunchRDP"));
    if (QFileInfo::exists(beside))
        return beside;
    // Example: appFolder /opt/x/bin is checked as /opt/x/bin/LaunchRDP, then as
    // /opt/x/libexec/orvane/LaunchRDP after cleanPath resolves the "..".
    const QString helper = QDir::cleanPath(appFolder + QStringLiteral("/../libexec/orvane/LaunchRDP"));
    return QFileInfo::exists(helper) ? helper : beside;
}

TerminalLaunch planTerminal(const TerminalChoice &choice, const CustomerCredentials &c,
                            const WorkstationCredentials &st, const RemoteSettings &s,
                            const QString &appFolder)
{
    TerminalLaunch out;
    // Every path needs the workstation address, so a missing one ends the plan with one message
    // and no program.
    if (st.addressMissing()) {
        out.messages << addressMessage(s);
        return out;
    }
    // Both lambdas fill program and arguments on out; only this one sets standardInput, which
    // holds the password followed by a newline.
    const auto rdp = [&](const QString &user, const QString &domainOrHost, const QString &password) {
        out.program = rdpLauncherPath(appFolder);
        out.arguments = rdpArguments(st, user, domainOrHost);
        out.standardInput = password.toUtf8() + '\n';
    };
    const auto dameWare = [&](const QString &user, const QString &password, const QString &domainOrHost) {
        out.program = s.remoteControlClient;
        out.arguments = dameWareArguments(st, user, password, domainOrHost);
    };

    // RDP with the end user's credentials. An unknown user stops the launch with a message. A
    // blank password still launches, against the domain or else the host, after the local-logon
    // warning. A blank domain launches against the host name after the domain message.
    if (choice.tool == TerminalTool::Rdp && !choice.administrator) {
        if (st.user == kUnknownUser) {
            out.messages << QStringLiteral(
                                "O nome de utilizador não foi encontrado. Verifique as definições do "
                                "utilizador em ") +
                                s.adminWebSite;
        } else if (blank(st.password)) {
            out.messages << QStringLiteral("A palavra-passe do utilizador não foi encontrada.") + kLocalLogon;
            rdp(st.user, c.domain.isEmpty() ? st.host : c.domain, st.password);
        } else if (blank(c.domain)) {
            out.messages << domainMessage();
            rdp(st.user, st.host, st.password);
        } else {
            rdp(st.user, c.domain, st.password);
        }
        return out;
    }
    // The support account needs no customer record: its account and password come from the
    // settings, and no -d: option is passed.
    if (choice.tool == TerminalTool::DameWare && choice.supportAccount) {
        out.program = s.remoteControlClient;
        out.arguments = {QStringLiteral("-c:"),
                         QStringLiteral("-m:") + st.address,
                         QStringLiteral("-u:") + s.supportAccount,
                         QStringLiteral("-p:") + s.supportPassword,
                         QStringLiteral("-a:0"),
                         QStringLiteral("-md:"),
                         QStringLiteral("-x:")};
        return out;
    }
    // The customer's administration account, through either program.
    if (!administratorOnRecord(c, s, out))
        return out;
    const bool isRdp = choice.tool == TerminalTool::Rdp;
    // With a blank domain the launch uses the workstation's own user, password and host name after
    // the domain message; with a domain it uses the administration account against that domain.
    if (blank(c.domain)) {
        out.messages << domainMessage();
        isRdp ? rdp(st.user, st.host, st.password) : dameWare(st.user, st.password, st.host);
    } else {
        isRdp ? rdp(c.adminAccount, c.domain, c.adminPassword)
              : dameWare(c.adminAccount, c.adminPassword, c.domain);
    }
    return out;
}

} // namespace orvane
