// The reply parsers that accept "OK", an integer or a text (acknowledgement,
// completion and other integers, network settings, configuration values, the
// status text, the laser sweep) on arbitrary replies. Outputs sit between
// guard bytes; what each accepts, and what it then holds, is checked against
// the documented rule.

#include <cstdint>
#include <cstring>
#include <string>

#include "commands/integer_reply_commands.h"
#include "commands/sweep_laser_command.h"
#include "commands/text_reply_commands.h"
#include "reply_fuzzing.h"
#include "tarno.h"

using namespace tarno;
using namespace tarno::fuzz;

namespace {

using FencedInt = Fenced<sizeof(int32_t)>;
using FencedText = Fenced<TARNO_TEXT_CAPACITY>;

bool isOk(const std::string& reply) {
    return reply == "OK";
}

// The integer toInt reads, if any.
bool readsAsInt(const std::string& reply, int32_t& value) {
    try {
        value = toInt(reply);
        return true;
    } catch (const MalformedReply&) {
        return false;
    }
}

// An acknowledgement: exactly "OK" is accepted.
void checkAcknowledgements(const std::string& reply) {
    NoReturnCommand idle("MEASure:IDLE");
    FUZZ_CHECK(judged(idle, reply, "MEASure:IDLE") == isOk(reply));
    const SweepLaserParams params{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    SweepLaserCommand sweep(params);
    FUZZ_CHECK(judged(sweep, reply, "SweepLaser") == isOk(reply));
    if (!arrivesAsOneReply(reply)) return;
    FUZZ_CHECK(calledWith(reply, "MEASure:IDLE", TARNO_Idle) == isOk(reply));
    FUZZ_CHECK(calledWith(reply, "SweepLaser",
                          [&](TARNO_HANDLE h) { return TARNO_SweepLaser(h, &params); }) == isOk(reply));
}

// An integer reply: accepted when it is not an error reply and reads as an
// int32, which is then stored; refused with the output untouched otherwise.
template <class Command, class Call>
void checkInteger(const std::string& reply, std::string_view word, Call&& call) {
    int32_t expected = 0;
    const bool acceptable = !isErrorReply(reply) && readsAsInt(reply, expected);
    FencedInt direct;
    FUZZ_CHECK(judged<Command>(reply, word, direct.as<int32_t>()) == acceptable);
    FUZZ_CHECK(direct.guardsIntact());
    FUZZ_CHECK(acceptable ? *direct.as<int32_t>() == expected : direct.untouched());
    if (!arrivesAsOneReply(reply)) return;
    FencedInt viaHandle;
    FUZZ_CHECK(calledWith(reply, word, [&](TARNO_HANDLE h) { return call(h, viaHandle.as<int32_t>()); }) ==
               acceptable);
    FUZZ_CHECK(viaHandle.guardsIntact());
    FUZZ_CHECK(std::memcmp(direct.data(), viaHandle.data(), sizeof(int32_t)) == 0);
}

// A text with its terminating zero in a buffer of TARNO_TEXT_CAPACITY bytes:
// accepted when it is not an error reply and fits; nothing is written
// otherwise.
bool holdsTerminatedReply(const FencedText& buffer, const std::string& reply) {
    return std::memcmp(buffer.data(), reply.data(), reply.size()) == 0 && buffer.data()[reply.size()] == 0;
}

void checkTerminatedText(const std::string& reply) {
    const bool acceptable = !isErrorReply(reply) && reply.size() < TARNO_TEXT_CAPACITY;
    FencedText direct;
    SingleStringReturnCommand address("SYSTem:IP?", reinterpret_cast<char*>(direct.data()),
                                      TARNO_TEXT_CAPACITY);
    FUZZ_CHECK(judged(address, reply, "SYSTem:IP?") == acceptable);
    FencedText config;
    FUZZ_CHECK(judged<GetConfigCommand>(reply, "GetConfig", reinterpret_cast<char*>(config.data())) ==
               acceptable);
    for (const FencedText* buffer : {&direct, &config}) {
        FUZZ_CHECK(buffer->guardsIntact());
        FUZZ_CHECK(acceptable ? holdsTerminatedReply(*buffer, reply) : buffer->untouched());
    }
    if (!arrivesAsOneReply(reply)) return;
    FencedText viaAddress;
    FUZZ_CHECK(calledWith(reply, "SYSTem:IP?", [&](TARNO_HANDLE h) {
                   return TARNO_GetIPAddress(h, reinterpret_cast<char*>(viaAddress.data()));
               }) == acceptable);
    FencedText viaConfig;
    FUZZ_CHECK(calledWith(reply, "GetConfig", [&](TARNO_HANDLE h) {
                   return TARNO_GetConfig(h, "speed", reinterpret_cast<char*>(viaConfig.data()));
               }) == acceptable);
    for (const FencedText* buffer : {&viaAddress, &viaConfig}) {
        FUZZ_CHECK(buffer->guardsIntact());
        FUZZ_CHECK(std::memcmp(buffer->data(), direct.data(), TARNO_TEXT_CAPACITY) == 0);
    }
}

// The status text: any reply that fits is copied without a zero, error
// replies included; the bytes after it keep what they held.
void checkStatus(const std::string& reply) {
    const bool acceptable = reply.size() <= TARNO_TEXT_CAPACITY;
    FencedText direct;
    FUZZ_CHECK(judged<StatusCommand>(reply, "Status", reinterpret_cast<char*>(direct.data())) == acceptable);
    FUZZ_CHECK(direct.guardsIntact());
    if (acceptable) {
        FUZZ_CHECK(std::memcmp(direct.data(), reply.data(), reply.size()) == 0);
        for (size_t i = reply.size(); i < TARNO_TEXT_CAPACITY; ++i) {
            FUZZ_CHECK(direct.data()[i] == FencedText::kFillByte);
        }
    } else {
        FUZZ_CHECK(direct.untouched());
    }
    if (!arrivesAsOneReply(reply)) return;
    FencedText viaHandle;
    FUZZ_CHECK(calledWith(reply, "Status", [&](TARNO_HANDLE h) {
                   return TARNO_Status(h, reinterpret_cast<char*>(viaHandle.data()));
               }) == acceptable);
    FUZZ_CHECK(viaHandle.guardsIntact());
    FUZZ_CHECK(std::memcmp(viaHandle.data(), direct.data(), TARNO_TEXT_CAPACITY) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(asText(data, size));
    checkAcknowledgements(reply);
    checkInteger<SingleBoolReturnCommand>(reply, "Complete", TARNO_IsCompleted);
    checkInteger<IsDataCommand>(reply, "IsData", TARNO_IsData);
    checkInteger<WarmupCommand>(reply, "Warmup", TARNO_WarmUp);
    checkTerminatedText(reply);
    checkStatus(reply);
    return 0;
}
