#pragma once

#include "foundation/db/Connection.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <string>
#include <vector>

namespace orvane {

// Stored dates are "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss"; anything else stays text.
QVariant isoTextToDateTime(const QVariant &v);
// A PostgreSQL date or timestamp in the ISO output style.
QVariant serverTimestamp(const QString &s);

struct Recordset::Impl {
    QStringList columns;
    QHash<QString, int> index; // lower-case name -> first column with that name

    // Rows are kept flat (row * columns + column) in small cells; texts and blobs sit in one
    // byte buffer. A long list then costs a few allocations instead of one per value, and a
    // value becomes a QVariant only when it is read.
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob, Variant, ServerDate };
    struct Cell {
        Kind kind = Kind::Null;
        quint32 size = 0; // bytes of a text or blob
        union {
            qint64 integer = 0;
            double real;
            qsizetype at; // offset in bytes, or index in variants
        };
    };
    std::vector<Cell> cells;
    std::string bytes;        // UTF-8 texts and blobs from SQLite
    QList<QVariant> variants; // values as the Qt driver gave them

    qsizetype rows = 0;
    qsizetype current = 0;
    bool open = false;
    // SQLite keeps dates as text: only the columns known to hold dates turn them back into
    // dates, so a text that merely looks like one ("1985-07-23", a password) stays text.
    std::vector<bool> dateColumns;

    // Each local date costs a time-zone look-up, and a list repeats many of its dates.
    mutable QHash<QString, QVariant> dates;

    int columnOf(const QString &name) const { return index.value(name.toLower(), -1); }

    void addVariant(QVariant v)
    {
        Cell c;
        c.kind = Kind::Variant;
        c.at = variants.size();
        variants.append(std::move(v));
        cells.push_back(c);
    }

    // A stored text, or the date it holds in the stored date form.
    QVariant textValue(int column, const QString &s) const
    {
        if (size_t(column) >= dateColumns.size() || !dateColumns[size_t(column)] ||
            (s.size() != 10 && s.size() != 19) || s.at(4) != u'-')
            return QVariant(s);
        auto it = dates.constFind(s);
        if (it == dates.constEnd())
            it = dates.insert(s, isoTextToDateTime(QVariant(s)));
        return *it;
    }

    QVariant cell(int column) const
    {
        const Cell &c = cells[size_t(current * columns.size() + column)];
        switch (c.kind) {
        case Kind::Null:
            return QVariant();
        case Kind::Integer:
            return QVariant(qlonglong(c.integer));
        case Kind::Real:
            return QVariant(c.real);
        case Kind::Text:
            return c.size == 0 ? QVariant(QStringLiteral(""))
                               : textValue(column, QString::fromUtf8(bytes.data() + c.at, c.size));
        case Kind::Blob:
            return QVariant(QByteArray(bytes.data() + c.at, c.size));
        case Kind::Variant: {
            const QVariant &v = variants.at(c.at);
            return v.typeId() == QMetaType::QString ? textValue(column, v.toString()) : v;
        }
        case Kind::ServerDate: {
            const QString s = QString::fromLatin1(bytes.data() + c.at, c.size);
            auto it = dates.constFind(s);
            if (it == dates.constEnd())
                it = dates.insert(s, serverTimestamp(s));
            return *it;
        }
        }
        return QVariant();
    }

    // A cell of text: a text, a number or a date as the server wrote it.
    void addBytes(Kind kind, const char *data, qsizetype size)
    {
        Cell c;
        c.kind = kind;
        c.at = qsizetype(bytes.size());
        c.size = quint32(size);
        bytes.append(data, size_t(size));
        cells.push_back(c);
    }
    void addNumber(Kind kind, qint64 integer, double real)
    {
        Cell c;
        c.kind = kind;
        if (kind == Kind::Integer)
            c.integer = integer;
        else
            c.real = real;
        cells.push_back(c);
    }

    // Columns are added in order; a repeated name is found at its first position.
    void addColumn(QString name)
    {
        const QString key = name.toLower();
        if (!index.contains(key))
            index.insert(key, int(columns.size()));
        columns << std::move(name);
    }
    void reindex()
    {
        index.clear();
        for (int i = 0; i < columns.size(); ++i) {
            const QString key = columns.at(i).toLower();
            if (!index.contains(key))
                index.insert(key, i);
        }
    }
    // Gives back the spare room of the vectors once the rows are in.
    void finish()
    {
        cells.shrink_to_fit();
        bytes.shrink_to_fit();
        variants.squeeze();
    }
};

} // namespace orvane
