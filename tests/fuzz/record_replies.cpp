// The reply parsers that fill a caller's record (data line, periphery line,
// identity, resonance fit, peak tracking, TEC reading) on arbitrary replies.
// Each record sits between guard bytes: nothing may be written outside it;
// an error reply or one with too few fields leaves it untouched; the command
// object and the exported function agree on acceptance.

#include <cstdint>
#include <cstring>
#include <string>

#include "commands/data_record_commands.h"
#include "commands/float_reading_commands.h"
#include "reply_fuzzing.h"
#include "tarno.h"

using namespace tarno;
using namespace tarno::fuzz;

namespace {

// The command object fills one fenced record, then the exported function a
// second one; fields is how many the class reads.
template <class Command, class Record, class Call>
void checkRecordParser(const std::string& reply, std::string_view word, size_t fields, Call&& call) {
    FencedRecord<Record> direct;
    const bool accepted = judged<Command>(reply, word, direct.template as<Record>());
    FUZZ_CHECK(direct.guardsIntact());
    if (isErrorReply(reply) || fieldCount(reply) < fields) {
        FUZZ_CHECK(!accepted);
        FUZZ_CHECK(direct.untouched());
    }
    if (!arrivesAsOneReply(reply)) return;
    FencedRecord<Record> viaHandle;
    const bool called = calledWith(
        reply, word, [&](TARNO_HANDLE handle) { return call(handle, viaHandle.template as<Record>()); });
    FUZZ_CHECK(viaHandle.guardsIntact());
    FUZZ_CHECK(called == accepted);
    FUZZ_CHECK(std::memcmp(direct.data(), viaHandle.data(), sizeof(Record)) == 0);
}

// The TEC readings go to two separate floats.
void checkTecParser(const std::string& reply) {
    Fenced<sizeof(float)> first;
    Fenced<sizeof(float)> second;
    const bool accepted = judged<TecCommand>(reply, "TEC", first.as<float>(), second.as<float>());
    FUZZ_CHECK(first.guardsIntact() && second.guardsIntact());
    if (isErrorReply(reply) || fieldCount(reply) < 2) {
        FUZZ_CHECK(!accepted);
        FUZZ_CHECK(first.untouched() && second.untouched());
    }
    if (!arrivesAsOneReply(reply)) return;
    Fenced<sizeof(float)> handleFirst;
    Fenced<sizeof(float)> handleSecond;
    FUZZ_CHECK(calledWith(reply, "TEC", [&](TARNO_HANDLE handle) {
                   return TARNO_TEC_Tube(handle, handleFirst.as<float>(), handleSecond.as<float>());
               }) == accepted);
    FUZZ_CHECK(handleFirst.guardsIntact() && handleSecond.guardsIntact());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(asText(data, size));
    checkRecordParser<FetchDataCommand, FetchDataRecord>(reply, "FetchData", 26, TARNO_FetchData);
    checkRecordParser<PeripheryCommand, PeripheryRecord>(reply, "Periphery", 12, TARNO_Periphery);
    checkRecordParser<InfoCommand, InfoRecord>(reply, "Info", 8, TARNO_Info);
    checkRecordParser<QfitCommand, QfitRecord>(reply, "QFit", 3, TARNO_QFIT);
    checkRecordParser<TrackPeakCommand, TrackPeakRecord>(
        reply, "TrackPeak", 2,
        [](TARNO_HANDLE handle, TrackPeakRecord* record) { return TARNO_TrackPeak(handle, 7, record); });
    checkTecParser(reply);
    return 0;
}
