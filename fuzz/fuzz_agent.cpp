// The workstation agent's replies: any block of bytes is a reply or an unknown one, never
// a crash, and the reply text is the block after its tag and separator.
#include "fuzz/FuzzSupport.h"
#include "remote/AgentProtocol.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray block = fuzz::bytes(data, size);
    const agent::Reply reply = agent::parseReply(block);
    const QString text = agent::decode(block);
    fuzz::require(agent::encode(text) == block, "the agent's code page keeps every byte");
    if (reply.tag == agent::ReplyTag::Unknown) {
        fuzz::require(reply.text.isEmpty(), "an unknown reply has no text");
    } else {
        fuzz::require(block.size() >= 4, "a known tag needs four characters");
        fuzz::require(reply.text == text.mid(5), "the text follows the tag and its separator");
    }
    // The request side takes any text without breaking its own framing.
    const QByteArray request = agent::request(agent::RequestKind::Information, text, text);
    fuzz::require(request.startsWith("#2#"), "the request keeps its tag");
    return 0;
}
