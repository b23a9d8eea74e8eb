using System;
using System.Collections.Generic;
using System.Text.RegularExpressions;

namespace Tarno
{
    // Attributes the failure texts of the library-wide queue (TARNO_GetError)
    // to the calls that left them. When calls fail on several threads at once
    // the oldest text need not be the caller's own; so a failed call drains the
    // queue into one pool and takes from it the oldest text of its own kind:
    // for a refused reply the one that starts with the call's prefix, for a
    // failed exchange one of the exchange texts. Exchange failures of several
    // threads at the same moment may still swap texts: they name no handle.
    internal static class FailureQueue
    {
        // A failure text quotes the reply, which the library keeps up to 1 MiB.
        private const int Capacity = (1 << 20) + 4096;
        private const int PoolLimit = 1000;

        private static readonly Regex ExchangeText = new Regex(@"\A(|-\d+|Communication error\. Error code: -?\d+)\z");

        private static readonly object Gate = new object();
        private static readonly List<string> Pool = new List<string>();
        private static byte[] buffer;

        // The failure text of a call that returned `code`, or none when the
        // queue holds none of its kind; `prefix` starts the call's refusals.
        public static List<string> Claim(InstrumentHandle handle, int code, string prefix)
        {
            var texts = new List<string>();
            lock (Gate)
            {
                Drain(handle);
                int index = Pool.FindIndex(text => IsOwn(text, code, prefix));
                if (index >= 0)
                {
                    texts.Add(Pool[index]);
                    Pool.RemoveAt(index);
                }
                else if (Pool.Count > PoolLimit)
                {
                    Pool.RemoveRange(0, Pool.Count - PoolLimit);
                }
            }
            return texts;
        }

        private static bool IsOwn(string text, int code, string prefix)
        {
            if (code == NativeMethods.ResultRejected)
                return text.Length > prefix.Length && text.StartsWith(prefix, StringComparison.Ordinal) &&
                       text[prefix.Length] == ' ';
            return ExchangeText.IsMatch(text) || text.Contains(" refused: ");
        }

        // Also after another thread has disposed the instrument since the
        // call: the text is still queued and must not be left for others.
        private static void Drain(InstrumentHandle handle)
        {
            if (buffer == null)
                buffer = new byte[Capacity];
            IntPtr value = handle.DangerousGetHandle();
            while (true)
            {
                int result = NativeMethods.TARNO_GetError(value, buffer, buffer.Length);
                if (result == 0)
                    Pool.Add(AnsiText.FromBytes(buffer));
                else if (result == -2)
                    Pool.Add("(a failure text longer than " + Capacity + " bytes was lost)");
                else
                    return;
            }
        }
    }
}
