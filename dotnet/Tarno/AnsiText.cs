using System;
using System.Runtime.InteropServices;

namespace Tarno
{
    // Texts to and from the library's char buffers, in the same code page that
    // the marshaller uses for string arguments (the system's ANSI code page on
    // Windows, UTF-8 on Linux).
    internal static class AnsiText
    {
        // The text before the first zero byte, or the first `length` bytes.
        public static string FromBytes(byte[] bytes, int length)
        {
            int end = 0;
            while (end < length && end < bytes.Length && bytes[end] != 0)
                ++end;
            if (end == 0)
                return string.Empty;
            GCHandle pinned = GCHandle.Alloc(bytes, GCHandleType.Pinned);
            try
            {
                return Marshal.PtrToStringAnsi(pinned.AddrOfPinnedObject(), end);
            }
            finally
            {
                pinned.Free();
            }
        }

        public static string FromBytes(byte[] bytes)
        {
            return bytes == null ? string.Empty : FromBytes(bytes, bytes.Length);
        }

        // A text argument must be one line of a command: no CR, LF or zero
        // (which would cut it short without notice).
        public static void CheckArgument(string text, string name)
        {
            if (text == null)
                throw new ArgumentNullException(name);
            if (text.IndexOfAny(new[] { '\r', '\n' }) >= 0)
                throw new ArgumentException("the text contains a line break (CR or LF)", name);
            if (text.IndexOf('\0') >= 0)
                throw new ArgumentException("the text contains a zero character", name);
        }
    }
}
