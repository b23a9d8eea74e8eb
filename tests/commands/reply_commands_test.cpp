// Commands whose reply is one integer, an unparsed text, or "OK".

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "commands/integer_reply_commands.h"
#include "commands/sweep_laser_command.h"
#include "commands/text_reply_commands.h"
#include "reply_parsing.h"

namespace tarno::test {
namespace {

// Shared by the commands that read a bare integer with no key. Leading spaces and trailing text
// are accepted, so "15 s" gives 15, but "ERROR 12" must not give 12. The lowest int32 passes and
// 3000000000, above the highest, is refused.
template <class Command>
void expectIntegerReplies(const char* word) {
    struct Case {
        const char* reply;
        std::optional<int32_t> value;
    };
    const Case cases[] = {{" 1", 1},
                          {"0", 0},
                          {"-1", -1},
                          {"15 s", 15},
                          {"-2147483648", INT32_MIN},
                          {"ERROR", std::nullopt},
                          {"ERROR 12", std::nullopt},
                          {"abc", std::nullopt},
                          {"", std::nullopt},
                          {"3000000000", std::nullopt}};
    for (const Case& c : cases) {
        // A refusal must leave the caller's integer alone; -77 is not among the accepted values,
        // so it shows that nothing was stored.
        int32_t value = -77;
        EXPECT_EQ(parse<Command>(c.reply, word, &value), c.value.has_value()) << c.reply;
        EXPECT_EQ(value, c.value.value_or(-77)) << c.reply;
    }
}

TEST(IntegerReplyCommands, IsDataReadsTheWholeReplyAsAnInteger) {
    expectIntegerReplies<IsDataCommand>("IsData");
}

TEST(IntegerReplyCommands, WarmupReadsTheWholeReplyAsAnInteger) {
    expectIntegerReplies<WarmupCommand>("Warmup");
}

// A buffer of TARNO_TEXT_CAPACITY bytes with guard bytes after it.
struct GuardedBuffer {
    // Fills text area and guards alike, so an unwritten byte can be recognised in both.
    GuardedBuffer() { std::memset(bytes, '#', sizeof bytes); }
    // Takes an explicit count because the bytes may have no terminator, and a zero among them has
    // to be compared too.
    std::string contents(size_t count) const { return std::string(bytes, count); }
    bool guardsIntact() const {
        return contents(sizeof bytes).substr(TARNO_TEXT_CAPACITY) == std::string(16, '#');
    }
    char bytes[TARNO_TEXT_CAPACITY + 16];
};

// The terminator needs a byte of its own, so the longest accepted text is TARNO_TEXT_CAPACITY - 1.
// An empty reply is a valid value, and "ERR" is not taken for an error.
TEST(GetConfigCommand, DeliversAnyNonErrorReplyThatFitsWithAZero) {
    struct Case {
        std::string reply;
        bool accepted;
    };
    const Case cases[] = {{"50", true},
                          {"", true},
                          {"ERR", true},
                          {"ERROR", false},
                          {"ERROR: no such key", false},
                          {std::string(TARNO_TEXT_CAPACITY - 1, 'v'), true},
                          {std::string(TARNO_TEXT_CAPACITY, 'v'), false}};
    for (const Case& c : cases) {
        GuardedBuffer buffer;
        EXPECT_EQ(parse<GetConfigCommand>(c.reply, "GetConfig", buffer.bytes), c.accepted) << c.reply.size();
        if (c.accepted) {
            EXPECT_EQ(buffer.contents(c.reply.size() + 1), c.reply + std::string(1, '\0'));
            // The byte after the terminator must be untouched. For the longest text this is
            // already the first guard byte, so the index stays inside the array.
            EXPECT_EQ(buffer.bytes[c.reply.size() + 1], '#');
        } else {
            EXPECT_EQ(buffer.contents(8), "########");
        }
        EXPECT_TRUE(buffer.guardsIntact());
    }
}

// Without a terminator the full TARNO_TEXT_CAPACITY bytes can be used. "ERROR" is delivered as
// text here, where GetConfigCommand refuses it. The length is not marked in the buffer, so a
// caller has to prepare it beforehand.
TEST(StatusCommand, DeliversTheReplyBytesWithoutZeroAndRefusesOnlyWhatDoesNotFit) {
    struct Case {
        std::string reply;
        bool accepted;
    };
    const Case cases[] = {{"ERROR", true},
                          {"", true},
                          {"idle,warm", true},
                          {std::string(TARNO_TEXT_CAPACITY, 's'), true},
                          {std::string(TARNO_TEXT_CAPACITY + 1, 's'), false}};
    for (const Case& c : cases) {
        GuardedBuffer buffer;
        EXPECT_EQ(parse<StatusCommand>(c.reply, "Status", buffer.bytes), c.accepted) << c.reply.size();
        const size_t written = c.accepted ? c.reply.size() : 0;
        EXPECT_EQ(buffer.contents(written), c.reply.substr(0, written));
        // A reply that fills the text area has no unwritten byte left in it; the guard check below
        // covers that case.
        if (written < TARNO_TEXT_CAPACITY) {
            EXPECT_EQ(buffer.bytes[written], '#');  // no terminator; the rest keeps what it held
        }
        EXPECT_TRUE(buffer.guardsIntact());
    }
}

// The reply is handed straight to the command. The match is exact, so case, a trailing space or
// extra letters make it a failure, yet the command is finished either way.
TEST(SweepLaserCommand, AcceptsExactlyOk) {
    const SweepLaserParams params{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -11};
    for (const char* reply : {"OK", "ok", "OK ", "OKAY", "", "ERROR"}) {
        SweepLaserCommand command(params);
        command.onReply(reply);
        EXPECT_TRUE(command.finished);
        const bool accepted = std::string(reply) == "OK";
        EXPECT_EQ(command.succeeded, accepted) << reply;
        // The failure text ends with the reply as received, so for an empty reply nothing follows
        // the suffix.
        EXPECT_EQ(command.failureText, accepted ? "" : std::string("SweepLaser") + kSuffix + reply);
    }
    // The text is ready after construction. Floats get six decimals and integers none, so the
    // third parameter is "3" and the fourth "4.000000"; the last shows that a sign is kept.
    EXPECT_EQ(SweepLaserCommand(params).text,
              "MEASure:SWEEPlaser 1.000000,2.000000,3,4.000000,5,6.000000,7,8.000000,9.000000,10.000000,-11");
}

}  // namespace
}  // namespace tarno::test
