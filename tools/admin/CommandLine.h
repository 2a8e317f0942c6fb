#pragma once

#include <QString>
#include <QStringList>

namespace orvane::admin {

// Wrong use of the command line, as opposed to a failure while doing the work.
struct UsageError {
    QString message;
};

// The arguments of one command. Its options are recognised anywhere before a "--"; after
// "--" every argument is a position, whatever it looks like. Before it, an argument that
// starts with "--" and is no option of the command is refused, unless it falls on one of
// the command's data positions (a statement, a value), where it is data: a statement may
// well begin with a comment.
class CommandLine {
public:
    explicit CommandLine(QStringList args);

    // Takes a flag out; true when it was given.
    bool flag(const QString &name);
    // Takes "name value" out; empty when not given. UsageError when the value is missing.
    QString option(const QString &name);
    // The positions left, between min and max of them. Positions from dataFrom on are data
    // (-1: none are).
    QStringList positional(int min, int max, int dataFrom = -1) const;

private:
    QStringList m_args;
    qsizetype m_end; // where "--" stands, or the end
};

// A secret from standard input: one line, not echoed when typed at a terminal. Secrets are
// never taken from the command line, which every user of the machine can read.
QString readSecret(const QString &prompt);

} // namespace orvane::admin
