// Numbers keep a full stop as decimal point in both directions when the
// application has chosen a comma-decimal locale.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "instrument_fixture.h"
#include "support/comma_locale.h"

namespace tarno::test {
namespace {

class CommaLocaleTest : public ::testing::Test {
protected:
    // The locale is switched before any thread of the handle exists.
    void SetUp() override {
        takeAllErrors();
        if (setCommaLocale() == nullptr) GTEST_SKIP() << "no German locale is installed";
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        takeAllErrors();
    }
};

TEST_F(CommaLocaleTest, TextsAndRepliesUseAFullStop) {
    char local[32];
    std::snprintf(local, sizeof local, "%.3f", 12.3456);
    ASSERT_STREQ(local, "12,346");  // the locale is really in force

    std::string reply = "OK";
    ScriptedTransport transport([&](const std::string&) { return std::vector<std::string>{reply + "\r\n"}; });
    transport.startReader();
    const TARNO_HANDLE handle = test::borrowHandle(transport);

    EXPECT_EQ(TARNO_SetPressure(handle, 12.3456f), RESULT_OK);
    EXPECT_EQ(TARNO_SetFlow(handle, 20), RESULT_OK);
    const SweepLaserParams sweep{1.5f, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(TARNO_SweepLaser(handle, &sweep), RESULT_OK);
    EXPECT_EQ(
        transport.lines(),
        (std::vector<std::string>{
            "SENSor:SETPressure 12.346", "SENSor:SETFlow 20.000000",
            "MEASure:SWEEPlaser 1.500000,2.000000,3,4.000000,5,6.000000,7,8.000000,9.000000,10.000000,11"}));

    reply = "a=1.5,a=-0.25";
    float first = 0, second = 0;
    EXPECT_EQ(TARNO_TEC_Laser(handle, &first, &second), RESULT_OK);
    EXPECT_EQ(first, 1.5f);
    EXPECT_EQ(second, -0.25f);

    reply = "a=1,5,a=2";  // a comma is a field separator, never a decimal point
    EXPECT_EQ(TARNO_TEC_Adm(handle, &first, &second), RESULT_REJECTED);
    EXPECT_EQ(first, 1.0f);
    EXPECT_EQ(second, -0.25f);
}

}  // namespace
}  // namespace tarno::test
