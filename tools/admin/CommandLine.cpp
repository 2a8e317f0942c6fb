/*
 * Parses one command's arguments by taking options out of the list as they are asked for, with
 * m_end kept on the "--" marker so options are matched only before it; positional then checks what
 * is left. readSecret reads one line from standard input, with echo turned off when the input is a
 * terminal.
 */
#include "tools/admin/CommandLine.h"

#include <QTextStream>
#include <termios.h>
#include <unistd.h>

namespace orvane::admin {

namespace {
const QString kEndOfOptions = QStringLiteral("--");
} // namespace

CommandLine::CommandLine(QStringList args) : m_args(std::move(args))
{
    m_end = m_args.indexOf(kEndOfOptions);
    if (m_end < 0)
        m_end = m_args.size();
}

bool CommandLine::flag(const QString &name)
{
    bool found = false;
    // Removes every copy of the flag before "--", moving m_end back by one each time so it still
    // marks the separator.
    for (qsizetype i = 0; i < m_end;) {
        if (m_args.at(i) == name) {
            m_args.removeAt(i);
            --m_end;
            found = true;
        } else {
            ++i;
        }
    }
    return found;
}

QString CommandLine::option(const QString &name)
{
    const qsizetype at = m_args.indexOf(name);
    // An occurrence at or after "--" is a position, not the option. Only the first occurrence is
    // taken; a repeat stays in the list.
    if (at < 0 || at >= m_end)
        return {};
    // The value must also come before "--": an option that is last, or that stands just before
    // "--", is a usage error.
    if (at + 1 >= m_end)
        throw UsageError{name + QStringLiteral(" needs a value")};
    const QString value = m_args.at(at + 1);
    m_args.remove(at, 2);
    m_end -= 2;
    return value;
}

QStringList CommandLine::positional(int min, int max, int dataFrom) const
{
    QStringList positions;
    for (qsizetype i = 0; i < m_args.size(); ++i) {
        if (i == m_end)
            continue;
        const QString &arg = m_args.at(i);
        // Example: with dataFrom 1 and the arguments "db --x", "--x" falls on position 1 and is
        // data, not an unknown option.
        const bool isData = i > m_end || (dataFrom >= 0 && positions.size() >= dataFrom);
        if (!isData && arg.startsWith(QStringLiteral("--")))
            throw UsageError{QStringLiteral("unknown option ") + arg};
        positions << arg;
    }
    if (positions.size() < min)
        throw UsageError{QStringLiteral("missing arguments")};
    if (positions.size() > max)
        throw UsageError{QStringLiteral("unexpected argument ") + positions.at(max)};
    return positions;
}

QString readSecret(const QString &prompt)
{
    const bool terminal = isatty(STDIN_FILENO);
    QTextStream err(stderr);
    termios saved{};
    // The prompt and the echo change apply only at a terminal; piped input is read as one line
    // with no prompt.
    if (terminal) {
        err << prompt << Qt::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // Ends the prompt's line, since the typed Enter was not echoed.
        err << Qt::endl;
    }
    return line;
}

} // namespace orvane::admin
