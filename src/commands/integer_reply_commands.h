#pragma once

// Commands whose whole reply is a decimal integer (text after the number is
// ignored).

#include <cstdint>
#include <string>
#include <utility>

#include "core/command.h"

namespace tarno {

// Whether a data record is ready, as the instrument reports it.
class IsDataCommand : public ICommand {
public:
    IsDataCommand(std::string commandText, int32_t* value)
        : ICommand(std::move(commandText)), output(value) {}
    void onReply(const std::string& reply) noexcept override;
    bool wouldAccept(const std::string& reply) const noexcept override {
        return acceptedOnScratch<IsDataCommand, int32_t>(text, reply);
    }
    std::string_view refusalWord() const noexcept override { return "IsData"; }
    int32_t* output;
};

// Seconds of warm-up left (-1 once it is over).
class WarmupCommand : public ICommand {
public:
    WarmupCommand(std::string commandText, int32_t* value)
        : ICommand(std::move(commandText)), output(value) {}
    void onReply(const std::string& reply) noexcept override;
    bool wouldAccept(const std::string& reply) const noexcept override {
        return acceptedOnScratch<WarmupCommand, int32_t>(text, reply);
    }
    std::string_view refusalWord() const noexcept override { return "Warmup"; }
    int32_t* output;
};

}  // namespace tarno
