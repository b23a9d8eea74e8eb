using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Tarno
{
    // Texts to and from the library's char buffers, in the same code page that
    // the marshaller uses for string arguments (the system's ANSI code page on
    // Windows, UTF-8 on Linux). Replies are the instrument's bytes: a byte that
    // is not valid UTF-8 becomes U+FFFD rather than an exception (Mono's
    // PtrToStringAnsi throws on one).
    internal static class AnsiText
    {
        private static readonly bool Windows = Environment.OSVersion.Platform == PlatformID.Win32NT;
        private static readonly Encoding Utf8 = new UTF8Encoding(false, false);

        // The text before the first zero byte, or the first `length` bytes.
        public static string FromBytes(byte[] bytes, int length)
        {
            int end = 0;
            while (end < length && end < bytes.Length && bytes[end] != 0)
                ++end;
            if (end == 0)
                return string.Empty;
            if (!Windows)
                return Utf8.GetString(bytes, 0, end);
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
