// A stand-in for Faultline on a test bus: answers Report and appends each call as one
// line to the file given as the first argument, then leaves after the count given second.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QTimer>

class General : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vantora.Faultline.General")
public:
    General(QString path, int expected) : m_path(std::move(path)), m_expected(expected) {}
public Q_SLOTS:
    void Report(const QString &a, const QString &b, const QString &c, const QString &d, const QString &e)
    {
        QFile f(m_path);
        if (f.open(QIODevice::Append | QIODevice::Text))
            f.write((QStringList{a, b, c, d, e}.join(QLatin1Char('|')) + QLatin1Char('\n')).toUtf8());
        if (++m_count >= m_expected)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    QString m_path;
    int m_expected;
    int m_count = 0;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    General general(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]).toInt());
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.registerObject(QStringLiteral("/General"), &general, QDBusConnection::ExportAllSlots);
    if (!bus.registerService(QStringLiteral("org.vantora.Faultline")))
        return 3;
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return app.exec();
}

#include "FakeReporter.moc"
