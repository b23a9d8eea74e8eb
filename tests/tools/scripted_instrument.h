#pragma once

// A scripted instrument on a loopback socket for running the tarno tool
// against: it answers the commands of the measurement procedure the way the
// instrument does and records every line the tool sends.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/loopback_peer.h"

namespace tarno::test {

inline std::map<std::string, std::string> procedureReplies() {
    return {{"SYSTem:WARMup?", "-1"},
            {"MEASure:COMPlete?", "1"},
            {"MEASURE:QFIT?", "f_center=12500,FWH=0,Q=2100"},
            {"MEASure:TECLaser?", "a=20,a=0"},
            {"SYSTEM:Info?",
             "serial_number=TS0009,production_string=p,manufacture_string=m,firmware_revision=f,"
             "hardware_revision=h,calibration_date=d,connection_status=Ethnet,warm_up_status=YES"}};
}

struct InstrumentScript {
    // Reply lines by whole line, else by command word (the text before the
    // first blank); an empty reply leaves the command unanswered. Commands
    // not listed are answered "OK".
    std::map<std::string, std::string> replies = procedureReplies();
    // Data fetches answered before faultReply takes over (-1: never).
    int fetchesBeforeFault = -1;
    std::string faultReply;  // empty: no reply at all
    // Completion queries answered "0" (busy) before the first "1".
    int busyPolls = 0;
    // Fields 3 to 22 of each data reply.
    std::vector<std::string> values = std::vector<std::string>(20, "0");
};

inline LoopbackPeer::Responder respondAs(InstrumentScript script) {
    auto fetches = std::make_shared<std::atomic<int>>(0);
    auto polls = std::make_shared<std::atomic<int>>(0);
    return [script, fetches, polls](const std::string& line) -> std::string {
        const std::string word = line.substr(0, line.find(' '));
        if (word == "MEASure:COMPlete?" && ++*polls <= script.busyPolls) return "0\r\n";
        if (word == "MEASure:FETChdata?") {
            const int number = ++*fetches;
            if (script.fetchesBeforeFault >= 0 && number > script.fetchesBeforeFault) {
                return script.faultReply.empty() ? "" : script.faultReply + "\r\n";
            }
            std::string reply = "a=0,a=" + std::to_string(number) + ",a=" + std::to_string(1000 * number);
            for (const std::string& value : script.values) reply += ",a=" + value;
            return reply + ",a=1,a=0,a=1\r\n";
        }
        auto found = script.replies.find(line);
        if (found == script.replies.end()) found = script.replies.find(word);
        if (found == script.replies.end()) return "OK\r\n";
        return found->second.empty() ? "" : found->second + "\r\n";
    };
}

// A LoopbackPeer playing the script.
inline std::unique_ptr<LoopbackPeer> scriptedInstrument(InstrumentScript script) {
    PeerScript peer;
    peer.respond = respondAs(std::move(script));
    return std::make_unique<LoopbackPeer>(peer);
}

}  // namespace tarno::test
