using System;

namespace Tarno
{
    // The binding's own records; those of tarno.h and the parameter records are
    // in Generated/, written by scripts/interface/generate.py.

    /// <summary>The two readings of a temperature controller (TecLaser, TecAdm, TecTube).</summary>
    public sealed class TecReading
    {
        internal TecReading(float first, float second)
        {
            First = first;
            Second = second;
        }

        /// <summary>Reply field 0.</summary>
        public float First { get; }
        /// <summary>Reply field 1.</summary>
        public float Second { get; }

        /// <summary>The type and its fields, for example in a log.</summary>
        public override string ToString()
        {
            return FieldText.Of(nameof(TecReading), nameof(First), First, nameof(Second), Second);
        }
    }

    /// <summary>One attached instrument of <see cref="Library.ListInstruments"/>.</summary>
    public sealed class InstrumentEntry
    {
        internal InstrumentEntry(string serial, string description)
        {
            Serial = serial;
            Description = description;
        }

        /// <summary>The id that <see cref="Instrument.OpenSerial"/> accepts: the serial number, or the
        /// port name when the serial number is shorter than 4 characters.</summary>
        public string Serial { get; }
        /// <summary>"vid&amp;pid&amp;product&amp;manufacturer&amp;port&amp;COM".</summary>
        public string Description { get; }

        /// <summary>The type and its fields, for example in a log.</summary>
        public override string ToString() =>
            FieldText.Of(nameof(InstrumentEntry), nameof(Serial), Serial, nameof(Description), Description);
    }
}
