/* Prints the size of every record of tarno.h and the offset of each field, one
 * per line ("Record SIZE", "Record.field OFFSET"), for the .NET layout test. */
#include <stddef.h>
#include <stdio.h>

#include "tarno.h"

/* Stringizes the record name and casts size_t to unsigned to match %u; SIZE(QfitRecord) prints
   "QfitRecord 12". */
#define SIZE(type) printf(#type " %u\n", (unsigned)sizeof(type))
/* Adjacent string literals join, so FIELD(QfitRecord, FWH) prints "QfitRecord.FWH 4". The printed
   name and the offset come from one argument, so a field renamed in the header fails to compile
   here. */
#define FIELD(type, field) printf(#type "." #field " %u\n", (unsigned)offsetof(type, field))

int main(void) {
    /* state and counter fill 24 bytes, already a multiple of 8, so the 64-bit timestamp needs no
       padding and values start at 32; status lies at 112, auxStatus at 116. */
    SIZE(FetchDataRecord);
    FIELD(FetchDataRecord, state);
    FIELD(FetchDataRecord, counter);
    FIELD(FetchDataRecord, timestamp);
    FIELD(FetchDataRecord, values);
    FIELD(FetchDataRecord, status);
    FIELD(FetchDataRecord, auxStatus);

    /* Fields follow the struct, not the reply: AH_ADM stands at 40, before T_Flow_CTL at 44.
       timestamp is 32 bits wide here, unlike in FetchDataRecord. */
    SIZE(PeripheryRecord);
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

    SIZE(QfitRecord);
    FIELD(QfitRecord, f_center);
    FIELD(QfitRecord, FWH);
    FIELD(QfitRecord, Q);

    SIZE(TrackPeakRecord);
    FIELD(TrackPeakRecord, dc_setpoint_peak);
    FIELD(TrackPeakRecord, signal_peak);

    /* Character arrays only, so no padding: six of 64 bytes put connection_status at 384 and
       warm_up_status at 400, ending at 416. */
    SIZE(InfoRecord);
    FIELD(InfoRecord, serial_number);
    FIELD(InfoRecord, production_string);
    FIELD(InfoRecord, manufacture_string);
    FIELD(InfoRecord, firmware_revision);
    FIELD(InfoRecord, hardware_revision);
    FIELD(InfoRecord, calibration_date);
    FIELD(InfoRecord, connection_status);
    FIELD(InfoRecord, warm_up_status);

    SIZE(QtfScanParams);
    FIELD(QtfScanParams, p1);
    FIELD(QtfScanParams, p2);
    FIELD(QtfScanParams, p3);
    FIELD(QtfScanParams, p4);
    FIELD(QtfScanParams, p5);
    FIELD(QtfScanParams, p6);
    FIELD(QtfScanParams, p7);
    FIELD(QtfScanParams, p8);
    FIELD(QtfScanParams, p9);

    SIZE(OnPeakParams);
    FIELD(OnPeakParams, p1);
    FIELD(OnPeakParams, p2);
    FIELD(OnPeakParams, p3);
    FIELD(OnPeakParams, p4);
    FIELD(OnPeakParams, p5);
    FIELD(OnPeakParams, p6);
    FIELD(OnPeakParams, p7);
    FIELD(OnPeakParams, p8);
    FIELD(OnPeakParams, p9);
    FIELD(OnPeakParams, p10);

    /* Offsets are the same as in OnPeakParams, 0 to 36 in steps of 4, though integers and floats
       sit elsewhere; the printout shows position, not type. */
    SIZE(PeakSweepParams);
    FIELD(PeakSweepParams, p1);
    FIELD(PeakSweepParams, p2);
    FIELD(PeakSweepParams, p3);
    FIELD(PeakSweepParams, p4);
    FIELD(PeakSweepParams, p5);
    FIELD(PeakSweepParams, p6);
    FIELD(PeakSweepParams, p7);
    FIELD(PeakSweepParams, p8);
    FIELD(PeakSweepParams, p9);
    FIELD(PeakSweepParams, p10);

    SIZE(SweepLaserParams);
    FIELD(SweepLaserParams, p1);
    FIELD(SweepLaserParams, p2);
    FIELD(SweepLaserParams, p3);
    FIELD(SweepLaserParams, p4);
    FIELD(SweepLaserParams, p5);
    FIELD(SweepLaserParams, p6);
    FIELD(SweepLaserParams, p7);
    FIELD(SweepLaserParams, p8);
    FIELD(SweepLaserParams, p9);
    FIELD(SweepLaserParams, p10);
    FIELD(SweepLaserParams, p11);
    return 0;
}
