#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// What a translated expression is known to give, for the choices that depend on it
// (joining or adding, date arithmetic, the date columns of a result).
enum class ValueType { Unknown, Text, Number, BigInt, Date, Null };

struct SqlExpr {
    SqlExpr() = default;
    SqlExpr(QString t, ValueType ty, bool lit = false, QString v = {})
        : text(std::move(t)), type(ty), literal(lit), value(std::move(v))
    {
    }

    QString text;
    ValueType type = ValueType::Unknown;
    // A text constant (a literal or CHAR(n)): chains of them fold into one literal.
    bool literal = false;
    QString value;
};

// A type named in CAST or CONVERT, read once and rendered by each dialect.
struct TsqlType {
    enum Kind { DateTime, Date, Text, Integer, Float, Real, Decimal, Binary, Unsupported };
    Kind kind = Unsupported;
    QString name;  // as written
    QString whole; // Integer: int, bigint, smallint, tinyint or bit
    int size = 0;  // Text: characters kept (0: no limit); Decimal: precision
    int scale = 0; // Decimal
    QStringList sizes;

    // Throws TsqlRefused for a size the server refuses.
    static TsqlType parse(const QString &name, const QStringList &sizes);
};

// Every difference between T-SQL and the SQL a back end runs. Methods get operands already
// rendered for this dialect; they throw TsqlRefused for what the back end cannot give the
// server's meaning.
class Dialect {
public:
    virtual ~Dialect() = default;

    static const Dialect &sqlite();
    static const Dialect &postgres();
    // T-SQL itself: what the server runs, unchanged in meaning.
    static const Dialect &sqlServer();

    // Literals and names.
    virtual QString quoteText(const QString &value) const = 0;
    virtual QString quoteName(const QString &name) const = 0;

    // The clock: GETDATE() read per row, and a statement's clock fixed before it runs.
    virtual QString clock() const = 0;
    virtual QString clockValue(const QString &quotedStamp) const = 0;
    virtual SqlExpr datePart(const QString &part, const SqlExpr &date) const = 0; // YEAR, MONTH, DAY
    virtual SqlExpr dateFunction(const QString &name, const QString &quotedPart, const SqlExpr &a,
                                 const SqlExpr &b) const; // DATEDIFF, DATEADD

    virtual SqlExpr cast(const TsqlType &type, const SqlExpr &x, const QString &style) const = 0;

    // Operators. `op` is the T-SQL operator.
    virtual SqlExpr multiplicative(const QString &op, const SqlExpr &a, const SqlExpr &b) const = 0;
    virtual SqlExpr additive(const QString &op, const SqlExpr &a, const SqlExpr &b) const = 0;
    virtual SqlExpr bitwise(const QString &op, const SqlExpr &a, const SqlExpr &b) const = 0;
    virtual QString concatOperator() const { return QStringLiteral(" || "); }

    // Functions whose name or meaning differ.
    virtual SqlExpr isNull(const SqlExpr &a, const SqlExpr &b) const = 0;
    virtual SqlExpr substring(const SqlExpr &x, const SqlExpr &start, const SqlExpr &length) const = 0;
    virtual SqlExpr left(const SqlExpr &x, const SqlExpr &n) const = 0;
    virtual SqlExpr right(const SqlExpr &x, const SqlExpr &n) const = 0;
    virtual SqlExpr len(const SqlExpr &x) const = 0;
    virtual SqlExpr charIndex(const SqlExpr &needle, const SqlExpr &haystack) const = 0;
    virtual SqlExpr replace(const SqlExpr &x, const SqlExpr &from, const SqlExpr &to) const = 0;
    // @@IDENTITY, @@TRANCOUNT, @@ROWCOUNT (upper case).
    virtual SqlExpr variable(const QString &name) const = 0;
    // The connection puts @@IDENTITY and @@TRANCOUNT into the statement as constants.
    virtual bool sessionFromConnection() const { return false; }

    // What follows the subject of [NOT] LIKE: the operator, the pattern and its escape
    // (`escape` empty: none, as the server has none unless ESCAPE is written).
    virtual QString like(bool negated, const SqlExpr &pattern, const QString &escape) const;

    // Statement shape.
    virtual bool keepsTop() const { return false; }    // else TOP n becomes LIMIT n
    virtual bool ordersNulls() const { return false; } // ORDER BY needs NULLS FIRST/LAST
    virtual bool refusesWord(const QString &upperWord) const;
    virtual QString beginTransaction() const = 0;
    // INSERT hands back its key (RETURNING), for @@IDENTITY.
    virtual bool returnsInsertedKey() const { return false; }
};

} // namespace orvane
