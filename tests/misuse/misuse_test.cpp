// Careless callers on a live handle: the pointer combinations and buffer
// sizes that the per-function tests leave out. Each must fail at once with
// its documented result and leave the handle's conversation in step.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/handle_factories.h"
#include "api/instrument_call.h"
#include "core/error_queue.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "tarno.h"

namespace tarno::test {
namespace {

class MisuseTest : public ::testing::Test {
protected:
    void SetUp() override { takeAllErrors(); }
    void TearDown() override {
        TARNO_close_handle(handle);
        takeAllErrors();
    }

    TARNO_HANDLE handle = adoptHandle(openSimulatedHandle());
};

using TecFunction = int32_t (*)(TARNO_HANDLE, float*, float*);

TEST_F(MisuseTest, EveryTecReadingRefusesEitherOrBothPointersNullAndTheHandleStaysInStep) {
    const std::pair<const char*, TecFunction> functions[] = {
        {"TEC_Laser", TARNO_TEC_Laser}, {"TEC_Adm", TARNO_TEC_Adm}, {"TEC_Tube", TARNO_TEC_Tube}};
    float value = -77;
    for (const auto& [name, function] : functions) {
        SCOPED_TRACE(name);
        EXPECT_EQ(function(handle, nullptr, &value), RESULT_FAILED);
        EXPECT_EQ(function(handle, &value, nullptr), RESULT_FAILED);
        EXPECT_EQ(function(handle, nullptr, nullptr), RESULT_FAILED);
        EXPECT_EQ(function(nullptr, &value, &value), RESULT_FAILED);
    }
    EXPECT_EQ(value, -77);
    EXPECT_TRUE(takeAllErrors().empty());
    // Had any of them been sent, its reply would now be taken for this one.
    float first = 0;
    float second = 0;
    EXPECT_EQ(TARNO_TEC_Laser(handle, &first, &second), RESULT_OK);
    EXPECT_EQ(first, 20);
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
}

TEST_F(MisuseTest, GetErrorWithNoRoomLosesTheTextAndNeverWrites) {
    struct Case {
        const char* what;
        char* buffer;
        int32_t size;
    };
    char buffer[4] = {'#', '#', '#', '#'};
    const Case cases[] = {{"size 0", buffer, 0},
                          {"size 1", buffer, 1},
                          {"null, size 0", nullptr, 0},
                          {"null, room enough", nullptr, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pushError("abc");
        pushError("next");
        EXPECT_EQ(TARNO_GetError(handle, c.buffer, c.size), -2);
        EXPECT_EQ(std::string(buffer, 4), "####");
        char rest[8];
        EXPECT_EQ(TARNO_GetError(handle, rest, sizeof rest), 0);
        EXPECT_STREQ(rest, "next");
    }
    EXPECT_EQ(TARNO_GetError(handle, buffer, 0), -1);  // nothing queued
}

}  // namespace
}  // namespace tarno::test
