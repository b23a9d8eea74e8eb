// How arguments are written into command texts, and the arguments refused
// before anything is sent: null pointers and texts holding a line break.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "instrument_fixture.h"

namespace tarno::test {
namespace {

using ArgumentTest = InstrumentTest;

// Runs tables of calls against the fixture's handle and compares the command lines that come out.
// The first table pins how numbers and texts are formatted, the second passes null pointers, and
// the third passes texts holding CR or LF. In the last two the call must fail with nothing sent,
// so those tests also look at the recorded lines and the queued errors. Each table row carries its
// call as a std::function, which lets some rows capture locals of the test.
struct Sent {
    const char* what;
    std::function<int32_t(TARNO_HANDLE)> call;
    std::string text;
};

// Each case makes one call and compares the last line sent with the full expected text. The
// expected strings are written out by hand rather than built with printf, so a change of locale or
// formatting code can't alter both sides at once.
TEST_F(ArgumentTest, NumbersAndTextsAreWrittenAsPrintfWritesThemInTheCLocale) {
    const Sent cases[] = {
        {"%.3f rounds half up", [](TARNO_HANDLE h) { return TARNO_SetPressure(h, 12.3456f); },
         "SENSor:SETPressure 12.346"},
        {"%.3f keeps the sign of a value rounded to zero",
         [](TARNO_HANDLE h) { return TARNO_SetPressure(h, -0.0004f); }, "SENSor:SETPressure -0.000"},
        {"%.3f rounds 0.0005 up", [](TARNO_HANDLE h) { return TARNO_StartLaser(h, 0.0005f); },
         "SENSor:STARtlaser 0.001"},
        {"%.3f of a large value", [](TARNO_HANDLE h) { return TARNO_StartLaser(h, 1e10f); },
         "SENSor:STARtlaser 10000000000.000"},
        {"%f has six decimals", [](TARNO_HANDLE h) { return TARNO_SetFlow(h, 0.0005f); },
         "SENSor:SETFlow 0.000500"},
        {"%f of a negative value", [](TARNO_HANDLE h) { return TARNO_SetFlow(h, -2.25f); },
         "SENSor:SETFlow -2.250000"},
        {"%.3f of a NaN", [](TARNO_HANDLE h) { return TARNO_SetPressure(h, std::nanf("")); },
         "SENSor:SETPressure nan"},
        {"%.3f of a NaN with the sign bit keeps the sign",
         [](TARNO_HANDLE h) { return TARNO_SetPressure(h, -std::nanf("")); }, "SENSor:SETPressure -nan"},
        {"%f of a negative NaN", [](TARNO_HANDLE h) { return TARNO_SetFlow(h, -std::nanf("")); },
         "SENSor:SETFlow -nan"},
        {"%f of an infinity", [](TARNO_HANDLE h) { return TARNO_SetFlow(h, -HUGE_VALF); },
         "SENSor:SETFlow -inf"},
        {"unsigned of the bit pattern of -1",
         [](TARNO_HANDLE h) { return TARNO_SetPumpSpeed(h, static_cast<uint32_t>(-1)); },
         "SENSor:PUMPspeed 4294967295"},
        {"decimal of the most negative int32",
         [](TARNO_HANDLE h) { return TARNO_HeatEnable(h, std::numeric_limits<int32_t>::min()); },
         "SENSor:HEATenable -2147483648"},
        {"decimal zero", [](TARNO_HANDLE h) { return TARNO_Token(h, 0); }, "SYSTem:TOKEn 0"},
        {"purge arguments in order", [](TARNO_HANDLE h) { return TARNO_StartPurge(h, -1, 0, 2147483647); },
         "SENSor:PURGe -1,0,2147483647"},
        {"track peak beyond seven characters is sent in full",
         [](TARNO_HANDLE h) {
             // Left uninitialised because it is just a place for a result; the case looks at the
             // command text and never reads the record. The argument has eight digits, one more
             // than the seven named in the title.
             TrackPeakRecord record;
             return TARNO_TrackPeak(h, 12345678, &record);
         },
         "MEASure:TRACkpeak? 12345678"},
        {"empty network text ends in the blank", [](TARNO_HANDLE h) { return TARNO_SetIPAddress(h, ""); },
         "SYSTem:NEWIp "},
        {"empty key ends in the blank",
         [](TARNO_HANDLE h) {
             char buffer[TARNO_TEXT_CAPACITY];
             return TARNO_GetConfig(h, "", buffer);
         },
         "SYSTem:CONFig? "},
        {"text passed through unchanged", [](TARNO_HANDLE h) { return TARNO_SetIPDNS(h, " a,b=c? "); },
         "SYSTem:NEWDns  a,b=c? "},
        {"sweep laser: %f for floats, decimal for integers",
         [](TARNO_HANDLE h) {
             // Fields 3, 5, 7 and 11 are integers and print without decimals; the others print
             // with six. With six decimals 0.0005f stays 0.000500, where the three-decimal
             // commands would round it to 0.001.
             const SweepLaserParams params{0.0005f, -1.5f, -7, 1e6f, 0, 0.1f, 2, 3, 4, 5, 6};
             return TARNO_SweepLaser(h, &params);
         },
         "MEASure:SWEEPlaser 0.000500,-1.500000,-7,1000000.000000,0,0.100000,2,3.000000,4.000000,5.000000,6"},
        {"qtf scan rounds each float",
         [](TARNO_HANDLE h) {
             // Rounding works on the stored float, not on the decimal in the source. 0.0005f is
             // stored slightly above 0.0005 and gives 0.001, while 1.0005f is stored slightly
             // below 1.0005 and gives 1.000. -0.0004f rounds to zero but keeps its sign.
             const QtfScanParams params{0.0005f, -0.0004f, 1.0005f, 2, 3, 4, 5, 6, -9};
             return TARNO_QTFScan(h, &params);
         },
         "MEASure:QTFScan 0.001,-0.000,1.000,2.000,3.000,4.000,5.000,6.000,-9"},
        {"on peak: fields in record order",
         [](TARNO_HANDLE h) {
             // Fields 2, 3, 5 and 10 are floats with three decimals, the rest integers. The
             // distinct values make two swapped fields visible.
             const OnPeakParams params{-1, 1.25f, 2, -4, 0.0626f, 6, 7, 8, 9, -10};
             return TARNO_OnPeak(h, &params);
         },
         "MEASure:ONPEak -1,1.250,2.000,-4,0.063,6,7,8,9,-10.000"},
        {"peak sweep: fields in record order",
         [](TARNO_HANDLE h) {
             // The layout differs from the on-peak record although both have ten fields and 40
             // bytes: here 1, 2 and 6 to 9 are floats, and 3, 4, 5 and 10 are integers.
             const PeakSweepParams params{-1.5f, 0, -3, 0, 5, 6.5f, 7, 8, 9, -10};
             return TARNO_PeakSweep(h, &params);
         },
         "MEASure:PEAKsweep -1.500,0.000,-3,0,5,6.500,7.000,8.000,9.000,-10"},
    };
    for (const Sent& c : cases) {
        // The result is ignored on purpose, since the queries in the table get a reply that they
        // refuse after their text has gone out.
        c.call(handle());
        EXPECT_EQ(lastLine(), c.text) << c.what;
    }
    takeAllErrors();  // replies of OK to queries are refused; only the texts matter here
}

// A call with the null pointer built into it; the handle passed in is a valid one, so a failure
// comes from the argument.
struct NullArgument {
    const char* function;
    std::function<int32_t(TARNO_HANDLE)> call;
};

// A null argument gives RESULT_FAILED alone: no command goes out and no error text is queued,
// unlike a text with a line break, which does queue one.
TEST_F(ArgumentTest, ANullPointerFailsAtOnceWithNothingSentAndNoText) {
    // Serves as the valid half of the TEC pairs whose other pointer is null. It must still be 0 at
    // the end, so a call may not fill one result before it notices that the other is missing.
    float value = 0;
    char buffer[TARNO_TEXT_CAPACITY];
    const NullArgument cases[] = {
        {"IsData", [](TARNO_HANDLE h) { return TARNO_IsData(h, nullptr); }},
        {"FetchData", [](TARNO_HANDLE h) { return TARNO_FetchData(h, nullptr); }},
        {"Periphery", [](TARNO_HANDLE h) { return TARNO_Periphery(h, nullptr); }},
        {"QTFScan", [](TARNO_HANDLE h) { return TARNO_QTFScan(h, nullptr); }},
        {"IsCompleted", [](TARNO_HANDLE h) { return TARNO_IsCompleted(h, nullptr); }},
        {"QFIT", [](TARNO_HANDLE h) { return TARNO_QFIT(h, nullptr); }},
        {"OnPeak", [](TARNO_HANDLE h) { return TARNO_OnPeak(h, nullptr); }},
        {"SweepLaser", [](TARNO_HANDLE h) { return TARNO_SweepLaser(h, nullptr); }},
        {"TEC_Laser first", [&](TARNO_HANDLE h) { return TARNO_TEC_Laser(h, nullptr, &value); }},
        {"TEC_Adm second", [&](TARNO_HANDLE h) { return TARNO_TEC_Adm(h, &value, nullptr); }},
        {"TEC_Tube both", [](TARNO_HANDLE h) { return TARNO_TEC_Tube(h, nullptr, nullptr); }},
        {"GetIPAddress", [](TARNO_HANDLE h) { return TARNO_GetIPAddress(h, nullptr); }},
        {"SetIPAddress", [](TARNO_HANDLE h) { return TARNO_SetIPAddress(h, nullptr); }},
        {"GetIPGateway", [](TARNO_HANDLE h) { return TARNO_GetIPGateway(h, nullptr); }},
        {"SetIPGateway", [](TARNO_HANDLE h) { return TARNO_SetIPGateway(h, nullptr); }},
        {"GetIPDNS", [](TARNO_HANDLE h) { return TARNO_GetIPDNS(h, nullptr); }},
        {"SetIPDNS", [](TARNO_HANDLE h) { return TARNO_SetIPDNS(h, nullptr); }},
        {"GetDHCPStatus", [](TARNO_HANDLE h) { return TARNO_GetDHCPStatus(h, nullptr); }},
        {"Info", [](TARNO_HANDLE h) { return TARNO_Info(h, nullptr); }},
        {"Status", [](TARNO_HANDLE h) { return TARNO_Status(h, nullptr); }},
        {"WarmUp", [](TARNO_HANDLE h) { return TARNO_WarmUp(h, nullptr); }},
        {"GetConfig key", [&](TARNO_HANDLE h) { return TARNO_GetConfig(h, nullptr, buffer); }},
        {"GetConfig buffer", [](TARNO_HANDLE h) { return TARNO_GetConfig(h, "speed", nullptr); }},
        {"PeakSweep", [](TARNO_HANDLE h) { return TARNO_PeakSweep(h, nullptr); }},
        {"TrackPeak", [](TARNO_HANDLE h) { return TARNO_TrackPeak(h, 1, nullptr); }},
    };
    for (const NullArgument& c : cases) EXPECT_EQ(c.call(handle()), RESULT_FAILED) << c.function;
    // One check after the loop covers all the cases, because a line sent by any of them would
    // still be in the list.
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(takeAllErrors().empty());
    EXPECT_EQ(value, 0);
}

// Keeps the text apart from the call, so the test can repeat the same call with a null handle.
// word is what the expected error starts with.
struct BrokenText {
    const char* text;
    std::function<int32_t(TARNO_HANDLE, const char*)> call;
    const char* word;
};

// Commands end in CR LF, so a break inside an argument would end the line early and turn the
// remainder into a command of its own, as MEASure:STOP would be in the first case. The cases cover
// CR LF in the middle, a trailing LF, a lone CR and an LF inside a config key.
TEST_F(ArgumentTest, ATextWithALineBreakIsRefusedBeforeAnythingIsSent) {
    // Preset so that the end of the test can show that the refused TARNO_GetConfig left the
    // caller's buffer alone.
    char buffer[TARNO_TEXT_CAPACITY] = "keep";
    const BrokenText cases[] = {
        {"1.2.3.4\r\nMEASure:STOP", TARNO_SetIPAddress, "SYSTem:NEWIp"},
        {"10.0.0.1\n", TARNO_SetIPGateway, "SYSTem:NEWGw"},
        {"\r", TARNO_SetIPDNS, "SYSTem:NEWDns"},
        {"speed\nSYSTem:IP?",
         [&](TARNO_HANDLE h, const char* key) { return TARNO_GetConfig(h, key, buffer); }, "SYSTem:CONFig?"},
    };
    for (const BrokenText& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(c.call(handle(), c.text), RESULT_FAILED);
        // The message names the command word without the refused text. Taking the errors here also
        // empties the queue, which the null-handle check below relies on.
        EXPECT_EQ(takeAllErrors(),
                  std::vector<std::string>{std::string(c.word) +
                                           " refused: the text contains a line break (CR or LF)"});
        EXPECT_EQ(c.call(nullptr, c.text), RESULT_FAILED);  // a null handle still pushes nothing
        EXPECT_TRUE(takeAllErrors().empty());
    }
    EXPECT_TRUE(lines().empty());
    EXPECT_STREQ(buffer, "keep");

    // The handle stays in step: the next command gets its own reply.
    reply = "OK";
    EXPECT_EQ(TARNO_SetIPAddress(handle(), "1.2.3.4"), RESULT_OK);
    // The list was empty before this call, so exactly one entry also proves that no remainder of a
    // refused text was sent late.
    EXPECT_EQ(lines(), std::vector<std::string>{"SYSTem:NEWIp 1.2.3.4"});
}

}  // namespace
}  // namespace tarno::test
