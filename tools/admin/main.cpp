/*
 * Passes every argument after the program name to orvane::admin::run and exits with its result.
 */
#include "tools/admin/AdminCommands.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-admin"));
    return orvane::admin::run(QCoreApplication::arguments().mid(1));
}
