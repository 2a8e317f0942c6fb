#include "communications/MailClient.h"

#include "foundation/errors/OrvaneError.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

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
    // xdg-email is a shell script that copies addresses into a mailto: URI as they stand,
    // so anything URI or shell syntax would read ("?", "&", "%", ",", "$", quotes, spaces)
    // or that reads as an option ("-") is refused rather than passed on.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9_+][A-Za-z0-9_+.-]*"
                       "@[\\p{L}\\p{N}]([\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?"
                       "(\\.[\\p{L}\\p{N}]([\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?)*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(address).hasMatch();
}

void XdgEmailClient::resolve(const QString &address)
{
    if (!acceptsAddress(address))
        throw OrvaneError(kMailUnknownRecipient, QStringLiteral("Unknown recipient: ") + address);
}

QStringList XdgEmailClient::arguments(const MailMessage &message)
{
    QStringList args{QStringLiteral("--utf8")};
    QStringList to;
    for (const MailRecipient &r : message.recipients) {
        if (r.type == MailRecipient::Cc)
            args << QStringLiteral("--cc") << r.address;
        else
            to << r.address;
    }
    args << QStringLiteral("--subject") << message.subject << QStringLiteral("--body")
         << toMailLineBreaks(message.body);
    return args + to;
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
