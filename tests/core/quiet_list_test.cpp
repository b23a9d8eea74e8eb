// The list of handles waiting to be armed: a handle comes due on the first
// tick after a whole tick with no turn running or ended on it, and not once
// removed.

#include "core/quiet_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarno {
namespace {

// Per tick: the turns that end on the handle before it, whether a turn runs
// at it, and whether the handle is due at it.
struct Tick {
    uint32_t turnsBefore;
    bool busy;
    bool due;
};

struct QuietCase {
    const char* name;
    std::vector<Tick> ticks;
};

const QuietCase kCases[] = {
    {"quiet from the start: due at the second tick", {{0, false, false}, {0, false, true}}},
    {"a turn ended before the second tick puts it off",
     {{0, false, false}, {1, false, false}, {0, false, true}}},
    {"turns ended at every tick keep it waiting",
     {{3, false, false}, {1, false, false}, {2, false, false}, {1, false, false}}},
    {"turns before the first tick only", {{5, false, false}, {0, false, true}}},
    {"a long turn keeps it waiting until a tick after it ended",
     {{0, true, false}, {0, true, false}, {0, true, false}, {1, false, false}, {0, false, true}}},
};

TEST(QuietList, AHandleComesDueAfterAWholeTickWithoutATurn) {
    for (const QuietCase& test : kCases) {
        SCOPED_TRACE(test.name);
        QuietState state;
        state.waiting.store(true);
        QuietList list;
        list.add(7, &state);
        std::vector<uint64_t> due;
        for (size_t index = 0; index < test.ticks.size(); ++index) {
            const Tick& tick = test.ticks[index];
            state.turns.fetch_add(tick.turnsBefore);
            state.busy.store(tick.busy);
            list.tick(due);
            EXPECT_EQ(due, tick.due ? std::vector<uint64_t>{7} : std::vector<uint64_t>{}) << index;
            // Taken off the list and marked, so that its next turn puts it
            // back.
            EXPECT_EQ(state.waiting.load(), !tick.due) << index;
            EXPECT_EQ(list.empty(), tick.due) << index;
        }
    }
}

TEST(QuietList, HandlesComeDueOnTheirOwnAndARemovedOneNever) {
    QuietState busy, quiet, removed;
    QuietList list;
    list.add(1, &busy);
    list.add(2, &quiet);
    list.add(3, &removed);
    std::vector<uint64_t> due;
    list.tick(due);
    EXPECT_TRUE(due.empty());
    list.remove(3);
    busy.turns.fetch_add(1);
    list.tick(due);
    EXPECT_EQ(due, std::vector<uint64_t>{2});
    list.tick(due);
    EXPECT_EQ(due, std::vector<uint64_t>{1});
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace tarno
