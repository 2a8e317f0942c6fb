// The error report file, as any program or crash may have left it: read without a crash,
// its records walked as the sending does, each sent as a seven-field message; and a record
// of any texts written to the file reads back with those texts on one line each.
#include "foundation/platform/Cp1252.h"
#include "fuzz/FuzzSupport.h"
#include "reporter/ReportFile.h"
#include "reporter/UploadMessage.h"

#include <QDir>
#include <QFile>

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString folder = [] {
        const QString f = fuzz::scratchFolder() + QStringLiteral("/Deri07");
        QDir().mkpath(f);
        return f;
    }();
    const ReportFile file(folder);
    const QByteArray input = fuzz::bytes(data, size);
    {
        QFile f(file.path());
        fuzz::require(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "the report file is written");
        f.write(input);
    }
    const std::optional<QStringList> lines = file.readLines();
    fuzz::require(lines.has_value(), "a file that is there is read");

    // As the sending reads them, each sent as one message.
    for (const ReportRecord &r : ReportFile::records(*lines)) {
        const QByteArray message =
            UploadMessage::encode(UploadMessage::build(r.time, QStringLiteral("u"), r));
        fuzz::require(message.endsWith('#'), "a message ends its last field");
    }

    // The input's text as a record's five texts, split at control character 1.
    const QStringList texts = fromCp1252(input).split(QChar(u'\x01'));
    ReportRecord record;
    record.application = texts.value(0);
    record.module = texts.value(1);
    record.className = texts.value(2);
    record.procedure = texts.value(3);
    record.description = texts.value(4);
    record.time = QStringLiteral("2024-02-29 12:30");
    QFile::remove(file.path());
    fuzz::require(file.append(record).ok(), "a record is appended");
    const QStringList back = file.readLines().value_or(QStringList());
    QStringList expected;
    for (const QString &line : record.fileLines())
        expected << fromCp1252(toCp1252(line));
    fuzz::require(back == expected, "a record reads back as written");
    const QList<ReportRecord> read = ReportFile::records(back);
    fuzz::require(read.size() == 1, "one record reads back as one", back.join(u'|'));
    return 0;
}
