#pragma once

#include <QString>

namespace orvane {

// A back end's error text as it may leave the program: in a message, a log line, a report.
// Servers quote the failed statement (its position, the values of a key, the token near a
// syntax error), and a statement may hold a password; what is left is the primary message.
// state is the server's SQLSTATE when there is one.
QString cleanDbErrorText(const QString &text, const QString &state = {});

} // namespace orvane
