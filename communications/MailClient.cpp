#include "communications/MailClient.h"

#include "foundation/errors/OrvaneError.h"
#include "foundation/services/UiService.h"

#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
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
        throw OrvaneError(kMailLoginFailure,
                          QStringLiteral("O programa xdg-email não foi encontrado (pacote xdg-utils)."));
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

int XdgEmailClient::s_settleMs = 3000;

namespace {

// Mail programs handed over and still running. Held for the process's life (never killed,
// never freed while they run) so ending OrvaneManager does not end them.
QList<QProcess *> &handedOver()
{
    static auto *running = new QList<QProcess *>;
    return *running;
}

} // namespace

bool XdgEmailClient::compose(const MailMessage &message)
{
    m_error.clear();
    const QString program = xdgEmail();
    if (program.isEmpty()) {
        m_error = QStringLiteral("O programa xdg-email não foi encontrado (pacote xdg-utils).");
        return false;
    }
    for (const MailRecipient &r : message.recipients) {
        if (!acceptsAddress(r.address)) {
            m_error = QStringLiteral("Endereço não aceite: ") + r.address;
            return false;
        }
    }
    // Never parented nor deleted while it runs: ending OrvaneManager must not end the
    // mail program that xdg-email may still be waiting on.
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments(message));
    process->setStandardOutputFile(QProcess::nullDevice());
    QEventLoop wait;
    QTimer settle;
    settle.setSingleShot(true);
    QObject::connect(&settle, &QTimer::timeout, &wait, &QEventLoop::quit);
    QObject::connect(process, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(process, &QProcess::errorOccurred, &wait, [&wait](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            wait.quit();
    });
    BusyCursor busy;
    process->start();
    settle.start(s_settleMs);
    if (process->state() != QProcess::NotRunning)
        wait.exec();

    if (process->state() != QProcess::NotRunning) {
        // Still there: the mail program is up. Nothing more is read from it.
        handedOver().append(process);
        QObject::connect(process, &QProcess::finished, process, [process] {
            handedOver().removeOne(process);
            process->deleteLater();
        });
        process->closeReadChannel(QProcess::StandardError);
        return true;
    }
    const bool ok = process->error() != QProcess::FailedToStart &&
                    process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!ok) {
        const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        if (process->error() == QProcess::FailedToStart)
            m_error = process->errorString();
        else if (!said.isEmpty())
            m_error = said;
        else if (process->exitCode() == 3)
            m_error = QStringLiteral("Não há nenhum programa de correio electrónico configurado.");
        else
            m_error = QStringLiteral("xdg-email terminou com o código %1.").arg(process->exitCode());
    }
    process->deleteLater();
    return ok;
}

} // namespace orvane
