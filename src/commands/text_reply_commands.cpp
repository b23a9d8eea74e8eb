/*
 * Hands reply text over unparsed, with judgeData refusing error replies for one command and plain
 * judge letting them through for the other.
 */
#include "commands/text_reply_commands.h"

#include <cstring>

namespace tarno {

void GetConfigCommand::onReply(const std::string& reply) noexcept {
    judgeData(reply, [&] { copyTerminated(reply, output, TARNO_TEXT_CAPACITY); });
}

void StatusCommand::onReply(const std::string& reply) noexcept {
    judge(reply, [&] {
        // Equal length still fits, because no byte is kept for a zero.
        if (reply.size() > TARNO_TEXT_CAPACITY) throw MalformedReply{};
        std::memcpy(output, reply.data(), reply.size());
    });
}

}  // namespace tarno
