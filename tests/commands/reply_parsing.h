#pragma once

// Runs one command object on one reply, as the command thread would.

#include <gtest/gtest.h>

#include <string>

#include "instrument_fixture.h"

namespace tarno::test {

// True when the command accepted the reply. A refusal must carry the class's
// word, the suffix and the reply; an acceptance no failure text.
template <class Command, class... Outputs>
bool parse(const std::string& reply, const char* word, Outputs*... outputs) {
    Command command("QUERY?", outputs...);
    command.onReply(reply);
    EXPECT_TRUE(command.finished);  // onReply ends the command
    if (command.succeeded) {
        EXPECT_EQ(command.failureText, "");
    } else {
        EXPECT_EQ(command.failureText, std::string(word) + kSuffix + reply);
    }
    return command.succeeded;
}

}  // namespace tarno::test
