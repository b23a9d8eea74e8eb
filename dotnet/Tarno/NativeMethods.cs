using System;
using System.Runtime.InteropServices;

namespace Tarno
{
    // The library's name and the constants of tarno.h; the declaration of every
    // export is in Generated/NativeFunctions.cs (scripts/interface/generate.py).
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
    }
}
