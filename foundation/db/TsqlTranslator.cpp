/*
 * Translates T-SQL text into the SQL of a target Dialect and caches each translation by its exact
 * source text. tokenize splits the text and buildNodes builds a tree of groups, calls, CASE blocks
 * and qualified names; refuseForeignWords screens it, and the result is split into statements.
 * Rewriter then rewrites each statement, tracking value types so that "+" becomes either
 * concatenation or arithmetic. Clock, date-part and session values are left in the cached text as
 * noncharacter marks, which withClock and withSession fill on every call, so one entry serves
 * every run of the same text. Refusals are cached as messages and thrown again, and changing the
 * dialect, identity columns or date columns clears the cache.
 */
#include "foundation/db/TsqlTranslator.h"

#include "foundation/platform/Cp1252.h"

#include <QDateTime>
#include <QList>
#include <QSet>

#include <algorithm>

namespace orvane {

namespace {

// Statements carry spliced literals, so most are seen once: keep the cache small.
constexpr qsizetype kCacheLimit = 512;

// Stand for the statement's clock and its date parts in a cached translation. They are
// noncharacters, so no statement the program writes holds them (one that does keeps the
// per-row clock call).
constexpr QChar kClockMark(0xFDD0);
constexpr QChar kYearMark(0xFDD1);
constexpr QChar kMonthMark(0xFDD2);
constexpr QChar kDayMark(0xFDD3);
// The session's @@Identity and @@TRANCOUNT on PostgreSQL, which keeps neither for us.
constexpr QChar kIdentityMark(0xFDD4);
constexpr QChar kTranCountMark(0xFDD5);

// True when s holds any of the six marks. The range test works because the marks are consecutive
// code points from kClockMark to kTranCountMark, so a new mark must stay inside that range.
bool holdsMark(const QString &s)
{
    return std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c >= kClockMark && c <= kTranCountMark; });
}

// Checks only the two session marks, the ones withSession fills in; the clock and date-part marks
// are handled by usesMark and withClock.
bool holdsSessionMark(const QString &s)
{
    return s.contains(kIdentityMark) || s.contains(kTranCountMark);
}

// One lexical unit. space records whether whitespace or a comment came before it, and appendPiece
// uses it to keep the source's spacing in the rewritten text.
struct Token {
    // Word covers keywords and names alike; buildNodes tells them apart with isKeyword. Variable
    // is produced only for the three @@ names that tokenize admits.
    enum Kind { Word, QuotedName, String, Number, Variable, Op, Open, Close, Comma, Dot, Semicolon, Other };
    Kind kind = Other;
    QString text; // QuotedName: the bare name; String: the literal with its quotes
    bool space = false;
};

// One element of the tree from buildNodes. A Name's parts hold the dotted pieces; a Call has the
// same parts plus its parenthesised children; a plain token is a Tok.
struct Node {
    enum Kind { Tok, Group, Call, Case, Name };
    Kind kind = Tok;
    Token tok;            // Tok
    QList<Token> parts;   // Name, Call: the (qualified) name
    QList<Node> children; // Group, Call: between the parentheses; Case: between CASE and END
    // Copied from the node's first token, so the rewritten text keeps a space wherever the source
    // had one.
    bool space = false;
};

using Type = ValueType;
using Expr = SqlExpr;

// Marks the result as a literal and keeps its unquoted value, so concat can merge it with
// neighbouring constants before quoting.
Expr textConstant(const Dialect &dialect, const QString &value)
{
    return {dialect.quoteText(value), Type::Text, true, value};
}

// Joins text operands. Adjacent constants become one literal, so a long text whose
// apostrophes arrive as ' + CHAR(39) + ' does not turn into an expression too deep to parse.
Expr concat(const Dialect &dialect, const QList<Expr> &parts)
{
    // Values are gathered first and quoted once, so a text of many apostrophes costs time in
    // proportion to its length.
    QList<Expr> merged;
    // The unquoted text of the current run of adjacent constants, quoted once when a non-constant
    // part or the end is reached.
    QString pending;
    bool hasPending = false;
    // Emits the pending run as a single quoted constant. Example: 'It' + CHAR(39) + 's' arrives as
    // three literals and leaves as one constant holding It's.
    const auto flushPending = [&]() {
        if (hasPending)
            merged.append(textConstant(dialect, pending));
        pending.clear();
        hasPending = false;
    };
    for (const Expr &p : parts) {
        if (p.literal) {
            pending += p.value;
            hasPending = true;
        } else {
            flushPending();
            merged.append(p);
        }
    }
    flushPending();
    // A single merged part is returned as it is, keeping its literal flag, so a chain made only of
    // constants stays a mergeable constant.
    if (merged.size() == 1)
        return merged.first();
    QStringList texts;
    for (const Expr &p : merged)
        texts << p.text;
    // Joined with the dialect's concatenation operator and wrapped in parentheses so the result
    // binds as one operand; it is not a literal, so an outer join keeps it whole.
    return {QLatin1Char('(') + texts.join(dialect.concatOperator()) + QLatin1Char(')'), Type::Text};
}

// How deep parentheses and CASE blocks may nest: far beyond any statement the program
// writes, and well inside the stack.
constexpr int kMaxDepth = 128;

// Every refusal goes through TsqlRefused; translateStatement catches it and caches the message for
// the same text.
[[noreturn]] void refuse(const QString &message)
{
    throw TsqlRefused{message};
}

[[noreturn]] void refuseNear(const QString &near)
{
    refuse(QStringLiteral("Incorrect syntax near '%1'.").arg(near));
}

// Limits the quoted fragment in a message to its first 40 characters.
QString excerpt(const QString &s)
{
    return s.size() > 40 ? s.left(40) : s;
}

// '#' and '@' start words, so temporary-table names and @@ variables come out as a single token.
bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@');
}

// '$' may appear inside a word but cannot start one.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@') ||
           c == QLatin1Char('$');
}

// Turns the whole text into tokens in one pass, dropping comments but remembering them as spacing.
// It refuses unclosed strings, names and comments, binary constants, variables other than the
// three system ones, SQLite-only operators and any character the server does not read.
QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Set by whitespace and comments and consumed by the next pushed token.
    bool space = false;
    auto push = [&](Token::Kind kind, QString text) {
        out.append(Token{kind, std::move(text), space});
        space = false;
    };
    while (i < n) {
        const QChar c = s.at(i);
        const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
        if (c.isSpace()) {
            space = true;
            ++i;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            space = true;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // T-SQL block comments nest.
            int depth = 0;
            while (i < n) {
                if (s.at(i) == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (s.at(i) == QLatin1Char('*') && i + 1 < n && s.at(i + 1) == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            // A depth above zero here means the text ended inside a comment.
            if (depth != 0)
                refuse(QStringLiteral("Missing end comment mark '*/'."));
            space = true;
        } else if (c == QLatin1Char('\'') ||
                   ((c == QLatin1Char('N') || c == QLatin1Char('n')) && next == QLatin1Char('\''))) {
            // For N'...' the scan starts after the N. start points at the opening quote, so the
            // token keeps both quotes but not the N prefix.
            qsizetype j = c == QLatin1Char('\'') ? i + 1 : i + 2;
            const qsizetype start = j - 1;
            for (;;) {
                if (j >= n)
                    refuse(QStringLiteral("Unclosed quotation mark after the character string '%1'.")
                               .arg(excerpt(s.mid(start + 1))));
                if (s.at(j) == QLatin1Char('\'')) {
                    // A doubled apostrophe is an escaped one. It stays doubled in the token text,
                    // and primary undoes the doubling when it needs the value.
                    if (j + 1 < n && s.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // The token runs from the opening quote to the closing one, inclusive.
            push(Token::String, s.mid(start, j - start + 1));
            i = j + 1;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            // Bracketed and double-quoted names both become QuotedName; a doubled closing
            // character inside stands for one.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            QString name;
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    refuse(QStringLiteral("Unclosed quotation mark after the character string '%1'.")
                               .arg(excerpt(s.mid(i + 1))));
                if (s.at(j) == close) {
                    if (j + 1 < n && s.at(j + 1) == close) {
                        name += close;
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += s.at(j++);
            }
            // An empty quoted name, or one holding a null character, is refused as a syntax error
            // at its opening character.
            if (name.isEmpty() || name.contains(QChar(0)))
                refuseNear(QString(c));
            push(Token::QuotedName, name);
            i = j + 1;
        } else if (c == QLatin1Char('0') && (next == QLatin1Char('x') || next == QLatin1Char('X'))) {
            refuse(QStringLiteral("Binary constants (0x...) are not supported by the embedded database."));
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            qsizetype j = i;
            while (j < n && s.at(j).isDigit())
                ++j;
            if (j < n && s.at(j) == QLatin1Char('.')) {
                ++j;
                while (j < n && s.at(j).isDigit())
                    ++j;
            }
            if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
                qsizetype k = j + 1;
                if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && s.at(k).isDigit()) {
                    while (k < n && s.at(k).isDigit())
                        ++k;
                    j = k;
                }
            }
            push(Token::Number, s.mid(i, j - i));
            i = j;
        } else if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(s.at(j)))
                ++j;
            QString word = s.mid(i, j - i);
            // Only @@IDENTITY, @@TRANCOUNT and @@ROWCOUNT, in any case, are accepted; any other @
            // word, including a local variable, is refused with the server's own message.
            if (c == QLatin1Char('@')) {
                const QString v = word.toUpper();
                if (v != QLatin1String("@@IDENTITY") && v != QLatin1String("@@TRANCOUNT") &&
                    v != QLatin1String("@@ROWCOUNT"))
                    refuse(QStringLiteral("Must declare the scalar variable \"%1\".").arg(word));
            }
            push(c == QLatin1Char('@') ? Token::Variable : Token::Word, std::move(word));
            i = j;
        } else if (c == QLatin1Char('(')) {
            push(Token::Open, QStringLiteral("("));
            ++i;
        } else if (c == QLatin1Char(')')) {
            push(Token::Close, QStringLiteral(")"));
            ++i;
        } else if (c == QLatin1Char(',')) {
            push(Token::Comma, QStringLiteral(","));
            ++i;
        } else if (c == QLatin1Char('.')) {
            push(Token::Dot, QStringLiteral("."));
            ++i;
        } else if (c == QLatin1Char(';')) {
            push(Token::Semicolon, QStringLiteral(";"));
            ++i;
        } else {
            static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("<="),
                                                QStringLiteral(">="), QStringLiteral("!="),
                                                QStringLiteral("!<"), QStringLiteral("!>")};
            // SQLite's own operators, which the server does not have.
            static const QStringList foreign = {QStringLiteral("||"), QStringLiteral("=="),
                                                QStringLiteral("<<"), QStringLiteral(">>")};
            // The SQLite-only pairs are checked first, so "||" is refused rather than read as two
            // bitwise "|" operators.
            const QString two = s.mid(i, 2);
            if (foreign.contains(two))
                refuseNear(two);
            if (twoChar.contains(two)) {
                push(Token::Op, two);
                i += 2;
            } else if (QStringLiteral("=<>+-*/%&|^~").contains(c)) {
                push(Token::Op, QString(c));
                ++i;
            } else {
                // Parameters (?, :name, $name), a null character, anything else the server
                // does not read: SQLite would bind them to null.
                refuseNear(c == QChar(0) ? QStringLiteral("\\0") : QString(c));
            }
        }
    }
    return out;
}

// Case-insensitive. buildNodes uses it to keep keywords out of Name nodes, which is why LEFT and
// RIGHT as functions need their own branch there.
bool isKeyword(const QString &word)
{
    static const QSet<QString> keywords = {QStringLiteral("ALL"),      QStringLiteral("AND"),
                                           QStringLiteral("ANY"),      QStringLiteral("AS"),
                                           QStringLiteral("ASC"),      QStringLiteral("BETWEEN"),
                                           QStringLiteral("BY"),       QStringLiteral("CROSS"),
                                           QStringLiteral("DELETE"),   QStringLiteral("DESC"),
                                           QStringLiteral("DISTINCT"), QStringLiteral("ELSE"),
                                           QStringLiteral("END"),      QStringLiteral("ESCAPE"),
                                           QStringLiteral("EXCEPT"),   QStringLiteral("EXISTS"),
                                           QStringLiteral("FROM"),     QStringLiteral("FULL"),
                                           QStringLiteral("GROUP"),    QStringLiteral("HAVING"),
                                           QStringLiteral("IN"),       QStringLiteral("INNER"),
                                           QStringLiteral("INSERT"),   QStringLiteral("INTERSECT"),
                                           QStringLiteral("INTO"),     QStringLiteral("IS"),
                                           QStringLiteral("JOIN"),     QStringLiteral("LEFT"),
                                           QStringLiteral("LIKE"),     QStringLiteral("NOT"),
                                           QStringLiteral("NULL"),     QStringLiteral("ON"),
                                           QStringLiteral("OR"),       QStringLiteral("ORDER"),
                                           QStringLiteral("OUTER"),    QStringLiteral("PERCENT"),
                                           QStringLiteral("RIGHT"),    QStringLiteral("SELECT"),
                                           QStringLiteral("SET"),      QStringLiteral("SOME"),
                                           QStringLiteral("THEN"),     QStringLiteral("TOP"),
                                           QStringLiteral("UNION"),    QStringLiteral("UPDATE"),
                                           QStringLiteral("VALUES"),   QStringLiteral("WHEN"),
                                           QStringLiteral("WHERE"),    QStringLiteral("WITH"),
                                           QStringLiteral("CASE"),     QStringLiteral("CURRENT_TIMESTAMP"),
                                           QStringLiteral("LIMIT"),    QStringLiteral("OFFSET"),
                                           QStringLiteral("COLLATE")};
    return keywords.contains(word.toUpper());
}

// True for a plain token whose word matches upper regardless of case; Name and Call nodes never
// match.
bool isWord(const Node &n, const char *upper)
{
    return n.kind == Node::Tok && n.tok.kind == Token::Word &&
           n.tok.text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

// Builds groups, calls, CASE blocks and qualified names. `until`: Close for a group,
// the END keyword for a CASE block, nothing at top level.
QList<Node> buildNodes(const QList<Token> &t, qsizetype &i, bool inGroup, bool inCase, int depth)
{
    // depth grows by one for each nested group, call or CASE block, so the 129th level is refused
    // before the recursion goes any deeper.
    if (depth > kMaxDepth)
        refuse(
            QStringLiteral("The statement is nested too deeply (more than %1 levels of parentheses or CASE).")
                .arg(kMaxDepth));
    QList<Node> nodes;
    const qsizetype n = t.size();
    // i is shared with the caller by reference. On return it points at the ")" or END that ended
    // this level, which the caller checks and consumes.
    while (i < n) {
        const Token &tok = t.at(i);
        // A ")" ends only a group; at top level or directly inside a CASE block it has no matching
        // "(".
        if (tok.kind == Token::Close) {
            if (!inGroup || inCase)
                refuseNear(QStringLiteral(")"));
            return nodes;
        }
        Node node;
        node.space = tok.space;
        if (tok.kind == Token::Open) {
            ++i;
            node.kind = Node::Group;
            node.children = buildNodes(t, i, true, false, depth + 1);
            // Reaching the end of the tokens without a ")" is reported as an unmatched "(".
            if (i >= n || t.at(i).kind != Token::Close)
                refuseNear(QStringLiteral("("));
            ++i;
        } else if (tok.kind == Token::Word &&
                   tok.text.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0 && inCase) {
            return nodes;
        } else if (tok.kind == Token::Word &&
                   tok.text.compare(QLatin1String("CASE"), Qt::CaseInsensitive) == 0) {
            ++i;
            node.kind = Node::Case;
            node.children = buildNodes(t, i, false, true, depth + 1);
            if (i >= n)
                refuse(QStringLiteral("Incorrect syntax: CASE without END."));
            // Consumes the END on which the inner call stopped.
            ++i; // END
        } else if ((tok.kind == Token::Word && !isKeyword(tok.text)) || tok.kind == Token::QuotedName) {
            node.kind = Node::Name;
            node.parts.append(tok);
            ++i;
            while (i + 1 < n && t.at(i).kind == Token::Dot &&
                   (t.at(i + 1).kind == Token::Word || t.at(i + 1).kind == Token::QuotedName ||
                    (t.at(i + 1).kind == Token::Op && t.at(i + 1).text == QLatin1String("*")))) {
                node.parts.append(t.at(i + 1));
                i += 2;
            }
            // A name directly followed by "(" becomes a Call. This also catches a table with its
            // column list, as in INSERT INTO t (a, b).
            if (i < n && t.at(i).kind == Token::Open) {
                ++i;
                node.kind = Node::Call;
                node.children = buildNodes(t, i, true, false, depth + 1);
                if (i >= n || t.at(i).kind != Token::Close)
                    refuseNear(QStringLiteral("("));
                ++i;
            }
        } else if (tok.kind == Token::Word &&
                   (tok.text.compare(QLatin1String("LEFT"), Qt::CaseInsensitive) == 0 ||
                    tok.text.compare(QLatin1String("RIGHT"), Qt::CaseInsensitive) == 0) &&
                   i + 1 < n && t.at(i + 1).kind == Token::Open) {
            // LEFT(x, n) the function, not LEFT JOIN.
            node.kind = Node::Call;
            // LEFT and RIGHT are keywords, so they are taken as function names only when "("
            // follows at once.
            node.parts.append(tok);
            i += 2;
            node.children = buildNodes(t, i, true, false, depth + 1);
            if (i >= n || t.at(i).kind != Token::Close)
                refuseNear(QStringLiteral("("));
            ++i;
        } else {
            // Every other token, keywords included, becomes a plain Tok node.
            node.tok = tok;
            ++i;
        }
        nodes.append(std::move(node));
    }
    // The tokens ran out while a CASE block or a group was still open.
    if (inCase)
        refuse(QStringLiteral("Incorrect syntax: CASE without END."));
    if (inGroup)
        refuseNear(QStringLiteral("("));
    return nodes;
}

// Quoted parts are quoted again in the dialect's form; bare parts and "*" are kept as written.
QString nameText(const Dialect &dialect, const QList<Token> &parts)
{
    QString s;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (k)
            s += QLatin1Char('.');
        const Token &t = parts.at(k);
        s += t.kind == Token::QuotedName ? dialect.quoteName(t.text) : t.text;
    }
    return s;
}

// Adds a space where the source had one, or where joining would fuse two words or quotes into one
// token. Example: "x" followed by "'a'" gets a space; "f" followed by "(" does not.
void appendPiece(QString &out, const QString &piece, bool space)
{
    if (piece.isEmpty())
        return;
    if (!out.isEmpty()) {
        const QChar last = out.back();
        const QChar first = piece.front();
        const bool glue = (isWordChar(last) || last == QLatin1Char('\'') || last == QLatin1Char('"')) &&
                          (isWordChar(first) || first == QLatin1Char('\'') || first == QLatin1Char('"'));
        if (space || glue)
            out += QLatin1Char(' ');
    }
    out += piece;
}

// Rewrites one statement's node list into dialect text and infers each expression's value type
// along the way. That type decides whether "+" is concatenation, whether a column is a date, and
// what MIN, MAX and CAST return.
class Rewriter {
public:
    // With markClock, GETDATE() and CURRENT_TIMESTAMP become kClockMark, to be filled by
    // withClock; otherwise they become the dialect's clock expression, which is read when the
    // statement runs.
    Rewriter(const Dialect &dialect, bool markClock, const QSet<QString> &dateNames)
        : m_dialect(dialect), m_markClock(markClock),
          m_clock(markClock ? QString(kClockMark) : dialect.clock()), m_dateNames(dateNames)
    {
    }
    Expr sequence(const QList<Node> &s);

private:
    bool isPrimary(const Node &n) const;
    bool operandStart(const QList<Node> &s, qsizetype i) const;
    Expr primary(const Node &n);
    Expr term(const QList<Node> &s, qsizetype &i);
    Expr additive(const QList<Node> &s, qsizetype &i);
    Expr call(const Node &n);
    QString verbatim(const Node &n);
    Expr castTo(const QList<Node> &type, const Expr &x, const QString &style = {});
    static QList<QList<Node>> splitArgs(const QList<Node> &children);

    const Dialect &m_dialect;
    bool m_markClock;
    QString m_clock; // what GETDATE() becomes
    // Held by reference, so the set passed in must outlive the Rewriter.
    const QSet<QString> &m_dateNames;
};

bool Rewriter::isPrimary(const Node &n) const
{
    switch (n.kind) {
    case Node::Group:
    case Node::Call:
    case Node::Case:
    case Node::Name:
        return true;
    case Node::Tok:
        return n.tok.kind == Token::String || n.tok.kind == Token::Number || n.tok.kind == Token::Variable ||
               isWord(n, "NULL") || isWord(n, "CURRENT_TIMESTAMP");
    }
    return false;
}

// A sign or "~" counts only when a primary follows it. An operator that does not start an operand,
// such as the "*" in SELECT *, is left for sequence to emit verbatim.
bool Rewriter::operandStart(const QList<Node> &s, qsizetype i) const
{
    if (i >= s.size())
        return false;
    if (isPrimary(s.at(i)))
        return true;
    const Node &n = s.at(i);
    return n.kind == Node::Tok && n.tok.kind == Token::Op &&
           (n.tok.text == QLatin1String("-") || n.tok.text == QLatin1String("+") ||
            n.tok.text == QLatin1String("~")) &&
           i + 1 < s.size() && isPrimary(s.at(i + 1));
}

// "!<" and "!>" are rewritten to the equivalent ">=" and "<="; every other token is kept as
// written.
QString Rewriter::verbatim(const Node &n)
{
    if (n.tok.kind == Token::Op) {
        if (n.tok.text == QLatin1String("!<"))
            return QStringLiteral(">=");
        if (n.tok.text == QLatin1String("!>"))
            return QStringLiteral("<=");
    }
    return n.tok.text;
}

// Splits at top-level commas; commas inside nested calls sit in those calls' children. Empty
// children give no arguments, so GETDATE() has argc 0, while "(a,)" gives two arguments, the
// second empty.
QList<QList<Node>> Rewriter::splitArgs(const QList<Node> &children)
{
    QList<QList<Node>> args;
    QList<Node> cur;
    for (const Node &c : children) {
        if (c.kind == Node::Tok && c.tok.kind == Token::Comma) {
            args.append(cur);
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    if (!cur.isEmpty() || !args.isEmpty())
        args.append(cur);
    return args;
}

// The styles CONVERT knows between dates and texts here; any other is refused.
bool knownStyle(const QString &style)
{
    static const QSet<QString> styles = {QStringLiteral("0"),   QStringLiteral("100"), QStringLiteral("101"),
                                         QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("104"),
                                         QStringLiteral("105"), QStringLiteral("108"), QStringLiteral("111"),
                                         QStringLiteral("112"), QStringLiteral("120"), QStringLiteral("121"),
                                         QStringLiteral("126")};
    return styles.contains(style);
}

// CAST(x AS type) and CONVERT(type, x[, style]) with the server's meaning: a sized text
// type cuts the text (an unsized one to 30 characters), a number type refuses a text that
// is no number, a date becomes text in the style's form.
Expr Rewriter::castTo(const QList<Node> &type, const Expr &x, const QString &style)
{
    // The type arrives as raw nodes: a Name such as int, a Call such as varchar(10) whose
    // arguments become sizes, or a plain keyword token.
    if (type.isEmpty())
        refuse(QStringLiteral("Incorrect syntax: a type is missing in CAST or CONVERT."));
    const Node &n = type.first();
    QString typeName;
    QStringList sizes;
    if (n.kind == Node::Name && n.parts.size() == 1) {
        typeName = n.parts.first().text;
    } else if (n.kind == Node::Call && n.parts.size() == 1) {
        typeName = n.parts.first().text;
        // Each size must be one number or MAX, stored in upper case. Example: varchar(max) gives
        // typeName varchar and sizes MAX.
        for (const QList<Node> &arg : splitArgs(n.children)) {
            if (arg.size() != 1 || arg.first().kind != Node::Tok ||
                (arg.first().tok.kind != Token::Number && !isWord(arg.first(), "MAX")))
                refuseNear(typeName);
            sizes << arg.first().tok.text.toUpper();
        }
    } else if (n.kind == Node::Tok && n.tok.kind == Token::Word) {
        typeName = n.tok.text;
    } else {
        refuse(QStringLiteral("Incorrect syntax: a type is missing in CAST or CONVERT."));
    }
    // Anything after the type, such as a second word, is refused.
    if (type.size() > 1)
        refuseNear(type.at(1).kind == Node::Tok ? type.at(1).tok.text : typeName);
    if (!style.isEmpty() && !knownStyle(style))
        refuse(QStringLiteral("Style %1 of CONVERT is not supported by the embedded database.").arg(style));
    // With no style given the dialect is passed style "0".
    return m_dialect.cast(TsqlType::parse(typeName, sizes), x, style.isEmpty() ? QStringLiteral("0") : style);
}

// The name of a DATEDIFF/DATEADD part: "day", "[dd]".
QString typeNameOf(const QList<Node> &nodes)
{
    if (nodes.isEmpty())
        return {};
    const Node &n = nodes.first();
    // The last part's text is the bare name, because a QuotedName keeps its name without brackets:
    // "[dd]" gives dd.
    if (n.kind == Node::Name || n.kind == Node::Call)
        return n.parts.last().text;
    return n.tok.text;
}

Expr Rewriter::call(const Node &n)
{
    // Only a one-part name is upper-cased and matched below; a qualified name such as dbo.f goes
    // straight to the fallback at the end.
    const QString name = n.parts.size() == 1 ? n.parts.first().text.toUpper() : QString();
    const QList<QList<Node>> rawArgs = splitArgs(n.children);
    // Rewrites argument k only when a branch asks for it; each branch checks argc before calling.
    auto arg = [&](qsizetype k) { return sequence(rawArgs.at(k)); };
    const qsizetype argc = rawArgs.size();
    // Rebuilds a call under the name f, with each argument rewritten and separated by ", ".
    auto fn = [&](const QString &f, Type type) {
        QString s = f + QLatin1Char('(');
        for (qsizetype k = 0; k < argc; ++k) {
            if (k)
                s += QStringLiteral(", ");
            s += arg(k).text;
        }
        return Expr{s + QLatin1Char(')'), type};
    };

    // Typed Date, so comparisons and YEAR, MONTH and DAY can recognise the clock; with markClock
    // the text is the bare mark.
    if ((name == QLatin1String("GETDATE") || name == QLatin1String("SYSDATETIME")) && argc == 0)
        return {m_clock, Type::Date};
    if (name == QLatin1String("CONVERT")) {
        if (argc < 2 || argc > 3)
            refuse(QStringLiteral("The convert function requires 2 or 3 arguments."));
        QString style;
        if (argc == 3) {
            const QList<Node> &st = rawArgs.at(2);
            // The style must be a single number token.
            if (st.size() != 1 || st.first().kind != Node::Tok || st.first().tok.kind != Token::Number)
                refuse(QStringLiteral("The style of CONVERT must be a whole number."));
            // The style goes through toInt, so "0120" becomes 120 and a non-number such as "1.5"
            // becomes 0.
            style = QString::number(st.first().tok.text.toInt());
        }
        // The first argument is the type and stays raw nodes; only the value is rewritten.
        return castTo(rawArgs.at(0), arg(1), style);
    }
    if (name == QLatin1String("CAST")) {
        // CAST has one argument; it is split at its first top-level AS into the value, rewritten
        // as one expression, and the type.
        for (qsizetype k = 0; k < n.children.size(); ++k) {
            if (isWord(n.children.at(k), "AS"))
                return castTo(n.children.mid(k + 1), sequence(n.children.mid(0, k)));
        }
        refuse(QStringLiteral("Incorrect syntax: CAST without AS."));
    }
    // MIN and MAX of a date stay typed Date, so a computed MAX(date column) is still known as a
    // date.
    if (argc == 1 && (name == QLatin1String("MIN") || name == QLatin1String("MAX"))) {
        const Expr x = arg(0);
        return {name + QLatin1Char('(') + x.text + QLatin1Char(')'),
                x.type == Type::Date ? Type::Date : Type::Unknown};
    }
    if (argc == 1 &&
        (name == QLatin1String("YEAR") || name == QLatin1String("MONTH") || name == QLatin1String("DAY"))) {
        const Expr x = arg(0);
        // Today's parts are known before the statement runs: the end-of-today filters
        // then cost SQLite nothing per row.
        if (m_markClock && x.text == QString(kClockMark))
            return {QString(name == QLatin1String("YEAR")    ? kYearMark
                            : name == QLatin1String("MONTH") ? kMonthMark
                                                             : kDayMark),
                    Type::Number};
        // Any other argument goes to the dialect's date-part expression.
        return m_dialect.datePart(name, x);
    }
    if (argc == 3 && (name == QLatin1String("DATEDIFF") || name == QLatin1String("DATEADD"))) {
        // The part is handed to the dialect as a quoted text, with apostrophes doubled. Example:
        // DATEDIFF(day, a, b) passes 'day'.
        QString q = typeNameOf(rawArgs.at(0));
        q.replace(QLatin1Char('\''), QLatin1String("''"));
        return m_dialect.dateFunction(name, QLatin1Char('\'') + q + QLatin1Char('\''), arg(1), arg(2));
    }
    if (argc == 2 && name == QLatin1String("ISNULL"))
        return m_dialect.isNull(arg(0), arg(1));
    if (argc == 1 && (name == QLatin1String("CHAR") || name == QLatin1String("NCHAR"))) {
        const Expr code = arg(0);
        bool ok = false;
        // Only a constant code whose whole text is a number is folded at translation time.
        const int c = code.text.toInt(&ok);
        // The server answers in its code page, and null outside it.
        if (ok && c > 0 && c < 256)
            return textConstant(m_dialect, name == QLatin1String("NCHAR")
                                               ? QString(QChar(c))
                                               : fromCp1252(QByteArray(1, char(c))));
        // A constant code outside the range yields NULL typed Null. Code 0 matches neither test
        // and falls through to the run-time call.
        if (ok && (c < 0 || c > (name == QLatin1String("NCHAR") ? 65535 : 255)))
            return {QStringLiteral("NULL"), Type::Null};
        // A code known only at run time is left to a tsql_char function, whose second argument is
        // 1 for NCHAR and 0 for CHAR.
        return {QStringLiteral("tsql_char(") + code.text + QStringLiteral(", ") +
                    (name == QLatin1String("NCHAR") ? QStringLiteral("1") : QStringLiteral("0")) +
                    QLatin1Char(')'),
                Type::Text};
    }
    // These keep the function name as written, with the result typed Text.
    if (argc == 1 && (name == QLatin1String("LTRIM") || name == QLatin1String("RTRIM") ||
                      name == QLatin1String("UPPER") || name == QLatin1String("LOWER")))
        return fn(n.parts.first().text, Type::Text);
    if (argc == 3 && name == QLatin1String("REPLACE"))
        return m_dialect.replace(arg(0), arg(1), arg(2));
    if (argc == 3 && name == QLatin1String("SUBSTRING"))
        return m_dialect.substring(arg(0), arg(1), arg(2));
    if (argc == 2 && name == QLatin1String("LEFT"))
        return m_dialect.left(arg(0), arg(1));
    if (argc == 2 && name == QLatin1String("RIGHT"))
        return m_dialect.right(arg(0), arg(1));
    if (argc == 1 && name == QLatin1String("LEN"))
        return m_dialect.len(arg(0));
    if (argc == 2 && name == QLatin1String("CHARINDEX"))
        return m_dialect.charIndex(arg(0), arg(1));
    // The arguments are rewritten as one sequence rather than split, so COUNT(*) and
    // COUNT(DISTINCT x) pass through; the result is typed Number.
    if (name == QLatin1String("COUNT"))
        return {QStringLiteral("COUNT(") + sequence(n.children).text + QLatin1Char(')'), Type::Number};
    // SUM and AVG keep their name as written and are typed Number. MIN and MAX with other than one
    // argument reach the fallback below.
    if (name == QLatin1String("SUM") || name == QLatin1String("AVG"))
        return {n.parts.first().text + QLatin1Char('(') + sequence(n.children).text + QLatin1Char(')'),
                Type::Number};

    // Anything else keeps its name and gets its arguments rewritten: a user function,
    // or a table with a column list (INSERT INTO t (a, b)).
    return {nameText(m_dialect, n.parts) + QLatin1Char('(') + sequence(n.children).text + QLatin1Char(')'),
            Type::Unknown};
}

Expr Rewriter::primary(const Node &n)
{
    switch (n.kind) {
    case Node::Group: {
        // A parenthesised expression keeps its inner type, so ('a' + 'b') still counts as text.
        const Expr inner = sequence(n.children);
        return {QLatin1Char('(') + inner.text + QLatin1Char(')'), inner.type};
    }
    case Node::Call:
        return call(n);
    case Node::Case:
        // The CASE body is rewritten as one flat sequence; its result type is unknown.
        return {QStringLiteral("CASE ") + sequence(n.children).text + QStringLiteral(" END"), Type::Unknown};
    case Node::Name: {
        const Token &last = n.parts.last();
        // A name is a date when its last part, in lower case, is in m_dateNames. Example:
        // o.Created is a date when "created" is in the set. "t.*" is excluded because its last
        // part is an operator.
        const bool date = last.kind != Token::Op && m_dateNames.contains(last.text.toLower());
        return {nameText(m_dialect, n.parts), date ? Type::Date : Type::Unknown};
    }
    case Node::Tok:
        break;
    }
    const Token &t = n.tok;
    switch (t.kind) {
    case Token::String: {
        // N'...' is the same text to SQLite; the characters inside never change.
        const QString quoted = t.text.startsWith(QLatin1Char('\'')) ? t.text : t.text.mid(1);
        // The value strips the quotes and undoes the doubled apostrophes, which concat needs for
        // merging.
        QString value = quoted.mid(1, quoted.size() - 2);
        value.replace(QLatin1String("''"), QLatin1String("'"));
        // A value holding a null character is quoted again by the dialect; any other keeps the
        // source's quoted text.
        if (value.contains(QChar(0)))
            return textConstant(m_dialect, value);
        return {quoted, Type::Text, true, value};
    }
    case Token::Number:
        return {t.text, Type::Number};
    case Token::Variable: {
        const QString v = t.text.toUpper();
        // For dialects whose session values come from the connection, @@IDENTITY and @@TRANCOUNT
        // become marks that withSession fills; other dialects supply their own expression through
        // variable().
        if (m_dialect.sessionFromConnection() && v == QLatin1String("@@IDENTITY"))
            return {QString(kIdentityMark), Type::Number};
        if (m_dialect.sessionFromConnection() && v == QLatin1String("@@TRANCOUNT"))
            return {QString(kTranCountMark), Type::Number};
        return m_dialect.variable(v);
    }
    default:
        break;
    }
    if (isWord(n, "NULL"))
        return {QStringLiteral("NULL"), Type::Null};
    if (isWord(n, "CURRENT_TIMESTAMP"))
        return {m_clock, Type::Date};
    // Any other token, such as a keyword, passes through with unknown type.
    return {t.text, Type::Unknown};
}

Expr Rewriter::term(const QList<Node> &s, qsizetype &i)
{
    // A leading operator is applied to the following primary. The result keeps a Number or BigInt
    // type and is unknown otherwise; operandStart has already ensured that a primary follows.
    auto unary = [&]() {
        const Node &n = s.at(i);
        if (n.kind == Node::Tok && n.tok.kind == Token::Op) {
            const QString sign = n.tok.text;
            ++i;
            const Expr p = primary(s.at(i++));
            const bool number = p.type == Type::Number || p.type == Type::BigInt;
            return Expr{sign + p.text, number ? p.type : Type::Unknown};
        }
        return primary(s.at(i++));
    };
    Expr acc = unary();
    while (i < s.size()) {
        const Node &op = s.at(i);
        const bool mul = op.kind == Node::Tok && op.tok.kind == Token::Op &&
                         (op.tok.text == QLatin1String("*") || op.tok.text == QLatin1String("/") ||
                          op.tok.text == QLatin1String("%"));
        // Stops when the operator's right side cannot start an operand, leaving the operator for
        // sequence to emit verbatim.
        if (!mul || !operandStart(s, i + 1))
            break;
        ++i;
        // Left-associative: "a * b / c" becomes multiplicative("/", multiplicative("*", a, b), c).
        acc = m_dialect.multiplicative(op.tok.text, acc, unary());
    }
    return acc;
}

// Null counts as text, so 'a' + NULL stays a concatenation, as the server treats it.
bool textLike(Type t)
{
    return t == Type::Text || t == Type::Null;
}

// T-SQL's "+" decides by operand type; when the types are only known at run time, the
// dialect decides there. The bit operators bind as "+" and "-" do.
Expr Rewriter::additive(const QList<Node> &s, qsizetype &i)
{
    // Accumulates a chain of text operands joined by "+" and hands every other operator to the
    // dialect.
    Expr acc = term(s, i);
    QList<Expr> chain; // pending text operands joined by "+"
    auto flush = [&]() {
        if (!chain.isEmpty()) {
            acc = concat(m_dialect, chain);
            chain.clear();
        }
    };
    while (i < s.size()) {
        const Node &op = s.at(i);
        const bool isOp = op.kind == Node::Tok && op.tok.kind == Token::Op;
        const bool add = isOp && (op.tok.text == QLatin1String("+") || op.tok.text == QLatin1String("-"));
        const bool bit = isOp && (op.tok.text == QLatin1String("&") || op.tok.text == QLatin1String("|") ||
                                  op.tok.text == QLatin1String("^"));
        if ((!add && !bit) || !operandStart(s, i + 1))
            break;
        ++i;
        const Expr rhs = term(s, i);
        // "+" joins the chain when the right side is text-like and a chain is open or the left
        // side is text-like, except NULL + NULL. Example: 'a' + 'b' + c with c unknown: the chain
        // gathers 'a' and 'b', and c flushes it as one constant 'ab' before additive("+", 'ab',
        // c).
        if (op.tok.text == QLatin1String("+") && textLike(rhs.type) &&
            (!chain.isEmpty() ||
             (textLike(acc.type) && !(acc.type == Type::Null && rhs.type == Type::Null)))) {
            if (chain.isEmpty())
                chain.append(acc);
            chain.append(rhs);
            continue;
        }
        // Any other operator first closes the chain, so the chain enters the dialect's call as a
        // single operand.
        flush();
        acc = bit ? m_dialect.bitwise(op.tok.text, acc, rhs) : m_dialect.additive(op.tok.text, acc, rhs);
    }
    flush();
    return acc;
}

// Walks the flat node list: operand runs go through additive, LIKE, TOP and ORDER BY are
// rewritten, and everything else is copied verbatim. regions counts the operand runs and others
// counts every other piece.
Expr Rewriter::sequence(const QList<Node> &s)
{
    QString out;
    QString limit;
    int regions = 0;
    int others = 0;
    Type lastType = Type::Unknown;
    // PostgreSQL sorts nulls last; the server first (last when descending).
    bool inOrder = false;
    bool descending = false;
    const auto endOrderItem = [&]() {
        if (inOrder)
            appendPiece(out, descending ? QStringLiteral("NULLS LAST") : QStringLiteral("NULLS FIRST"), true);
        descending = false;
    };
    qsizetype i = 0;
    while (i < s.size()) {
        const Node &n = s.at(i);
        // Only for dialects that order nulls: each ORDER BY item gets an explicit NULLS FIRST or
        // NULLS LAST.
        if (m_dialect.ordersNulls()) {
            if (isWord(n, "ORDER") && i + 1 < s.size() && isWord(s.at(i + 1), "BY")) {
                appendPiece(out, QStringLiteral("ORDER BY"), n.space);
                others += 2;
                i += 2;
                inOrder = true;
                continue;
            }
            // A top-level comma ends an ORDER BY item; commas inside calls are in their children
            // and never reach this point.
            if (inOrder && n.kind == Node::Tok && n.tok.kind == Token::Comma)
                endOrderItem();
            else if (inOrder && isWord(n, "DESC"))
                descending = true;
        }
        if (isWord(n, "TOP") && !m_dialect.keepsTop()) {
            // SELECT TOP n ...  ->  SELECT ... LIMIT n; LIMIT would apply to a whole compound
            // statement, where TOP applies to its first part.
            if (i + 1 >= s.size())
                refuseNear(QStringLiteral("TOP"));
            // TOP must open the sequence or follow SELECT, DISTINCT or ALL.
            if (i > 0 && !isWord(s.at(i - 1), "SELECT") && !isWord(s.at(i - 1), "DISTINCT") &&
                !isWord(s.at(i - 1), "ALL"))
                refuse(QStringLiteral("TOP is supported by the embedded database only in SELECT."));
            // Scans the whole sequence, since LIMIT would cover every part of a compound
            // statement.
            for (const Node &other : s) {
                if (isWord(other, "UNION") || isWord(other, "EXCEPT") || isWord(other, "INTERSECT"))
                    refuse(QStringLiteral("TOP in a statement with UNION, EXCEPT or INTERSECT is not "
                                          "supported by the embedded database."));
            }
            if (i + 2 < s.size() && (isWord(s.at(i + 2), "PERCENT") || isWord(s.at(i + 2), "WITH")))
                refuse(QStringLiteral(
                    "TOP ... PERCENT and WITH TIES are not supported by the embedded database."));
            // The count is rewritten as a primary: "TOP 10" gives 10, and "TOP (5)" gives (5).
            limit = primary(s.at(i + 1)).text;
            i += 2;
            continue;
        }
        // IN with empty parentheses is refused, as the server refuses it.
        if (isWord(n, "IN") && i + 1 < s.size() && s.at(i + 1).kind == Node::Group &&
            s.at(i + 1).children.isEmpty())
            refuseNear(QStringLiteral(")"));
        // The left operand is already in out. The pattern and any ESCAPE are each rewritten as an
        // additive expression and handed to the dialect, together with the negation.
        if (isWord(n, "LIKE") || (isWord(n, "NOT") && i + 1 < s.size() && isWord(s.at(i + 1), "LIKE"))) {
            const bool negated = isWord(n, "NOT");
            i += negated ? 2 : 1;
            if (!operandStart(s, i))
                refuseNear(QStringLiteral("LIKE"));
            const Expr pattern = additive(s, i);
            QString escape;
            if (i < s.size() && isWord(s.at(i), "ESCAPE")) {
                ++i;
                if (!operandStart(s, i))
                    refuseNear(QStringLiteral("ESCAPE"));
                escape = additive(s, i).text;
            }
            appendPiece(out, m_dialect.like(negated, pattern, escape), n.space);
            ++others;
            continue;
        }
        if (operandStart(s, i)) {
            const bool space = n.space;
            const Expr e = additive(s, i);
            appendPiece(out, e.text, space);
            ++regions;
            lastType = e.type;
            continue;
        }
        // A node that starts no operand, such as a keyword, an operator or a comma, is copied
        // after the "!<"/"!>" rewrite.
        appendPiece(out, verbatim(n), n.space);
        ++others;
        ++i;
    }
    // Closes the last ORDER BY item, which no comma follows.
    endOrderItem();
    if (!limit.isEmpty()) {
        // Before a closing ";" so the clause stays inside the statement.
        qsizetype end = out.size();
        // Example: "SELECT a FROM t;" with TOP 10 becomes "SELECT a FROM t LIMIT 10;".
        while (end > 0 && (out.at(end - 1) == QLatin1Char(';') || out.at(end - 1).isSpace()))
            --end;
        out = out.left(end) + QStringLiteral(" LIMIT ") + limit + out.mid(end);
        ++others;
    }
    // A type is reported only when the whole sequence is one expression; "x AS y" counts AS as an
    // extra piece and so reports unknown.
    return {out, regions == 1 && others == 0 ? lastType : Type::Unknown};
}

} // namespace

namespace {

// Words SQLite reads as operators or clauses and the server as names, or statements the
// server does not have.
void refuseForeignWords(const Dialect &dialect, const QList<Node> &nodes)
{
    static const QSet<QString> words = {
        QStringLiteral("GLOB"),    QStringLiteral("REGEXP"),    QStringLiteral("MATCH"),
        QStringLiteral("LIMIT"),   QStringLiteral("OFFSET"),    QStringLiteral("NOTNULL"),
        QStringLiteral("ISNULL"),  QStringLiteral("RETURNING"), QStringLiteral("PRAGMA"),
        QStringLiteral("ATTACH"),  QStringLiteral("DETACH"),    QStringLiteral("VACUUM"),
        QStringLiteral("REINDEX"), QStringLiteral("ANALYZE"),   QStringLiteral("EXPLAIN"),
        QStringLiteral("CONFLICT")};
    // Recurses into groups, calls and CASE blocks. A Call's own name is not checked, so ISNULL(a,
    // b) passes while a bare "x ISNULL" is refused.
    for (const Node &n : nodes) {
        const Token *word = nullptr;
        if (n.kind == Node::Tok && n.tok.kind == Token::Word)
            word = &n.tok;
        else if (n.kind == Node::Name && n.parts.size() == 1 && n.parts.first().kind == Token::Word)
            word = &n.parts.first();
        if (word && words.contains(word->text.toUpper()))
            refuseNear(word->text);
        // The dialect may refuse further words of its own.
        if (word && dialect.refusesWord(word->text.toUpper()))
            refuseNear(word->text);
        if (!n.children.isEmpty())
            refuseForeignWords(dialect, n.children);
    }
}

// The result columns of a SELECT that compute dates, by position: SQLite knows a type only
// for a plain column.
QSet<int> selectDateColumns(const Dialect &dialect, const QList<Node> &st, const QSet<QString> &dateNames)
{
    QSet<int> dates;
    // Only a statement that begins with SELECT is examined; for any other the set stays empty.
    if (st.isEmpty() || !isWord(st.first(), "SELECT"))
        return dates;
    qsizetype i = 1;
    while (i < st.size() && (isWord(st.at(i), "DISTINCT") || isWord(st.at(i), "ALL")))
        ++i;
    // Skips TOP and the count that follows it.
    if (i < st.size() && isWord(st.at(i), "TOP"))
        i += 2;
    // Splits the select list at top-level commas, stopping at the first clause keyword.
    QList<QList<Node>> items{{}};
    for (; i < st.size(); ++i) {
        const Node &n = st.at(i);
        if (isWord(n, "FROM") || isWord(n, "INTO") || isWord(n, "UNION") || isWord(n, "EXCEPT") ||
            isWord(n, "INTERSECT") || isWord(n, "WHERE") || isWord(n, "ORDER") || isWord(n, "GROUP"))
            break;
        if (n.kind == Node::Tok && n.tok.kind == Token::Comma)
            items.append(QList<Node>());
        else
            items.last().append(n);
    }
    for (qsizetype k = 0; k < items.size(); ++k) {
        QList<Node> item = items.at(k);
        const auto isAlias = [](const Node &n) {
            return (n.kind == Node::Name && n.parts.size() == 1) ||
                   (n.kind == Node::Tok && n.tok.kind == Token::String);
        };
        // Strips an alias: "expr AS n", "expr n" and "expr 'n'". A name right after an operator is
        // an operand, not an alias, so a + b keeps b.
        if (item.size() >= 2 && isAlias(item.last())) {
            const Node &before = item.at(item.size() - 2);
            if (isWord(before, "AS"))
                item = item.mid(0, item.size() - 2);
            else if (!(before.kind == Node::Tok && before.tok.kind == Token::Op))
                item = item.mid(0, item.size() - 1);
        }
        // "*" stands for columns that cannot be counted here.
        for (const Node &n : item) {
            // Positions after a star cannot be counted, so only the columns found before it are
            // returned.
            if ((n.kind == Node::Tok && n.tok.text == QLatin1String("*")) ||
                (n.kind == Node::Name && n.parts.last().kind == Token::Op))
                return dates;
        }
        if (item.isEmpty())
            continue;
        // Clock marking is off, since only the type matters here; GETDATE() is still typed Date.
        Rewriter r(dialect, false, dateNames);
        // Positions are zero-based in select-list order.
        if (r.sequence(item).type == Type::Date)
            dates.insert(int(k));
    }
    return dates;
}

// BEGIN/COMMIT/ROLLBACK [TRAN[SACTION]]: a transaction the server would start takes the
// write lock at once here, so two processes never deadlock upgrading their locks.
QString transactionStatement(const Dialect &dialect, const QList<Node> &st)
{
    // BEGIN, COMMIT, ROLLBACK and SAVE are not keywords, so they arrive as one-part Name nodes.
    if (st.isEmpty() || st.first().kind != Node::Name || st.first().parts.size() != 1)
        return {};
    const QString verb = st.first().parts.first().text.toUpper();
    if (verb != QLatin1String("BEGIN") && verb != QLatin1String("COMMIT") &&
        verb != QLatin1String("ROLLBACK") && verb != QLatin1String("SAVE"))
        return {};
    if (verb == QLatin1String("SAVE"))
        refuse(QStringLiteral("Savepoints are not supported by the embedded database."));
    // The second word must be TRAN, TRANSACTION or WORK. A third word is a transaction name: it is
    // accepted and ignored after BEGIN or COMMIT but refused after ROLLBACK, and any fourth word
    // is refused.
    for (qsizetype k = 1; k < st.size(); ++k) {
        const Node &n = st.at(k);
        const bool word = n.kind == Node::Name && n.parts.size() == 1;
        const QString w = word ? n.parts.first().text.toUpper() : QString();
        if (!word || (k == 1 && w != QLatin1String("TRAN") && w != QLatin1String("TRANSACTION") &&
                      w != QLatin1String("WORK")))
            refuseNear(n.kind == Node::Tok ? n.tok.text : verb);
        if (k > 2 || (k == 2 && verb == QLatin1String("ROLLBACK")))
            refuse(QStringLiteral("Named transactions are not supported by the embedded database."));
    }
    // BEGIN becomes the dialect's own statement; COMMIT and ROLLBACK are returned as the bare
    // upper-case verb.
    if (verb == QLatin1String("BEGIN"))
        return dialect.beginTransaction();
    return verb;
}

// A translation with its marks still in place. transaction is set only for a transaction
// statement, whose text is then the same statement.
struct Marked {
    QString text;
    QSet<int> dateColumns;
    bool returnsIdentity = false;
    QString transaction;
};

// INSERT INTO t ...: the table it inserts into, lower case; empty for any other statement.
QString insertTable(const QList<Node> &st)
{
    // Example: "INSERT INTO dbo.Orders (a, b) VALUES ..." gives "orders", taken from the last part
    // of the Call; "INSERT t VALUES ..." reads the target from the second node.
    if (st.size() < 2 || !isWord(st.first(), "INSERT"))
        return {};
    const Node &target = isWord(st.at(1), "INTO") ? (st.size() > 2 ? st.at(2) : st.at(1)) : st.at(1);
    if ((target.kind != Node::Name && target.kind != Node::Call) || target.parts.isEmpty())
        return {};
    return target.parts.last().text.toLower();
}

Marked translateMarked(const Dialect &dialect, const QString &tsql, const QSet<QString> &dateNames,
                       const QHash<QString, QString> &identityColumns = {})
{
    // Tokenizing and building run on the whole text; either may throw TsqlRefused, which the
    // caller handles.
    const QList<Token> tokens = tokenize(tsql);
    qsizetype i = 0;
    const QList<Node> nodes = buildNodes(tokens, i, false, false, 0);
    // A stored definition (a view, a default) must keep reading the clock when it runs.
    const bool definition = !tokens.isEmpty() && tokens.first().kind == Token::Word &&
                            (tokens.first().text.compare(QLatin1String("CREATE"), Qt::CaseInsensitive) == 0 ||
                             tokens.first().text.compare(QLatin1String("ALTER"), Qt::CaseInsensitive) == 0);
    // Definitions skip the screening for SQLite words and conflict clauses.
    if (!definition) {
        refuseForeignWords(dialect, nodes);
        // INSERT OR REPLACE and its kin: SQLite's conflict clauses, which the server lacks.
        if (nodes.size() >= 2 && (isWord(nodes.at(0), "INSERT") || isWord(nodes.at(0), "UPDATE")) &&
            isWord(nodes.at(1), "OR"))
            refuseNear(QStringLiteral("OR"));
        // Catches REPLACE used as a statement of its own, which SQLite reads as a conflict clause.
        if (!nodes.isEmpty() && nodes.first().kind == Node::Name &&
            nodes.first().parts.first().text.compare(QLatin1String("REPLACE"), Qt::CaseInsensitive) == 0)
            refuseNear(QStringLiteral("REPLACE"));
    }
    // A batch runs statement by statement: each gets its own TOP and its own clauses.
    QList<QList<Node>> statements{{}};
    // Splits at top-level semicolons; a trailing ";" leaves an empty statement, which the loop
    // below skips.
    for (const Node &n : nodes) {
        if (n.kind == Node::Tok && n.tok.kind == Token::Semicolon)
            statements.append(QList<Node>());
        else
            statements.last().append(n);
    }
    // Several statements in one text were never run here: refused whole, before any runs.
    if (std::count_if(statements.cbegin(), statements.cend(),
                      [](const QList<Node> &st) { return !st.isEmpty(); }) > 1)
        refuse(
            QStringLiteral("The embedded database runs one statement at a time; this text holds several."));
    Marked out;
    // Only the first SELECT supplies the date columns of the result.
    bool firstSelect = true;
    for (const QList<Node> &st : std::as_const(statements)) {
        if (st.isEmpty())
            continue;
        if (firstSelect && isWord(st.first(), "SELECT")) {
            out.dateColumns = selectDateColumns(dialect, st, dateNames);
            firstSelect = false;
        }
        QString text = transactionStatement(dialect, st);
        if (!text.isEmpty()) {
            out.transaction = text;
        } else {
            // The clock is marked only outside definitions and only when the source holds no mark
            // character, since such a character could not be told apart from a mark.
            Rewriter r(dialect, !definition && !holdsMark(tsql), dateNames);
            text = r.sequence(st).text;
            // The key this insert gives comes back with it: @@Identity without another round trip.
            const QString column =
                dialect.returnsInsertedKey() ? identityColumns.value(insertTable(st)) : QString();
            if (!column.isEmpty()) {
                text += QStringLiteral(" RETURNING ") + dialect.quoteName(column);
                out.returnsIdentity = true;
            }
        }
        // The count check above leaves at most one non-empty statement, so this join is never
        // reached twice.
        if (!out.text.isEmpty())
            out.text += QStringLiteral(";\n");
        out.text += text;
    }
    return out;
}

bool usesMark(const QString &tsql, const QString &marked)
{
    // Looks only at the clock and date-part marks, and trusts them only when the source held none
    // of the marks.
    return !holdsMark(tsql) && std::any_of(marked.cbegin(), marked.cend(),
                                           [](QChar c) { return c >= kClockMark && c <= kDayMark; });
}

// The server reads GETDATE() once per statement. A constant also lets SQLite work out
// expressions built on it (the end of today) once instead of for every row.
QString withClock(const Dialect &dialect, const QString &marked, bool hasClock, const QDateTime &now)
{
    if (!hasClock)
        return marked;
    // The date parts come from now's date, not from the database.
    const QDate today = now.date();
    // In parentheses, so a word written right after the call stays a separate token.
    const auto number = [](int n) -> QString {
        return QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
    };
    QString out = marked;
    // Each date-part mark becomes its number in parentheses, so text next to it cannot run into
    // it.
    out.replace(kYearMark, number(today.year()));
    out.replace(kMonthMark, number(today.month()));
    out.replace(kDayMark, number(today.day()));
    // The clock becomes a quoted text to the second, which the dialect's clockValue turns into its
    // time value; fractions of a second are dropped.
    return out.replace(kClockMark, dialect.clockValue(dialect.quoteText(
                                       now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))));
}

QString withSession(QString text, const TsqlSession &session)
{
    // The identity is cast to bigint, so a missing key still gives a typed null.
    text.replace(kIdentityMark, session.identity ? QStringLiteral("CAST(%1 AS bigint)").arg(*session.identity)
                                                 : QStringLiteral("CAST(NULL AS bigint)"));
    // The transaction count is inserted as a parenthesised number.
    return text.replace(kTranCountMark,
                        QLatin1Char('(') + QString::number(session.tranCount) + QLatin1Char(')'));
}

} // namespace

TsqlTranslation TsqlTranslator::translateStatement(const QString &tsql, const QDateTime &now,
                                                   const TsqlSession &session)
{
    // Looked up by the exact source text, so a statement with different spliced literals is a
    // separate entry.
    auto it = m_cache.constFind(tsql);
    if (it == m_cache.constEnd()) {
        // When full, the whole cache is emptied rather than trimmed.
        if (m_cache.size() >= kCacheLimit)
            m_cache.clear();
        Entry e;
        // A refusal is stored as its message, so the same text is refused again without parsing.
        try {
            Marked marked = translateMarked(*m_dialect, tsql, m_dateColumns, m_identityColumns);
            // Marks are trusted only when the source had none; the session flag follows the same
            // rule.
            e.hasClock = usesMark(tsql, marked.text);
            e.hasSession = !holdsMark(tsql) && holdsSessionMark(marked.text);
            e.text = std::move(marked.text);
            e.dateColumns = std::move(marked.dateColumns);
            e.returnsIdentity = marked.returnsIdentity;
            e.transaction = marked.transaction;
        } catch (const TsqlRefused &refused) {
            e.refused = refused.message;
        }
        it = m_cache.insert(tsql, std::move(e));
    }
    // The cached refusal is thrown again on every later call for that text.
    if (!it->refused.isEmpty())
        throw TsqlRefused{it->refused};
    // The cached entry stays marked, and each call fills in its own now and session.
    QString text = withClock(*m_dialect, it->text, it->hasClock, now);
    if (it->hasSession)
        text = withSession(std::move(text), session);
    return {std::move(text), it->dateColumns, it->returnsIdentity, it->transaction};
}

// Bypasses the cache and uses no identity columns, so no RETURNING is added. Session marks are
// filled from a default TsqlSession.
QString TsqlTranslator::translateUncached(const QString &tsql, const QDateTime &now,
                                          const QSet<QString> &dateColumns, const Dialect &dialect)
{
    const Marked marked = translateMarked(dialect, tsql, dateColumns);
    QString text = withClock(dialect, marked.text, usesMark(tsql, marked.text), now);
    return holdsSessionMark(text) && !holdsMark(tsql) ? withSession(std::move(text), {}) : text;
}

// Only a pointer to the dialect is kept, so it must outlive the translator.
TsqlTranslator::TsqlTranslator(const Dialect &dialect) : m_dialect(&dialect) {}

// Cached texts belong to the previous dialect, so all of them are dropped.
void TsqlTranslator::setDialect(const Dialect &dialect)
{
    m_dialect = &dialect;
    m_cache.clear();
}

void TsqlTranslator::setIdentityColumns(const QHash<QString, QString> &tableToColumn)
{
    // An unchanged map keeps the cache; a changed one drops it, since entries may carry RETURNING
    // clauses.
    if (tableToColumn == m_identityColumns)
        return;
    m_identityColumns = tableToColumn;
    m_cache.clear();
}

void TsqlTranslator::setDateColumns(const QSet<QString> &names)
{
    // An unchanged set keeps the cache; otherwise cached result date columns and date types may be
    // stale.
    if (names == m_dateColumns)
        return;
    m_dateColumns = names;
    m_cache.clear();
}

} // namespace orvane
