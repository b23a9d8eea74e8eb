#include "commands/float_reading_commands.h"

#include <initializer_list>

#include "commands/field_list.h"

namespace tarno {
namespace {

// Converts fields 0, 1, ... into the targets one after the other; a reply
// with fewer fields than targets is refused before anything is written.
void readFloats(const std::string& reply, std::initializer_list<float*> targets) {
    const FieldList fields(reply, targets.size());
    size_t position = 0;
    for (float* target : targets) *target = fields.floatAt(position++);
}

}  // namespace

void QfitCommand::onReply(const std::string& reply) noexcept {
    judgeData(reply, [&] { readFloats(reply, {&output->f_center, &output->FWH, &output->Q}); });
}

void TrackPeakCommand::onReply(const std::string& reply) noexcept {
    judgeData(reply, [&] { readFloats(reply, {&output->dc_setpoint_peak, &output->signal_peak}); });
}

void TecCommand::onReply(const std::string& reply) noexcept {
    judgeData(reply, [&] { readFloats(reply, {output, secondOutput}); });
}

bool TecCommand::wouldAccept(const std::string& reply) const noexcept {
    try {
        float first = 0;
        float second = 0;
        TecCommand probe(text, &first, &second);
        probe.onReply(reply);
        return probe.succeeded;
    } catch (...) {
        return true;
    }
}

}  // namespace tarno
