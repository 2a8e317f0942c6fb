// The T-SQL translator: any statement text is translated without a crash and in time
// linear in its length (libFuzzer's -timeout watches that), and a string literal's content
// comes back from SQLite exactly as written.
#include "foundation/db/TsqlTranslator.h"
#include "foundation/errors/OrvaneError.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/SqliteTarget.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const QDateTime now(QDate(2024, 2, 29), QTime(12, 30));
    try {
        TsqlTranslator::translateUncached(text, now);
    } catch (const TsqlRefused &) {
        // What the server would refuse is refused, not guessed at: an answer, not a fault.
    }

    // SQLite's own text ends at a NUL; the application never writes one into a statement.
    if (text.contains(QChar(u'\0')))
        return 0;
    QString literal = text;
    literal.replace(u'\'', QLatin1String("''"));
    try {
        Recordset rs =
            fuzz::sqliteConnection().execute(QStringLiteral("SELECT '") + literal + QStringLiteral("' AS v"));
        fuzz::require(!rs.eof(), "a literal gives a row");
        const QVariant v = rs.field(QStringLiteral("v"));
        fuzz::require(v.typeId() == QMetaType::QString, "a literal reads back as text",
                      text + QStringLiteral(" -> ") + QString::fromLatin1(v.typeName()));
        fuzz::require(v.toString() == text, "a literal reads back unchanged",
                      text + QStringLiteral(" -> ") + v.toString());
        rs.close();
    } catch (const OrvaneError &e) {
        fuzz::fail("a literal runs", text + QStringLiteral(" -> ") + e.description());
    }
    return 0;
}
