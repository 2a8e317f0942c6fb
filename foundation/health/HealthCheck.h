#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvane {

// Whether the embedded databases, the settings and the machine key are sound: integrity,
// schema version, orphan rows, totals against the journal, open counters against the
// work lists. Read only; one finding per line, so a command line and a window show the
// same summary.
class HealthCheck {
public:
    struct Finding {
        bool ok;
        QString line;
    };

    HealthCheck(QString licFile, QString mainFile);

    QList<Finding> run() const;
    // What this machine's settings name: the embedded databases, or for databases on a
    // server, which this class does not reach, the settings and the key alone.
    static QList<Finding> forThisMachine();

    static bool healthy(const QList<Finding> &findings);
    static QStringList lines(const QList<Finding> &findings);

private:
    void checkFile(const QString &file, bool isLic, QList<Finding> &out) const;
    static void checkSettings(QList<Finding> &out);

    QString m_licFile;
    QString m_mainFile;
};

} // namespace orvane
