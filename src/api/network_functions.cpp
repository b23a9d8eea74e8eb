// The instrument's network settings, passed through unchanged both ways.

#include "api/instrument_arguments.h"

using namespace tarno;

namespace {

// The exported getters take no size, so the command is told TARNO_TEXT_CAPACITY instead. The
// caller's buffer must therefore hold at least that many bytes.
int32_t readSetting(TARNO_HANDLE handle, const char* commandText, char* buffer) noexcept {
    return callWithStorage(handle, {buffer}, [&] {
        return SingleStringReturnCommand(commandText, buffer, TARNO_TEXT_CAPACITY);
    });
}

// The word serves twice: it starts the command and names it in the refusal text. The storage list
// is empty because a setter writes nothing back to the caller.
int32_t writeSetting(TARNO_HANDLE handle, const char* commandWord, const char* text) noexcept {
    return callWithText(handle, commandWord, text, {},
                        [&] { return NoReturnCommand(withArguments(commandWord, {text})); });
}

}  // namespace

extern "C" {

TARNO_API int32_t TARNO_CALL TARNO_GetIPAddress(TARNO_HANDLE handle, char* buffer) {
    return readSetting(handle, "SYSTem:IP?", buffer);
}

// The address is not checked for its form here; a null pointer or a CR or LF is what stops it
// before the queue.
TARNO_API int32_t TARNO_CALL TARNO_SetIPAddress(TARNO_HANDLE handle, const char* address) {
    return writeSetting(handle, "SYSTem:NEWIp", address);
}

TARNO_API int32_t TARNO_CALL TARNO_GetIPGateway(TARNO_HANDLE handle, char* buffer) {
    return readSetting(handle, "SYSTem:GW?", buffer);
}

TARNO_API int32_t TARNO_CALL TARNO_SetIPGateway(TARNO_HANDLE handle, const char* gateway) {
    return writeSetting(handle, "SYSTem:NEWGw", gateway);
}

TARNO_API int32_t TARNO_CALL TARNO_GetIPDNS(TARNO_HANDLE handle, char* buffer) {
    return readSetting(handle, "SYSTem:DNS?", buffer);
}

TARNO_API int32_t TARNO_CALL TARNO_SetIPDNS(TARNO_HANDLE handle, const char* dns) {
    return writeSetting(handle, "SYSTem:NEWDns", dns);
}

// The answer goes into a full int32_t of the caller's, not a bool.
TARNO_API int32_t TARNO_CALL TARNO_GetDHCPStatus(TARNO_HANDLE handle, int32_t* dhcp) {
    return callWithStorage(handle, {dhcp}, [&] { return SingleBoolReturnCommand("SYSTem:DHCP?", dhcp); });
}

// With no pointer or caller text to check, this goes straight to callInstrument, which still
// refuses a null handle.
TARNO_API int32_t TARNO_CALL TARNO_SetDHCPStatus(TARNO_HANDLE handle, int32_t dhcp) {
    return callInstrument(handle,
                          [&] { return NoReturnCommand(withArguments("SYSTem:NEWDhcp", {decimal(dhcp)})); });
}

}  // extern "C"
