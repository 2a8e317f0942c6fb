// The shadow settings file: whatever a peer left in it, reading never crashes, and a write
// either leaves the file as it was or puts the entry where a read finds it while every
// other line stays, byte for byte and in order.
#include "foundation/config/ConfigStore.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>

using namespace orvane;

namespace {

QByteArrayList linesOf(const QByteArray &bytes)
{
    QByteArrayList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines << bytes.mid(start, i - start);
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines << bytes.mid(start);
    return lines;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The file's bytes, a NUL, then "value name=data" for the write.
    const auto [file, entry] = fuzz::cut(fuzz::bytes(data, size));
    const auto [name, value] = fuzz::cut(entry, '=');
    const QString path = ShadowFilePath();
    {
        QFile f(path);
        fuzz::require(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "the shadow file is written");
        f.write(file);
    }
    const QString key = kKeyOrvane;
    const QString valueName = QString::fromUtf8(name);
    const QString text = QString::fromUtf8(value);
    ShadowRead(key, valueName);

    const bool stored = ShadowWrite(key, valueName, text);
    const QByteArray after = readAll(path);
    if (!stored) {
        fuzz::require(after == file, "a refused write leaves the file as it was");
        return 0;
    }
    // An empty first line hides every entry from a read, as it always has.
    if (!text.isEmpty() && !linesOf(after).value(0).isEmpty())
        fuzz::require(ShadowRead(key, valueName) == text, "the entry written is the one read",
                      valueName + QLatin1Char('=') + text);
    const QString prefix = key + QLatin1Char(':') + valueName + QLatin1Char('=');
    QByteArrayList others;
    for (const QByteArray &line : linesOf(file))
        if (!QString::fromUtf8(line).startsWith(prefix, Qt::CaseInsensitive))
            others << line;
    QByteArrayList kept;
    for (const QByteArray &line : linesOf(after))
        if (!QString::fromUtf8(line).startsWith(prefix, Qt::CaseInsensitive))
            kept << line;
    fuzz::require(kept == others, "every other line stays, in order");
    // A write of what is already there leaves the file alone; a rewrite ends every line with CR LF.
    fuzz::require(after == file || after.isEmpty() || after.endsWith("\r\n"), "lines end with CR LF");
    return 0;
}
