/*
 * Both replies pass judgeData and then toInt before the assignment, so a refused reply leaves the
 * caller's integer untouched.
 */
#include "commands/integer_reply_commands.h"

namespace tarno {

void IsDataCommand::onReply(const std::string& reply) noexcept {
    judgeData(reply, [&] { *output = toInt(reply); });
}

void WarmupCommand::onReply(const std::string& reply) noexcept {
    judgeData(reply, [&] { *output = toInt(reply); });
}

}  // namespace tarno
