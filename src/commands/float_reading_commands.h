#pragma once

// Commands whose reply is a key=value field list of floats: the resonance
// fit, the peak tracking result, a TEC reading. Fields are taken by position;
// on a bad field the floats before it keep their new values.

#include <string>
#include <utility>

#include "core/command.h"
#include "tarno.h"

namespace tarno {

// f_center, FWH, Q from fields 0 to 2.
class QfitCommand : public ICommand {
public:
    QfitCommand(std::string commandText, QfitRecord* record)
        : ICommand(std::move(commandText)), output(record) {}
    void onReply(const std::string& reply) noexcept override;
    bool wouldAccept(const std::string& reply) const noexcept override {
        return acceptedOnScratch<QfitCommand, QfitRecord>(text, reply);
    }
    std::string_view refusalWord() const noexcept override { return "QFit"; }
    QfitRecord* output;
};

// dc_setpoint_peak, signal_peak from fields 0 and 1.
class TrackPeakCommand : public ICommand {
public:
    TrackPeakCommand(std::string commandText, TrackPeakRecord* record)
        : ICommand(std::move(commandText)), output(record) {}
    void onReply(const std::string& reply) noexcept override;
    bool wouldAccept(const std::string& reply) const noexcept override {
        return acceptedOnScratch<TrackPeakCommand, TrackPeakRecord>(text, reply);
    }
    std::string_view refusalWord() const noexcept override { return "TrackPeak"; }
    TrackPeakRecord* output;
};

// Field 0 into output, field 1 into secondOutput.
class TecCommand : public ICommand {
public:
    TecCommand(std::string commandText, float* first, float* second)
        : ICommand(std::move(commandText)), output(first), secondOutput(second) {}
    void onReply(const std::string& reply) noexcept override;
    bool wouldAccept(const std::string& reply) const noexcept override;
    std::string_view refusalWord() const noexcept override { return "TEC"; }
    float* output;
    float* secondOutput;
};

}  // namespace tarno
