// The measurement procedures: resonator scan and fit, peak sweep, measuring
// on the peak, peak tracking, laser sweep, and the way back to idle.

#include "api/instrument_arguments.h"
#include "commands/float_reading_commands.h"
#include "commands/sweep_laser_command.h"

using namespace tarno;

extern "C" {

// Dereferencing params in the lambda is sound because make() runs after the null check. Moving
// qtfScanText out of the lambda would lose both that check and the exception barrier.
TARNO_API int32_t TARNO_CALL TARNO_QTFScan(TARNO_HANDLE handle, const QtfScanParams* params) {
    return callWithStorage(handle, {params}, [&] { return NoReturnCommand(qtfScanText(*params)); });
}

// The return code tells whether the query worked; the answer itself goes to completed. A caller
// polling for the end of a procedure has to look at both.
TARNO_API int32_t TARNO_CALL TARNO_IsCompleted(TARNO_HANDLE handle, int32_t* completed) {
    return callWithStorage(handle, {completed},
                           [&] { return SingleBoolReturnCommand("MEASure:COMPlete?", completed); });
}

// The record is handed to the command, which is finished by the time execute returns.
TARNO_API int32_t TARNO_CALL TARNO_QFIT(TARNO_HANDLE handle, QfitRecord* record) {
    return callWithStorage(handle, {record}, [&] { return QfitCommand("MEASURE:QFIT?", record); });
}

// The parameters are turned into text before the command is queued, so the command carries its own
// text.
TARNO_API int32_t TARNO_CALL TARNO_OnPeak(TARNO_HANDLE handle, const OnPeakParams* params) {
    return callWithStorage(handle, {params}, [&] { return NoReturnCommand(onPeakText(*params)); });
}

TARNO_API int32_t TARNO_CALL TARNO_PeakSweep(TARNO_HANDLE handle, const PeakSweepParams* params) {
    return callWithStorage(handle, {params}, [&] { return NoReturnCommand(peakSweepText(*params)); });
}

// A value outside -999999 to 9999999 is sent in full.
TARNO_API int32_t TARNO_CALL TARNO_TrackPeak(TARNO_HANDLE handle, int32_t value, TrackPeakRecord* record) {
    // The one call here that both sends an argument and fills a record: value becomes part of the
    // query text, while record is checked for null first.
    return callWithStorage(handle, {record}, [&] {
        return TrackPeakCommand(withArguments("MEASure:TRACkpeak?", {decimal(value)}), record);
    });
}

// The peak number is not range-checked here, so it goes to the instrument as given.
TARNO_API int32_t TARNO_CALL TARNO_SwitchPeak(TARNO_HANDLE handle, int32_t peak) {
    return callInstrument(
        handle, [&] { return NoReturnCommand(withArguments("MEASure:SWITchpeak", {decimal(peak)})); });
}

TARNO_API int32_t TARNO_CALL TARNO_AutoRange(TARNO_HANDLE handle, int32_t autoRange) {
    return callInstrument(
        handle, [&] { return NoReturnCommand(withArguments("SYSTem:AUTOrange", {decimal(autoRange)})); });
}

// Here the parameter record itself goes to the command class, where the other procedures pass a
// finished text to NoReturnCommand.
TARNO_API int32_t TARNO_CALL TARNO_SweepLaser(TARNO_HANDLE handle, const SweepLaserParams* params) {
    return callWithStorage(handle, {params}, [&] { return SweepLaserCommand(*params); });
}

// The text is fixed, so the lambda captures nothing and a null handle is the one argument error
// possible.
TARNO_API int32_t TARNO_CALL TARNO_Stop(TARNO_HANDLE handle) {
    return callInstrument(handle, [] { return NoReturnCommand("MEASure:STOP"); });
}

TARNO_API int32_t TARNO_CALL TARNO_Idle(TARNO_HANDLE handle) {
    return callInstrument(handle, [] { return NoReturnCommand("MEASure:IDLE"); });
}

}  // extern "C"
