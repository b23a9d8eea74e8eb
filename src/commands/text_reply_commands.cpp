#include "commands/text_reply_commands.h"

#include <cstring>

namespace tarno {

void GetConfigCommand::onReply(const std::string& reply) noexcept {
    judgeData(reply, refusalWord(), [&] { copyTerminated(reply, output, TARNO_TEXT_CAPACITY); });
}

void StatusCommand::onReply(const std::string& reply) noexcept {
    judge(reply, refusalWord(), [&] {
        if (reply.size() > TARNO_TEXT_CAPACITY) throw MalformedReply{};
        std::memcpy(output, reply.data(), reply.size());
    });
}

}  // namespace tarno
