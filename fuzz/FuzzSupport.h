#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Shared by every fuzz target: each one defines LLVMFuzzerTestOneInput in its own file, and
// this part gives it a Qt application, a private folder for the files it writes, and a way
// to fail loudly.
namespace orvane::fuzz {

QByteArray bytes(const uint8_t *data, size_t size);
// The input as text: UTF-8, anything else replaced as QString does.
QString text(const uint8_t *data, size_t size);
// The input cut at its first NUL byte: before and after (empty when there is none).
std::pair<QByteArray, QByteArray> cut(const QByteArray &input, char at = '\0');

// A folder of this process, made once; ORVANE_COMMON_APPDATA and ORVANE_REGISTRY point into it.
QString scratchFolder();

// A broken property: says which, with the input, and aborts so libFuzzer keeps the input.
[[noreturn]] void fail(const char *property, const QString &detail = {});
inline void require(bool ok, const char *property, const QString &detail = {})
{
    if (!ok)
        fail(property, detail);
}

} // namespace orvane::fuzz
