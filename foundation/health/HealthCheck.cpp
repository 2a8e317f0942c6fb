/*
 * Collects pass/fail lines about the embedded database files and the stored settings. run checks
 * the main file, then the lic file, then the settings, always in that order. Each file is read
 * through its own SqliteReader. Only the lic file also gets the orphan-row, open-counter and
 * journal-total queries. forThisMachine reads the Provider setting to decide whether there are
 * embedded files to check. healthy and lines only read a finished list.
 */
#include "foundation/health/HealthCheck.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/config/TextCipher.h"
#include "foundation/db/Definitions.h"
#include "foundation/db/SqliteFileCheck.h"
#include "foundation/health/JournalTotals.h"
#include "foundation/health/SqliteReader.h"
#include "foundation/health/StoredSettings.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace orvane {

namespace {

HealthCheck::Finding good(const QString &line)
{
    return {true, line};
}

HealthCheck::Finding bad(const QString &line)
{
    return {false, line};
}

// A count of rows that should not exist, as one finding.
void rowsThatShouldNotExist(SqliteReader &db, const QString &name, const char *sql, const QString &what,
                            QList<HealthCheck::Finding> &out)
{
    qint64 n = -1;
    if (!db.each(sql, {}, [&](sqlite3_stmt *s) { n = sqlite3_column_int64(s, 0); })) {
        out << bad(QStringLiteral("%1: %2: %3").arg(name, what, db.error()));
        return;
    }
    // Only a count of exactly 0 is good; a count of 3 gives "name: 3 what".
    out << (n == 0 ? good(QStringLiteral("%1: no %2").arg(name, what))
                   : bad(QStringLiteral("%1: %2 %3").arg(name).arg(n).arg(what)));
}

} // namespace

HealthCheck::HealthCheck(QString licFile, QString mainFile)
    : m_licFile(std::move(licFile)), m_mainFile(std::move(mainFile))
{
}

QList<HealthCheck::Finding> HealthCheck::run() const
{
    QList<Finding> out;
    checkFile(m_mainFile, false, out);
    checkFile(m_licFile, true, out);
    checkSettings(out);
    return out;
}

QList<HealthCheck::Finding> HealthCheck::forThisMachine()
{
    // A missing or blank Provider is treated as SQLite, so a machine with no setting checks the
    // embedded files.
    const QString provider = ObterValorString(kKeyDatabase, QStringLiteral("Provider"), std::nullopt)
                                 .value_or(QString())
                                 .trimmed();
    if (provider.isEmpty() || provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return HealthCheck(EmbeddedDatabaseFile(DataDefinition::LicServer),
                           EmbeddedDatabaseFile(DataDefinition::SqlServer))
            .run();
    // For any other provider no file is opened: one good line says so, and only the settings and
    // key are checked.
    QList<Finding> out{
        good(QStringLiteral("databases on the server named by the settings: not checked here"))};
    checkSettings(out);
    return out;
}

void HealthCheck::checkFile(const QString &file, bool isLic, QList<Finding> &out) const
{
    const QString name = QFileInfo(file).fileName();
    if (!QFileInfo::exists(file)) {
        out << bad(QStringLiteral("%1: missing (%2)").arg(name, file));
        return;
    }
    SqliteReader db(file);
    // An open that succeeded can still carry an error from registering the functions. The
    // integrity check needs the collation, so either case stops the checks of this file.
    if (!db.isOpen() || !db.error().isEmpty()) {
        out << bad(db.error());
        return;
    }
    const QString integrity = db.integrity();
    // A sound file yields the single row "ok". Anything else, including the read error that
    // integrity returns, is reported as it stands.
    out << (integrity == QLatin1String("ok") ? good(name + QStringLiteral(": integrity ok"))
                                             : bad(name + QStringLiteral(": integrity: ") + integrity));

    const qint64 version = db.scalar("PRAGMA user_version");
    if (version == kSqliteSchemaVersion)
        out << good(QStringLiteral("%1: schema version %2").arg(name).arg(version));
    else if (version < kSqliteSchemaVersion)
        out << bad(QStringLiteral("%1: schema version %2, this build needs %3 (orvane-admin upgrade)")
                       .arg(name)
                       .arg(version)
                       .arg(kSqliteSchemaVersion));
    else
        out << bad(QStringLiteral("%1: schema version %2 is newer than this build's %3")
                       .arg(name)
                       .arg(version)
                       .arg(kSqliteSchemaVersion));
    // The main file stops after the version check; the orphan, counter and totals checks below run
    // only on the lic file.
    if (!isLic)
        return;

    rowsThatShouldNotExist(db, name,
                           "SELECT COUNT(*) FROM tbAssist_Details d WHERE NOT EXISTS "
                           "(SELECT 1 FROM tbAssist a WHERE a.assist_id = d.assist_id)",
                           QStringLiteral("journal rows without a request"), out);
    rowsThatShouldNotExist(db, name,
                           "SELECT COUNT(*) FROM tbAssist a WHERE NOT EXISTS "
                           "(SELECT 1 FROM tbClients_Main c WHERE c.cliente_main_id = a.cliente_main_id)",
                           QStringLiteral("requests without a customer"), out);
    // The work lists show a counter under the technician named in activo_user: one with
    // no such technician runs where nobody can see or stop it.
    rowsThatShouldNotExist(db, name,
                           "SELECT COUNT(*) FROM tbAssist a WHERE a.activo <> 0 AND NOT EXISTS "
                           "(SELECT 1 FROM tbUsers u WHERE u.username = a.activo_user)",
                           QStringLiteral("open counters in no technician's work list"), out);

    QHash<qint64, double> totals, sums;
    // Both maps must load. If either fails, the reader's last error is reported and the comparison
    // is skipped.
    if (!JournalTotals::readTotals(db, totals) || !JournalTotals::journalSums(db, sums)) {
        out << bad(name + QStringLiteral(": totals: ") + db.error());
        return;
    }
    // Only requests present in totals are compared; journal sums for an assist_id with no tbAssist
    // row are left to the orphan query above.
    const int off = JournalTotals::countOff(totals, sums);
    out << (off == 0
                ? good(name + QStringLiteral(": every request's total equals its journal rows"))
                : bad(QStringLiteral("%1: %2 requests whose total differs from the sum of their journal rows")
                          .arg(name)
                          .arg(off)));
}

void HealthCheck::checkSettings(QList<Finding> &out)
{
    // Each unreadable file gives its own bad line, and "settings readable" appears only when there
    // were none.
    const StoredSettings settings = StoredSettings::read();
    for (const QString &problem : settings.problems())
        out << bad(problem);
    if (settings.problems().isEmpty())
        out << good(QStringLiteral("settings readable"));

    const QString keyFile = CipherKeyFile(CipherKey::Machine);
    const QString keyProblem = CipherKeyProblem(CipherKey::Machine);
    // An unusable machine key ends the settings check with that problem alone, so the per-value
    // decipher check is skipped.
    if (!keyProblem.isEmpty()) {
        out << bad(keyProblem);
        return;
    }
    const QStringList unreadable = settings.unreadableSecrets();
    if (unreadable.isEmpty())
        out << good(QStringLiteral("key file %1 usable").arg(keyFile));
    else
        out << bad(QStringLiteral("enciphered settings the key file %1 cannot read: %2")
                       .arg(keyFile, unreadable.join(QStringLiteral(", "))));
}

bool HealthCheck::healthy(const QList<Finding> &findings)
{
    // One failing finding makes the whole list unhealthy, and an empty list counts as healthy.
    for (const Finding &f : findings) {
        if (!f.ok)
            return false;
    }
    return true;
}

QStringList HealthCheck::lines(const QList<Finding> &findings)
{
    QStringList out;
    for (const Finding &f : findings)
        out << (f.ok ? QStringLiteral("ok: ") : QStringLiteral("FAULT: ")) + f.line;
    return out;
}

} // namespace orvane
