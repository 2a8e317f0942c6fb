// The report collector's stream splitter: bytes in any pieces give the same pieces as in one
// piece, a message is seven fields that begin with a time, and the fields handed out with their
// "#" ends and what is left pending make up exactly the bytes received.
#include "foundation/platform/Cp1252.h"
#include "fuzz/FuzzSupport.h"
#include "reporter/UploadMessage.h"

using namespace orvane;

namespace {

using Piece = UploadStreamSplitter::Piece;

QList<Piece> drain(UploadStreamSplitter &s, bool settled)
{
    QList<Piece> out;
    while (std::optional<Piece> p = s.next(settled))
        out << *p;
    return out;
}

bool same(const QList<Piece> &a, const QList<Piece> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].fields != b[i].fields || a[i].message != b[i].message)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: the size of the pieces the stream arrives in, with no pause between them.
    const int piece = 1 + data[0] % 64;
    const QByteArray stream = fuzz::bytes(data + 1, size - 1);

    UploadStreamSplitter whole;
    whole.feed(stream);
    QList<Piece> expected = drain(whole, false);
    expected << drain(whole, true);

    UploadStreamSplitter pieces;
    QList<Piece> got;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        pieces.feed(stream.mid(at, piece));
        got << drain(pieces, false);
    }
    got << drain(pieces, true);
    fuzz::require(same(got, expected), "pieces give the same messages");
    fuzz::require(pieces.pending() == whole.pending(), "pieces leave the same rest");

    QByteArray again;
    for (const Piece &p : expected) {
        if (p.message) {
            fuzz::require(p.fields.size() == UploadMessage::kFieldCount, "seven fields a message");
            fuzz::require(UploadStreamSplitter::isTime(toCp1252(p.fields.value(0))),
                          "a message begins with a time");
        }
        for (const QString &field : p.fields)
            again += toCp1252(field) + '#';
    }
    fuzz::require(again + whole.pending() == stream, "nothing is lost or added");
    return 0;
}
