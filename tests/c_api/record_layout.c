/* Prints the layout of every record of tarno.h as the C compiler lays it out,
 * one line a record and one a field, in declaration order:
 *
 *   RECORD size SIZE align ALIGN
 *   RECORD.FIELD offset OFFSET size SIZE type TYPE
 *
 * TYPE is int32, int64 or float, or char[N] or float[N] for an array. The
 * language bindings compare their declarations with it, and two builds (x64
 * and x86) compare their outputs line by line. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "tarno.h"

/* In a _Generic selection an array field decays to a pointer to its element. */
#define ELEMENT_TYPE(x) \
    _Generic((x), int32_t : "int32", int64_t : "int64", float : "float", char* : "char", float* : "float")
#define ELEMENT_SIZE(x) _Generic((x), char* : sizeof(char), float* : sizeof(float), default : sizeof(x))
#define IS_ARRAY(x) _Generic((x), char* : 1, float* : 1, default : 0)

#define MEMBER(type, field) (((type*)0)->field)
#define RECORD(type) printf("%s size %u align %u\n", #type, (unsigned)sizeof(type), (unsigned)_Alignof(type))
#define FIELD(type, field)                                                            \
    print_field(#type "." #field, offsetof(type, field), sizeof MEMBER(type, field),  \
                ELEMENT_TYPE(MEMBER(type, field)), ELEMENT_SIZE(MEMBER(type, field)), \
                IS_ARRAY(MEMBER(type, field)))

static void print_field(const char* name, size_t offset, size_t size, const char* element,
                        size_t element_size, int array) {
    printf("%s offset %u size %u type %s", name, (unsigned)offset, (unsigned)size, element);
    if (array) printf("[%u]", (unsigned)(size / element_size));
    printf("\n");
}

int main(void) {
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

    RECORD(InfoRecord);
    FIELD(InfoRecord, serial_number);
    FIELD(InfoRecord, production_string);
    FIELD(InfoRecord, manufacture_string);
    FIELD(InfoRecord, firmware_revision);
    FIELD(InfoRecord, hardware_revision);
    FIELD(InfoRecord, calibration_date);
    FIELD(InfoRecord, connection_status);
    FIELD(InfoRecord, warm_up_status);

    RECORD(QtfScanParams);
    FIELD(QtfScanParams, p1);
    FIELD(QtfScanParams, p2);
    FIELD(QtfScanParams, p3);
    FIELD(QtfScanParams, p4);
    FIELD(QtfScanParams, p5);
    FIELD(QtfScanParams, p6);
    FIELD(QtfScanParams, p7);
    FIELD(QtfScanParams, p8);
    FIELD(QtfScanParams, p9);

    RECORD(OnPeakParams);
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

    RECORD(PeakSweepParams);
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

    RECORD(SweepLaserParams);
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
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}
