/*
 * Feeds replies straight into command objects through onReply, or an error text through
 * failTransport, without a transport or a second thread. Each case builds a fresh command, so no
 * result carries over, then reads the flags and failure text it left. A refusal's text is a
 * leading word, the fixed suffix and the unchanged reply; that word is the command text, except
 * for the bool query, which uses "Complete". Accepted, refused or failed, the command must end up
 * finished, and transportFailed tells a failed transport from a refused reply.
 */
#include "core/command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace tarno {
namespace {

constexpr const char* kSuffix = " command execute failed. Received message is: ";

TEST(NoReturnCommand, AcceptsExactlyOk) {
    for (const char* reply : {"OK", "ok", "OK ", "OKAY", "", "ERROR"}) {
        NoReturnCommand command("MEASure:STOP");
        command.onReply(reply);
        const bool accepted = std::string(reply) == "OK";
        EXPECT_EQ(command.succeeded, accepted) << reply;
        EXPECT_EQ(command.failureText, accepted ? "" : std::string("MEASure:STOP") + kSuffix + reply);
        EXPECT_FALSE(command.transportFailed);
        EXPECT_TRUE(command.finished);  // onReply ends the command
    }
}

TEST(SingleBoolReturnCommand, StoresTheIntegerOrRefusesWithComplete) {
    struct Case {
        const char* reply;
        std::optional<int32_t> value;
    };
    // The leading number counts, so "3abc" stores 3, while 99999999999 exceeds 32 bits and is
    // refused instead of being wrapped.
    for (const Case& c :
         {Case{"1", 1}, Case{"0", 0}, Case{" 7", 7}, Case{"3abc", 3}, Case{"abc", std::nullopt},
          Case{"99999999999", std::nullopt}, Case{"ERROR", std::nullopt}, Case{"ERROR 1", std::nullopt}}) {
        // No accepted case yields -77, so finding it afterwards shows that a refusal wrote
        // nothing.
        int32_t value = -77;
        SingleBoolReturnCommand command("MEASure:COMPlete?");
        command.output = &value;
        command.onReply(c.reply);
        EXPECT_EQ(command.succeeded, c.value.has_value()) << c.reply;
        if (c.value) {
            EXPECT_EQ(value, *c.value);
        } else {
            EXPECT_EQ(value, -77);
            EXPECT_EQ(command.failureText, std::string("Complete") + kSuffix + c.reply);
        }
        EXPECT_TRUE(command.finished);
    }
}

TEST(SingleStringReturnCommand, CopiesAnyNonErrorReplyThatFits) {
    struct Case {
        std::string reply;
        bool accepted;
    };
    // With a capacity of 8, seven characters and their zero just fit; eight would need nine bytes.
    for (const Case& c : {Case{"ERR", true}, Case{"", true}, Case{"1.2.3.4", true}, Case{"ERROR:x", false},
                          Case{std::string(7, 'a'), true}, Case{std::string(8, 'a'), false}}) {
        // One byte more than the capacity given to the command, so a write past the end shows up
        // in buffer[8].
        char buffer[9];
        std::memset(buffer, 'x', sizeof buffer);
        SingleStringReturnCommand command("SYSTem:IP?");
        command.output = buffer;
        command.capacity = 8;
        command.onReply(c.reply);
        EXPECT_EQ(command.succeeded, c.accepted) << c.reply;
        if (c.accepted) {
            EXPECT_EQ(std::string(buffer, c.reply.size() + 1), c.reply + std::string(1, '\0'));
        } else {
            EXPECT_EQ(command.failureText, "SYSTem:IP?" + std::string(kSuffix) + c.reply);
            EXPECT_EQ(std::string(buffer, 9), std::string(9, 'x'));  // untouched
        }
        EXPECT_EQ(buffer[8], 'x');
        EXPECT_TRUE(command.finished);
    }
}

TEST(ICommand, TransportFailureKeepsTheText) {
    NoReturnCommand command("MEASure:IDLE");
    command.failTransport("-10086");
    EXPECT_TRUE(command.transportFailed);
    EXPECT_FALSE(command.succeeded);
    EXPECT_EQ(command.failureText, "-10086");
    EXPECT_TRUE(command.finished);
}

}  // namespace
}  // namespace tarno
