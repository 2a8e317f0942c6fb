/*
 * Parses the line-based schema text into a Schema: a database name, tables with indented column
 * lines, indexes, views read from .sql files, view date names and statistics. "#" lines build up a
 * comment that attaches to the next declaration, and a block before the first table that is
 * followed by a blank line becomes the schema's own comment. Rules are named expressions, stored
 * as they are read and expanded by expandRules into index keys, index conditions and view bodies,
 * so a line can use only rules declared above it. Every error is thrown as std::runtime_error,
 * prefixed with its line number by fail.
 */
#include "tools/schemagen/SchemaSource.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace orvane::schema {

namespace {

[[noreturn]] void fail(int line, const QString &why)
{
    throw std::runtime_error(QStringLiteral("line %1: %2").arg(line).arg(why).toStdString());
}

// The text inside the parentheses that open at `from`, and where it ends.
QString group(const QString &text, qsizetype from, qsizetype *end, int line)
{
    // from must point at "(": for "(a, (b))x" from 0, depth returns to zero at the last ")", which
    // gives "a, (b)" with *end = 8.
    if (from >= text.size() || text.at(from) != QLatin1Char('('))
        fail(line, QStringLiteral("'(' expected in: ") + text);
    int depth = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('('))
            ++depth;
        else if (text.at(i) == QLatin1Char(')') && --depth == 0) {
            *end = i + 1;
            return text.mid(from + 1, i - from - 1);
        }
    }
    fail(line, QStringLiteral("unbalanced parentheses in: ") + text);
}

// Splits on commas outside parentheses and trims each part: "a, f(b, c)" gives "a" and "f(b, c)",
// an empty part in the middle is kept, and an empty trailing part is dropped.
QStringList splitTopLevel(const QString &list)
{
    QStringList parts;
    int depth = 0;
    QString current;
    for (QChar c : list) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            parts << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.trimmed().isEmpty())
        parts << current.trimmed();
    return parts;
}

ColumnType parseType(const QString &word, int line)
{
    static const QRegularExpression sized(QStringLiteral("^(text|decimal)\\((\\d+|max)(?:,\\s*(\\d+))?\\)$"));
    static const QMap<QString, ColumnType::Kind> plain{
        {QStringLiteral("key"), ColumnType::Key},   {QStringLiteral("integer"), ColumnType::Integer},
        {QStringLiteral("int"), ColumnType::Int},   {QStringLiteral("smallint"), ColumnType::SmallInt},
        {QStringLiteral("text"), ColumnType::Text}, {QStringLiteral("date"), ColumnType::Date},
        {QStringLiteral("flag"), ColumnType::Flag}, {QStringLiteral("float"), ColumnType::Float},
    };
    ColumnType t;
    // Bare words are looked up first; only a word with a parenthesized size goes on to the regular
    // expression.
    if (plain.contains(word)) {
        t.kind = plain.value(word);
        return t;
    }
    const QRegularExpressionMatch m = sized.match(word);
    if (!m.hasMatch())
        fail(line, QStringLiteral("unknown type ") + word);
    if (m.captured(1) == QLatin1String("text")) {
        t.kind = ColumnType::Text;
        // text(max) is stored with size 0 and text(50) with size 50; decimal(10, 2) gives size 10
        // and scale 2, and decimal(10) gets scale 0 from the empty capture.
        t.size = m.captured(2) == QLatin1String("max") ? 0 : m.captured(2).toInt();
    } else {
        t.kind = ColumnType::Decimal;
        t.size = m.captured(2).toInt();
        t.scale = m.captured(3).toInt();
    }
    return t;
}

Column parseColumn(const QString &text, int line)
{
    // For example, "price decimal(10,2) not null default 0" gives the name price, the type
    // decimal(10,2), not null set and the default "0"; "not null" must come before "default", and
    // the type's parentheses cannot nest.
    static const QRegularExpression form(
        QStringLiteral("^(\\w+)\\s+(\\w+(?:\\([^)]*\\))?)(\\s+not null)?(?:\\s+default\\s+(.+))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        fail(line, QStringLiteral("a column is: name type [not null] [default value]: ") + text);
    return {m.captured(1), parseType(m.captured(2), line), !m.captured(3).isEmpty(), m.captured(4).trimmed()};
}

Index parseIndex(const QString &text, int line)
{
    // The key list in parentheses must come right after the table name, with only whitespace
    // between them.
    static const QRegularExpression head(QStringLiteral("^(\\w+)\\s+on\\s+(\\w+)\\s*"));
    const QRegularExpressionMatch m = head.match(text);
    if (!m.hasMatch())
        fail(line, QStringLiteral("an index is: name on table (keys) [include (...)] [plain (...)] "
                                  "[where ...]: ") +
                       text);
    Index index;
    index.name = m.captured(1);
    index.table = m.captured(2);
    qsizetype at = m.capturedEnd();
    index.keys = splitTopLevel(group(text, at, &at, line));
    // Each pass reads one clause from the rest of the text; "where" takes everything left, so it
    // must be the last clause.
    while (at < text.size()) {
        const QString rest = text.mid(at).trimmed();
        // This is where rest starts within text, which holds only because the caller passes
        // trimmed text, so trimming here removes only leading spaces.
        const qsizetype offset = text.size() - rest.size();
        if (rest.startsWith(QLatin1String("where "))) {
            index.where = rest.mid(6).trimmed();
            break;
        }
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        const QString word = rest.left(space);
        QStringList *target = word == QLatin1String("include") ? &index.include
                              : word == QLatin1String("plain") ? &index.plainKeys
                                                               : nullptr;
        // Any word other than include or plain, or a word with nothing after it, is an error.
        if (!target || space < 0)
            fail(line, QStringLiteral("unexpected '%1' in index %2").arg(rest, index.name));
        // Spaces after the word are skipped to reach "(", and group moves at past the closing ")"
        // for the next pass.
        qsizetype open = offset + space;
        while (open < text.size() && text.at(open) == QLatin1Char(' '))
            ++open;
        *target = splitTopLevel(group(text, open, &at, line));
    }
    return index;
}

QString readView(const QString &folder, const QString &name, int line)
{
    QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".sql"));
    if (!file.open(QIODevice::ReadOnly))
        fail(line, QStringLiteral("cannot read ") + file.fileName());
    // The file's own comments explain the view; the generated one keeps the statement.
    QStringList lines;
    for (const QString &l : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Text from "--" to the end of each line is dropped along with blank lines, and one
        // trailing ";" is removed so the select can be embedded in other statements.
        const qsizetype dash = l.indexOf(QLatin1String("--"));
        const QString code = (dash >= 0 ? l.left(dash) : l).trimmed();
        if (!code.isEmpty())
            lines << code;
    }
    QString select = lines.join(QLatin1Char('\n'));
    if (select.endsWith(QLatin1Char(';')))
        select.chop(1);
    return select;
}

} // namespace

QString expandRules(const QString &text, const QMap<QString, QString> &rules)
{
    // ref matches "{name}" or "{name alias}"; column matches "$word".
    static const QRegularExpression ref(QStringLiteral("\\{(\\w+)(?:\\s+(\\w+))?\\}"));
    static const QRegularExpression column(QStringLiteral("\\$(\\w+)"));
    QString out = text;
    // Rules name other rules; each pass expands one level.
    for (int pass = 0; pass < 8 && out.contains(ref); ++pass) {
        QString next;
        qsizetype last = 0;
        for (auto it = ref.globalMatch(out); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = m.captured(1);
            // An unknown rule name fails at once, in whichever pass it first appears.
            if (!rules.contains(name))
                throw std::runtime_error(QString(QStringLiteral("no rule named ") + name).toStdString());
            const QString prefix = m.captured(2).isEmpty() ? QString() : m.captured(2) + QLatin1Char('.');
            QString body = rules.value(name);
            // Inner rules read the same alias as the outer one.
            body.replace(QRegularExpression(QStringLiteral("\\{(\\w+)\\}")),
                         m.captured(2).isEmpty()
                             ? QStringLiteral("{\\1}")
                             : QStringLiteral("{\\1 ") + m.captured(2) + QLatin1Char('}'));
            // With no alias the prefix is empty, and "$col" becomes a bare "col".
            body.replace(column, prefix + QStringLiteral("\\1"));
            next += out.mid(last, m.capturedStart() - last) + QLatin1Char('(') + body + QLatin1Char(')');
            last = m.capturedEnd();
        }
        // The text after the last match is carried over unchanged.
        out = next + out.mid(last);
    }
    // References that survive eight passes are reported as a circle, which also covers nesting
    // deeper than eight levels.
    if (out.contains(ref))
        throw std::runtime_error("rules name each other in a circle");
    return out;
}

const Table *Schema::table(const QString &name) const
{
    for (const Table &t : tables) {
        // Names are compared without regard to case, and the first table that matches is returned.
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QStringList Schema::dateColumns() const
{
    // Collects the lower-cased names of all Date columns in every table, then the viewdate names,
    // each only once and in the order first seen.
    QStringList names;
    for (const Table &t : tables) {
        for (const Column &c : t.columns) {
            if (c.type.kind == ColumnType::Date && !names.contains(c.name.toLower()))
                names << c.name.toLower();
        }
    }
    for (const QString &v : viewDates) {
        if (!names.contains(v.toLower()))
            names << v.toLower();
    }
    return names;
}

Schema parseSchema(const QString &text, const QString &viewFolder)
{
    Schema schema;
    QMap<QString, QString> rules;
    QStringList comment;
    Table *table = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const int line = n + 1;
        const QString raw = lines.at(n);
        const QString l = raw.trimmed();
        if (l.isEmpty()) {
            // A comment block followed by a blank line speaks of the whole file.
            if (!comment.isEmpty() && schema.tables.isEmpty() && schema.comment.isEmpty())
                schema.comment = comment;
            comment.clear();
            continue;
        }
        if (l.startsWith(QLatin1Char('#'))) {
            comment << l.mid(1).trimmed();
            continue;
        }
        // The indent test uses the untrimmed line; since l is not empty, raw is not empty either,
        // so front() is valid.
        if (raw.front().isSpace()) {
            if (!table)
                fail(line, QStringLiteral("a column outside a table"));
            // A comment above a column line is discarded, not attached to the column.
            table->columns << parseColumn(l, line);
            comment.clear();
            continue;
        }
        // Any top-level line ends the current table, so an indented line after an index or a rule
        // is an error.
        table = nullptr;
        const qsizetype space = l.indexOf(QLatin1Char(' '));
        const QString word = l.left(space);
        const QString rest = space < 0 ? QString() : l.mid(space + 1).trimmed();
        if (word == QLatin1String("database")) {
            schema.name = rest;
        } else if (word == QLatin1String("rule")) {
            const qsizetype gap = rest.indexOf(QLatin1Char(' '));
            if (gap < 0)
                fail(line, QStringLiteral("a rule is: rule name expression"));
            rules.insert(rest.left(gap), rest.mid(gap + 1).trimmed());
        } else if (word == QLatin1String("table")) {
            schema.tables << Table{rest, comment, {}};
            // The pointer into schema.tables is used only until the next top-level line, which
            // resets it before anything more is appended.
            table = &schema.tables.last();
        } else if (word == QLatin1String("index")) {
            Index index = parseIndex(rest, line);
            // The indexed table must be declared above the index.
            if (!schema.table(index.table))
                fail(line, QStringLiteral("index %1 on unknown table %2").arg(index.name, index.table));
            index.comment = comment;
            // Rules are expanded in the keys and the where clause, but not in the include or plain
            // lists.
            for (QString &k : index.keys)
                k = expandRules(k, rules);
            index.where = expandRules(index.where, rules);
            schema.indexes << index;
        } else if (word == QLatin1String("view")) {
            schema.views << View{rest, comment, expandRules(readView(viewFolder, rest, line), rules)};
        } else if (word == QLatin1String("viewdate")) {
            // A viewdate line may name several columns, and several viewdate lines add up.
            schema.viewDates << rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else if (word == QLatin1String("stat")) {
            const QStringList parts = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() < 3)
                fail(line, QStringLiteral("a statistic is: stat table index numbers..."));
            // Stored as the table, the index and the remaining numbers joined by single spaces.
            schema.stats << QStringList{parts.at(0), parts.at(1), parts.mid(2).join(QLatin1Char(' '))};
        } else {
            fail(line, QStringLiteral("unknown line: ") + l);
        }
        comment.clear();
    }
    if (schema.name.isEmpty())
        fail(1, QStringLiteral("no 'database' line"));
    return schema;
}

} // namespace orvane::schema
