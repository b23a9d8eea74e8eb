namespace Tarno
{
    // Measurement: data, the procedures and their parameters.
    public sealed partial class Instrument
    {
        /// <summary>Sends "MEASure:IDLE" (reply "OK").</summary>
        public void Idle()
        {
            Check(NativeMethods.TARNO_Idle(Handle), "TARNO_Idle");
        }

        /// <summary>Sends "MEASure:ISDAta?" and returns the integer of the reply.</summary>
        public int IsData()
        {
            int value;
            Check(NativeMethods.TARNO_IsData(Handle, out value), "TARNO_IsData");
            return value;
        }

        /// <summary>Sends "MEASure:FETChdata?" and returns the data record of the reply.</summary>
        public DataRecord FetchData()
        {
            NativeMethods.FetchDataRecord record;
            Check(NativeMethods.TARNO_FetchData(Handle, out record), "TARNO_FetchData");
            return new DataRecord(record);
        }

        /// <summary>Sends "MEASure:TCP:OPEN" (reply "OK").</summary>
        public void TcpOpen()
        {
            Check(NativeMethods.TARNO_TCP_Open(Handle), "TARNO_TCP_Open");
        }

        /// <summary>Sends "MEASure:TCP:CLOSE" (reply "OK").</summary>
        public void TcpClose()
        {
            Check(NativeMethods.TARNO_TCP_Close(Handle), "TARNO_TCP_Close");
        }

        /// <summary>Sends "MEASure:PERIphery?" and returns the readings of the reply.</summary>
        public PeripheryRecord Periphery()
        {
            NativeMethods.PeripheryRecord record;
            Check(NativeMethods.TARNO_Periphery(Handle, out record), "TARNO_Periphery");
            return new PeripheryRecord(record);
        }

        /// <summary>Starts the resonator scan: sends
        /// "MEASure:QTFScan p1,...,p9" (p1 to p8 with three decimals, p9 an integer; reply "OK").
        /// <see cref="IsCompleted"/> tells when it has ended.</summary>
        public void QtfScan(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8, int p9)
        {
            var parameters = new NativeMethods.QtfScanParams {
                p1 = p1, p2 = p2, p3 = p3, p4 = p4, p5 = p5, p6 = p6, p7 = p7, p8 = p8, p9 = p9
            };
            Check(NativeMethods.TARNO_QTFScan(Handle, ref parameters), "TARNO_QTFScan");
        }

        /// <summary>Sends "MEASure:COMPlete?": true when the running scan or sweep has completed,
        /// false while it runs.</summary>
        public bool IsCompleted()
        {
            int value;
            Check(NativeMethods.TARNO_IsCompleted(Handle, out value), "TARNO_IsCompleted");
            return value != 0;
        }

        /// <summary>Sends "MEASURE:QFIT?" and returns the resonance fit of the reply.</summary>
        public QfitRecord Qfit()
        {
            NativeMethods.QfitRecord record;
            Check(NativeMethods.TARNO_QFIT(Handle, out record), "TARNO_QFIT");
            return new QfitRecord(record);
        }

        /// <summary>Starts measuring on the peak: sends "MEASure:ONPEak p1,...,p10" (p2, p3, p5 and
        /// p10 with three decimals, the others integers; reply "OK").</summary>
        public void OnPeak(int p1, float p2, float p3, int p4, float p5, int p6, int p7, int p8, int p9, float p10)
        {
            var parameters = new NativeMethods.OnPeakParams {
                p1 = p1, p2 = p2, p3 = p3, p4 = p4, p5 = p5, p6 = p6, p7 = p7, p8 = p8, p9 = p9, p10 = p10
            };
            Check(NativeMethods.TARNO_OnPeak(Handle, ref parameters), "TARNO_OnPeak");
        }

        /// <summary>Sends "MEASure:SWITchpeak N" (reply "OK").</summary>
        public void SwitchPeak(int peak)
        {
            Check(NativeMethods.TARNO_SwitchPeak(Handle, peak), "TARNO_SwitchPeak");
        }

        /// <summary>Starts a laser sweep: sends "MEASure:SWEEPlaser p1,...,p11" (p3, p5, p7 and p11
        /// integers, the others with six decimals; reply "OK").</summary>
        public void SweepLaser(float p1, float p2, int p3, float p4, int p5, float p6, int p7, float p8, float p9,
                               float p10, int p11)
        {
            var parameters = new NativeMethods.SweepLaserParams {
                p1 = p1, p2 = p2, p3 = p3, p4 = p4, p5 = p5, p6 = p6, p7 = p7, p8 = p8, p9 = p9, p10 = p10, p11 = p11
            };
            Check(NativeMethods.TARNO_SweepLaser(Handle, ref parameters), "TARNO_SweepLaser");
        }

        /// <summary>Starts a peak sweep: sends "MEASure:PEAKsweep p1,...,p10" (p3, p4, p5 and p10
        /// integers, the others with three decimals; reply "OK"). <see cref="IsCompleted"/> tells
        /// when it has ended.</summary>
        public void PeakSweep(float p1, float p2, int p3, int p4, int p5, float p6, float p7, float p8, float p9,
                              int p10)
        {
            var parameters = new NativeMethods.PeakSweepParams {
                p1 = p1, p2 = p2, p3 = p3, p4 = p4, p5 = p5, p6 = p6, p7 = p7, p8 = p8, p9 = p9, p10 = p10
            };
            Check(NativeMethods.TARNO_PeakSweep(Handle, ref parameters), "TARNO_PeakSweep");
        }

        /// <summary>Sends "MEASure:TRACkpeak? N" and returns the peak of the reply.</summary>
        public TrackPeakRecord TrackPeak(int value)
        {
            NativeMethods.TrackPeakRecord record;
            Check(NativeMethods.TARNO_TrackPeak(Handle, value, out record), "TARNO_TrackPeak");
            return new TrackPeakRecord(record);
        }

        /// <summary>Sends "MEASure:STOP" (reply "OK").</summary>
        public void Stop()
        {
            Check(NativeMethods.TARNO_Stop(Handle), "TARNO_Stop");
        }

        /// <summary>Sends "SYSTem:AUTOrange N" (reply "OK").</summary>
        public void AutoRange(int autoRange)
        {
            Check(NativeMethods.TARNO_AutoRange(Handle, autoRange), "TARNO_AutoRange");
        }
    }
}
