using System;

namespace Tarno.Tests
{
    // Checks shared by the instrument tests: one record or reading at a time.
    internal static class Expect
    {
        public static void SimulatedInfo(InfoRecord info)
        {
            var fields = new[] {
                new { Name = "SerialNumber", Expected = "TS0001", Actual = info.SerialNumber },
                new { Name = "ProductionString", Expected = "redpitaya_LockIN", Actual = info.ProductionString },
                new { Name = "ManufactureString", Expected = "20210916-abc", Actual = info.ManufactureString },
                new { Name = "FirmwareRevision", Expected = "Merv_rp_20220406", Actual = info.FirmwareRevision },
                new { Name = "HardwareRevision", Expected = "Hardware001", Actual = info.HardwareRevision },
                new { Name = "CalibrationDate", Expected = "04/06/2022", Actual = info.CalibrationDate },
                new { Name = "ConnectionStatus", Expected = "Ethnet", Actual = info.ConnectionStatus },
                new { Name = "WarmUpStatus", Expected = "NO", Actual = info.WarmUpStatus },
            };
            foreach (var f in fields)
                Check.Equal(f.Expected, f.Actual, "Info()." + f.Name);
        }

        // A simulated data record: fields 14, 15, 16, 21 and 22 are measured, the rest fixed.
        // The bounds allow for single precision (399.9f is 399.89999...).
        public static void SimulatedData(FetchDataRecord data, int counter)
        {
            Check.Equal("0", data.State, "State");
            Check.Equal(counter, data.Counter, "Counter");
            Check.Equal(20, data.Values.Count, "number of values");
            Check.InRange(1.789, 2.0, data.Values[11], "field 14");
            Check.InRange(399.89, 400.11, data.Values[12], "field 15");
            Check.InRange(19.49, 20.51, data.Values[13], "field 16");
            Check.InRange(19980, 20020, data.Values[18], "field 21");
            Check.InRange(14.99, 24.91, data.Values[19], "field 22");
            Check.Equal(0f, data.Values[0], "field 3");
            Check.InRange(0, 1, data.Status, "Status");
            Check.Equal(1, data.AuxStatus, "AuxStatus");
        }

        public static void SimulatedReadings(Instrument instrument)
        {
            var fit = instrument.Qfit();
            Check.Equal(12500f, fit.FCenter, "FCenter");
            Check.Equal(0f, fit.Fwh, "Fwh");
            Check.Equal(2100f, fit.Q, "Q");
            var peak = instrument.TrackPeak(3);
            Check.Equal(110f, peak.DcSetpointPeak, "DcSetpointPeak");
            Check.Equal(10f, peak.SignalPeak, "SignalPeak");
            var tec = instrument.TecLaser();
            Check.Equal(20f, tec.First, "TecLaser().First");
            Check.Equal(0f, tec.Second, "TecLaser().Second");
            var periphery = instrument.Periphery();
            Check.InRange(719.79, 720.21, periphery.PPrCtl, "PPrCtl");
            Check.InRange(19980, 20020, periphery.AhAdm, "AhAdm");
            Check.Equal(0f, periphery.TAdm, "TAdm");
            Check.InRange(-1, 15, instrument.WarmUp(), "WarmUp()");
            Check.True(instrument.IsCompleted(), "IsCompleted() with nothing running");
        }

        public static void SimulatedConfig(Instrument instrument)
        {
            var keys = new[] {
                new[] { "laserlimit", "200" }, new[] { "ModulationCoeff", "0.2" }, new[] { "f_0_O2", "15232.4" },
                new[] { "Limit_H20", "100" }, new[] { "heat", "0" },
            };
            foreach (var key in keys)
                Check.Equal(key[1], instrument.GetConfig(key[0]), "GetConfig(\"" + key[0] + "\")");
        }
    }
}
