#pragma once

// Commands that deliver the reply text unparsed into a caller's buffer of
// TARNO_TEXT_CAPACITY bytes. A reply that does not fit is refused and
// nothing is written.

#include <string>
#include <utility>

#include "core/command.h"
#include "tarno.h"

namespace tarno {

// A configuration value: the reply and a terminating zero (at most
// TARNO_TEXT_CAPACITY - 1 reply bytes). Refuses an error reply.
class GetConfigCommand : public ICommand {
public:
    GetConfigCommand(std::string commandText, char* buffer)
        : ICommand(std::move(commandText)), output(buffer) {}
    void onReply(const std::string& reply) noexcept override;
    std::string_view refusalWord() const noexcept override { return "GetConfig"; }
    char* output;
};

// The status text: the reply's bytes without a terminating zero, error
// replies included; the rest of the buffer keeps what it held. Only a reply
// longer than TARNO_TEXT_CAPACITY is refused (word "Status").
class StatusCommand : public ICommand {
public:
    StatusCommand(std::string commandText, char* buffer) : ICommand(std::move(commandText)), output(buffer) {}
    void onReply(const std::string& reply) noexcept override;
    std::string_view refusalWord() const noexcept override { return "Status"; }
    char* output;
};

}  // namespace tarno
