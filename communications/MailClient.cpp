#include "communications/MailClient.h"

#include "foundation/errors/OrvaneError.h"
#include "foundation/services/HandOver.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace orvane {

namespace {
MailClient *g_client = nullptr;

QString xdgEmail()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}
} // namespace

MailClient::~MailClient() = default;

MailClient &mailClient()
{
    static XdgEmailClient fallback;
    return g_client ? *g_client : fallback;
}

void setMailClient(MailClient *client)
{
    g_client = client;
}

QString toMailLineBreaks(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r') {
            out.append(c);
            continue;
        }
        // LF CR first: that is how the report writes its own breaks.
        if (i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if ((c == u'\n' && next == u'\r') || (c == u'\r' && next == u'\n'))
                ++i;
        }
        out.append(QLatin1String("\r\n"));
    }
    return out;
}

void XdgEmailClient::logon()
{
    // Nothing to sign on to; what matters is that a mail program can be reached.
    if (xdgEmail().isEmpty())
        throw OrvaneError(kMailLoginFailure,
                          QStringLiteral("o programa xdg-email não foi encontrado (pacote xdg-utils)."));
}

bool XdgEmailClient::acceptsAddress(const QString &address)
{
    // The dot-atom of RFC 5322 without "?" and "&", which mail programs that decode the
    // mailto: URI before they split it would read as the start of its query.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(
            QStringLiteral("[A-Za-z0-9!#$%'*+/=^_`{|}~-]+(\\.[A-Za-z0-9!#$%'*+/=^_`{|}~-]+)*"
                           "@[\\p{L}\\p{N}]([\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?"
                           "(\\.[\\p{L}\\p{N}]([\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?)*")),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(address).hasMatch();
}

void XdgEmailClient::resolve(const QString &address)
{
    if (!acceptsAddress(address))
        // The report of this failure leaves the machine: the address stays out of it.
        throw OrvaneError(kMailUnknownRecipient, QStringLiteral("Unknown recipient"));
}

QString XdgEmailClient::mailtoUri(const MailMessage &message)
{
    // Everything but the unreserved characters is percent-encoded (UTF-8), so neither a
    // shell nor the URI's own syntax can read anything into the texts.
    const auto encode = [](const QString &text, const QByteArray &keep = {}) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
    };
    QStringList to;
    QStringList query;
    for (const MailRecipient &r : message.recipients) {
        if (r.type == MailRecipient::Cc)
            query << QStringLiteral("cc=") + encode(r.address, "@");
        else
            to << encode(r.address, "@");
    }
    query << QStringLiteral("subject=") + encode(message.subject)
          << QStringLiteral("body=") + encode(toMailLineBreaks(message.body));
    return QStringLiteral("mailto:") + to.join(u',') + u'?' + query.join(u'&');
}

QStringList XdgEmailClient::arguments(const MailMessage &message)
{
    return {mailtoUri(message)};
}

int XdgEmailClient::s_settleMs = 3000;

QString XdgEmailClient::exitReason(int exitCode)
{
    // xdg-utils' own exit codes.
    switch (exitCode) {
    case 1:
        return QStringLiteral("o pedido não foi aceite pelo xdg-email.");
    case 3:
        return QStringLiteral("não há nenhum programa de correio electrónico configurado.");
    case 4:
        return QStringLiteral(
            "o programa de correio electrónico não abriu (xdg-email terminou com o código 4).");
    case 5:
        return QStringLiteral("não há permissão para abrir o programa de correio electrónico.");
    default:
        return QStringLiteral("xdg-email terminou com o código %1.").arg(exitCode);
    }
}

QString XdgEmailClient::withoutMessage(const QString &said, const MailMessage &message)
{
    // What xdg-email says may repeat its whole command line: the report, its subject and
    // the addresses. None of that goes into a box or a report of the failure.
    QStringList secrets{message.subject};
    for (const MailRecipient &r : message.recipients)
        secrets << r.address;
    for (const QString &line : message.body.split(QRegularExpression(QStringLiteral("[\\r\\n]+"))))
        if (line.trimmed().size() >= 4)
            secrets << line.trimmed();
    static const QRegularExpression encoded(QStringLiteral("%[0-9A-Fa-f]{2}"));
    static const QRegularExpression address(QStringLiteral("\\S@\\S"));
    constexpr int kMaxLines = 12;
    QStringList kept;
    for (const QString &raw : said.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.contains(QLatin1String("mailto:"), Qt::CaseInsensitive) ||
            line.contains(encoded) || line.contains(address))
            continue;
        if (std::any_of(secrets.cbegin(), secrets.cend(), [&line](const QString &secret) {
                return !secret.isEmpty() && line.contains(secret, Qt::CaseInsensitive);
            }))
            continue;
        if (!kept.contains(line))
            kept << line;
    }
    if (kept.size() > kMaxLines)
        kept = kept.mid(kept.size() - kMaxLines); // its last words say why
    return kept.join(u'\n');
}

bool XdgEmailClient::compose(const MailMessage &message)
{
    m_error.clear();
    m_details.clear();
    const QString program = xdgEmail();
    if (program.isEmpty()) {
        m_error = QStringLiteral("o programa xdg-email não foi encontrado (pacote xdg-utils).");
        return false;
    }
    for (const MailRecipient &r : message.recipients) {
        if (!acceptsAddress(r.address)) {
            m_error = QStringLiteral("o endereço de um dos destinatários não é válido.");
            return false;
        }
    }
    const HandOverOutcome outcome = handOver(program, arguments(message), s_settleMs);
    if (outcome.ok())
        return true;
    switch (outcome.kind) {
    case HandOverOutcome::FailedToStart:
        m_error = QStringLiteral("o programa xdg-email não pôde ser iniciado.");
        m_details = outcome.startError;
        break;
    case HandOverOutcome::Ended:
        m_error = outcome.crashed ? QStringLiteral("o programa xdg-email terminou de forma anormal.")
                                  : exitReason(outcome.exitCode);
        m_details = withoutMessage(QString::fromLocal8Bit(outcome.standardError), message);
        break;
    case HandOverOutcome::StillRunning:
        break;
    }
    return false;
}

} // namespace orvane
