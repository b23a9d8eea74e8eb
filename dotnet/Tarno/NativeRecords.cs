using System.Runtime.InteropServices;

namespace Tarno
{
    // The records of tarno.h, field for field and with the C names, so that
    // their sizes and offsets can be compared with the C compiler's.
    internal static partial class NativeMethods
    {
        [StructLayout(LayoutKind.Sequential)]
        internal struct FetchDataRecord
        {
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)]
            public byte[] state;
            public int counter;
            public long timestamp;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)]
            public float[] values;
            public int status;
            public int auxStatus;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct PeripheryRecord
        {
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)]
            public byte[] State;
            public int counter_sweep;
            public int timestamp;
            public float setpoint_f;
            public float P_Pr_CTL;
            public float S_Flow_CTL;
            public float AH_ADM;
            public float T_Flow_CTL;
            public float T_Laser_TEC;
            public float I_laser_TEC;
            public float T_Tube_TEC;
            public float T_ADM;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct QfitRecord
        {
            public float f_center;
            public float FWH;
            public float Q;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct TrackPeakRecord
        {
            public float dc_setpoint_peak;
            public float signal_peak;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct InfoRecord
        {
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)]
            public byte[] serial_number;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)]
            public byte[] production_string;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)]
            public byte[] manufacture_string;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)]
            public byte[] firmware_revision;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)]
            public byte[] hardware_revision;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)]
            public byte[] calibration_date;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 16)]
            public byte[] connection_status;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 16)]
            public byte[] warm_up_status;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct QtfScanParams
        {
            public float p1, p2, p3, p4, p5, p6, p7, p8;
            public int p9;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct OnPeakParams
        {
            public int p1;
            public float p2, p3;
            public int p4;
            public float p5;
            public int p6, p7, p8, p9;
            public float p10;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct PeakSweepParams
        {
            public float p1, p2;
            public int p3, p4, p5;
            public float p6, p7, p8, p9;
            public int p10;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct SweepLaserParams
        {
            public float p1, p2;
            public int p3;
            public float p4;
            public int p5;
            public float p6;
            public int p7;
            public float p8, p9, p10;
            public int p11;
        }
    }
}
