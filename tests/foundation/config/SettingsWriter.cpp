// Another program of the machine saving settings: writes one value of its own per round,
// and one value every writer shares, then checks that what it and others stored is still
// there. Used by the tests to run two writers at once.
//
//   settings_writer <tag> <rounds> shadow|registry

#include "foundation/config/ConfigStore.h"

#include <QCoreApplication>

#include <cstdio>

using namespace orvane;

namespace {

int failed(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return failed(QStringLiteral("usage: settings_writer <tag> <rounds> shadow|registry"));
    const QString tag = args.at(1);
    const int rounds = args.at(2).toInt();
    const bool registryOnly = args.at(3) == QStringLiteral("registry");
    const auto read = [&](const QString &key, const QString &name) {
        return registryOnly ? ValorString(key, name).value_or(QString()) : ShadowRead(key, name);
    };
    // Long enough that a torn write would show.
    const QString filler(60, QLatin1Char('x'));
    for (int i = 0; i < rounds; ++i) {
        const QString name = tag + QLatin1Char('.') + QString::number(i);
        const QString data = filler + QString::number(i);
        if (!DefinirValorString(kKeyOrvane, name, data, registryOnly))
            return failed(QStringLiteral("round %1: %2 not stored").arg(i).arg(name));
        if (!DefinirValorString(kKeyOrvane, QStringLiteral("last"), name, registryOnly))
            return failed(QStringLiteral("round %1: last not stored").arg(i));
        if (read(kKeyOrvane, name) != data)
            return failed(QStringLiteral("round %1: %2 lost").arg(i).arg(name));
        if (read(kKeyOrvane, QStringLiteral("password")).isEmpty() ||
            read(kKeyRdis, QStringLiteral("Server")).isEmpty())
            return failed(QStringLiteral("round %1: the password or the call server was lost").arg(i));
    }
    return 0;
}
