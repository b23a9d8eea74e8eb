using System;

namespace Tarno
{
    // The failure text of a call, as the calling thread's own: the library's
    // queue (TARNO_GetError) is shared by all handles and threads, so its
    // oldest text need not be the caller's when calls fail on several threads
    // at once; TARNO_GetLastFailure gives each thread the text of its own most
    // recent instrument call. The queue is emptied as well, so that it does
    // not fill with texts no one reads.
    internal static class OwnFailure
    {
        private const int FirstSize = 4096;
        private const int LargestSize = 1 << 30;

        [ThreadStatic] private static byte[] buffer;

        // The text of the calling thread's most recent instrument call; empty
        // when it left none (a reply time-out). Also after another thread has
        // disposed the instrument since the call.
        public static string Take(InstrumentHandle handle)
        {
            if (buffer == null)
                buffer = new byte[FirstSize];
            string text = "";
            while (true)
            {
                int result = NativeMethods.TARNO_GetLastFailure(buffer, buffer.Length);
                if (result == 0)
                {
                    text = AnsiText.FromBytes(buffer);
                    break;
                }
                if (result != -2 || buffer.Length >= LargestSize)
                    break;
                buffer = new byte[buffer.Length * 4];  // the text stays for the retry
            }
            Drain(handle);
            return text;
        }

        private static void Drain(InstrumentHandle handle)
        {
            // A buffer too small takes each text out without copying it.
            var room = new byte[1];
            IntPtr value = handle.DangerousGetHandle();
            while (NativeMethods.TARNO_GetError(value, room, 1) != -1)
            {
            }
        }
    }
}
