#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace orvane::schema {

// A column's type as the program means it; each back end spells it its own way.
struct ColumnType {
    enum Kind { Key, Integer, Int, SmallInt, Text, Date, Flag, Float, Decimal };
    Kind kind = Int;
    int size = 0; // text: characters, 0 for unbounded; decimal: precision
    int scale = 0;
};

struct Column {
    QString name;
    ColumnType type;
    bool notNull = false;
    QString defaultValue; // T-SQL literal, empty for none
};

struct Table {
    QString name;
    QStringList comment;
    QList<Column> columns;
};

struct Index {
    QString name;
    QString table;
    QStringList comment;
    QStringList keys;      // column names or {rule} expressions, each optionally " DESC"
    QStringList include;   // carried in the index only to answer from it
    QString where;         // partial index predicate (T-SQL); empty for a full index
    QStringList plainKeys; // the columns that stand in for expression keys where those cannot be indexed
};

struct View {
    QString name;
    QStringList comment;
    QString select; // T-SQL, rules expanded
};

struct Schema {
    QString name;
    QStringList comment;
    QList<Table> tables;
    QList<Index> indexes;
    QList<View> views;
    // Result columns of the views that are dates, which SQLite keeps no type for.
    QStringList viewDates;
    // Starting statistics of SQLite's planner: table, index, stat.
    QList<QStringList> stats;

    const Table *table(const QString &name) const;
    // Lower-case names of every date column.
    QStringList dateColumns() const;
};

// Reads the declarative text of one database, a line each ('#' starts a comment, which
// the generated DDL keeps for the table, index or view below it):
//   database NAME
//   rule NAME EXPRESSION            ($column: a column of the row the rule is read for)
//   table NAME
//       COLUMN TYPE [not null] [default VALUE]   (indented; TYPE: key, integer, int, smallint,
//                                                  flag, float, date, text(n), text(max), decimal(p,s))
//   index NAME on TABLE (KEYS) [include (COLUMNS)] [plain (COLUMNS)] [where PREDICATE]
//   view NAME                        (its SELECT in <views folder>/NAME.sql)
//   viewdate COLUMN...
//   stat TABLE INDEX NUMBERS...
// A rule is one expression, written once: {name} inside an index, a
// view or another rule expands to it, {name alias} with its columns read from alias.
// Throws std::runtime_error naming the line.
Schema parseSchema(const QString &text, const QString &viewFolder);
// The rule expansion alone, for a text of its own.
QString expandRules(const QString &text, const QMap<QString, QString> &rules);

} // namespace orvane::schema
