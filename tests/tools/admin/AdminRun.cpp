/*
 * Runs the admin tool and the sqlite3 shell as child processes, feeding input on stdin and
 * returning the exit code and both outputs, decoded as UTF-8, in a RunResult.
 */
#include "tests/tools/admin/AdminRun.h"

#include "tests/support/TestEnv.h"

#include <QFile>
#include <QProcess>

namespace orvane::test {

namespace {

RunResult runProgram(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // Closing stdin lets a program that reads to end of input finish. The wait is capped at 120
    // seconds, and a crash gives exit code -1.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

RunResult admin(const QStringList &arguments, const QByteArray &input)
{
    return runProgram(TestEnv::binaryPath(QStringLiteral("bin/orvane-admin")), arguments, input);
}

QString sqliteExtension()
{
    return TestEnv::binaryPath(QStringLiteral("lib/orvane/orvanesqlite.so"));
}

RunResult sqliteShell(const QString &file, const QByteArray &script, bool withExtension)
{
    const QByteArray load =
        withExtension ? ".load " + QFile::encodeName(sqliteExtension()) + '\n' : QByteArray();
    // -bail stops the shell at the first error, and .timeout 30000 waits up to 30 seconds on a
    // locked database. The extension then loads, and the script runs last.
    return runProgram(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), file},
                      ".timeout 30000\n" + load + script + '\n');
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace orvane::test
