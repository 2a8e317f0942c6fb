// Writes the DDL of one database for each back end from its declarative schema text.

#include "tools/schemagen/DdlWriter.h"
#include "tools/schemagen/SchemaSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <stdexcept>

using namespace orvane::schema;

// Exits with 2 for a wrong argument count and 1 for an unreadable source, a parse error or a
// failed write. It exits with 0 only after all three back ends are written.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: schemagen <schema file> <views folder> <output folder>\n");
        return 2;
    }
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "schemagen: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    try {
        // The parser reads each view's SELECT from the views folder. Any parse error throws and is
        // reported below, prefixed with the schema file's path.
        const Schema schema = parseSchema(QString::fromUtf8(source.readAll()), args.at(2));
        for (Backend b : {Backend::Sqlite, Backend::Postgres, Backend::SqlServer}) {
            // Each back end gets its own subfolder under the output folder, created when absent.
            // The file in it is named after the schema's database name.
            const QString folder = args.at(3) + QLatin1Char('/') + backendFolder(b);
            QDir().mkpath(folder);
            // Written whole or not at all: a half file would pass for a schema.
            QSaveFile out(folder + QLatin1Char('/') + schema.name + QStringLiteral(".sql"));
            // The first failure stops the run, and files already written for earlier back ends
            // stay in place.
            if (!out.open(QIODevice::WriteOnly) || out.write(writeDdl(schema, b).toUtf8()) < 0 ||
                !out.commit()) {
                std::fprintf(stderr, "schemagen: cannot write %s\n", qPrintable(out.fileName()));
                return 1;
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "schemagen: %s: %s\n", qPrintable(args.at(1)), e.what());
        return 1;
    }
    return 0;
}
