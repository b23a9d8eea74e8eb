// The measurement procedure as an application runs it over TCP, against a
// peer that answers as the instrument does: the order of the lines on the
// wire, what each call delivers, and what a refusal midway leaves behind.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/library_test.h"
#include "support/loopback_peer.h"

namespace tarno::test {
namespace {

// Library calls travel over a loopback connection to a responder that gets each line and returns
// the reply. One test keeps state in the responder, so the caller has to poll as in a real run;
// the other feeds replies from a queue, so a call can be given one that does not belong to it.
// Both check result codes, caller storage and the error texts left behind, and the first also
// compares every line the peer received. The values of each parameter set differ from one another,
// so swapped fields show in the line.
const QtfScanParams kScan = {1, 2.5f, 3.25f, 4, 5.5f, 6, 7.75f, 8, 9};
const PeakSweepParams kSweep = {1.5f, 2.5f, 3, 4, 5, 6, 7, 8, 9, 10};
const OnPeakParams kOnPeak = {1, 0.5f, 2, 3, 4.25f, 5, 6, 7, 8, 9.875f};

// The number format belongs to the field, not to the value: whole numbers appear as "8.000" in one
// place and as "9" in another. The fractions used are exact in binary, so three decimals print
// them without rounding.
const char* const kScanLine = "MEASure:QTFScan 1.000,2.500,3.250,4.000,5.500,6.000,7.750,8.000,9";
const char* const kSweepLine = "MEASure:PEAKsweep 1.500,2.500,3,4,5,6.000,7.000,8.000,9.000,10";
const char* const kOnPeakLine = "MEASure:ONPEak 1,0.500,2.000,3,4.250,5,6,7,8,9.875";

// A data line of 26 fields whose counter and timestamp follow the fetch.
std::string dataLine(int number) {
    // For number 2 this gives counter=2, timestamp=2000 and values 2.0 to 2.19. With 3 leading and
    // 3 trailing fields around the 20 values the line has 26; status drops to 0 from the third
    // fetch on.
    std::string line =
        "state=run,counter=" + std::to_string(number) + ",timestamp=" + std::to_string(1000 * number);
    for (int i = 0; i < 20; ++i) line += ",v=" + std::to_string(number) + "." + std::to_string(i);
    return line + ",status=" + (number < 3 ? "1" : "0") + ",x=1,aux=2";
}

// An instrument running the procedure: a scan that is busy for two
// completion queries, a sweep busy for one, data ready on every second
// readiness query.
class ProcedureInstrument {
public:
    LoopbackPeer::Responder responder() {
        // The line end is added here, so answer() deals in bare texts.
        return [this](const std::string& line) { return answer(line) + "\r\n"; };
    }

private:
    std::string answer(const std::string& line) {
        std::lock_guard<std::mutex> guard(mutex_);
        // The whole line is compared, so a wrongly formatted parameter falls through to the error
        // reply at the end and the call does not return RESULT_OK.
        if (line == kScanLine) {
            busy_ = 2;
            return "OK";
        }
        if (line == kSweepLine) {
            busy_ = 1;
            return "OK";
        }
        // The old value is tested before the decrement: busy_ = 2 answers "0", "0", "1". Further
        // queries take it below zero and still answer "1" until a new scan or sweep sets it.
        if (line == "MEASure:COMPlete?") return busy_-- > 0 ? "0" : "1";
        if (line == "MEASURE:QFIT?") return "f_center=12500.5,FWH=3.25,Q=2100";
        // Incremented before the test, so the first query answers "0" and the second "1". The
        // count runs on across fetches.
        if (line == "MEASure:ISDAta?") return (++readiness_ % 2 == 0) ? "1" : "0";
        if (line == "MEASure:FETChdata?") return dataLine(++fetches_);
        if (line == kOnPeakLine || line == "MEASure:STOP" || line == "MEASure:IDLE") return "OK";
        return "ERROR unknown command";
    }

    std::mutex mutex_;
    int busy_ = 0;
    int readiness_ = 0;
    int fetches_ = 0;
};

class ProcedureSequenceTest : public LibraryTest {
protected:
    // Returns void because ASSERT_NE needs it; a failed assertion leaves only this function, not
    // the test that called it.
    void open(LoopbackPeer::Responder respond) {
        PeerScript script;
        script.respond = std::move(respond);
        peer_ = std::make_unique<LoopbackPeer>(script);
        handle_ = TARNO_open_socket("127.0.0.1", peer_->port());
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        // The handle is closed while the peer still exists: peer_ is destroyed with the fixture,
        // after TearDown.
        TARNO_close_handle(handle_);
        LibraryTest::TearDown();
    }
    // Polls until the instrument reports 1; returns the values read.
    std::vector<int32_t> pollUntilCompleted() {
        std::vector<int32_t> values;
        // The limit turns an instrument that never reports 1 into a failed comparison instead of
        // an endless loop.
        for (int i = 0; i < 10; ++i) {
            // A value no reply here contains: if the call succeeds without storing anything, -7
            // shows up in the list.
            int32_t completed = -7;
            EXPECT_EQ(TARNO_IsCompleted(handle_, &completed), RESULT_OK);
            values.push_back(completed);
            if (completed == 1) break;
        }
        return values;
    }

    std::unique_ptr<LoopbackPeer> peer_;
    TARNO_HANDLE handle_ = nullptr;
};

TEST_F(ProcedureSequenceTest, ScanFitSweepAndDataOnThePeakInOrder) {
    ProcedureInstrument instrument;
    open(instrument.responder());

    ASSERT_EQ(TARNO_QTFScan(handle_, &kScan), RESULT_OK);
    EXPECT_EQ(pollUntilCompleted(), (std::vector<int32_t>{0, 0, 1}));
    QfitRecord fit = {-1, -1, -1};
    ASSERT_EQ(TARNO_QFIT(handle_, &fit), RESULT_OK);
    EXPECT_EQ(fit.f_center, 12500.5f);
    EXPECT_EQ(fit.FWH, 3.25f);
    EXPECT_EQ(fit.Q, 2100.0f);

    ASSERT_EQ(TARNO_PeakSweep(handle_, &kSweep), RESULT_OK);
    EXPECT_EQ(pollUntilCompleted(), (std::vector<int32_t>{0, 1}));

    ASSERT_EQ(TARNO_OnPeak(handle_, &kOnPeak), RESULT_OK);
    std::vector<FetchDataRecord> records;
    // Three records take six queries, since every second one reports data; the limit of ten ends
    // the loop if data stays away.
    for (int query = 0; query < 10 && records.size() < 3; ++query) {
        int32_t ready = -7;
        ASSERT_EQ(TARNO_IsData(handle_, &ready), RESULT_OK);
        if (ready != 1) continue;
        FetchDataRecord record;
        // Filled with non-zero bytes so that the terminator checked after "run" can only come from
        // the call.
        std::memset(&record, 0x5a, sizeof record);
        ASSERT_EQ(TARNO_FetchData(handle_, &record), RESULT_OK);
        records.push_back(record);
    }
    ASSERT_EQ(records.size(), 3u);
    ASSERT_EQ(TARNO_Stop(handle_), RESULT_OK);
    ASSERT_EQ(TARNO_Idle(handle_), RESULT_OK);

    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const FetchDataRecord& record = records[static_cast<size_t>(n - 1)];
        EXPECT_EQ(std::string(record.state, 3), "run");
        EXPECT_EQ(record.state[3], '\0');
        EXPECT_EQ(record.counter, n);
        EXPECT_EQ(record.timestamp, 1000 * n);
        EXPECT_EQ(record.values[0], static_cast<float>(n));
        // Parsed from the same text the instrument sends, since 1.19 has no exact float and a
        // double literal would not compare equal.
        EXPECT_EQ(record.values[19], std::stof(std::to_string(n) + ".19"));
        EXPECT_EQ(record.status, n < 3 ? 1 : 0);
        EXPECT_EQ(record.auxStatus, 2);
    }
    // The polling shows on the wire: three completion queries after the scan, two after the sweep,
    // and two readiness queries before each fetch. A call that sent an extra line or skipped one
    // would break the match.
    const std::vector<std::string> expected = {
        kScanLine,         "MEASure:COMPlete?",  "MEASure:COMPlete?",  "MEASure:COMPlete?",
        "MEASURE:QFIT?",   kSweepLine,           "MEASure:COMPlete?",  "MEASure:COMPlete?",
        kOnPeakLine,       "MEASure:ISDAta?",    "MEASure:ISDAta?",    "MEASure:FETChdata?",
        "MEASure:ISDAta?", "MEASure:ISDAta?",    "MEASure:FETChdata?", "MEASure:ISDAta?",
        "MEASure:ISDAta?", "MEASure:FETChdata?", "MEASure:STOP",       "MEASure:IDLE",
    };
    EXPECT_EQ(peer_->lines(), expected);
    EXPECT_TRUE(takeAllErrors().empty());
}

// Caller storage of every kind, filled with a marker before each call.
struct Storage {
    int32_t integer;
    float first, second;
    char text[TARNO_TEXT_CAPACITY];
    FetchDataRecord data;
    PeripheryRecord periphery;
    QfitRecord qfit;
    TrackPeakRecord track;
    InfoRecord info;
};

void mark(Storage& storage) {
    // Filling by bytes also covers the padding between members, which the memcmp in unchanged()
    // reads; setting members one by one would leave it undefined.
    std::memset(&storage, 0x5a, sizeof storage);
}

bool unchanged(const Storage& storage) {
    Storage marked;
    mark(marked);
    return std::memcmp(&storage, &marked, sizeof storage) == 0;
}

// One row of the midway test: the call to make, the reply it is given, and the code, text and
// storage that must result.
struct MidwayCase {
    const char* what;
    // A plain function pointer, so the lambdas put here cannot capture; they reach their
    // parameters through the constants above or build them inside.
    int32_t (*call)(TARNO_HANDLE, Storage&);
    std::string reply;  // what the instrument answered instead
    int32_t result;
    std::string failureText;                        // empty: none
    // Rows that leave this out demand storage untouched to the last byte; rows where the call
    // succeeds and stores something bring their own check.
    bool (*delivered)(const Storage&) = unchanged;  // the storage afterwards
};

// Expected texts are a command's name, this suffix and the reply as received. Scan, sweep and
// on-peak have their whole line with its parameters in place of a short name.
const std::string kSuffix = " command execute failed. Received message is: ";
// The field counts decide which mix-ups are noticed: this has three fields, kTrack two and
// kPeriphery twelve. A fit query refuses kTrack and a periphery query refuses kFit as too short,
// while a peak track query accepts kFit.
const std::string kFit = "f_center=12500,FWH=0,Q=2100";
const std::string kTrack = "dc_setpoint_peak=110,signal_peak=10";
const std::string kPeriphery =
    "State=0,counter_sweep=0,timestamp=0,setpoint_f=0,P_Pr_CTL=720,S_Flow_CTL=0,T_Flow_CTL=0,T_Laser_TEC=0,"
    "I_laser_TEC=0,T_Tube_TEC=0,AH_ADM=20000,T_ADM=0";

std::vector<MidwayCase> midwayCases() {
    auto completed = [](TARNO_HANDLE h, Storage& s) { return TARNO_IsCompleted(h, &s.integer); };
    auto fit = [](TARNO_HANDLE h, Storage& s) { return TARNO_QFIT(h, &s.qfit); };
    auto track = [](TARNO_HANDLE h, Storage& s) { return TARNO_TrackPeak(h, 3, &s.track); };
    auto fetch = [](TARNO_HANDLE h, Storage& s) { return TARNO_FetchData(h, &s.data); };
    auto periphery = [](TARNO_HANDLE h, Storage& s) { return TARNO_Periphery(h, &s.periphery); };
    auto info = [](TARNO_HANDLE h, Storage& s) { return TARNO_Info(h, &s.info); };
    auto warmup = [](TARNO_HANDLE h, Storage& s) { return TARNO_WarmUp(h, &s.integer); };
    auto isData = [](TARNO_HANDLE h, Storage& s) { return TARNO_IsData(h, &s.integer); };
    auto tec = [](TARNO_HANDLE h, Storage& s) { return TARNO_TEC_Laser(h, &s.first, &s.second); };
    auto config = [](TARNO_HANDLE h, Storage& s) { return TARNO_GetConfig(h, "speed", s.text); };
    auto scan = [](TARNO_HANDLE h, Storage&) { return TARNO_QTFScan(h, &kScan); };
    auto sweep = [](TARNO_HANDLE h, Storage&) { return TARNO_PeakSweep(h, &kSweep); };
    auto onPeak = [](TARNO_HANDLE h, Storage&) { return TARNO_OnPeak(h, &kOnPeak); };
    auto laser = [](TARNO_HANDLE h, Storage&) {
        const SweepLaserParams params = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -11};
        return TARNO_SweepLaser(h, &params);
    };
    return {
        {"completion answered OK", completed, "OK", RESULT_REJECTED, "Complete" + kSuffix + "OK"},
        {"completion refused", completed, "ERROR busy", RESULT_REJECTED, "Complete" + kSuffix + "ERROR busy"},
        {"completion answered a fit", completed, kFit, RESULT_REJECTED, "Complete" + kSuffix + kFit},
        {"fit answered a completion", fit, "1", RESULT_REJECTED, "QFit" + kSuffix + "1"},
        {"fit answered a peak track", fit, kTrack, RESULT_REJECTED, "QFit" + kSuffix + kTrack},
        {"fit refused", fit, "ERROR 7", RESULT_REJECTED, "QFit" + kSuffix + "ERROR 7"},
        {"peak track answered OK", track, "OK", RESULT_REJECTED, "TrackPeak" + kSuffix + "OK"},
        // Fields are taken by position: a longer reply fills what it can.
        {"peak track answered a fit", track, kFit, RESULT_OK, "",
         [](const Storage& s) {
             // The first two values, 12500 and 0, land in the two track fields under their foreign
             // names, and the third is ignored.
             return s.track.dc_setpoint_peak == 12500.0f && s.track.signal_peak == 0.0f;
         }},
        {"data answered a periphery line", fetch, kPeriphery, RESULT_REJECTED,
         "FetchData" + kSuffix + kPeriphery},
        {"data answered OK", fetch, "OK", RESULT_REJECTED, "FetchData" + kSuffix + "OK"},
        {"periphery answered a fit", periphery, kFit, RESULT_REJECTED, "Periphery" + kSuffix + kFit},
        {"identity answered a TEC reading", info, "a=20,a=0", RESULT_REJECTED, "Info" + kSuffix + "a=20,a=0"},
        {"warm-up answered a fit", warmup, kFit, RESULT_REJECTED, "Warmup" + kSuffix + kFit},
        {"readiness answered OK", isData, "OK", RESULT_REJECTED, "IsData" + kSuffix + "OK"},
        {"TEC answered OK", tec, "OK", RESULT_REJECTED, "TEC" + kSuffix + "OK"},
        {"TEC answered one field", tec, "a=20", RESULT_REJECTED, "TEC" + kSuffix + "a=20"},
        // Any reply that is not an error reply is a configuration value.
        {"configuration answered OK", config, "OK", RESULT_OK, "",
         [](const Storage& s) { return std::strcmp(s.text, "OK") == 0; }},
        {"configuration refused", config, "ERROR no key", RESULT_REJECTED,
         "GetConfig" + kSuffix + "ERROR no key"},
        {"scan answered a completion", scan, "1", RESULT_REJECTED, kScanLine + kSuffix + "1"},
        {"sweep refused", sweep, "ERROR range", RESULT_REJECTED, kSweepLine + kSuffix + "ERROR range"},
        {"on-peak answered ok", onPeak, "ok", RESULT_REJECTED, kOnPeakLine + kSuffix + "ok"},
        {"laser sweep answered 0", laser, "0", RESULT_REJECTED, "SweepLaser" + kSuffix + "0"},
    };
}

// Each call gets a reply meant for another command or a refusal: it returns
// its code, leaves one text and its storage as the reader leaves it, and the
// next call on the handle gets its own reply.
TEST_F(ProcedureSequenceTest, AWrongReplyMidwayLeavesOneTextAndTheNextCallGetsItsOwnReply) {
    struct Replies {
        // The test refills the queue and the peer's responder takes from it, so both hold the
        // mutex while they touch it.
        std::mutex mutex;
        std::deque<std::string> queue;
    } replies;
    open([&replies](const std::string&) {
        std::lock_guard<std::mutex> guard(replies.mutex);
        // Wrapped in std::string because both returns of the lambda must deduce the same type. A
        // line sent beyond the scripted replies gets this refusal instead of no answer.
        if (replies.queue.empty()) return std::string("ERROR nothing scripted\r\n");
        std::string reply = replies.queue.front() + "\r\n";
        replies.queue.pop_front();
        return reply;
    });
    for (const MidwayCase& c : midwayCases()) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> guard(replies.mutex);
            // The first reply is for the call under test, the "1" for the completion query after
            // it. A call that sent two lines would use up the "1", and the query would then be
            // refused. Assigning also drops anything an earlier case left.
            replies.queue = {c.reply, "1"};
        }
        Storage storage;
        mark(storage);
        EXPECT_EQ(c.call(handle_, storage), c.result);
        EXPECT_TRUE(c.delivered(storage));
        const std::vector<std::string> expectedTexts =
            c.failureText.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.failureText};
        // The texts are taken before the next call, so the check at the end of the loop sees only
        // what that call left.
        EXPECT_EQ(takeAllErrors(), expectedTexts);
        int32_t completed = -7;
        // Shows that the wrong reply was used up by its own call: were it still waiting, this
        // query would get it instead of the "1".
        EXPECT_EQ(TARNO_IsCompleted(handle_, &completed), RESULT_OK);
        EXPECT_EQ(completed, 1);
        EXPECT_TRUE(takeAllErrors().empty());
    }
}

}  // namespace
}  // namespace tarno::test
