// SqlValue of type 3 put into a real INSERT and read back with a SELECT: whatever the text,
// the row holds that text without its outer spaces (null when nothing is left), and nothing
// in it can end the literal early: the injection property.
#include "foundation/errors/OrvaneError.h"
#include "foundation/sqltext/SqlText.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/SqliteTarget.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    if (text.contains(QChar(u'\0')))
        return 0; // see fuzz_tsql.cpp
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    const QString expected = text.mid(first, last - first);

    Connection &cn = fuzz::sqliteConnection();
    try {
        cn.execute(QStringLiteral("DELETE FROM t"));
        cn.execute(QStringLiteral("INSERT INTO t (v) VALUES (") + SqlValue(text, SqlText) +
                   QStringLiteral(")"));
        Recordset rs = cn.execute(QStringLiteral("SELECT v, (SELECT COUNT(*) FROM t) AS n FROM t"));
        fuzz::require(!rs.eof(), "the row is there");
        fuzz::require(rs.field(QStringLiteral("n")).toInt() == 1, "exactly one row", text);
        const QVariant v = rs.field(QStringLiteral("v"));
        if (expected.isEmpty()) {
            fuzz::require(v.isNull(), "blank text is stored as null", text);
        } else {
            fuzz::require(v.typeId() == QMetaType::QString, "text reads back as text",
                          text + QStringLiteral(" -> ") + QString::fromLatin1(v.typeName()));
            fuzz::require(v.toString() == expected, "text reads back unchanged",
                          text + QStringLiteral(" -> ") + v.toString());
        }
        rs.close();
    } catch (const OrvaneError &e) {
        fuzz::fail("the statements run", text + QStringLiteral(" -> ") + e.description());
    }
    return 0;
}
