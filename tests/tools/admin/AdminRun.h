#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvane::test {

struct RunResult {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// Runs the real orvane-admin; the TestEnv variables of this process point it at a temp folder.
RunResult admin(const QStringList &arguments, const QByteArray &input = {});

// The loadable extension of the build, and the real sqlite3 shell on file with it loaded
// before script (withExtension false: the shell alone).
QString sqliteExtension();
RunResult sqliteShell(const QString &file, const QByteArray &script, bool withExtension = true);

QByteArray fileBytes(const QString &path);

} // namespace orvane::test
