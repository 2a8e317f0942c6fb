/*
 * Helpers shared by the fuzz targets: turn input bytes into QByteArray or UTF-8 text, split an
 * input at a separator, find the scratch folder, and abort on a broken property.
 * LLVMFuzzerInitialize must run first, because it creates the Qt application and the temporary
 * folder that scratchFolder reads.
 */
#include "fuzz/FuzzSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace orvane::fuzz {

namespace {
// Set in LLVMFuzzerInitialize and never deleted; null before then.
QTemporaryDir *g_folder = nullptr;
} // namespace

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

std::pair<QByteArray, QByteArray> cut(const QByteArray &input, char at)
{
    const qsizetype i = input.indexOf(at);
    if (i < 0)
        return {input, QByteArray()};
    // The separator itself is dropped: "ab\0cd" gives "ab" and "cd".
    return {input.left(i), input.mid(i + 1)};
}

QString scratchFolder()
{
    return g_folder->path();
}

void fail(const char *property, const QString &detail)
{
    std::fprintf(stderr, "\nPROPERTY BROKEN: %s\n%s\n", property, qPrintable(detail));
    std::fflush(stderr);
    // abort counts as a crash, so libFuzzer keeps the input and the replay test fails.
    std::abort();
}

} // namespace orvane::fuzz

// libFuzzer calls this once before the first input; the corpus replay does the same.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Windows of the call-server target need a platform; nothing is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    // Deleted only when the process ends, so the folder lasts for every input.
    orvane::fuzz::g_folder = new QTemporaryDir;
    const QString root = orvane::fuzz::g_folder->path();
    QDir(root).mkpath(QStringLiteral("appdata/Nextrel Software"));
    // Both variables point into the temporary folder, so settings writes stay inside it.
    qputenv("ORVANE_COMMON_APPDATA", QFile::encodeName(root + QStringLiteral("/appdata")));
    qputenv("ORVANE_REGISTRY", QFile::encodeName(root + QStringLiteral("/registry.ini")));
    return 0;
}
