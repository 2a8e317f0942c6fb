/*
 * Turns the parts of a translated T-SQL statement into the text of one back end: the embedded
 * SQLite file, PostgreSQL, or SQL Server itself, which gets its T-SQL back nearly unchanged. Each
 * method takes SqlExpr operands whose text is already in the back end's form. It returns a new
 * SqlExpr whose ValueType steers later choices, such as whether "+" is date arithmetic or whether
 * a bigint keeps the engine's own operators. Where a back end lacks a behaviour, the output calls
 * tsql_* functions the database must provide. What cannot be written at all is refused with
 * TsqlRefused, which DbLink::translated reports as a failed statement.
 */
#include "foundation/db/Dialect.h"

#include <QRegularExpression>

#include "foundation/db/TsqlTranslator.h"

namespace orvane {

namespace {

// Every refusal in this file goes through here as a TsqlRefused carrying only the message.
[[noreturn]] void refuse(const QString &message)
{
    throw TsqlRefused{message};
}

// Null counts as a number, so a NULL beside a bigint still keeps bigint arithmetic.
bool numberLike(ValueType t)
{
    return t == ValueType::Number || t == ValueType::BigInt || t == ValueType::Null;
}

// Big only when one side is BigInt and the other is number-like. Example: BigInt * Number is big,
// while BigInt + Text is not.
bool isBig(const SqlExpr &a, const SqlExpr &b)
{
    return (a.type == ValueType::BigInt && numberLike(b.type)) ||
           (b.type == ValueType::BigInt && numberLike(a.type));
}

// Parenthesised so the result nests under any outer operator. Example: x, "*", 2 gives "(x * 2)".
QString binary(const SqlExpr &a, const QString &op, const SqlExpr &b)
{
    return QLatin1Char('(') + a.text + QLatin1Char(' ') + op + QLatin1Char(' ') + b.text + QLatin1Char(')');
}

QString call(const QString &f, const QStringList &args)
{
    return f + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Only the closing character is doubled. Example: a]b quoted with [ and ] gives [a]]b].
QString quoteWith(const QString &value, QChar open, QChar close)
{
    QString q = value;
    q.replace(close, QString(close) + close);
    return open + q + close;
}

// A pattern that may still hold a [ ] set when it runs: refused there on every back end,
// since PostgreSQL has no such sets in LIKE.
QString guardedPattern(const SqlExpr &pattern, const QString &position)
{
    // The refusal names the pattern, so PostgreSQL cannot raise it while planning.
    return QStringLiteral("CASE WHEN ") + position + QStringLiteral(" = 0 THEN ") + pattern.text +
           QStringLiteral(" ELSE CAST(tsql_int('LIKE patterns with [ ] built while the statement runs are "
                          "not supported: ' || ") +
           pattern.text + QStringLiteral(", 'int') AS varchar(1)) END");
}

} // namespace

// The kind is chosen from the lower-cased name; a name matching no branch keeps the default kind.
// Text sizes go as follows: varchar(50) gives 50, bare varchar gives 30, sysname gives 128, and
// text, ntext or (MAX) give 0, which the casts treat as no cut.
TsqlType TsqlType::parse(const QString &name, const QStringList &sizes)
{
    TsqlType t;
    t.name = name;
    t.sizes = sizes;
    const QString n = name.toLower();
    if (n == QLatin1String("datetime") || n == QLatin1String("smalldatetime") ||
        n == QLatin1String("datetime2")) {
        t.kind = DateTime;
    } else if (n == QLatin1String("date")) {
        t.kind = Date;
    } else if (n == QLatin1String("varchar") || n == QLatin1String("nvarchar") ||
               n == QLatin1String("char") || n == QLatin1String("nchar") || n == QLatin1String("text") ||
               n == QLatin1String("ntext") || n == QLatin1String("sysname")) {
        t.kind = Text;
        // Unsized texts keep 30 characters, as the server's CAST and CONVERT do.
        t.size = 30;
        if (n == QLatin1String("text") || n == QLatin1String("ntext") ||
            sizes.value(0) == QLatin1String("MAX"))
            t.size = 0;
        else if (!sizes.isEmpty())
            t.size = sizes.first().toInt();
        else if (n == QLatin1String("sysname"))
            t.size = 128;
        // Reached with a size only from the given sizes, so the message quotes the size as
        // written.
        if (t.size < 0 || t.size > 8000)
            refuse(QStringLiteral("The size (%1) given to the type '%2' exceeds the maximum allowed (8000).")
                       .arg(sizes.value(0), name));
    } else if (n == QLatin1String("int") || n == QLatin1String("integer") || n == QLatin1String("bigint") ||
               n == QLatin1String("smallint") || n == QLatin1String("tinyint") || n == QLatin1String("bit")) {
        t.kind = Integer;
        // Written as int, so whole is one of int, bigint, smallint, tinyint or bit, the name later
        // passed to tsql_int.
        t.whole = n == QLatin1String("integer") ? QStringLiteral("int") : n;
    } else if (n == QLatin1String("float")) {
        t.kind = Float;
    } else if (n == QLatin1String("real")) {
        t.kind = Real;
    } else if (n == QLatin1String("decimal") || n == QLatin1String("numeric")) {
        t.kind = Decimal;
        // decimal alone is (18,0); decimal(10) is (10,0); decimal(10,2) keeps both.
        t.size = sizes.value(0, QStringLiteral("18")).toInt();
        t.scale = sizes.value(1, QStringLiteral("0")).toInt();
    } else if (n == QLatin1String("money")) {
        // money and smallmoney become decimals of fixed shape: (19,4) and (10,4).
        t.kind = Decimal;
        t.size = 19;
        t.scale = 4;
    } else if (n == QLatin1String("smallmoney")) {
        t.kind = Decimal;
        t.size = 10;
        t.scale = 4;
    } else if (n == QLatin1String("varbinary") || n == QLatin1String("binary") ||
               n == QLatin1String("image")) {
        t.kind = Binary;
    }
    return t;
}

// The part arrives already quoted. Example: DATEADD, 'day', 3, x gives tsql_dateadd('day', 3, x),
// typed Date; any other name is typed Number.
SqlExpr Dialect::dateFunction(const QString &name, const QString &quotedPart, const SqlExpr &a,
                              const SqlExpr &b) const
{
    return {call(QStringLiteral("tsql_") + name.toLower(), {quotedPart, a.text, b.text}),
            name == QLatin1String("DATEADD") ? ValueType::Date : ValueType::Number};
}

// Used by SQLite, which does not override it. A literal pattern goes in as it is; any other
// pattern is guarded by instr, which finds a "[" only when the statement runs.
QString Dialect::like(bool negated, const SqlExpr &pattern, const QString &escape) const
{
    QString out = negated ? QStringLiteral("NOT LIKE ") : QStringLiteral("LIKE ");
    out += pattern.literal
               ? pattern.text
               : guardedPattern(pattern, QStringLiteral("instr(") + pattern.text + QStringLiteral(", '[')"));
    return escape.isEmpty() ? out : out + QStringLiteral(" ESCAPE ") + escape;
}

// No word is refused by default; only PostgreSQL overrides this.
bool Dialect::refusesWord(const QString &) const
{
    return false;
}

// ---------------------------------------------------------------------------------------

namespace {

// Quotes a text for SQLite and PostgreSQL, which both double the apostrophe.
QString quoteStandard(const QString &value)
{
    return quoteWith(value, QLatin1Char('\''), QLatin1Char('\''));
}

class SqliteDialect : public Dialect {
public:
    QString quoteText(const QString &value) const override
    {
        // SQLite reads a statement only up to a null character: it goes in as char(0).
        if (value.contains(QChar(0))) {
            // Apostrophes are doubled before the null characters are split out, so the quotes
            // added around char(0) stay single. Example: a, NUL, b gives ('a' || char(0) || 'b').
            QString q = value;
            q.replace(QLatin1Char('\''), QLatin1String("''"));
            return QStringLiteral("('") + q.replace(QChar(0), QStringLiteral("' || char(0) || '")) +
                   QStringLiteral("')");
        }
        return quoteStandard(value);
    }
    QString quoteName(const QString &name) const override
    {
        // Double quotes keep the name's case, unlike PostgreSQL below.
        return quoteWith(name, QLatin1Char('"'), QLatin1Char('"'));
    }

    QString clock() const override { return QStringLiteral("tsql_getdate()"); }
    // The quoted stamp is used as it is, with no conversion around it.
    QString clockValue(const QString &quotedStamp) const override { return quotedStamp; }
    SqlExpr datePart(const QString &part, const SqlExpr &date) const override
    {
        // The part's name picks the function. Example: YEAR of x gives tsql_year(x).
        return {QStringLiteral("tsql_") + part.toLower() + QLatin1Char('(') + date.text + QLatin1Char(')'),
                ValueType::Number};
    }

    // Dates, whole numbers and decimals go through tsql_* functions, and texts are cut with
    // substr. Only the Unsupported kind falls out of the switch to the refusal.
    SqlExpr cast(const TsqlType &t, const SqlExpr &x, const QString &style) const override
    {
        switch (t.kind) {
        case TsqlType::DateTime:
            return {call(QStringLiteral("tsql_datetime"), {x.text, style}), ValueType::Date};
        case TsqlType::Date:
            return {QStringLiteral("tsql_dateonly(") +
                        call(QStringLiteral("tsql_datetime"), {x.text, style}) + QLatin1Char(')'),
                    ValueType::Date};
        case TsqlType::Text: {
            // A date becomes text in the given style, a literal keeps its own text, and anything
            // else is cast to TEXT.
            QString text = x.type == ValueType::Date ? call(QStringLiteral("tsql_datetext"), {x.text, style})
                           : x.literal               ? x.text
                                       : QStringLiteral("CAST(") + x.text + QStringLiteral(" AS TEXT)");
            // A whole number never reaches the cut; its text is wanted as it is.
            const bool fits = numberLike(x.type) && x.type != ValueType::Null && t.size >= 24;
            if (t.size > 0 && !fits) {
                // A literal that fits stays a literal with its value, so later steps still see a
                // constant. Example: 'abc' into varchar(5) stays 'abc'; 'abcdef' into varchar(3)
                // becomes substr('abcdef', 1, 3) and stops being a literal.
                if (x.literal && x.value.size() <= t.size)
                    return {text, ValueType::Text, true, x.value};
                text = call(QStringLiteral("substr"), {text, QStringLiteral("1"), QString::number(t.size)});
            }
            return {text, ValueType::Text};
        }
        case TsqlType::Integer:
            // The target name goes in quoted, e.g. tsql_int(x, 'smallint'); only bigint gives a
            // BigInt result.
            return {call(QStringLiteral("tsql_int"), {x.text, quoteText(t.whole)}),
                    t.whole == QLatin1String("bigint") ? ValueType::BigInt : ValueType::Number};
        case TsqlType::Float:
        case TsqlType::Real:
            // Float and real share -1 in place of a scale; a decimal passes its own scale.
            // Example: decimal(10,2) gives tsql_number(x, 2).
            return {call(QStringLiteral("tsql_number"), {x.text, QStringLiteral("-1")}), ValueType::Number};
        case TsqlType::Decimal:
            return {call(QStringLiteral("tsql_number"), {x.text, QString::number(t.scale)}),
                    ValueType::Number};
        case TsqlType::Binary:
            return {QStringLiteral("CAST(") + x.text + QStringLiteral(" AS BLOB)"), ValueType::Unknown};
        case TsqlType::Unsupported:
            break;
        }
        refuse(QStringLiteral("Type %1 is not supported by the embedded database.").arg(t.name));
    }

    // Checked at run time: SQLite gives null for a division by zero and turns an overflow
    // into an inexact real, where the server refuses both. tsql_* also keeps two ints in
    // the int range; a bigint operand leaves it for SQLite's own 64-bit arithmetic.
    SqlExpr multiplicative(const QString &op, const SqlExpr &a, const SqlExpr &b) const override
    {
        // Only a bigint product keeps SQLite's "*". Division and modulo still go through tsql_div
        // and tsql_mod with bigint operands, typed BigInt.
        if (op == QLatin1String("*") && isBig(a, b))
            return {binary(a, op, b), ValueType::BigInt};
        const QString f = op == QLatin1String("*")   ? QStringLiteral("tsql_mul")
                          : op == QLatin1String("/") ? QStringLiteral("tsql_div")
                                                     : QStringLiteral("tsql_mod");
        return {call(f, {a.text, b.text}), isBig(a, b) ? ValueType::BigInt : ValueType::Number};
    }
    SqlExpr additive(const QString &op, const SqlExpr &a, const SqlExpr &b) const override
    {
        if (op == QLatin1String("-")) {
            // date - date measures the distance. date - n goes through tsql_add with the operand
            // negated. Example: d - 1 gives tsql_add(d, -(1)), typed Date.
            if (a.type == ValueType::Date && b.type == ValueType::Date)
                return dateDistance(a, b);
            if (a.type == ValueType::Date)
                return {QStringLiteral("tsql_add(") + a.text + QStringLiteral(", -(") + b.text +
                            QStringLiteral("))"),
                        ValueType::Date};
            if (isBig(a, b))
                return {binary(a, op, b), ValueType::BigInt};
            return {call(QStringLiteral("tsql_sub"), {a.text, b.text}), ValueType::Number};
        }
        if (isBig(a, b))
            return {binary(a, op, b), ValueType::BigInt};
        // Null is left out, so date + NULL is not typed Date. Example: date + 1 is Date, two
        // numbers give Number, and texts give Unknown; all of them go through tsql_add.
        const bool date = (a.type == ValueType::Date && numberLike(b.type) && b.type != ValueType::Null) ||
                          (numberLike(a.type) && a.type != ValueType::Null && b.type == ValueType::Date);
        const ValueType type = date                                         ? ValueType::Date
                               : (numberLike(a.type) && numberLike(b.type)) ? ValueType::Number
                                                                            : ValueType::Unknown;
        return {call(QStringLiteral("tsql_add"), {a.text, b.text}), type};
    }
    SqlExpr bitwise(const QString &op, const SqlExpr &a, const SqlExpr &b) const override
    {
        // SQLite has no exclusive or: it is what either has and both do not.
        if (op == QLatin1String("^"))
            return {QStringLiteral("((") + a.text + QStringLiteral(") | (") + b.text +
                        QStringLiteral(")) - ((") + a.text + QStringLiteral(") & (") + b.text +
                        QStringLiteral("))"),
                    ValueType::Number};
        return {binary(a, op, b), ValueType::Number};
    }

    SqlExpr isNull(const SqlExpr &a, const SqlExpr &b) const override
    {
        // The type survives only when both sides agree; ifnull of a Number and a Text is Unknown.
        return {call(QStringLiteral("ifnull"), {a.text, b.text}),
                a.type == b.type ? a.type : ValueType::Unknown};
    }
    SqlExpr substring(const SqlExpr &x, const SqlExpr &start, const SqlExpr &length) const override
    {
        return {call(QStringLiteral("substr"), {x.text, start.text, length.text}), ValueType::Text};
    }
    SqlExpr left(const SqlExpr &x, const SqlExpr &n) const override
    {
        return {call(QStringLiteral("substr"), {x.text, QStringLiteral("1"), n.text}), ValueType::Text};
    }
    SqlExpr right(const SqlExpr &x, const SqlExpr &n) const override
    {
        // A negative start makes substr count from the end, and n of zero or less gives an empty
        // text. Example: RIGHT('abcde', 2) gives substr('abcde', -(2)), which is 'de'.
        return {QStringLiteral("CASE WHEN (") + n.text + QStringLiteral(") > 0 THEN substr(") + x.text +
                    QStringLiteral(", -(") + n.text + QStringLiteral(")) ELSE substr(") + x.text +
                    QStringLiteral(", 1, 0) END"),
                ValueType::Text};
    }
    SqlExpr len(const SqlExpr &x) const override
    {
        return {call(QStringLiteral("tsql_len"), {x.text}), ValueType::Number};
    }
    SqlExpr charIndex(const SqlExpr &needle, const SqlExpr &haystack) const override
    {
        // instr takes the haystack first, the reverse of CHARINDEX's order.
        return {call(QStringLiteral("instr"), {haystack.text, needle.text}), ValueType::Number};
    }
    SqlExpr replace(const SqlExpr &x, const SqlExpr &from, const SqlExpr &to) const override
    {
        return {call(QStringLiteral("replace"), {x.text, from.text, to.text}), ValueType::Text};
    }
    SqlExpr variable(const QString &name) const override
    {
        if (name == QLatin1String("@@IDENTITY"))
            // The server answers null before any insert; SQLite would say 0.
            return {QStringLiteral("tsql_identity()"), ValueType::Number};
        if (name == QLatin1String("@@TRANCOUNT"))
            return {QStringLiteral("tsql_trancount()"), ValueType::Number};
        // Any name other than the two above maps to changes().
        return {QStringLiteral("changes()"), ValueType::Number};
    }

    // A transaction the server would start takes the write lock at once here, so two
    // processes never deadlock upgrading their locks.
    QString beginTransaction() const override { return QStringLiteral("BEGIN IMMEDIATE"); }

private:
    // The server counts a date less a date from its base date, 1900-01-01.
    static SqlExpr dateDistance(const SqlExpr &a, const SqlExpr &b)
    {
        // The distance in days, as julianday gives it, is added to the base. Example: a two days
        // after b gives tsql_add('1900-01-01 00:00:00', 2.0), i.e. 1900-01-03.
        return {QStringLiteral("tsql_add('1900-01-01 00:00:00', julianday(") + a.text +
                    QStringLiteral(") - julianday(") + b.text + QStringLiteral("))"),
                ValueType::Date};
    }
};

// Deterministic ICU collation: PostgreSQL cannot match patterns under the columns' own
// (nondeterministic) collation, and ILIKE under ICU folds case beyond ASCII.
const QString kPgLikeCollation = QStringLiteral("\"und-x-icu\"");

// A T-SQL pattern with [ ] sets as a case-insensitive regular expression.
QString likeRegex(const QString &p)
{
    // Letters and digits pass unchanged; every other character is backslash-escaped, so it matches
    // itself. Case is ignored by the ~* operator that uses this, not by the expression.
    QString re = QStringLiteral("^");
    const auto escaped = [](QChar c) {
        return c.isLetterOrNumber() ? QString(c) : QLatin1Char('\\') + QString(c);
    };
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('%')) {
            re += QStringLiteral(".*");
        } else if (c == QLatin1Char('_')) {
            re += QLatin1Char('.');
        } else if (c == QLatin1Char('[') && p.indexOf(QLatin1Char(']'), i + 2) > 0) {
            const qsizetype close = p.indexOf(QLatin1Char(']'), i + 2);
            re += QLatin1Char('[');
            qsizetype k = i + 1;
            if (p.at(k) == QLatin1Char('^')) {
                re += QLatin1Char('^');
                ++k;
            }
            for (; k < close; ++k) {
                // A range needs a character after "-" before the "]". In "[a-]" the "-" stays a
                // member and becomes "\-".
                if (k + 2 < close && p.at(k + 1) == QLatin1Char('-')) {
                    re += escaped(p.at(k)) + QLatin1Char('-') + escaped(p.at(k + 2));
                    k += 2;
                } else {
                    re += escaped(p.at(k));
                }
            }
            re += QLatin1Char(']');
            i = close;
        } else {
            re += escaped(c);
        }
    }
    return re + QLatin1Char('$');
}

// Whether a constant pattern holds a "[" that is not escaped by a one-character ESCAPE.
bool holdsSet(const QString &pattern, const QString &escape)
{
    // Only a quoted one-character escape such as '!' counts. With "a![b" and '!' there is no set;
    // with any other escape every "[" counts.
    const QChar esc = escape.size() == 3 && escape.front() == QLatin1Char('\'') ? escape.at(1) : QChar();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (!esc.isNull() && pattern.at(i) == esc)
            ++i;
        else if (pattern.at(i) == QLatin1Char('['))
            return true;
    }
    return false;
}

// Native operators and casts wherever PostgreSQL matches the server. tsql_* functions are used for
// date styles, integer truncation, and the fallbacks of the fast date paths.
class PostgresDialect : public Dialect {
public:
    QString quoteText(const QString &value) const override
    {
        if (value.contains(QChar(0)))
            refuse(QStringLiteral("PostgreSQL cannot keep a null character (CHAR(0)) in a text."));
        return quoteStandard(value);
    }
    // PostgreSQL keeps our names in lower case, as it reads them unquoted; [Name] finds
    // them in any case, as on the server.
    QString quoteName(const QString &name) const override
    {
        // Example: OrderId gives "orderid".
        return quoteWith(name.toLower(), QLatin1Char('"'), QLatin1Char('"'));
    }

    // Precision 0 keeps whole seconds.
    QString clock() const override { return QStringLiteral("LOCALTIMESTAMP(0)"); }
    QString clockValue(const QString &quotedStamp) const override
    {
        return QStringLiteral("CAST(") + quotedStamp + QStringLiteral(" AS timestamp)");
    }
    SqlExpr datePart(const QString &part, const SqlExpr &date) const override
    {
        // The part name goes in as written and the result is cast to integer. Example: YEAR of x
        // gives CAST(EXTRACT(YEAR FROM CAST(x AS timestamp)) AS integer).
        return {QStringLiteral("CAST(EXTRACT(") + part + QStringLiteral(" FROM CAST(") + date.text +
                    QStringLiteral(" AS timestamp)) AS integer)"),
                ValueType::Number};
    }

    // Whole days, hours or minutes onto a date and minutes between dates as plain
    // expressions the planner folds into the query: a PL/pgSQL call per row tripled the cost
    // of the queue views. Anything else, and an overflow's message, stays with the functions.
    SqlExpr dateFunction(const QString &name, const QString &quotedPart, const SqlExpr &a,
                         const SqlExpr &b) const override
    {
        // A literal whole count of at most six digits, with an optional minus; any other count, or
        // a part such as month, goes to tsql_dateadd.
        static const QRegularExpression whole(QStringLiteral("^-?\\d{1,6}$"));
        const QString part = quotedPart.toLower();
        if (name == QLatin1String("DATEADD") && whole.match(a.text).hasMatch()) {
            const char *unit = part == QLatin1String("'day'") || part == QLatin1String("'dd'") ||
                                       part == QLatin1String("'d'")
                                   ? "day"
                               : part == QLatin1String("'hour'") || part == QLatin1String("'hh'") ? "hour"
                               : part == QLatin1String("'minute'") || part == QLatin1String("'mi'") ||
                                       part == QLatin1String("'n'")
                                   ? "minute"
                                   : nullptr;
            if (unit) {
                const QString moved = QStringLiteral("(CAST(") + b.text +
                                      QStringLiteral(" AS timestamp) + interval '") + a.text +
                                      QLatin1Char(' ') + QLatin1String(unit) + QStringLiteral("')");
                // Example: DATEADD(day, 3, x) adds interval '3 day'. A result outside the BETWEEN
                // range takes the function instead, so its overflow message is raised.
                return {QStringLiteral("(CASE WHEN ") + moved +
                            QStringLiteral(" BETWEEN '1753-01-01' AND '9999-12-31 23:59:59.997' THEN ") +
                            moved + QStringLiteral(" ELSE ") +
                            Dialect::dateFunction(name, quotedPart, a, b).text + QStringLiteral(" END)"),
                        ValueType::Date};
            }
        }
        if (name == QLatin1String("DATEDIFF") &&
            (part == QLatin1String("'minute'") || part == QLatin1String("'mi'") ||
             part == QLatin1String("'n'"))) {
            // Both dates are truncated to the minute before subtracting, so minute boundaries are
            // counted. Example: 10:00:59 to 10:01:00 gives 1. Outside the 32-bit int range the
            // CASE takes tsql_datediff.
            const QString minutes =
                QStringLiteral("(CAST(EXTRACT(epoch FROM date_trunc('minute', CAST(") + b.text +
                QStringLiteral(" AS timestamp))) - EXTRACT(epoch FROM date_trunc('minute', CAST(") + a.text +
                QStringLiteral(" AS timestamp))) AS bigint) / 60)");
            return {QStringLiteral("(CASE WHEN ") + minutes +
                        QStringLiteral(" BETWEEN -2147483648 AND 2147483647 THEN ") + minutes +
                        QStringLiteral(" ELSE ") + Dialect::dateFunction(name, quotedPart, a, b).text +
                        QStringLiteral(" END)"),
                    ValueType::Number};
        }
        return Dialect::dateFunction(name, quotedPart, a, b);
    }

    // PostgreSQL's own casts already cut texts to a size, round decimals half away from zero
    // and refuse what is no number; the date styles and the truncation of a number to a
    // whole one are functions of our schema (tsql_*).
    SqlExpr cast(const TsqlType &t, const SqlExpr &x, const QString &style) const override
    {
        // Texts, decimals and floats use native casts; Binary and Unsupported kinds fall to the
        // refusal.
        switch (t.kind) {
        case TsqlType::DateTime:
            return {call(QStringLiteral("tsql_datetime"), {x.text, style}), ValueType::Date};
        case TsqlType::Date:
            return {QStringLiteral("date_trunc('day', ") +
                        call(QStringLiteral("tsql_datetime"), {x.text, style}) + QLatin1Char(')'),
                    ValueType::Date};
        case TsqlType::Text: {
            QString text = x.type == ValueType::Date ? call(QStringLiteral("tsql_datetext"), {x.text, style})
                           : x.literal               ? x.text
                                       : QStringLiteral("CAST(") + x.text + QStringLiteral(" AS text)");
            // The same rule as SQLite: a number cast to 24 characters or more is left whole.
            // Example: varchar(10) cuts with CAST(... AS varchar(10)).
            const bool fits = numberLike(x.type) && x.type != ValueType::Null && t.size >= 24;
            if (t.size > 0 && !fits) {
                if (x.literal && x.value.size() <= t.size)
                    return {text, ValueType::Text, true, x.value};
                text = QStringLiteral("CAST(") + text + QStringLiteral(" AS varchar(") +
                       QString::number(t.size) + QStringLiteral("))");
            }
            return {text, ValueType::Text};
        }
        case TsqlType::Integer: {
            const bool big = t.whole == QLatin1String("bigint");
            // The result is cast to integer or bigint, so smallint, tinyint and bit also come out
            // as integer.
            return {QStringLiteral("CAST(") + call(QStringLiteral("tsql_int"), {x.text, quoteText(t.whole)}) +
                        (big ? QStringLiteral(" AS bigint)") : QStringLiteral(" AS integer)")),
                    big ? ValueType::BigInt : ValueType::Number};
        }
        case TsqlType::Float:
            return {QStringLiteral("CAST(") + x.text + QStringLiteral(" AS double precision)"),
                    ValueType::Number};
        case TsqlType::Real:
            return {QStringLiteral("CAST(") + x.text + QStringLiteral(" AS real)"), ValueType::Number};
        case TsqlType::Decimal:
            // Example: decimal(10,2) gives numeric(10,2), and money gives numeric(19,4).
            return {QStringLiteral("CAST(") + x.text +
                        QStringLiteral(" AS numeric(%1,%2))").arg(t.size).arg(t.scale),
                    ValueType::Number};
        case TsqlType::Binary:
        case TsqlType::Unsupported:
            break;
        }
        refuse(QStringLiteral("Type %1 is not supported on PostgreSQL.").arg(t.name));
    }

    // PostgreSQL's own operators refuse a division by zero and an overflow, as the server does.
    SqlExpr multiplicative(const QString &op, const SqlExpr &a, const SqlExpr &b) const override
    {
        // The type follows the same bigint rule as the other dialects.
        return {binary(a, op, b), isBig(a, b) ? ValueType::BigInt : ValueType::Number};
    }
    // Our schema adds "+" for texts and days to dates; PostgreSQL picks by type as the server does.
    SqlExpr additive(const QString &op, const SqlExpr &a, const SqlExpr &b) const override
    {
        // Example: two dates two days apart give TIMESTAMP '1900-01-01' plus that difference, i.e.
        // 1900-01-03.
        if (op == QLatin1String("-") && a.type == ValueType::Date && b.type == ValueType::Date)
            return {QStringLiteral("(TIMESTAMP '1900-01-01' + ") + binary(a, op, b) + QLatin1Char(')'),
                    ValueType::Date};
        // Only a Number beside a date makes Date, and Number - Date does not; a BigInt or Null
        // next to a date falls to the other types.
        const bool date =
            (a.type == ValueType::Date && b.type == ValueType::Number) ||
            (op == QLatin1String("+") && a.type == ValueType::Number && b.type == ValueType::Date);
        const ValueType type = date                                         ? ValueType::Date
                               : isBig(a, b)                                ? ValueType::BigInt
                               : (numberLike(a.type) && numberLike(b.type)) ? ValueType::Number
                                                                            : ValueType::Unknown;
        return {binary(a, op, b), type};
    }
    SqlExpr bitwise(const QString &op, const SqlExpr &a, const SqlExpr &b) const override
    {
        // PostgreSQL writes exclusive or as "#"; its "^" is a power.
        return {binary(a, op == QLatin1String("^") ? QStringLiteral("#") : op, b), ValueType::Number};
    }

    SqlExpr isNull(const SqlExpr &a, const SqlExpr &b) const override
    {
        return {call(QStringLiteral("coalesce"), {a.text, b.text}),
                a.type == b.type ? a.type : ValueType::Unknown};
    }
    // Text functions take text: a padded column (trailing blanks ignored) becomes text,
    // and searches in it run under a deterministic collation, which PostgreSQL needs.
    static QString text(const SqlExpr &x)
    {
        return QStringLiteral("CAST(") + x.text + QStringLiteral(" AS text)");
    }
    SqlExpr substring(const SqlExpr &x, const SqlExpr &start, const SqlExpr &length) const override
    {
        return {call(QStringLiteral("substr"), {text(x), start.text, length.text}), ValueType::Text};
    }
    SqlExpr left(const SqlExpr &x, const SqlExpr &n) const override
    {
        return {call(QStringLiteral("left"), {text(x), n.text}), ValueType::Text};
    }
    SqlExpr right(const SqlExpr &x, const SqlExpr &n) const override
    {
        return {call(QStringLiteral("right"), {text(x), n.text}), ValueType::Text};
    }
    SqlExpr len(const SqlExpr &x) const override
    {
        // rtrim first, so trailing blanks do not count. Example: 'ab  ' gives 2.
        return {QStringLiteral("length(rtrim(") + text(x) + QStringLiteral("))"), ValueType::Number};
    }
    SqlExpr charIndex(const SqlExpr &needle, const SqlExpr &haystack) const override
    {
        // Both sides are lower-cased for a case-insensitive search. strpos returns 1-based
        // positions and 0 when absent.
        return {QStringLiteral("strpos(lower(") + text(haystack) + QStringLiteral(" COLLATE ") +
                    kPgLikeCollation + QStringLiteral("), lower(") + text(needle) + QStringLiteral("))"),
                ValueType::Number};
    }
    SqlExpr replace(const SqlExpr &x, const SqlExpr &from, const SqlExpr &to) const override
    {
        // The collation goes on the searched text only; the other arguments are passed as given.
        return {call(QStringLiteral("replace"),
                     {text(x) + QStringLiteral(" COLLATE ") + kPgLikeCollation, from.text, to.text}),
                ValueType::Text};
    }
    // PostgreSQL keeps no @@Identity or @@TRANCOUNT for us: the connection does.
    SqlExpr variable(const QString &name) const override
    {
        // Every name is refused here, including @@IDENTITY and @@TRANCOUNT.
        refuse(QStringLiteral("%1 is not supported on PostgreSQL.").arg(name));
    }
    bool sessionFromConnection() const override { return true; }

    // PostgreSQL reads "\" as an escape unless told otherwise, and "[" as itself: a constant
    // pattern with a set becomes a regular expression.
    QString like(bool negated, const SqlExpr &pattern, const QString &escape) const override
    {
        // The returned text starts with COLLATE, so it binds to the left operand written before
        // it. ESCAPE '' is always given when no escape is set, so a backslash matches itself.
        const QString collate = QStringLiteral("COLLATE ") + kPgLikeCollation;
        const QString op = negated ? QStringLiteral(" NOT ILIKE ") : QStringLiteral(" ILIKE ");
        const QString escapeClause =
            QStringLiteral(" ESCAPE ") + (escape.isEmpty() ? QStringLiteral("''") : escape);
        // A pattern built at run time is guarded by strpos under "C", which finds a "[" as a byte.
        if (!pattern.literal)
            return collate + op +
                   guardedPattern(pattern, QStringLiteral("strpos((") + pattern.text +
                                               QStringLiteral(") COLLATE \"C\", '[')")) +
                   escapeClause;
        if (!holdsSet(pattern.value, escape))
            return collate + op + pattern.text + escapeClause;
        if (!escape.isEmpty())
            refuse(QStringLiteral("LIKE patterns with both [ ] and ESCAPE are not supported on PostgreSQL."));
        // Example: x LIKE 'A[0-9]%' gives COLLATE "und-x-icu" ~* '^A[0-9].*$'.
        return collate + (negated ? QStringLiteral(" !~* ") : QStringLiteral(" ~* ")) +
               quoteStandard(likeRegex(pattern.value));
    }
    bool ordersNulls() const override { return true; }
    // PostgreSQL's own operators, which the server reads as names.
    bool refusesWord(const QString &upperWord) const override
    {
        // Compared against the word already in upper case.
        return upperWord == QLatin1String("ILIKE") || upperWord == QLatin1String("SIMILAR");
    }
    QString beginTransaction() const override { return QStringLiteral("BEGIN"); }
    bool returnsInsertedKey() const override { return true; }
};

class SqlServerDialect : public Dialect {
public:
    QString quoteText(const QString &value) const override
    {
        // Example: O'Neil gives N'O''Neil'.
        return QLatin1Char('N') + quoteWith(value, QLatin1Char('\''), QLatin1Char('\''));
    }
    QString quoteName(const QString &name) const override
    {
        return quoteWith(name, QLatin1Char('['), QLatin1Char(']'));
    }
    QString clock() const override { return QStringLiteral("GETDATE()"); }
    QString clockValue(const QString &quotedStamp) const override
    {
        return QStringLiteral("CONVERT(datetime, ") + quotedStamp + QStringLiteral(", 120)");
    }
    SqlExpr datePart(const QString &part, const SqlExpr &date) const override
    {
        return {call(part, {date.text}), ValueType::Number};
    }
    SqlExpr dateFunction(const QString &name, const QString &quotedPart, const SqlExpr &a,
                         const SqlExpr &b) const override
    {
        // The part's quotes are removed and doubled apostrophes restored. Example: 'day' gives
        // day.
        QString part = quotedPart.mid(1, quotedPart.size() - 2);
        part.replace(QLatin1String("''"), QLatin1String("'"));
        return {call(name, {part, a.text, b.text}),
                name == QLatin1String("DATEADD") ? ValueType::Date : ValueType::Number};
    }
    SqlExpr cast(const TsqlType &t, const SqlExpr &x, const QString &style) const override
    {
        // The type is rebuilt from the name and sizes. Example: varchar(50) gives
        // CONVERT(varchar(50), x, style). Any kind not named below, including an unrecognised one,
        // is typed Number.
        QString type = t.name;
        if (!t.sizes.isEmpty())
            type += QLatin1Char('(') + t.sizes.join(QStringLiteral(", ")) + QLatin1Char(')');
        const ValueType vt = t.kind == TsqlType::DateTime || t.kind == TsqlType::Date ? ValueType::Date
                             : t.kind == TsqlType::Text                               ? ValueType::Text
                             : t.whole == QLatin1String("bigint")                     ? ValueType::BigInt
                             : t.kind == TsqlType::Binary                             ? ValueType::Unknown
                                                                                      : ValueType::Number;
        return {call(QStringLiteral("CONVERT"), {type, x.text, style}), vt};
    }
    SqlExpr multiplicative(const QString &op, const SqlExpr &a, const SqlExpr &b) const override
    {
        return {binary(a, op, b), isBig(a, b) ? ValueType::BigInt : ValueType::Number};
    }
    SqlExpr additive(const QString &op, const SqlExpr &a, const SqlExpr &b) const override
    {
        // A date on either side makes the result Date; the server does the arithmetic itself.
        const bool date = a.type == ValueType::Date || b.type == ValueType::Date;
        return {binary(a, op, b), date          ? ValueType::Date
                                  : isBig(a, b) ? ValueType::BigInt
                                                : ValueType::Number};
    }
    SqlExpr bitwise(const QString &op, const SqlExpr &a, const SqlExpr &b) const override
    {
        return {binary(a, op, b), ValueType::Number};
    }
    QString concatOperator() const override { return QStringLiteral(" + "); }
    SqlExpr isNull(const SqlExpr &a, const SqlExpr &b) const override
    {
        return {call(QStringLiteral("ISNULL"), {a.text, b.text}),
                a.type == b.type ? a.type : ValueType::Unknown};
    }
    SqlExpr substring(const SqlExpr &x, const SqlExpr &start, const SqlExpr &length) const override
    {
        return {call(QStringLiteral("SUBSTRING"), {x.text, start.text, length.text}), ValueType::Text};
    }
    SqlExpr left(const SqlExpr &x, const SqlExpr &n) const override
    {
        return {call(QStringLiteral("LEFT"), {x.text, n.text}), ValueType::Text};
    }
    SqlExpr right(const SqlExpr &x, const SqlExpr &n) const override
    {
        return {call(QStringLiteral("RIGHT"), {x.text, n.text}), ValueType::Text};
    }
    SqlExpr len(const SqlExpr &x) const override
    {
        return {call(QStringLiteral("LEN"), {x.text}), ValueType::Number};
    }
    SqlExpr charIndex(const SqlExpr &needle, const SqlExpr &haystack) const override
    {
        return {call(QStringLiteral("CHARINDEX"), {needle.text, haystack.text}), ValueType::Number};
    }
    SqlExpr replace(const SqlExpr &x, const SqlExpr &from, const SqlExpr &to) const override
    {
        return {call(QStringLiteral("REPLACE"), {x.text, from.text, to.text}), ValueType::Text};
    }
    // The name passes through unchanged.
    SqlExpr variable(const QString &name) const override { return {name, ValueType::Number}; }
    QString like(bool negated, const SqlExpr &pattern, const QString &escape) const override
    {
        const QString out = (negated ? QStringLiteral("NOT LIKE ") : QStringLiteral("LIKE ")) + pattern.text;
        return escape.isEmpty() ? out : out + QStringLiteral(" ESCAPE ") + escape;
    }
    bool keepsTop() const override { return true; }
    QString beginTransaction() const override { return QStringLiteral("BEGIN TRANSACTION"); }
};

} // namespace

// A function-local static, built on first use and then shared by every call; C++ builds it once
// even when first calls run concurrently.
const Dialect &Dialect::sqlite()
{
    static const SqliteDialect d;
    return d;
}

const Dialect &Dialect::postgres()
{
    static const PostgresDialect d;
    return d;
}

const Dialect &Dialect::sqlServer()
{
    static const SqlServerDialect d;
    return d;
}

} // namespace orvane
