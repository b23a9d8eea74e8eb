/*
 * Formats the parameters once, at construction; an error reply needs no test of its own, since it
 * differs from "OK" and is refused.
 */
#include "commands/sweep_laser_command.h"

#include "commands/command_text.h"

namespace tarno {

SweepLaserCommand::SweepLaserCommand(const SweepLaserParams& params) : ICommand(sweepLaserText(params)) {}

void SweepLaserCommand::onReply(const std::string& reply) noexcept {
    judge(reply, [&] {
        if (reply != "OK") throw MalformedReply{};
    });
}

}  // namespace tarno
