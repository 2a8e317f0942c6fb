#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace orvane::admin {

// What a backup holds, written beside its copies as manifest.json: when it was made, and
// for each database copy its schema version, size, SHA-256 and the rows of every table.
// A copy is only described once SQLite's integrity check passed on it.
class BackupManifest {
public:
    struct Database {
        QString file;           // name inside the backup folder
        QString kind = kSqlite; // kSqlite, or kPgDump: a dump of a server database
        qint64 schemaVersion = 0;
        qint64 bytes = 0;
        QByteArray sha256; // hex
        QList<std::pair<QString, qint64>> tables;
    };

    QDateTime created;
    QList<Database> databases;

    static inline const QString kFileName = QStringLiteral("manifest.json");
    static inline const QString kSqlite = QStringLiteral("sqlite");
    static inline const QString kPgDump = QStringLiteral("pg_dump");

    // Checks the copy at path and describes it. Throws OrvaneError when the check fails.
    static Database describe(const QString &path);

    QByteArray toJson() const;
    // Throws OrvaneError when the text is not a manifest.
    static BackupManifest fromJson(const QByteArray &json, const QString &where);

    // Reads the manifest of folder and checks every copy against it: present, same
    // checksum, and for an embedded database its integrity and rows (a dump's rows are
    // compared once it is restored). Throws OrvaneError naming the first that fails.
    static BackupManifest verify(const QString &folder);
    // The SHA-256 of a file, hex. Throws OrvaneError.
    static QByteArray sha256Of(const QString &path);
    const Database *find(const QString &file) const;
};

} // namespace orvane::admin
