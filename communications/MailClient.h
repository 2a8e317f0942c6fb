#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvane {

// Outcomes the report procedure tells apart, numbered as the mail controls numbered them.
constexpr int kMailUserAbort = 32001; // the user cancelled the logon
constexpr int kMailLoginFailure = 32003;
constexpr int kMailUnknownRecipient = 32014;

struct MailRecipient {
    enum Type { To = 1, Cc = 2 };
    QString address;
    Type type = To;
    bool operator==(const MailRecipient &) const = default;
};

struct MailMessage {
    QList<MailRecipient> recipients;
    QString subject;
    QString body; // the report's own line breaks; the client converts them for mail
};

// The user's own mail program, reached the way the report needs it: sign on, resolve each
// address, then hand over a message to its compose window where the user may still edit
// or cancel it.
class MailClient {
public:
    virtual ~MailClient();
    // Throws OrvaneError; kMailUserAbort when the user cancelled.
    virtual void logon() = 0;
    // Throws OrvaneError(kMailUnknownRecipient) when the mail program cannot take the address.
    virtual void resolve(const QString &address) = 0;
    // Opens the compose window; false when that could not be done, with the reason in
    // lastError(). What the user then does in that window is not seen here.
    virtual bool compose(const MailMessage &message) = 0;
    // The reason, as the end of a sentence ("não há nenhum programa ... configurado."),
    // and what the mail program said about it, for those who mend it. Neither carries the
    // message or its addresses.
    virtual QString lastError() const { return {}; }
    virtual QString lastErrorDetails() const { return {}; }
};

MailClient &mailClient();
// Installs a client (not owned); nullptr restores the default, xdg-email.
void setMailClient(MailClient *client);

// Every line break of the text (LF CR as the report writes them, CR LF, or a lone LF or
// CR as typed) as the CR LF of mail.
QString toMailLineBreaks(const QString &text);

// The desktop's mail program through xdg-email, given one mailto: URI that we encode
// ourselves: xdg-email's own encoding passes the text through the shell's echo (which
// eats backslashes) and adds a CR to every line feed.
class XdgEmailClient : public MailClient {
public:
    void logon() override;
    void resolve(const QString &address) override;
    bool compose(const MailMessage &message) override;
    QString lastError() const override { return m_error; }
    QString lastErrorDetails() const override { return m_details; }

    // How long xdg-email is watched for a failure before the mail program counts as open:
    // it ends at once when it finds no mail program, and may stay for as long as the
    // program it started runs.
    static int s_settleMs;

    // What xdg-email is given: the message as one mailto: URI.
    static QStringList arguments(const MailMessage &message);
    static QString mailtoUri(const MailMessage &message);
    // One plain address: a dot-atom local part (RFC 5322) and a host name, without what
    // would change the URI's meaning ("?", "&", ",", quotes, blanks, line breaks).
    static bool acceptsAddress(const QString &address);
    // The reason for one of xdg-email's exit codes.
    static QString exitReason(int exitCode);
    // What xdg-email said, without the lines that repeat the message or an address.
    static QString withoutMessage(const QString &said, const MailMessage &message);

private:
    QString m_error;
    QString m_details;
};

} // namespace orvane
