/*
 * Builds, writes, reads and checks the manifest.json of a backup. describe opens a copy read-only,
 * requires SQLite's integrity check to answer "ok", and records the copy's user_version, the rows
 * of each table, its size and its SHA-256. toJson and fromJson turn this into the format-1
 * document and back; fromJson rejects unknown kinds of copy and file names that could reach
 * outside the folder. verify rereads the manifest and compares every listed copy with it.
 */
#include "tools/admin/BackupManifest.h"

#include "foundation/errors/OrvaneError.h"
#include "foundation/health/SqliteReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvane::admin {

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw OrvaneError(kErrInternal, text);
}

} // namespace

QByteArray BackupManifest::sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the whole device in chunks and returns false on a read error, so a failed read
    // is reported instead of hashed.
    if (!hash.addData(&file))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // Lowercase hex of 64 characters, the form stored in the manifest and compared by verify.
    return hash.result().toHex();
}

const BackupManifest::Database *BackupManifest::find(const QString &file) const
{
    // The first match wins. The pointer refers into databases and stays valid only while that list
    // is unchanged.
    for (const Database &d : databases) {
        if (d.file == file)
            return &d;
    }
    return nullptr;
}

BackupManifest::Database BackupManifest::describe(const QString &path)
{
    Database d;
    d.file = QFileInfo(path).fileName();
    {
        // The reader lives in its own block, so it is closed before the file's size is taken and
        // the file is hashed.
        SqliteReader copy(path, SqliteReader::Mode::ReadOnly);
        if (!copy.isOpen() || !copy.error().isEmpty())
            fail(copy.error());
        const QString integrity = copy.integrity();
        // Any answer other than the exact text "ok" lists the problems, and that list goes into
        // the error.
        if (integrity != QLatin1String("ok"))
            fail(QStringLiteral("%1: the integrity check failed: %2").arg(path, integrity));
        // SQLite's user_version, a number kept in the database header.
        d.schemaVersion = copy.scalar("PRAGMA user_version");
        if (!copy.tableCounts(d.tables))
            fail(copy.error());
    }
    d.bytes = QFileInfo(path).size();
    d.sha256 = sha256Of(path);
    return d;
}

QByteArray BackupManifest::toJson() const
{
    QJsonArray list;
    for (const Database &d : databases) {
        QJsonObject tables;
        for (const auto &[name, rows] : d.tables)
            tables.insert(name, rows);
        list.append(QJsonObject{{QStringLiteral("file"), d.file},
                                {QStringLiteral("kind"), d.kind},
                                {QStringLiteral("schemaVersion"), d.schemaVersion},
                                {QStringLiteral("bytes"), d.bytes},
                                {QStringLiteral("sha256"), QString::fromLatin1(d.sha256)},
                                {QStringLiteral("tables"), tables}});
    }
    // fromJson requires a "format" of 1; created is written as UTC in ISO form.
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), 1},
                                     {QStringLiteral("created"), created.toUTC().toString(Qt::ISODate)},
                                     {QStringLiteral("databases"), list}})
        .toJson();
}

BackupManifest BackupManifest::fromJson(const QByteArray &json, const QString &where)
{
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(json, &error).object();
    // Rejects a parse error, or a format that is missing or different; toInt gives 0 when the key
    // is absent.
    if (error.error != QJsonParseError::NoError || root.value(QStringLiteral("format")).toInt() != 1)
        fail(QStringLiteral("%1 is not a backup manifest").arg(where));
    BackupManifest m;
    m.created = QDateTime::fromString(root.value(QStringLiteral("created")).toString(), Qt::ISODate);
    for (const QJsonValue &v : root.value(QStringLiteral("databases")).toArray()) {
        const QJsonObject o = v.toObject();
        Database d;
        d.file = o.value(QStringLiteral("file")).toString();
        // A copy without "kind" is read as an embedded SQLite copy, and missing numbers are read
        // as 0.
        d.kind = o.value(QStringLiteral("kind")).toString(kSqlite);
        if (d.kind != kSqlite && d.kind != kPgDump)
            fail(QStringLiteral("%1 names an unknown kind of copy \"%2\"").arg(where, d.kind));
        d.schemaVersion = o.value(QStringLiteral("schemaVersion")).toInteger();
        d.bytes = o.value(QStringLiteral("bytes")).toInteger();
        d.sha256 = o.value(QStringLiteral("sha256")).toString().toLatin1();
        const QJsonObject tables = o.value(QStringLiteral("tables")).toObject();
        for (auto it = tables.begin(); it != tables.end(); ++it)
            d.tables.append({it.key(), it.value().toInteger()});
        // A name with a folder in it would reach outside the backup.
        if (d.file.isEmpty() || d.file.contains(QLatin1Char('/')) || d.file.startsWith(QLatin1Char('.')))
            fail(QStringLiteral("%1 names a database file \"%2\" that cannot be in a backup")
                     .arg(where, d.file));
        m.databases.append(d);
    }
    // An empty or absent list is refused, so a manifest that passes names at least one copy.
    if (m.databases.isEmpty())
        fail(QStringLiteral("%1 lists no database").arg(where));
    return m;
}

BackupManifest BackupManifest::verify(const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + kFileName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1 is not a backup: cannot read %2: %3").arg(folder, path, file.errorString()));
    const BackupManifest m = fromJson(file.readAll(), path);
    // Copies are checked in manifest order, and the first failure throws.
    for (const Database &expected : m.databases) {
        const QString copy = folder + QLatin1Char('/') + expected.file;
        if (!QFileInfo::exists(copy))
            fail(QStringLiteral("the backup has no %1").arg(copy));
        // The checksum first: a changed file is refused before SQLite reads it.
        if (sha256Of(copy) != expected.sha256)
            fail(QStringLiteral("%1 is not the file that was backed up (its checksum differs from the "
                                "manifest)")
                     .arg(copy));
        // Only the checksum is checked for a dump here.
        if (expected.kind == kPgDump)
            continue;
        // describe runs the integrity check again and counts the rows; the table list, in the same
        // order, and the schema version must both equal the recorded ones.
        const Database found = describe(copy);
        if (found.tables != expected.tables || found.schemaVersion != expected.schemaVersion)
            fail(QStringLiteral("%1: its tables and rows differ from the manifest").arg(copy));
    }
    return m;
}

} // namespace orvane::admin
