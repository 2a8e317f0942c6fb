#include "communications/MailClient.h"

#include "foundation/errors/OrvaneError.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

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
        throw OrvaneError(kMailLoginFailure, QStringLiteral("Login has failed: xdg-email was not found"));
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
        throw OrvaneError(kMailUnknownRecipient, QStringLiteral("Unknown recipient: ") + address);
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

bool XdgEmailClient::compose(const MailMessage &message)
{
    const QString program = xdgEmail();
    if (program.isEmpty())
        return false;
    for (const MailRecipient &r : message.recipients) {
        if (!acceptsAddress(r.address))
            return false;
    }
    return QProcess::startDetached(program, arguments(message));
}

} // namespace orvane
