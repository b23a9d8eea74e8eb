#pragma once

// The laser sweep starter: builds its own text from the parameter record and
// accepts exactly "OK".

#include <string>

#include "core/command.h"
#include "tarno.h"

namespace tarno {

class SweepLaserCommand : public ICommand {
public:
    // "MEASure:SWEEPlaser" and the eleven fields, floats with "%f".
    explicit SweepLaserCommand(const SweepLaserParams& params);
    void onReply(const std::string& reply) noexcept override;
    bool wouldAccept(const std::string& reply) const noexcept override { return reply == "OK"; }
    std::string_view refusalWord() const noexcept override { return "SweepLaser"; }
};

}  // namespace tarno
