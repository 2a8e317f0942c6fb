#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace orvane {

class Connection;
class Pinger;

// The lines of the workstation status window, top to bottom.
enum class StatusLine {
    Workstation,           // FXPosto_Trabalho_Label
    AdministratorPassword, // FXPassword_Administrator_Label
    Domain,                // FXDomain
    UserName,              // FXNome_Utilizador_Label
    UserPassword,          // FXPassword_Label
    Ping,                  // FXPing_Label
    Email,                 // FXEmail
    OrvaneUsername,        // FXOrvaneUsername
    OrvanePassword,        // FXOrvanePassword
};

struct LineValue {
    QString text;
    bool error = false;
    QString tag; // the bare address behind the workstation line
};

// The checks behind the status window; each line is handed to the sink as soon as it
// is known, so a failure leaves the lines found so far.
class StatusCheck {
public:
    using Sink = std::function<void(StatusLine, const LineValue &)>;
    explicit StatusCheck(Sink sink) : m_sink(std::move(sink)) {}

    // Everything the database tells. Throws on a database error.
    void readRecords(Connection &cn, int clienteMainId, std::optional<int> utilizadorId);
    // The echo to the workstation found by readRecords.
    void ping(Pinger &pinger);

    QString pingTarget() const { return m_ipTag; }

private:
    void set(StatusLine line, const QString &text, bool error = false, const QString &tag = {});

    Sink m_sink;
    QString m_ipTag;
    bool m_ipUndefined = false;
};

} // namespace orvane
