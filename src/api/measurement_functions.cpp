// Collecting measurements: whether data is ready, data records, periphery
// readings and the status text.

#include "api/instrument_arguments.h"
#include "commands/data_record_commands.h"
#include "commands/integer_reply_commands.h"
#include "commands/text_reply_commands.h"

using namespace tarno;

extern "C" {

// A null isData ends in callWithStorage, before any command is built.
TARNO_API int32_t TARNO_CALL TARNO_IsData(TARNO_HANDLE handle, int32_t* isData) {
    return callWithStorage(handle, {isData}, [&] { return IsDataCommand("MEASure:ISDAta?", isData); });
}

// The command keeps working with the caller's record while it is queued. That holds because
// execute waits for the command to finish, so the record has to live no longer than this call.
TARNO_API int32_t TARNO_CALL TARNO_FetchData(TARNO_HANDLE handle, FetchDataRecord* record) {
    return callWithStorage(handle, {record}, [&] { return FetchDataCommand("MEASure:FETChdata?", record); });
}

TARNO_API int32_t TARNO_CALL TARNO_Periphery(TARNO_HANDLE handle, PeripheryRecord* record) {
    return callWithStorage(handle, {record}, [&] { return PeripheryCommand("MEASure:PERIphery?", record); });
}

// Unlike readSetting in the network functions, this hands StatusCommand no capacity along with the
// buffer.
TARNO_API int32_t TARNO_CALL TARNO_Status(TARNO_HANDLE handle, char* buffer) {
    return callWithStorage(handle, {buffer}, [&] { return StatusCommand("SYSTem:STATus?", buffer); });
}

}  // extern "C"
