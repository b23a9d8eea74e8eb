#pragma once

// Talks to a simulated instrument byte by byte, as the host's reader would,
// and helps tests follow its timed procedures.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/simulator.h"
#include "simulator/time_scale.h"

namespace tarno::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Sets the simulated speed-up for its lifetime. Declare it before the
// simulators it should govern: each delay takes the factor when it starts.
class SpeedUp {
public:
    explicit SpeedUp(int32_t factor) { set_simulated_speed_up(factor); }
    ~SpeedUp() { set_simulated_speed_up(1); }
    SpeedUp(const SpeedUp&) = delete;
    SpeedUp& operator=(const SpeedUp&) = delete;
};

// A reply known to differ from every other one: sent after a line to show
// that the line itself was answered with nothing.
inline constexpr std::string_view kMarkerCommand = "MEASURE:QFIT?";
inline constexpr std::string_view kMarkerReply = "f_center=12500,FWH=0,Q=2100";

class SimulatorProbe {
public:
    void send(std::string_view bytes) {
        EXPECT_EQ(instrument.write(bytes.data(), static_cast<int32_t>(bytes.size())),
                  static_cast<int32_t>(bytes.size()));
    }

    // The next reply line without its CR LF, or none within timeout.
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout = 5s) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (true) {
            const size_t end = received.find("\r\n");
            if (end != std::string::npos) {
                std::string line = received.substr(0, end);
                received.erase(0, end + 2);
                return line;
            }
            if (Clock::now() >= deadline) return std::nullopt;
            instrument.wait_for_output(10ms);
            char block[1024];
            const int32_t count = instrument.read(block, sizeof block);
            EXPECT_GE(count, 0);
            if (count > 0) received.append(block, static_cast<size_t>(count));
        }
    }

    std::optional<std::string> ask(std::string_view line, std::chrono::milliseconds timeout = 5s) {
        send(std::string(line) + "\r\n");
        return nextLine(timeout);
    }

    // True when line gets no reply at all: the marker sent after it is
    // answered first, and nothing else is left over.
    bool unanswered(std::string_view line) {
        send(std::string(line) + "\r\n");
        return ask(kMarkerCommand) == std::string(kMarkerReply) && nothingPending();
    }

    bool nothingPending() {
        char block[16];
        return received.empty() && instrument.read(block, sizeof block) == 0;
    }

    simulator instrument;
    std::string received;
};

// The comma-separated fields of a reply, each "key=value".
inline std::vector<std::string> fieldsOf(const std::string& reply) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = reply.find(',', start);
        fields.push_back(reply.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// Their values: what follows each field's "=".
inline std::vector<std::string> fieldValues(const std::string& reply) {
    std::vector<std::string> values;
    for (const std::string& field : fieldsOf(reply)) {
        const size_t equals = field.find('=');
        values.push_back(equals == std::string::npos ? field : field.substr(equals + 1));
    }
    return values;
}

// The texts that "%.*f" with decimals gives for base + k / divisor, k from 0
// to count - 1, each computed in double and held as float.
std::vector<std::string> measuredTexts(int decimals, double base, int32_t count, double divisor);

}  // namespace tarno::test
