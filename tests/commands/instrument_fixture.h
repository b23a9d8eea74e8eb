#pragma once

// A handle over a scripted transport that answers every command line with
// the reply the test has set, and records the lines written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/instrument_call.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "support/scripted_transport.h"
#include "tarno.h"

namespace tarno::test {

inline constexpr const char* kSuffix = " command execute failed. Received message is: ";

class InstrumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        takeAllErrors();
        transport.startReader();
    }
    void TearDown() override { takeAllErrors(); }

    TARNO_HANDLE handle() { return test::borrowHandle(transport); }
    std::vector<std::string> lines() { return transport.lines(); }
    std::string lastLine() {
        const std::vector<std::string> written = transport.lines();
        return written.empty() ? std::string() : written.back();
    }

    // Set before a call; read on the command thread after the call has queued.
    std::string reply = "OK";
    ScriptedTransport transport{
        [this](const std::string&) { return std::vector<std::string>{reply + "\r\n"}; }};
};

}  // namespace tarno::test
