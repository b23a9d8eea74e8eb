using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;

namespace Tarno
{
    // The records that the library fills keep their native record, whose
    // numbers the properties read; texts and arrays are converted once, and
    // the native copy lets go of them.

    /// <summary>One data record ("MEASure:FETChdata?").</summary>
    public sealed class FetchDataRecord
    {
        private readonly NativeMethods.FetchDataRecord native;

        internal FetchDataRecord(NativeMethods.FetchDataRecord r)
        {
            State = AnsiText.FromBytes(r.state);
            // The array that the marshaller made for this call becomes the record's.
            Values = new ReadOnlyCollection<float>(r.values);
            r.state = null;
            r.values = null;
            native = r;
        }

        /// <summary>Reply field 0.</summary>
        public string State { get; }
        /// <summary>Reply field 1: the record's number.</summary>
        public int Counter => native.counter;
        /// <summary>Reply field 2: milliseconds.</summary>
        public long Timestamp => native.timestamp;
        /// <summary>Reply fields 3 to 22 (20 values).</summary>
        public IReadOnlyList<float> Values { get; }
        /// <summary>Reply field 23.</summary>
        public int Status => native.status;
        /// <summary>Reply field 25.</summary>
        public int AuxStatus => native.auxStatus;

        /// <summary>The type and its fields, for example in a log.</summary>
        public override string ToString()
        {
            return FieldText.Of(nameof(FetchDataRecord), nameof(State), State, nameof(Counter), Counter,
                                nameof(Timestamp), Timestamp, nameof(Values), Values, nameof(Status), Status,
                                nameof(AuxStatus), AuxStatus);
        }
    }

    /// <summary>Gas path and temperature controller readings ("MEASure:PERIphery?").</summary>
    public sealed class PeripheryRecord
    {
        private readonly NativeMethods.PeripheryRecord native;

        internal PeripheryRecord(NativeMethods.PeripheryRecord r)
        {
            State = AnsiText.FromBytes(r.State);
            r.State = null;
            native = r;
        }

        /// <summary>State.</summary>
        public string State { get; }
        /// <summary>counter_sweep.</summary>
        public int CounterSweep => native.counter_sweep;
        /// <summary>timestamp.</summary>
        public int Timestamp => native.timestamp;
        /// <summary>setpoint_f.</summary>
        public float SetpointF => native.setpoint_f;
        /// <summary>P_Pr_CTL: pressure.</summary>
        public float PPrCtl => native.P_Pr_CTL;
        /// <summary>S_Flow_CTL: flow.</summary>
        public float SFlowCtl => native.S_Flow_CTL;
        /// <summary>AH_ADM.</summary>
        public float AhAdm => native.AH_ADM;
        /// <summary>T_Flow_CTL.</summary>
        public float TFlowCtl => native.T_Flow_CTL;
        /// <summary>T_Laser_TEC.</summary>
        public float TLaserTec => native.T_Laser_TEC;
        /// <summary>I_laser_TEC.</summary>
        public float ILaserTec => native.I_laser_TEC;
        /// <summary>T_Tube_TEC.</summary>
        public float TTubeTec => native.T_Tube_TEC;
        /// <summary>T_ADM.</summary>
        public float TAdm => native.T_ADM;

        /// <summary>The type and its fields, for example in a log.</summary>
        public override string ToString()
        {
            return FieldText.Of(nameof(PeripheryRecord), nameof(State), State,
                                nameof(CounterSweep), CounterSweep, nameof(Timestamp), Timestamp,
                                nameof(SetpointF), SetpointF, nameof(PPrCtl), PPrCtl,
                                nameof(SFlowCtl), SFlowCtl, nameof(AhAdm), AhAdm, nameof(TFlowCtl), TFlowCtl,
                                nameof(TLaserTec), TLaserTec, nameof(ILaserTec), ILaserTec,
                                nameof(TTubeTec), TTubeTec, nameof(TAdm), TAdm);
        }
    }

    /// <summary>Resonance fit ("MEASURE:QFIT?").</summary>
    public sealed class QfitRecord
    {
        private readonly NativeMethods.QfitRecord native;

        internal QfitRecord(NativeMethods.QfitRecord r)
        {
            native = r;
        }

        /// <summary>f_center: the resonance frequency.</summary>
        public float FCenter => native.f_center;
        /// <summary>FWH: the width.</summary>
        public float Fwh => native.FWH;
        /// <summary>Q: the quality factor.</summary>
        public float Q => native.Q;

        /// <summary>The type and its fields, for example in a log.</summary>
        public override string ToString()
        {
            return FieldText.Of(nameof(QfitRecord), nameof(FCenter), FCenter, nameof(Fwh), Fwh, nameof(Q), Q);
        }
    }

    /// <summary>Peak tracking result ("MEASure:TRACkpeak? N").</summary>
    public sealed class TrackPeakRecord
    {
        private readonly NativeMethods.TrackPeakRecord native;

        internal TrackPeakRecord(NativeMethods.TrackPeakRecord r)
        {
            native = r;
        }

        /// <summary>dc_setpoint_peak.</summary>
        public float DcSetpointPeak => native.dc_setpoint_peak;
        /// <summary>signal_peak.</summary>
        public float SignalPeak => native.signal_peak;

        /// <summary>The type and its fields, for example in a log.</summary>
        public override string ToString()
        {
            return FieldText.Of(nameof(TrackPeakRecord), nameof(DcSetpointPeak), DcSetpointPeak,
                                nameof(SignalPeak), SignalPeak);
        }
    }

    /// <summary>Instrument identity ("SYSTEM:Info?").</summary>
    public sealed class InfoRecord
    {
        internal InfoRecord(NativeMethods.InfoRecord r)
        {
            SerialNumber = AnsiText.FromBytes(r.serial_number);
            ProductionString = AnsiText.FromBytes(r.production_string);
            ManufactureString = AnsiText.FromBytes(r.manufacture_string);
            FirmwareRevision = AnsiText.FromBytes(r.firmware_revision);
            HardwareRevision = AnsiText.FromBytes(r.hardware_revision);
            CalibrationDate = AnsiText.FromBytes(r.calibration_date);
            ConnectionStatus = AnsiText.FromBytes(r.connection_status);
            WarmUpStatus = AnsiText.FromBytes(r.warm_up_status);
        }

        /// <summary>serial_number.</summary>
        public string SerialNumber { get; }
        /// <summary>production_string.</summary>
        public string ProductionString { get; }
        /// <summary>manufacture_string.</summary>
        public string ManufactureString { get; }
        /// <summary>firmware_revision.</summary>
        public string FirmwareRevision { get; }
        /// <summary>hardware_revision.</summary>
        public string HardwareRevision { get; }
        /// <summary>calibration_date.</summary>
        public string CalibrationDate { get; }
        /// <summary>connection_status.</summary>
        public string ConnectionStatus { get; }
        /// <summary>warm_up_status.</summary>
        public string WarmUpStatus { get; }

        /// <summary>The type and its fields, for example in a log.</summary>
        public override string ToString()
        {
            return FieldText.Of(nameof(InfoRecord), nameof(SerialNumber), SerialNumber,
                                nameof(ProductionString), ProductionString,
                                nameof(ManufactureString), ManufactureString,
                                nameof(FirmwareRevision), FirmwareRevision,
                                nameof(HardwareRevision), HardwareRevision,
                                nameof(CalibrationDate), CalibrationDate,
                                nameof(ConnectionStatus), ConnectionStatus,
                                nameof(WarmUpStatus), WarmUpStatus);
        }
    }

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
        public override string ToString()
        {
            return FieldText.Of(nameof(InstrumentEntry), nameof(Serial), Serial,
                                nameof(Description), Description);
        }
    }
}
