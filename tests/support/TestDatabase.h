#pragma once

#include <QString>

namespace orvane::test {

class TestEnv;

// Fresh SQLite Licserver and Nextrel files made from db/sqlite/*.sql (read from the
// source tree named by ORVANE_SOURCE_DIR), plus optional fixture SQL in SQLite's own
// dialect (datetime('now', 'localtime', '-1 day') for relative dates). Any failure
// prints the SQLite message and throws, so the test fails at the fixture.
class TestDatabase {
public:
    // Creates both files where the default definitions look (the common application
    // data folder of env), so the application's own connection strings find them.
    explicit TestDatabase(TestEnv &env, const QString &licSql = {}, const QString &mainSql = {});

    QString folder() const { return m_folder; }
    QString licFile() const { return licFile(m_folder); }
    QString mainFile() const { return mainFile(m_folder); }
    QString licString() const { return licString(m_folder); }
    QString mainString() const { return mainString(m_folder); }
    void execLic(const QString &sql) const { exec(licFile(), sql); }
    void execMain(const QString &sql) const { exec(mainFile(), sql); }

    // Replaces Licserver.db and Nextrel.db in folder (created if needed).
    static void create(const QString &folder, const QString &licSql = {}, const QString &mainSql = {});
    static QString licFile(const QString &folder);
    static QString mainFile(const QString &folder);
    // "Provider=SQLite;Data Source=<file>"
    static QString licString(const QString &folder);
    static QString mainString(const QString &folder);
    // Runs a script of one or more statements on an existing file.
    static void exec(const QString &file, const QString &sql);
    static QString schemaFile(const QString &name);

private:
    QString m_folder;
};

} // namespace orvane::test
