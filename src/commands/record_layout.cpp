// The caller records are part of the exported interface: applications in
// other languages lay them out from the header. These checks pin every
// field's offset and every record's size to natural alignment.

#include <cstddef>
#include <type_traits>

#include "tarno.h"

namespace tarno {
namespace {

// Standard layout is what makes offsetof dependable and the record match a C struct; trivially
// copyable means its bytes can be copied as they are. A virtual function or a std::string member
// would fail this.
template <class Record>
constexpr bool isPlainRecord = std::is_standard_layout_v<Record>&& std::is_trivially_copyable_v<Record>;

static_assert(isPlainRecord<FetchDataRecord>);
static_assert(offsetof(FetchDataRecord, state) == 0);
// state takes bytes 0 to 19, and 20 is a multiple of 4, so the counter follows without padding.
static_assert(offsetof(FetchDataRecord, counter) == 20);
// The 8-byte timestamp needs a multiple of 8, and 20 + 4 = 24 is one. With a state of 24 bytes the
// counter would end at 28 and four bytes of padding would appear.
static_assert(offsetof(FetchDataRecord, timestamp) == 24);
static_assert(offsetof(FetchDataRecord, values) == 32);
// 112 - 32 = 80 bytes, which is 20 floats of 4 bytes. FetchDataCommand takes its loop length from
// this array, so a change here also shifts which reply fields it reads.
static_assert(offsetof(FetchDataRecord, status) == 112);
static_assert(offsetof(FetchDataRecord, auxStatus) == 116);
// 116 + 4 = 120 is a multiple of 8, so there is no padding at the end and records in an array
// follow one another directly.
static_assert(sizeof(FetchDataRecord) == 120);

static_assert(isPlainRecord<PeripheryRecord>);
static_assert(offsetof(PeripheryRecord, State) == 0);
static_assert(offsetof(PeripheryRecord, counter_sweep) == 20);
// Four bytes wide here, as the next field at 28 shows; widening it to 64 bits would move
// everything behind it.
static_assert(offsetof(PeripheryRecord, timestamp) == 24);
static_assert(offsetof(PeripheryRecord, setpoint_f) == 28);
static_assert(offsetof(PeripheryRecord, P_Pr_CTL) == 32);
static_assert(offsetof(PeripheryRecord, S_Flow_CTL) == 36);
// The place in memory differs from the place in the reply, where this value comes after
// T_Tube_TEC. Reordering the record to match the reply would break callers built on these offsets.
static_assert(offsetof(PeripheryRecord, AH_ADM) == 40);
static_assert(offsetof(PeripheryRecord, T_Flow_CTL) == 44);
static_assert(offsetof(PeripheryRecord, T_Laser_TEC) == 48);
static_assert(offsetof(PeripheryRecord, I_laser_TEC) == 52);
static_assert(offsetof(PeripheryRecord, T_Tube_TEC) == 56);
static_assert(offsetof(PeripheryRecord, T_ADM) == 60);
// 20 bytes of text and eleven 4-byte fields: 20 + 44 = 64.
static_assert(sizeof(PeripheryRecord) == 64);

static_assert(isPlainRecord<QfitRecord>);
static_assert(offsetof(QfitRecord, f_center) == 0);
static_assert(offsetof(QfitRecord, FWH) == 4);
static_assert(offsetof(QfitRecord, Q) == 8);
// Three floats of 4 bytes each.
static_assert(sizeof(QfitRecord) == 12);

static_assert(isPlainRecord<TrackPeakRecord>);
static_assert(offsetof(TrackPeakRecord, dc_setpoint_peak) == 0);
static_assert(offsetof(TrackPeakRecord, signal_peak) == 4);
static_assert(sizeof(TrackPeakRecord) == 8);

static_assert(isPlainRecord<InfoRecord>);
static_assert(offsetof(InfoRecord, serial_number) == 0);
static_assert(offsetof(InfoRecord, production_string) == 64);
static_assert(offsetof(InfoRecord, manufacture_string) == 128);
static_assert(offsetof(InfoRecord, firmware_revision) == 192);
static_assert(offsetof(InfoRecord, hardware_revision) == 256);
static_assert(offsetof(InfoRecord, calibration_date) == 320);
// Six texts of 64 bytes come before this one: 6 * 64 = 384. Character arrays need no alignment, so
// the offsets are plain sums.
static_assert(offsetof(InfoRecord, connection_status) == 384);
static_assert(offsetof(InfoRecord, warm_up_status) == 400);
// The two status texts have 16 bytes each: 384 + 16 + 16 = 416.
static_assert(sizeof(InfoRecord) == 416);

// The parameter records are runs of 4-byte fields with no padding.
static_assert(isPlainRecord<QtfScanParams>);
static_assert(offsetof(QtfScanParams, p1) == 0 && offsetof(QtfScanParams, p2) == 4);
static_assert(offsetof(QtfScanParams, p3) == 8 && offsetof(QtfScanParams, p4) == 12);
static_assert(offsetof(QtfScanParams, p5) == 16 && offsetof(QtfScanParams, p6) == 20);
static_assert(offsetof(QtfScanParams, p7) == 24 && offsetof(QtfScanParams, p8) == 28);
// Eight floats fill bytes 0 to 31, and the integer p9 ends the record at 36.
static_assert(offsetof(QtfScanParams, p9) == 32);
static_assert(sizeof(QtfScanParams) == 36);

// int32_t and float are equally wide, so these checks do not notice a field changing from one to
// the other. The braced conversions in onPeakText do.
static_assert(isPlainRecord<OnPeakParams>);
static_assert(offsetof(OnPeakParams, p1) == 0 && offsetof(OnPeakParams, p2) == 4);
static_assert(offsetof(OnPeakParams, p3) == 8 && offsetof(OnPeakParams, p4) == 12);
static_assert(offsetof(OnPeakParams, p5) == 16 && offsetof(OnPeakParams, p6) == 20);
static_assert(offsetof(OnPeakParams, p7) == 24 && offsetof(OnPeakParams, p8) == 28);
static_assert(offsetof(OnPeakParams, p9) == 32 && offsetof(OnPeakParams, p10) == 36);
static_assert(sizeof(OnPeakParams) == 40);

// Same size and offsets as OnPeakParams, but the integers sit elsewhere: p3, p4, p5 and p10 here,
// against p1, p4 and p6 to p9 there. The two records are not interchangeable.
static_assert(isPlainRecord<PeakSweepParams>);
static_assert(offsetof(PeakSweepParams, p1) == 0 && offsetof(PeakSweepParams, p2) == 4);
static_assert(offsetof(PeakSweepParams, p3) == 8 && offsetof(PeakSweepParams, p4) == 12);
static_assert(offsetof(PeakSweepParams, p5) == 16 && offsetof(PeakSweepParams, p6) == 20);
static_assert(offsetof(PeakSweepParams, p7) == 24 && offsetof(PeakSweepParams, p8) == 28);
static_assert(offsetof(PeakSweepParams, p9) == 32 && offsetof(PeakSweepParams, p10) == 36);
static_assert(sizeof(PeakSweepParams) == 40);

static_assert(isPlainRecord<SweepLaserParams>);
static_assert(offsetof(SweepLaserParams, p1) == 0 && offsetof(SweepLaserParams, p2) == 4);
static_assert(offsetof(SweepLaserParams, p3) == 8 && offsetof(SweepLaserParams, p4) == 12);
static_assert(offsetof(SweepLaserParams, p5) == 16 && offsetof(SweepLaserParams, p6) == 20);
static_assert(offsetof(SweepLaserParams, p7) == 24 && offsetof(SweepLaserParams, p8) == 28);
static_assert(offsetof(SweepLaserParams, p9) == 32 && offsetof(SweepLaserParams, p10) == 36);
static_assert(offsetof(SweepLaserParams, p11) == 40);
// Eleven fields of 4 bytes: 11 * 4 = 44. A twelfth would also have to be added to sweepLaserText
// by hand.
static_assert(sizeof(SweepLaserParams) == 44);

}  // namespace
}  // namespace tarno
