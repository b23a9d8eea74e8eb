// Instrument settings and switches whose whole behaviour is their command
// text: gas path, laser, pump, heating, purge, session and data link. The
// texts are built inside the call so that nothing escapes it.

#include "api/instrument_arguments.h"

using namespace tarno;

namespace {

// For commands whose text is fixed. NoReturnCommand is built inside the lambda, so an exception
// while building it becomes RESULT_FAILED instead of reaching this noexcept function.
int32_t send(TARNO_HANDLE handle, const char* commandText) noexcept {
    return callInstrument(handle, [&] { return NoReturnCommand(commandText); });
}

}  // namespace

extern "C" {

// The value is formatted by threeDecimals, so finer steps than that are lost before sending.
TARNO_API int32_t TARNO_CALL TARNO_SetPressure(TARNO_HANDLE handle, float pressure) {
    return callInstrument(handle, [&] {
        return NoReturnCommand(withArguments("SENSor:SETPressure", {threeDecimals(pressure)}));
    });
}

// Flow is formatted with sixDecimals, unlike pressure and the laser value; swapping the helper
// would change the precision sent.
TARNO_API int32_t TARNO_CALL TARNO_SetFlow(TARNO_HANDLE handle, float flow) {
    return callInstrument(
        handle, [&] { return NoReturnCommand(withArguments("SENSor:SETFlow", {sixDecimals(flow)})); });
}

TARNO_API int32_t TARNO_CALL TARNO_StartLaser(TARNO_HANDLE handle, float value) {
    return callInstrument(
        handle, [&] { return NoReturnCommand(withArguments("SENSor:STARtlaser", {threeDecimals(value)})); });
}

TARNO_API int32_t TARNO_CALL TARNO_StopLaser(TARNO_HANDLE handle) {
    return send(handle, "SENSor:STOPlaser");
}

// Speed is unsigned and needs unsignedDecimal: through the signed decimal(), 4294967295 would turn
// into -1.
TARNO_API int32_t TARNO_CALL TARNO_SetPumpSpeed(TARNO_HANDLE handle, uint32_t speed) {
    return callInstrument(
        handle, [&] { return NoReturnCommand(withArguments("SENSor:PUMPspeed", {unsignedDecimal(speed)})); });
}

// The switch value is sent as the number given, not reduced to 0 or 1.
TARNO_API int32_t TARNO_CALL TARNO_HeatEnable(TARNO_HANDLE handle, int32_t enable) {
    return callInstrument(
        handle, [&] { return NoReturnCommand(withArguments("SENSor:HEATenable", {decimal(enable)})); });
}

// The three numbers are sent in parameter order.
TARNO_API int32_t TARNO_CALL TARNO_StartPurge(TARNO_HANDLE handle, int32_t a, int32_t b, int32_t c) {
    return callInstrument(handle, [&] {
        return NoReturnCommand(withArguments("SENSor:PURGe", {decimal(a), decimal(b), decimal(c)}));
    });
}

TARNO_API int32_t TARNO_CALL TARNO_StopPurge(TARNO_HANDLE handle) {
    return send(handle, "SENSor:DONTpurge");
}

// The 2 is part of the fixed text, so callers cannot choose it. The handle must already come from
// TARNO_open_sn or TARNO_open_socket, as this merely sends a command over it.
TARNO_API int32_t TARNO_CALL TARNO_Open(TARNO_HANDLE handle) {
    return send(handle, "SYSTEM:Open 2");
}

// Sends a command and leaves the handle valid; TARNO_close_handle is still needed to delete the
// communicator.
TARNO_API int32_t TARNO_CALL TARNO_Close(TARNO_HANDLE handle) {
    return send(handle, "SYSTEM:Close");
}

TARNO_API int32_t TARNO_CALL TARNO_Token(TARNO_HANDLE handle, int32_t token) {
    return callInstrument(handle,
                          [&] { return NoReturnCommand(withArguments("SYSTem:TOKEn", {decimal(token)})); });
}

// This asks the instrument over the existing handle and creates no new handle in the library.
TARNO_API int32_t TARNO_CALL TARNO_TCP_Open(TARNO_HANDLE handle) {
    return send(handle, "MEASure:TCP:OPEN");
}

// The handle stays in the caller's hands after this call as well.
TARNO_API int32_t TARNO_CALL TARNO_TCP_Close(TARNO_HANDLE handle) {
    return send(handle, "MEASure:TCP:CLOSE");
}

}  // extern "C"
