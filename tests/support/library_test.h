#pragma once

// A test fixture for tests through the exported functions: the library is
// initialised (not in simulation mode) and the failure-text queue is empty at
// the start and the end of each test.

#include <gtest/gtest.h>

#include "support/error_texts.h"
#include "tarno.h"

namespace tarno::test {

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        TARNO_Init(0);
        takeAllErrors();
    }
    void TearDown() override {
        takeAllErrors();
        TARNO_Release();
    }
};

}  // namespace tarno::test
