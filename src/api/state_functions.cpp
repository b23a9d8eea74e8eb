// What the instrument is and how it is set up: identity, configuration
// values, warm-up and the TEC readings.

#include "api/instrument_arguments.h"
#include "commands/data_record_commands.h"
#include "commands/float_reading_commands.h"
#include "commands/integer_reply_commands.h"
#include "commands/text_reply_commands.h"

using namespace tarno;

namespace {

// TecCommand::onReply writes through both pointers without a null test of its own, so both are
// named in the list given to callWithStorage. A further output pointer in the command belongs in
// that list too.
int32_t readTec(TARNO_HANDLE handle, const char* commandText, float* first, float* second) noexcept {
    return callWithStorage(handle, {first, second}, [&] { return TecCommand(commandText, first, second); });
}

}  // namespace

extern "C" {

TARNO_API int32_t TARNO_CALL TARNO_Info(TARNO_HANDLE handle, InfoRecord* record) {
    return callWithStorage(handle, {record}, [&] { return InfoCommand("SYSTEM:Info?", record); });
}

TARNO_API int32_t TARNO_CALL TARNO_GetConfig(TARNO_HANDLE handle, const char* key, char* buffer) {
    // The word is used twice, for callWithText and for the text itself, and one constant keeps the
    // two the same.
    constexpr const char* word = "SYSTem:CONFig?";
    // The text is built inside the lambda because turning a null key into a string_view is
    // undefined; callWithText receives the key first. A key "A" gives "SYSTem:CONFig? A". The
    // buffer must have TARNO_TEXT_CAPACITY bytes, the size GetConfigCommand assumes.
    return callWithText(handle, word, key, {buffer},
                        [&] { return GetConfigCommand(withArguments(word, {key}), buffer); });
}

TARNO_API int32_t TARNO_CALL TARNO_WarmUp(TARNO_HANDLE handle, int32_t* remaining) {
    return callWithStorage(handle, {remaining}, [&] { return WarmupCommand("SYSTem:WARMup?", remaining); });
}

// No caller storage is involved, so this goes through callInstrument, and the command succeeds on
// exactly "OK".
TARNO_API int32_t TARNO_CALL TARNO_SkipWarmup(TARNO_HANDLE handle) {
    return callInstrument(handle, [] { return NoReturnCommand("SENSor:SKIPwarmup"); });
}

TARNO_API int32_t TARNO_CALL TARNO_TEC_Laser(TARNO_HANDLE handle, float* first, float* second) {
    return readTec(handle, "MEASure:TECLaser?", first, second);
}

TARNO_API int32_t TARNO_CALL TARNO_TEC_Adm(TARNO_HANDLE handle, float* first, float* second) {
    return readTec(handle, "MEASure:TECAdm?", first, second);
}

TARNO_API int32_t TARNO_CALL TARNO_TEC_Tube(TARNO_HANDLE handle, float* first, float* second) {
    return readTec(handle, "MEASure:TECTube?", first, second);
}

}  // extern "C"
