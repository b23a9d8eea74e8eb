// The exported instrument functions: one command text and one command class
// each.

#include "api/instrument_call.h"

using namespace tarno;

extern "C" {

TARNO_API int32_t TARNO_CALL TARNO_Idle(TARNO_HANDLE handle) {
    return callInstrument(handle, [] { return NoReturnCommand("MEASure:IDLE"); });
}

}  // extern "C"
