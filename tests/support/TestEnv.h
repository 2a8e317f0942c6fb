#pragma once

#include <QString>
#include <QTemporaryDir>

namespace orvane::test {

// Points every machine-wide location (registry file, common application data, desktop,
// program files) at a fresh temporary folder for the life of the object.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();

    QString root() const { return m_dir.path(); }
    QString registryFile() const;
    QString appData() const;
    QString desktop() const;
    QString programFiles() const;

    // A path inside the source tree (for schema files and the like).
    static QString sourcePath(const QString &relative);
    static QString binaryPath(const QString &relative);

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[5];
};

} // namespace orvane::test
