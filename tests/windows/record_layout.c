/* Prints the size, alignment and field offsets of every record of the public
 * header, one "Record.field offset" line each, so that the layouts of two
 * builds (x64 and x86) can be compared line by line. */
#include <stddef.h>
#include <stdio.h>

#include "tarno.h"

/* Turns record layouts into plain text through two macros, one for a whole record and one for a
   single field. The # operator prints the name exactly as written, so label and measured item
   cannot drift apart. The casts to unsigned let %u fit on both builds, where size_t differs in
   width. */
#define RECORD(type) printf("%s size %u align %u\n", #type, (unsigned)sizeof(type), (unsigned)_Alignof(type))
#define FIELD(type, field) printf("%s.%s %u\n", #type, #field, (unsigned)offsetof(type, field))

int main(void) {
    /* The size line matters beside the offsets: padding added after the last field moves no offset
       but does change the size. */
    RECORD(FetchDataRecord);
    FIELD(FetchDataRecord, state);
    FIELD(FetchDataRecord, counter);
    FIELD(FetchDataRecord, timestamp);
    FIELD(FetchDataRecord, values);
    FIELD(FetchDataRecord, status);
    FIELD(FetchDataRecord, auxStatus);

    RECORD(PeripheryRecord);
    FIELD(PeripheryRecord, State);
    FIELD(PeripheryRecord, counter_sweep);
    FIELD(PeripheryRecord, timestamp);
    FIELD(PeripheryRecord, setpoint_f);
    FIELD(PeripheryRecord, P_Pr_CTL);
    FIELD(PeripheryRecord, S_Flow_CTL);
    FIELD(PeripheryRecord, AH_ADM);
    FIELD(PeripheryRecord, T_Flow_CTL);
    FIELD(PeripheryRecord, T_Laser_TEC);
    FIELD(PeripheryRecord, I_laser_TEC);
    FIELD(PeripheryRecord, T_Tube_TEC);
    FIELD(PeripheryRecord, T_ADM);

    RECORD(QfitRecord);
    FIELD(QfitRecord, f_center);
    FIELD(QfitRecord, FWH);
    FIELD(QfitRecord, Q);

    RECORD(TrackPeakRecord);
    FIELD(TrackPeakRecord, dc_setpoint_peak);
    FIELD(TrackPeakRecord, signal_peak);

    /* Callers pass a pointer to this record for the DLL to fill, so both sides must agree on each
       offset. */
    RECORD(InfoRecord);
    FIELD(InfoRecord, serial_number);
    FIELD(InfoRecord, production_string);
    FIELD(InfoRecord, manufacture_string);
    FIELD(InfoRecord, firmware_revision);
    FIELD(InfoRecord, hardware_revision);
    FIELD(InfoRecord, calibration_date);
    FIELD(InfoRecord, connection_status);
    FIELD(InfoRecord, warm_up_status);

    /* Selected fields are enough to expose a shift: if a field declared before p8 grows, p8 moves
       too, unless padding absorbs it. */
    RECORD(QtfScanParams);
    FIELD(QtfScanParams, p1);
    FIELD(QtfScanParams, p8);
    FIELD(QtfScanParams, p9);

    RECORD(OnPeakParams);
    FIELD(OnPeakParams, p1);
    FIELD(OnPeakParams, p4);
    FIELD(OnPeakParams, p5);
    FIELD(OnPeakParams, p9);
    FIELD(OnPeakParams, p10);

    RECORD(PeakSweepParams);
    FIELD(PeakSweepParams, p1);
    FIELD(PeakSweepParams, p3);
    FIELD(PeakSweepParams, p6);
    FIELD(PeakSweepParams, p10);

    RECORD(SweepLaserParams);
    FIELD(SweepLaserParams, p1);
    FIELD(SweepLaserParams, p3);
    FIELD(SweepLaserParams, p4);
    FIELD(SweepLaserParams, p7);
    FIELD(SweepLaserParams, p10);
    FIELD(SweepLaserParams, p11);
    /* The exit code is 0 whatever the layout; a difference shows only when two outputs are
       compared. */
    return 0;
}
