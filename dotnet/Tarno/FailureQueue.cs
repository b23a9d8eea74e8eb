using System;
using System.Collections.Generic;

namespace Tarno
{
    // Drains the library-wide queue of failure texts (TARNO_GetError).
    internal static class FailureQueue
    {
        // A failure text quotes the reply, which the library keeps up to 1 MiB.
        private const int Capacity = (1 << 20) + 4096;

        private static readonly object Gate = new object();
        private static byte[] buffer;

        public static List<string> Drain(InstrumentHandle handle)
        {
            var texts = new List<string>();
            lock (Gate)
            {
                if (buffer == null)
                    buffer = new byte[Capacity];
                while (true)
                {
                    int result;
                    try
                    {
                        result = NativeMethods.TARNO_GetError(handle, buffer, buffer.Length);
                    }
                    catch (ObjectDisposedException)
                    {
                        break;  // disposed by another thread since the call
                    }
                    if (result == 0)
                        texts.Add(AnsiText.FromBytes(buffer));
                    else if (result == -2)
                        texts.Add("(a failure text longer than " + Capacity + " bytes was lost)");
                    else
                        break;
                }
            }
            return texts;
        }
    }
}
