#include "foundation/db/DbErrorText.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvane {

namespace {

struct Cut {
    QRegularExpression pattern;
    QString replacement;
};

// Each form in which the texts we get quote a literal of the statement.
const QList<Cut> &literalCuts()
{
    static const QList<Cut> cuts = {
        // A token near a syntax error, as PostgreSQL and SQLite quote it: a whole literal, one
        // left open (to the end of the text), a number.
        {QRegularExpression(QStringLiteral(R"re("[NnEeBbXx]?'(?:[^']|'')*'"(?=[\s:.,;)]|$))re")),
         QStringLiteral("\"'...'\"")},
        {QRegularExpression(QStringLiteral(R"re("[NnEeBbXx]?'(?!\.\.\.'")[\s\S]*)re")),
         QStringLiteral("\"'...")},
        {QRegularExpression(QStringLiteral(R"re("[-+]?\.?\d[^"\s]*")re")), QStringLiteral("\"...\"")},
        // SQL Server's and the translator's forms.
        {QRegularExpression(QStringLiteral(R"re(near ''(?:[^']|'')*'')re")), QStringLiteral("near '...'")},
        {QRegularExpression(QStringLiteral(R"re((character string|value) '.*')re")),
         QStringLiteral("\\1 '...'")},
        {QRegularExpression(QStringLiteral(R"re(duplicate key value is \(.*\))re")),
         QStringLiteral("duplicate key value is (...)")},
    };
    return cuts;
}

} // namespace

QString cleanDbErrorText(const QString &text, const QString &state)
{
    // PostgreSQL follows its primary message with the statement's position (LINE n: and a
    // caret), the values of a key (DETAIL), hints and the text of inner statements.
    static const QRegularExpression context(
        QStringLiteral(R"(^\s*(LINE \d+:|DETAIL:|HINT:|QUERY:|CONTEXT:|STATEMENT:|WHERE:|\^))"));
    QStringList kept;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (context.match(line).hasMatch())
            break;
        kept << line;
    }
    QString t = kept.join(QLatin1Char('\n')).trimmed();
    // A data exception quotes the value it could not take.
    if (state.startsWith(QLatin1String("22"))) {
        static const QRegularExpression quoted(QStringLiteral(R"("[^"\n]*"?)"));
        t.replace(quoted, QStringLiteral("\"...\""));
    }
    for (const Cut &cut : literalCuts())
        t.replace(cut.pattern, cut.replacement);
    return t;
}

} // namespace orvane
