#pragma once

// Commands whose reply is a key=value field list filling a caller's record
// that starts with text fields: a data line, a periphery line, the
// instrument's identity. Fields are taken by position; keys are not read.

#include <string>
#include <utility>

#include "core/command.h"
#include "tarno.h"

namespace tarno {

// 26 fields. Refuses a state text longer than 20 characters before writing
// anything; on a later bad field the fields before it keep their new values.
class FetchDataCommand : public ICommand {
public:
    FetchDataCommand(std::string commandText, FetchDataRecord* record)
        : ICommand(std::move(commandText)), output(record) {}
    void onReply(const std::string& reply) noexcept override;
    bool wouldAccept(const std::string& reply) const noexcept override {
        return acceptedOnScratch<FetchDataCommand, FetchDataRecord>(text, reply);
    }
    std::string_view refusalWord() const noexcept override { return "FetchData"; }
    FetchDataRecord* output;
};

// 12 fields. State is zeroed before its value is checked; the other fields
// are converted in reply order (AH_ADM, reply field 10, is stored between
// S_Flow_CTL and T_Flow_CTL).
class PeripheryCommand : public ICommand {
public:
    PeripheryCommand(std::string commandText, PeripheryRecord* record)
        : ICommand(std::move(commandText)), output(record) {}
    void onReply(const std::string& reply) noexcept override;
    bool wouldAccept(const std::string& reply) const noexcept override {
        return acceptedOnScratch<PeripheryCommand, PeripheryRecord>(text, reply);
    }
    std::string_view refusalWord() const noexcept override { return "Periphery"; }
    PeripheryRecord* output;
};

// 8 fields, each array zeroed just before its value is copied into it.
class InfoCommand : public ICommand {
public:
    InfoCommand(std::string commandText, InfoRecord* record)
        : ICommand(std::move(commandText)), output(record) {}
    void onReply(const std::string& reply) noexcept override;
    bool wouldAccept(const std::string& reply) const noexcept override {
        return acceptedOnScratch<InfoCommand, InfoRecord>(text, reply);
    }
    std::string_view refusalWord() const noexcept override { return "Info"; }
    InfoRecord* output;
};

}  // namespace tarno
