#pragma once

// Running one reply through a command's parser, twice: on the command object
// as the command thread would, and through the exported function over a
// handle that answers with the reply. Both must end the documented way.

#include <chrono>
#include <string>
#include <string_view>

#include "api/handle_registry.h"
#include "api/instrument_call.h"
#include "core/error_queue.h"
#include "core/reply_helpers.h"
#include "fuzz_support.h"

namespace tarno::fuzz {

inline constexpr std::string_view kSuffix = " command execute failed. Received message is: ";

inline std::string refusalText(std::string_view word, const std::string& reply) {
    return std::string(word) + std::string(kSuffix) + reply;
}

// The number of maximal runs of bytes other than the comma.
inline size_t fieldCount(std::string_view reply) {
    size_t count = 0;
    bool inField = false;
    for (char c : reply) {
        if (c != ',' && !inField) ++count;
        inField = c != ',';
    }
    return count;
}

// Judges reply with a fresh command; true when accepted. An acceptance has
// no failure text, a refusal exactly the class's word, the suffix and the
// reply, and neither is a transport failure.
inline bool judged(ICommand& command, const std::string& reply, std::string_view word) {
    command.onReply(reply);
    FUZZ_CHECK(command.finished);  // onReply ends the command
    FUZZ_CHECK(!command.transportFailed);
    if (command.succeeded) {
        FUZZ_CHECK(command.failureText.empty());
    } else {
        FUZZ_CHECK(command.failureText == refusalText(word, reply));
    }
    return command.succeeded;
}

template <class Command, class... Outputs>
bool judged(const std::string& reply, std::string_view word, Outputs... outputs) {
    Command command("QUERY?", outputs...);
    return judged(command, reply, word);
}

// True when the reader will frame reply and its CR LF as exactly one reply
// that the engine hands to the command: it holds no CR LF of its own, and it
// is not taken for a transport-error text.
inline bool arrivesAsOneReply(const std::string& reply) {
    return reply.find("\r\n") == std::string::npos &&
           reply.compare(0, kCommunicationError.size(), kCommunicationError) != 0;
}

// One handle for the whole run, answering every command with the reply last
// set; its threads end when the program does.
inline FuzzTransport& replyingTransport() {
    static FuzzTransport transport;
    static const bool started = [] {
        transport.setReplyTimeout(std::chrono::seconds(5));
        transport.startReader();
        return true;
    }();
    static_cast<void>(started);
    return transport;
}

// Calls call(handle) with the handle answering reply. The result must be
// RESULT_OK with no failure text, or RESULT_REJECTED with exactly one, the
// word, the suffix and the reply. Returns whether it was accepted.
template <class Call>
bool calledWith(const std::string& reply, std::string_view word, Call&& call) {
    FuzzTransport& transport = replyingTransport();
    transport.answerWith(reply);
    const size_t linesBefore = transport.linesWritten();
    static const TARNO_HANDLE handle = lendHandle(transport);
    const int32_t result = call(handle);
    FUZZ_CHECK(transport.linesWritten() == linesBefore + 1);
    FUZZ_CHECK(result == RESULT_OK || result == RESULT_REJECTED);
    std::string text;
    if (result == RESULT_REJECTED) {
        FUZZ_CHECK(takeError(text));
        FUZZ_CHECK(text == refusalText(word, reply));
    }
    FUZZ_CHECK(!takeError(text));
    return result == RESULT_OK;
}

}  // namespace tarno::fuzz
