using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;

namespace Tarno
{
    /// <summary>One data record ("MEASure:FETChdata?").</summary>
    public sealed class FetchDataRecord
    {
        internal FetchDataRecord(NativeMethods.FetchDataRecord r)
        {
            State = AnsiText.FromBytes(r.state);
            Counter = r.counter;
            Timestamp = r.timestamp;
            Values = new ReadOnlyCollection<float>((float[])r.values.Clone());
            Status = r.status;
            AuxStatus = r.auxStatus;
        }

        /// <summary>Reply field 0.</summary>
        public string State { get; }
        /// <summary>Reply field 1: the record's number.</summary>
        public int Counter { get; }
        /// <summary>Reply field 2: milliseconds.</summary>
        public long Timestamp { get; }
        /// <summary>Reply fields 3 to 22 (20 values).</summary>
        public IReadOnlyList<float> Values { get; }
        /// <summary>Reply field 23.</summary>
        public int Status { get; }
        /// <summary>Reply field 25.</summary>
        public int AuxStatus { get; }
    }

    /// <summary>Gas path and temperature controller readings ("MEASure:PERIphery?").</summary>
    public sealed class PeripheryRecord
    {
        internal PeripheryRecord(NativeMethods.PeripheryRecord r)
        {
            State = AnsiText.FromBytes(r.State);
            CounterSweep = r.counter_sweep;
            Timestamp = r.timestamp;
            SetpointF = r.setpoint_f;
            PPrCtl = r.P_Pr_CTL;
            SFlowCtl = r.S_Flow_CTL;
            AhAdm = r.AH_ADM;
            TFlowCtl = r.T_Flow_CTL;
            TLaserTec = r.T_Laser_TEC;
            ILaserTec = r.I_laser_TEC;
            TTubeTec = r.T_Tube_TEC;
            TAdm = r.T_ADM;
        }

        /// <summary>State.</summary>
        public string State { get; }
        /// <summary>counter_sweep.</summary>
        public int CounterSweep { get; }
        /// <summary>timestamp.</summary>
        public int Timestamp { get; }
        /// <summary>setpoint_f.</summary>
        public float SetpointF { get; }
        /// <summary>P_Pr_CTL: pressure.</summary>
        public float PPrCtl { get; }
        /// <summary>S_Flow_CTL: flow.</summary>
        public float SFlowCtl { get; }
        /// <summary>AH_ADM.</summary>
        public float AhAdm { get; }
        /// <summary>T_Flow_CTL.</summary>
        public float TFlowCtl { get; }
        /// <summary>T_Laser_TEC.</summary>
        public float TLaserTec { get; }
        /// <summary>I_laser_TEC.</summary>
        public float ILaserTec { get; }
        /// <summary>T_Tube_TEC.</summary>
        public float TTubeTec { get; }
        /// <summary>T_ADM.</summary>
        public float TAdm { get; }
    }

    /// <summary>Resonance fit ("MEASURE:QFIT?").</summary>
    public sealed class QfitRecord
    {
        internal QfitRecord(NativeMethods.QfitRecord r)
        {
            FCenter = r.f_center;
            Fwh = r.FWH;
            Q = r.Q;
        }

        /// <summary>f_center: the resonance frequency.</summary>
        public float FCenter { get; }
        /// <summary>FWH: the width.</summary>
        public float Fwh { get; }
        /// <summary>Q: the quality factor.</summary>
        public float Q { get; }
    }

    /// <summary>Peak tracking result ("MEASure:TRACkpeak? N").</summary>
    public sealed class TrackPeakRecord
    {
        internal TrackPeakRecord(NativeMethods.TrackPeakRecord r)
        {
            DcSetpointPeak = r.dc_setpoint_peak;
            SignalPeak = r.signal_peak;
        }

        /// <summary>dc_setpoint_peak.</summary>
        public float DcSetpointPeak { get; }
        /// <summary>signal_peak.</summary>
        public float SignalPeak { get; }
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
    }
}
