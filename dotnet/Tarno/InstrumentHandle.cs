using System;
using System.Runtime.InteropServices;

namespace Tarno
{
    // Owns one TARNO_HANDLE. The runtime holds a reference on it for the
    // length of every call that takes it, so the handle is closed exactly
    // once, after the last call in progress has returned: by Dispose, or by
    // the finalizer when the application forgets it.
    internal sealed class InstrumentHandle : SafeHandle
    {
        private InstrumentHandle() : base(IntPtr.Zero, true)
        {
        }

        public override bool IsInvalid
        {
            get { return handle == IntPtr.Zero; }
        }

        protected override bool ReleaseHandle()
        {
            NativeMethods.TARNO_close_handle(handle);
            return true;
        }
    }
}
