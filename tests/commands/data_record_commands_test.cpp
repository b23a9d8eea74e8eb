// Data lines, periphery lines and the instrument's identity read into their
// records: by position, with the partial-write rules of a refusal.

#include "commands/data_record_commands.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "record_slots.h"
#include "reply_parsing.h"

namespace tarno::test {
namespace {

// ---- FetchDataRecord ----------------------------------------------------

std::vector<std::string> dataFields() {
    // Position is what counts in this list. The base line has 26 fields, and the tests below name
    // them by index: 0 state, 1 counter, 2 timestamp, 3 to 22 the values, 23 to 25 the last three.
    std::vector<std::string> fields = {"state=run", "counter=7", "timestamp=1234567890123"};
    // Gives v=0.5 at position 3 up to v=19.5 at position 22. Each value is different, so a shift
    // by one field shows, and each is exact in a float, so it can be compared with EXPECT_EQ.
    for (int i = 0; i < 20; ++i) fields.push_back("v=" + std::to_string(i) + ".5");
    fields.insert(fields.end(), {"status=1", "x=1", "aux=2"});
    return fields;
}

// Replaces one field and leaves the other 25 in place. A position past the end throws from at()
// instead of quietly testing an unchanged line.
std::vector<std::string> dataFieldsWith(size_t position, const std::string& field) {
    std::vector<std::string> fields = dataFields();
    fields.at(position) = field;
    return fields;
}

// In the order the command writes them; field 24 has no slot.
std::vector<Slot> dataSlots() {
    // Slot n belongs to reply field n up to status, which is 23 in both. After that the numbering
    // parts: auxStatus is reply field 25 but slot 24. The sizes are bytes in the record and must
    // follow its layout.
    std::vector<Slot> slots = {{offsetof(FetchDataRecord, state), 20},
                               {offsetof(FetchDataRecord, counter), 4},
                               {offsetof(FetchDataRecord, timestamp), 8}};
    // Value i lies 4 * i bytes into the array, so values[19] starts 76 bytes in and is slot 22.
    for (size_t i = 0; i < 20; ++i) slots.push_back({offsetof(FetchDataRecord, values) + 4 * i, 4});
    slots.push_back({offsetof(FetchDataRecord, status), 4});
    slots.push_back({offsetof(FetchDataRecord, auxStatus), 4});
    return slots;
}

// The record starts from the byte pattern, not from zero, so bytes the command never writes match
// those of the other patterned records and whole records can be compared with sameBytes.
FetchDataRecord parsedDataLine() {
    FetchDataRecord record = patterned<FetchDataRecord>();
    EXPECT_TRUE(parse<FetchDataCommand>(joined(dataFields()), "FetchData", &record));
    return record;
}

TEST(FetchDataCommand, FillsEveryFieldByPosition) {
    const FetchDataRecord record = parsedDataLine();
    // The comparison covers all 20 bytes. Since the record was filled with 0x5a, the 17 zeros
    // after "run" can only be there because the parse wrote them.
    EXPECT_EQ(std::string(record.state, 20), std::string("run") + std::string(17, '\0'));
    EXPECT_EQ(record.counter, 7);
    // This number is far above the int32 limit of 2147483647, so a timestamp cut to 32 bits
    // anywhere on the way would fail here.
    EXPECT_EQ(record.timestamp, 1234567890123);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(record.values[i], i + 0.5f) << i;
    EXPECT_EQ(record.status, 1);
    EXPECT_EQ(record.auxStatus, 2);
}

// State is checked before it is stored: a bad one leaves even its own 20 bytes old.
// PeripheryCommand and InfoCommand behave differently and zero the array of a bad text field.
TEST(FetchDataCommand, RefusesWithoutWritingWhenFieldsAreMissingOrTheStateIsBad) {
    std::vector<std::string> tooFew = dataFields();
    tooFew.pop_back();
    // The second reply carries all 26 fields after the word ERROR, so it is refused for its
    // beginning and not for its field count. The last four have enough fields and fail on state
    // alone: one character too many, no equals sign, no value, no key.
    const std::string replies[] = {
        "ERROR",
        "ERROR " + joined(dataFields()),
        "",
        joined(tooFew),                                          // 25 fields
        joined(dataFieldsWith(0, "s=" + std::string(21, 'a'))),  // 21 characters
        joined(dataFieldsWith(0, "state")),
        joined(dataFieldsWith(0, "state=")),
        joined(dataFieldsWith(0, "=run")),
    };
    for (const std::string& reply : replies) {
        const FetchDataRecord before = patterned<FetchDataRecord>();
        // The copy is parsed into while the original stays for the byte comparison, which also
        // covers any member the test does not name.
        FetchDataRecord record = before;
        EXPECT_FALSE(parse<FetchDataCommand>(reply, "FetchData", &record)) << reply;
        EXPECT_TRUE(sameBytes(record, before)) << reply;
    }
}

// Fields are converted and stored one at a time from the left, and the first failure ends the
// parse. With field 7 bad, state, counter, timestamp and values[0] to values[3] are new, and
// values[4] onwards keep the pattern.
TEST(FetchDataCommand, ABadFieldKeepsItselfAndTheFieldsAfterItOld) {
    const FetchDataRecord parsed = parsedDataLine();
    // The forms are not a number, no equals sign, no value, no key, and a number above the largest
    // float, which is about 3.4e38.
    const std::string badForms[] = {"v=abc", "v", "v=", "=5", "v=1e39"};
    size_t form = 0;
    for (size_t field = 1; field <= 25; ++field) {
        if (field == 24) continue;  // never read
        // The forms rotate over the fields, with field 2 left out of the count: field 1 takes
        // "v=abc", field 3 "v", field 6 "v=1e39". In this order 1e39 reaches only float fields (6,
        // 11, 16 and 21). An integer conversion that stops at the first odd character, as
        // counter's does with "42abc", could read it as 1, so take care when reordering the list.
        const std::string bad = field == 2 ? "t=x" : badForms[form++ % std::size(badForms)];
        const std::string reply = joined(dataFieldsWith(field, bad));
        const FetchDataRecord before = patterned<FetchDataRecord>();
        FetchDataRecord record = before;
        EXPECT_FALSE(parse<FetchDataCommand>(reply, "FetchData", &record)) << reply;
        // Turns a reply position into a count of written slots. They are equal up to 23; when
        // field 25 is bad, the 24 slots from state to status are written, because field 24 has
        // none.
        const size_t written = field == 25 ? 24 : field;
        EXPECT_TRUE(sameBytes(record, partlyWritten(before, parsed, dataSlots(), written))) << reply;
    }
    // An int32 field refuses a number beyond its range.
    FetchDataRecord record = patterned<FetchDataRecord>();
    EXPECT_FALSE(parse<FetchDataCommand>(joined(dataFieldsWith(1, "c=3000000000")), "FetchData", &record));
    // Only slot 0, the state, was stored before counter was refused.
    EXPECT_TRUE(sameBytes(record, partlyWritten(patterned<FetchDataRecord>(), parsed, dataSlots(), 1)));
}

TEST(FetchDataCommand, AcceptsWhatTheConversionsAndTheFieldSplitAccept) {
    struct Case {
        std::string reply;
        // A plain function pointer, so the lambdas below cannot capture. That is why the check for
        // the twenty characters builds its own string instead of using the local one.
        bool (*check)(const FetchDataRecord&);
    };
    // One field more than the command needs, 27 in all, to show that 26 is a minimum and not an
    // exact count.
    std::vector<std::string> extra = dataFields();
    extra.push_back("extra=zzz");
    const std::string twentyCharacters(20, 'b');
    // Conversions skip leading spaces and stop at the first character that does not fit, so "
    // 42abc" gives 42. Repeated equals signs act as one, so "k==5" gives 5, and anything after a
    // second one is dropped, so "k=6=7" gives 6. Commas at either end of the line make no empty
    // fields. State is kept as text, inner space included, and may fill all 20 bytes.
    const Case cases[] = {
        {joined(dataFieldsWith(1, "c= 42abc")), [](const FetchDataRecord& r) { return r.counter == 42; }},
        {joined(dataFieldsWith(1, "c=-5")), [](const FetchDataRecord& r) { return r.counter == -5; }},
        {joined(dataFieldsWith(2, "t=3000000000")),
         [](const FetchDataRecord& r) { return r.timestamp == 3000000000; }},
        {joined(dataFieldsWith(3, "v=1.5e3")), [](const FetchDataRecord& r) { return r.values[0] == 1500; }},
        {joined(dataFieldsWith(22, "v= -0.25x")),
         [](const FetchDataRecord& r) { return r.values[19] == -0.25f; }},
        {joined(dataFieldsWith(23, "k==5")), [](const FetchDataRecord& r) { return r.status == 5; }},
        {joined(dataFieldsWith(23, "k=6=7")), [](const FetchDataRecord& r) { return r.status == 6; }},
        {joined(dataFieldsWith(24, "garbage")), [](const FetchDataRecord& r) { return r.auxStatus == 2; }},
        {joined(dataFieldsWith(24, "x=garbage")), [](const FetchDataRecord& r) { return r.auxStatus == 2; }},
        {joined(extra), [](const FetchDataRecord& r) { return r.auxStatus == 2; }},
        {",," + joined(dataFields()) + ",", [](const FetchDataRecord& r) { return r.counter == 7; }},
        {joined(dataFieldsWith(0, "s=" + twentyCharacters)),
         [](const FetchDataRecord& r) { return std::string(r.state, 20) == std::string(20, 'b'); }},
        {joined(dataFieldsWith(0, "s=a b")),
         [](const FetchDataRecord& r) { return std::string(r.state, 4) == std::string("a b\0", 4); }},
    };
    for (const Case& c : cases) {
        FetchDataRecord record = patterned<FetchDataRecord>();
        EXPECT_TRUE(parse<FetchDataCommand>(c.reply, "FetchData", &record)) << c.reply;
        EXPECT_TRUE(c.check(record)) << c.reply;
    }
    // Two commas in a row make one separator: "k=1,,k=2" is two fields.
    std::string doubled = joined(dataFields());
    doubled.replace(doubled.find(",counter"), 1, ",,");
    FetchDataRecord record = patterned<FetchDataRecord>();
    EXPECT_TRUE(parse<FetchDataCommand>(doubled, "FetchData", &record));
    // Comparing the whole record shows that no later field moved by one, which an empty field
    // between the commas would have caused.
    EXPECT_TRUE(sameBytes(record, parsedDataLine()));
}

// ---- PeripheryRecord ----------------------------------------------------

const std::vector<std::string> kPeripheryFields = {"State=0",         "counter_sweep=3", "timestamp=4",
                                                   "setpoint_f=5.5",  "P_Pr_CTL=720.25", "S_Flow_CTL=6.5",
                                                   "T_Flow_CTL=7.5",  "T_Laser_TEC=8.5", "I_laser_TEC=9.5",
                                                   "T_Tube_TEC=10.5", "AH_ADM=20000.5",  "T_ADM=11.5"};

// Changes a copy, so the shared constant stays intact for the tests that follow.
std::vector<std::string> peripheryFieldsWith(size_t position, const std::string& field) {
    std::vector<std::string> fields = kPeripheryFields;
    fields.at(position) = field;
    return fields;
}

// In reply order, which is the order the command writes them.
const std::vector<Slot> kPeripherySlots = {
    {offsetof(PeripheryRecord, State), 20},      {offsetof(PeripheryRecord, counter_sweep), 4},
    {offsetof(PeripheryRecord, timestamp), 4},   {offsetof(PeripheryRecord, setpoint_f), 4},
    {offsetof(PeripheryRecord, P_Pr_CTL), 4},    {offsetof(PeripheryRecord, S_Flow_CTL), 4},
    {offsetof(PeripheryRecord, T_Flow_CTL), 4},  {offsetof(PeripheryRecord, T_Laser_TEC), 4},
    {offsetof(PeripheryRecord, I_laser_TEC), 4}, {offsetof(PeripheryRecord, T_Tube_TEC), 4},
    {offsetof(PeripheryRecord, AH_ADM), 4},      {offsetof(PeripheryRecord, T_ADM), 4}};

PeripheryRecord parsedPeripheryLine() {
    PeripheryRecord record = patterned<PeripheryRecord>();
    EXPECT_TRUE(parse<PeripheryCommand>(joined(kPeripheryFields), "Periphery", &record));
    return record;
}

// All twelve values differ, so two members filled from each other's field would show. The
// fractions used are exact in a float, which makes plain equality valid.
TEST(PeripheryCommand, FillsByPositionWithAhAdmOutOfReplyOrder) {
    const PeripheryRecord r = parsedPeripheryLine();
    EXPECT_EQ(std::string(r.State, 20), std::string("0") + std::string(19, '\0'));
    EXPECT_EQ(r.counter_sweep, 3);
    EXPECT_EQ(r.timestamp, 4);
    EXPECT_EQ(r.setpoint_f, 5.5f);
    EXPECT_EQ(r.P_Pr_CTL, 720.25f);
    EXPECT_EQ(r.S_Flow_CTL, 6.5f);
    EXPECT_EQ(r.T_Flow_CTL, 7.5f);  // reply field 6
    EXPECT_EQ(r.T_Laser_TEC, 8.5f);
    EXPECT_EQ(r.I_laser_TEC, 9.5f);
    EXPECT_EQ(r.T_Tube_TEC, 10.5f);
    EXPECT_EQ(r.AH_ADM, 20000.5f);  // reply field 10
    EXPECT_EQ(r.T_ADM, 11.5f);
}

TEST(PeripheryCommand, RefusesAnErrorReplyOrTooFewFieldsWithoutWriting) {
    std::vector<std::string> tooFew = kPeripheryFields;
    tooFew.pop_back();
    // The reply ",,," contains separators but no fields, so it falls under the same minimum of
    // twelve as the eleven-field line.
    for (const std::string& reply : {std::string("ERROR"), joined(tooFew), std::string(",,,")}) {
        const PeripheryRecord before = patterned<PeripheryRecord>();
        PeripheryRecord record = before;
        EXPECT_FALSE(parse<PeripheryCommand>(reply, "Periphery", &record)) << reply;
        EXPECT_TRUE(sameBytes(record, before)) << reply;
    }
}

// The State array is zeroed before its text is accepted, so a refusal here still changes the
// record: 20 zero bytes, then everything else as it was.
TEST(PeripheryCommand, ABadStateLeavesItAllZeroAndTheRestOld) {
    for (const std::string& state :
         {"State=" + std::string(21, 's'), std::string("State"), std::string("=0")}) {
        const std::string reply = joined(peripheryFieldsWith(0, state));
        const PeripheryRecord before = patterned<PeripheryRecord>();
        PeripheryRecord record = before;
        EXPECT_FALSE(parse<PeripheryCommand>(reply, "Periphery", &record)) << reply;
        PeripheryRecord expected = before;
        // Only State is cleared in the expected record; the remaining members must still hold the
        // pattern.
        std::memset(expected.State, 0, sizeof expected.State);
        EXPECT_TRUE(sameBytes(record, expected)) << reply;
    }
    // The upper limit: 20 characters are accepted where 21 were refused. They leave no room for a
    // zero, so State must be read with its length, as below.
    PeripheryRecord record = patterned<PeripheryRecord>();
    EXPECT_TRUE(parse<PeripheryCommand>(joined(peripheryFieldsWith(0, "State=" + std::string(20, 's'))),
                                        "Periphery", &record));
    EXPECT_EQ(std::string(record.State, 20), std::string(20, 's'));
}

TEST(PeripheryCommand, ABadFieldKeepsItselfAndTheFieldsAfterItOld) {
    const PeripheryRecord parsed = parsedPeripheryLine();
    // Starts at 1 because a bad field 0 zeroes its array and has its own test. Odd positions get a
    // value that is no number, even ones get no value at all.
    for (size_t field = 1; field < kPeripheryFields.size(); ++field) {
        const std::string reply = joined(peripheryFieldsWith(field, field % 2 ? "k=abc" : "k"));
        const PeripheryRecord before = patterned<PeripheryRecord>();
        PeripheryRecord record = before;
        EXPECT_FALSE(parse<PeripheryCommand>(reply, "Periphery", &record)) << reply;
        // Here the slot index equals the reply position, so the bad field's index is also the
        // number of slots written before it. For field 4 these are State to setpoint_f.
        EXPECT_TRUE(sameBytes(record, partlyWritten(before, parsed, kPeripherySlots, field))) << reply;
    }
}

TEST(PeripheryCommand, FieldsAfterTheTwelfthAreNotRead) {
    std::vector<std::string> fields = kPeripheryFields;
    // Either of these would refuse the line if it were read as a number field.
    fields.insert(fields.end(), {"no value", "k=abc"});
    PeripheryRecord record = patterned<PeripheryRecord>();
    EXPECT_TRUE(parse<PeripheryCommand>(joined(fields), "Periphery", &record));
    EXPECT_TRUE(sameBytes(record, parsedPeripheryLine()));
}

// ---- InfoRecord ---------------------------------------------------------

const std::vector<std::string> kInfoFields = {"serial_number=TS0001",     "production_string=2022-06",
                                              "manufacture_string=Maker", "firmware_revision=1.2.3",
                                              "hardware_revision=B",      "calibration_date=04/06/2022",
                                              "connection_status=Ethnet", "warm_up_status=NO"};

// Listed in reply order, so slot n is reply field n. The sizes also set the length of the too-long
// values in the bad-field test, so they must match the arrays.
const std::vector<Slot> kInfoSlots = {
    {offsetof(InfoRecord, serial_number), 64},      {offsetof(InfoRecord, production_string), 64},
    {offsetof(InfoRecord, manufacture_string), 64}, {offsetof(InfoRecord, firmware_revision), 64},
    {offsetof(InfoRecord, hardware_revision), 64},  {offsetof(InfoRecord, calibration_date), 64},
    {offsetof(InfoRecord, connection_status), 16},  {offsetof(InfoRecord, warm_up_status), 16}};

std::vector<std::string> infoFieldsWith(size_t position, const std::string& field) {
    std::vector<std::string> fields = kInfoFields;
    fields.at(position) = field;
    return fields;
}

InfoRecord parsedInfoLine() {
    InfoRecord record = patterned<InfoRecord>();
    EXPECT_TRUE(parse<InfoCommand>(joined(kInfoFields), "Info", &record));
    return record;
}

// The arrays are compared at full length: six characters of "TS0001" and 58 zeros make 64, six of
// "Ethnet" and 10 zeros make 16.
TEST(InfoCommand, FillsEachArrayAndZeroesItsTail) {
    const InfoRecord r = parsedInfoLine();
    EXPECT_EQ(std::string(r.serial_number, 64), "TS0001" + std::string(58, '\0'));
    EXPECT_EQ(std::string(r.calibration_date, 64), "04/06/2022" + std::string(54, '\0'));
    EXPECT_EQ(std::string(r.connection_status, 16), "Ethnet" + std::string(10, '\0'));
    EXPECT_EQ(std::string(r.warm_up_status, 16), "NO" + std::string(14, '\0'));
}

// Sixteen characters are the most connection_status can hold, and then no terminator follows. Code
// that reads these arrays must limit itself to their size. The field after it is still read as
// usual.
TEST(InfoCommand, AValueAsLongAsItsArrayFillsItWithoutZero) {
    InfoRecord record = patterned<InfoRecord>();
    const std::string reply = joined(infoFieldsWith(6, "c=" + std::string(16, 'c')));
    EXPECT_TRUE(parse<InfoCommand>(reply, "Info", &record));
    EXPECT_EQ(std::string(record.connection_status, 16), std::string(16, 'c'));
    EXPECT_EQ(std::string(record.warm_up_status, 3), std::string("NO\0", 3));
}

TEST(InfoCommand, FieldsAfterTheEighthAreNotRead) {
    std::vector<std::string> fields = kInfoFields;
    // The first has no equals sign and the second is longer than the largest array of 64, so
    // reading either would refuse the line.
    fields.insert(fields.end(), {"no value", "k=" + std::string(100, 'z')});
    InfoRecord record = patterned<InfoRecord>();
    EXPECT_TRUE(parse<InfoCommand>(joined(fields), "Info", &record));
    EXPECT_TRUE(sameBytes(record, parsedInfoLine()));
}

TEST(InfoCommand, RefusesAnErrorReplyOrSevenFieldsWithoutWriting) {
    std::vector<std::string> seven = kInfoFields;
    seven.pop_back();
    for (const std::string& reply : {std::string("ERROR"), joined(seven)}) {
        const InfoRecord before = patterned<InfoRecord>();
        InfoRecord record = before;
        EXPECT_FALSE(parse<InfoCommand>(reply, "Info", &record)) << reply;
        EXPECT_TRUE(sameBytes(record, before)) << reply;
    }
}

// Each array is cleared before its value is checked, so the refused one ends up zero instead of
// old. With 17 characters in field 6, the six arrays before it are new, connection_status is zero
// and warm_up_status keeps the pattern.
TEST(InfoCommand, ABadFieldLeavesTheArraysBeforeItNewItsOwnZeroAndTheRestOld) {
    const InfoRecord parsed = parsedInfoLine();
    for (size_t field = 0; field < kInfoFields.size(); ++field) {
        // One character over the limit: 65 for the first six arrays, 17 for the last two.
        const std::string tooLong = "k=" + std::string(kInfoSlots[field].size + 1, 'z');
        for (const std::string& bad : {tooLong, std::string("k"), std::string("k=")}) {
            const std::string reply = joined(infoFieldsWith(field, bad));
            const InfoRecord before = patterned<InfoRecord>();
            InfoRecord record = before;
            EXPECT_FALSE(parse<InfoCommand>(reply, "Info", &record)) << reply;
            // First takes the arrays before the bad one from the full parse, then clears the bad
            // one. The order matters only in that the clearing must act on the finished copy.
            InfoRecord expected = partlyWritten(before, parsed, kInfoSlots, field);
            std::memset(reinterpret_cast<char*>(&expected) + kInfoSlots[field].offset, 0,
                        kInfoSlots[field].size);
            EXPECT_TRUE(sameBytes(record, expected)) << reply;
        }
    }
}

}  // namespace
}  // namespace tarno::test
