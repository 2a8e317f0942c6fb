/*
 * Saves the five environment variables that point the program at machine-wide locations and at the
 * per-user configuration, then redirects them into folders under a temporary directory for as long
 * as the object lives. The destructor puts each saved value back, or unsets the variable if it was
 * absent before. Every path getter builds on root(), which is usable in the constructor body
 * because the m_dir member is built before that body runs. sourcePath and binaryPath only join a
 * relative path onto a directory named by the build.
 */
#include "tests/support/TestEnv.h"

#include <QDir>

namespace orvane::test {

namespace {
// XDG_CONFIG_HOME: the user's own configuration (the per-user cipher key) stays in the test too.
const char *const kVars[5] = {"ORVANE_REGISTRY", "ORVANE_COMMON_APPDATA", "ORVANE_DESKTOP",
                              "ORVANE_PROGRAM_FILES", "XDG_CONFIG_HOME"};
} // namespace

TestEnv::TestEnv()
{
    // qgetenv gives a null QByteArray for an unset variable, and the destructor relies on that to
    // tell "unset" apart from "set to an empty string".
    for (int i = 0; i < 5; ++i)
        m_saved[i] = qgetenv(kVars[i]);
    // Only these three folders are created; registry.ini and the config folder are left for the
    // code under test to create.
    QDir(root()).mkpath(QStringLiteral("appdata"));
    QDir(root()).mkpath(QStringLiteral("desktop"));
    QDir(root()).mkpath(QStringLiteral("programfiles"));
    qputenv("ORVANE_REGISTRY", registryFile().toLocal8Bit());
    qputenv("ORVANE_COMMON_APPDATA", appData().toLocal8Bit());
    qputenv("ORVANE_DESKTOP", desktop().toLocal8Bit());
    qputenv("ORVANE_PROGRAM_FILES", programFiles().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root() + QStringLiteral("/config")).toLocal8Bit());
}

TestEnv::~TestEnv()
{
    for (int i = 0; i < 5; ++i) {
        // A null saved value means the variable did not exist before the object was made, so it is
        // removed rather than left set to an empty string.
        if (m_saved[i].isNull())
            qunsetenv(kVars[i]);
        else
            qputenv(kVars[i], m_saved[i]);
    }
}

QString TestEnv::registryFile() const
{
    return root() + QStringLiteral("/registry.ini");
}

QString TestEnv::appData() const
{
    return root() + QStringLiteral("/appdata");
}

QString TestEnv::desktop() const
{
    return root() + QStringLiteral("/desktop");
}

QString TestEnv::programFiles() const
{
    return root() + QStringLiteral("/programfiles");
}

QString TestEnv::sourcePath(const QString &relative)
{
    // If ORVANE_SOURCE_DIR is unset the result is just "/" plus the relative part, for example
    // "/schema.sql".
    return QString::fromLocal8Bit(qgetenv("ORVANE_SOURCE_DIR")) + QLatin1Char('/') + relative;
}

QString TestEnv::binaryPath(const QString &relative)
{
    return QString::fromLocal8Bit(qgetenv("ORVANE_BINARY_DIR")) + QLatin1Char('/') + relative;
}

} // namespace orvane::test
