/*
 * Parses field-list replies into the caller's records. Each onReply builds its FieldList inside
 * the lambda given to judgeData, so an error reply is turned away first and a MalformedReply from
 * splitting or converting becomes a refusal instead of leaving a noexcept function. Values are
 * stored straight into the record as they convert, with no temporary copy, so a refused command
 * may leave it partly changed. The field counts are minimums: surplus fields at the end are
 * ignored.
 */
#include "commands/data_record_commands.h"

#include <cstddef>
#include <iterator>

#include "commands/field_list.h"

namespace tarno {
namespace {

constexpr size_t kDataLineFields = 26;
// Fields 0 to 2 are state, counter and timestamp. The 20 floats of values take fields 3 to 22,
// which puts the status at 3 + 20 = 23.
constexpr size_t kFirstValueField = 3;
constexpr size_t kStatusField = 23;
constexpr size_t kAuxStatusField = 25;  // field 24 must be there but is not read

constexpr size_t kPeripheryFields = 12;
constexpr size_t kFirstPeripheryFloat = 3;
// The float fields of a periphery line, in reply order from field 3.
constexpr float PeripheryRecord::*kPeripheryFloats[] = {
    &PeripheryRecord::setpoint_f, &PeripheryRecord::P_Pr_CTL,    &PeripheryRecord::S_Flow_CTL,
    &PeripheryRecord::T_Flow_CTL, &PeripheryRecord::T_Laser_TEC, &PeripheryRecord::I_laser_TEC,
    &PeripheryRecord::T_Tube_TEC, &PeripheryRecord::AH_ADM,      &PeripheryRecord::T_ADM,
};
// 3 leading fields and 9 floats make 12. A float added to the table without raising the count
// stops the build.
static_assert(kFirstPeripheryFloat + std::size(kPeripheryFloats) == kPeripheryFields);

constexpr size_t kInfoFields = 8;

}  // namespace

void FetchDataCommand::onReply(const std::string& reply) noexcept {
    judgeData(reply, [&] {
        const FieldList fields(reply, kDataLineFields);
        FetchDataRecord& record = *output;
        // Must come before copyTextAt, which zero-fills its destination first: a state of 21
        // characters is refused here with the old record still whole.
        if (fields.value(0).size() > sizeof record.state) throw MalformedReply{};
        fields.copyTextAt(0, record.state, sizeof record.state);
        record.counter = fields.int32At(1);
        record.timestamp = fields.int64At(2);
        for (size_t i = 0; i < std::size(record.values); ++i) {
            record.values[i] = fields.floatAt(kFirstValueField + i);
        }
        record.status = fields.int32At(kStatusField);
        record.auxStatus = fields.int32At(kAuxStatusField);
    });
}

void PeripheryCommand::onReply(const std::string& reply) noexcept {
    judgeData(reply, [&] {
        const FieldList fields(reply, kPeripheryFields);
        PeripheryRecord& record = *output;
        fields.copyTextAt(0, record.State, sizeof record.State);
        record.counter_sweep = fields.int32At(1);
        // This timestamp is a 32-bit field, unlike the 64-bit one of a data line, so a number for
        // it must fit int32_t.
        record.timestamp = fields.int32At(2);
        for (size_t i = 0; i < std::size(kPeripheryFloats); ++i) {
            // Member pointers are used because reply order is not memory order: i = 7 reads field
            // 3 + 7 = 10 into AH_ADM, which lies before T_Flow_CTL.
            record.*kPeripheryFloats[i] = fields.floatAt(kFirstPeripheryFloat + i);
        }
    });
}

void InfoCommand::onReply(const std::string& reply) noexcept {
    judgeData(reply, [&] {
        const FieldList fields(reply, kInfoFields);
        InfoRecord& record = *output;
        struct Text {
            char* data;
            size_t capacity;
        };
        // The rows follow the reply's field order. Each carries its own capacity, because the size
        // of an array is lost once it is passed as char*, and the last two arrays are smaller than
        // the rest.
        const Text texts[] = {
            {record.serial_number, sizeof record.serial_number},
            {record.production_string, sizeof record.production_string},
            {record.manufacture_string, sizeof record.manufacture_string},
            {record.firmware_revision, sizeof record.firmware_revision},
            {record.hardware_revision, sizeof record.hardware_revision},
            {record.calibration_date, sizeof record.calibration_date},
            {record.connection_status, sizeof record.connection_status},
            {record.warm_up_status, sizeof record.warm_up_status},
        };
        static_assert(std::size(texts) == kInfoFields);
        for (size_t i = 0; i < kInfoFields; ++i) fields.copyTextAt(i, texts[i].data, texts[i].capacity);
    });
}

}  // namespace tarno
