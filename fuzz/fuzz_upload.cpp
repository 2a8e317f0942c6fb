// The report collector's stream splitter: bytes in any pieces give the same messages as in
// one piece, each message is seven fields, and the fields with their "#" ends and what is
// left pending make up exactly the bytes received.
#include "foundation/platform/Cp1252.h"
#include "fuzz/FuzzSupport.h"
#include "reporter/UploadMessage.h"

using namespace orvane;

namespace {

QList<QStringList> drain(UploadStreamSplitter &s)
{
    QList<QStringList> out;
    while (const std::optional<QStringList> m = s.next())
        out << *m;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: the size of the pieces the stream arrives in.
    const int piece = 1 + data[0] % 64;
    const QByteArray stream = fuzz::bytes(data + 1, size - 1);

    UploadStreamSplitter whole;
    whole.feed(stream);
    const QList<QStringList> expected = drain(whole);

    UploadStreamSplitter pieces;
    QList<QStringList> got;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        pieces.feed(stream.mid(at, piece));
        got << drain(pieces);
    }
    fuzz::require(got == expected, "pieces give the same messages");
    fuzz::require(pieces.pending() == whole.pending(), "pieces leave the same rest");

    QByteArray again;
    for (const QStringList &m : expected) {
        fuzz::require(m.size() == UploadMessage::kFieldCount, "seven fields a message");
        for (const QString &field : m)
            again += toCp1252(field) + '#';
    }
    fuzz::require(again + whole.pending() == stream, "nothing is lost or added");
    return 0;
}
