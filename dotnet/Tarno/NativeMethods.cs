using System;
using System.Runtime.InteropServices;

namespace Tarno
{
    // Every export of TARNO.CommandLibrary, with the C types of tarno.h.
    // The name carries ".dll": Windows' LoadLibrary adds no extension to a
    // name that already has a dot, and .NET Framework passes the name as it
    // is. Mono on Linux drops the ".dll" and finds libTARNO.CommandLibrary.so
    // by its own probing.
    internal static partial class NativeMethods
    {
        internal const string Library = "TARNO.CommandLibrary.dll";
        private const CallingConvention Convention = CallingConvention.Cdecl;

        // Bytes of the text buffers of the network Get functions, GetConfig and Status.
        internal const int TextCapacity = 1024;

        internal const int ResultOk = 0;
        internal const int ResultFailed = -1;
        internal const int ResultRejected = -2;
        internal const int ResultNotQueued = -3;

        // Library entry, handles and failure texts.
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_Init(int simulate);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_Release();
        [DllImport(Library, CallingConvention = Convention, CharSet = CharSet.Ansi, BestFitMapping = false,
                   ThrowOnUnmappableChar = true)]
        internal static extern InstrumentHandle TARNO_open_sn([MarshalAs(UnmanagedType.LPStr)] string serialNumber);
        [DllImport(Library, CallingConvention = Convention, CharSet = CharSet.Ansi, BestFitMapping = false,
                   ThrowOnUnmappableChar = true)]
        internal static extern InstrumentHandle TARNO_open_socket([MarshalAs(UnmanagedType.LPStr)] string host,
                                                                  int port);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern void TARNO_close_handle(IntPtr handle);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_SetTCPTimeout(InstrumentHandle handle, int timeoutMs);
        // The handle is only tested for null: its value serves after it was closed.
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_GetError(IntPtr handle, [Out] byte[] buffer, int size);

        // Device list.
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_list([Out] byte[] buffer, int size);

        // Bare TCP client; a socket is pointer-sized (uintptr_t), all bits set for none.
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int SC_Init();
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int SC_Release();
        [DllImport(Library, CallingConvention = Convention, CharSet = CharSet.Ansi, BestFitMapping = false,
                   ThrowOnUnmappableChar = true)]
        internal static extern SocketHandle SC_Connect([MarshalAs(UnmanagedType.LPStr)] string host, int port);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int SC_Send(SocketHandle socket, [In] byte[] data, int length);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int SC_Receive(SocketHandle socket, [Out] byte[] buffer, int size);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int SC_Disconnect(IntPtr socket);

        // Instrument functions: each returns a result code.
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_Idle(InstrumentHandle handle);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_IsData(InstrumentHandle handle, out int isData);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_FetchData(InstrumentHandle handle, out FetchDataRecord record);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_TCP_Open(InstrumentHandle handle);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_TCP_Close(InstrumentHandle handle);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_Periphery(InstrumentHandle handle, out PeripheryRecord record);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_QTFScan(InstrumentHandle handle, [In] ref QtfScanParams parameters);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_IsCompleted(InstrumentHandle handle, out int completed);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_QFIT(InstrumentHandle handle, out QfitRecord record);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_OnPeak(InstrumentHandle handle, [In] ref OnPeakParams parameters);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_SwitchPeak(InstrumentHandle handle, int peak);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_AutoRange(InstrumentHandle handle, int autoRange);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_SweepLaser(InstrumentHandle handle, [In] ref SweepLaserParams parameters);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_SetPressure(InstrumentHandle handle, float pressure);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_SetFlow(InstrumentHandle handle, float flow);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_TEC_Laser(InstrumentHandle handle, out float first, out float second);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_TEC_Adm(InstrumentHandle handle, out float first, out float second);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_TEC_Tube(InstrumentHandle handle, out float first, out float second);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_GetIPAddress(InstrumentHandle handle, [Out] byte[] buffer);
        [DllImport(Library, CallingConvention = Convention, CharSet = CharSet.Ansi, BestFitMapping = false,
                   ThrowOnUnmappableChar = true)]
        internal static extern int TARNO_SetIPAddress(InstrumentHandle handle,
                                                      [MarshalAs(UnmanagedType.LPStr)] string address);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_GetIPGateway(InstrumentHandle handle, [Out] byte[] buffer);
        [DllImport(Library, CallingConvention = Convention, CharSet = CharSet.Ansi, BestFitMapping = false,
                   ThrowOnUnmappableChar = true)]
        internal static extern int TARNO_SetIPGateway(InstrumentHandle handle,
                                                      [MarshalAs(UnmanagedType.LPStr)] string gateway);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_GetIPDNS(InstrumentHandle handle, [Out] byte[] buffer);
        [DllImport(Library, CallingConvention = Convention, CharSet = CharSet.Ansi, BestFitMapping = false,
                   ThrowOnUnmappableChar = true)]
        internal static extern int TARNO_SetIPDNS(InstrumentHandle handle, [MarshalAs(UnmanagedType.LPStr)] string dns);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_GetDHCPStatus(InstrumentHandle handle, out int dhcp);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_SetDHCPStatus(InstrumentHandle handle, int dhcp);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_StartPurge(InstrumentHandle handle, int a, int b, int c);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_StopPurge(InstrumentHandle handle);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_Open(InstrumentHandle handle);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_Token(InstrumentHandle handle, int token);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_Close(InstrumentHandle handle);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_Info(InstrumentHandle handle, out InfoRecord record);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_Status(InstrumentHandle handle, [In, Out] byte[] buffer);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_StartLaser(InstrumentHandle handle, float value);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_StopLaser(InstrumentHandle handle);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_SetPumpSpeed(InstrumentHandle handle, uint speed);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_HeatEnable(InstrumentHandle handle, int enable);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_WarmUp(InstrumentHandle handle, out int remaining);
        [DllImport(Library, CallingConvention = Convention, CharSet = CharSet.Ansi, BestFitMapping = false,
                   ThrowOnUnmappableChar = true)]
        internal static extern int TARNO_GetConfig(InstrumentHandle handle, [MarshalAs(UnmanagedType.LPStr)] string key,
                                                   [Out] byte[] buffer);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_PeakSweep(InstrumentHandle handle, [In] ref PeakSweepParams parameters);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_TrackPeak(InstrumentHandle handle, int value, out TrackPeakRecord record);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_Stop(InstrumentHandle handle);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_SkipWarmup(InstrumentHandle handle);

        // Extensions.
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_GetLastFailure([Out] byte[] buffer, int size);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_SetReplyTimeout(InstrumentHandle handle, int timeoutMs);
        [DllImport(Library, CallingConvention = Convention)]
        internal static extern int TARNO_Cancel(InstrumentHandle handle);
    }
}
