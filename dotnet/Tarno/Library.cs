using System.Collections.Generic;
using System.Collections.ObjectModel;

namespace Tarno
{
    /// <summary>The library as a whole: start, end, and the list of attached instruments.</summary>
    public static class Library
    {
        private const int MaxListBytes = 1 << 20;

        /// <summary>Calls <c>TARNO_Init</c>. With <paramref name="simulate"/> true every instrument
        /// opened from now on is an in-process simulated one, for the rest of the process's life;
        /// false starts the network stack.</summary>
        public static void Init(bool simulate)
        {
            NativeMethods.TARNO_Init(simulate ? 1 : 0);
        }

        /// <summary>Calls <c>TARNO_Release</c>: cleans up the network stack. Closes no instrument.</summary>
        public static void Release()
        {
            NativeMethods.TARNO_Release();
        }

        /// <summary>Rescans the USB serial ports (<c>TARNO_list</c>) and returns the attached
        /// instruments, each with the id that <see cref="Instrument.OpenSerial"/> accepts and its
        /// description. In simulation mode: the three simulated instruments.</summary>
        /// <exception cref="TarnoException">The list could not be made (its negative result in
        /// <see cref="TarnoException.Code"/>).</exception>
        public static IReadOnlyList<InstrumentEntry> ListInstruments()
        {
            for (int size = 4096;; size *= 2)
            {
                var buffer = new byte[size];
                int result = NativeMethods.TARNO_list(buffer, size);
                if (result >= 0)
                    return ParseList(AnsiText.FromBytes(buffer));
                if (result != -3 || size >= MaxListBytes)
                    throw ListFailure(result);
            }
        }

        // The device list's own codes, which are not those of the instrument functions.
        internal static TarnoException ListFailure(int result)
        {
            string detail;
            switch (result)
            {
            case -1:
                detail = "buffer null or size below 4";
                break;
            case -2:
                detail = "work area not available";
                break;
            case -3:
                detail = "text longer than the buffer";
                break;
            case -4:
                detail = "list processing failed";
                break;
            default:
                detail = "result " + result;
                break;
            }
            return new TarnoException("TARNO_list", result, null, detail);
        }

        // "id,description,id,description..." into pairs.
        internal static IReadOnlyList<InstrumentEntry> ParseList(string text)
        {
            var instruments = new List<InstrumentEntry>();
            if (text.Length > 0)
            {
                string[] fields = text.Split(',');
                for (int i = 0; i < fields.Length; i += 2)
                    instruments.Add(new InstrumentEntry(fields[i], i + 1 < fields.Length ? fields[i + 1] : ""));
            }
            return new ReadOnlyCollection<InstrumentEntry>(instruments);
        }
    }
}
