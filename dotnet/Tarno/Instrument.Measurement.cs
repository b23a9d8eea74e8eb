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
        public FetchDataRecord FetchData()
        {
            NativeMethods.FetchDataRecord record;
            Check(NativeMethods.TARNO_FetchData(Handle, out record), "TARNO_FetchData");
            return new FetchDataRecord(record);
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
        /// "MEASure:QTFScan" and the numbers of <paramref name="parameters"/> (reply "OK").
        /// <see cref="IsCompleted"/> tells when it has ended.</summary>
        public void QtfScan(QtfScanParams parameters)
        {
            var native = NotNull(parameters).ToNative();
            Check(NativeMethods.TARNO_QTFScan(Handle, ref native), "TARNO_QTFScan");
        }

        /// <summary>Sends "MEASure:COMPlete?": true when the running scan or sweep has completed
        /// (reply 1), false while it runs.</summary>
        public bool IsCompleted()
        {
            int value;
            Check(NativeMethods.TARNO_IsCompleted(Handle, out value), "TARNO_IsCompleted");
            return value == 1;
        }

        /// <summary>Sends "MEASURE:QFIT?" and returns the resonance fit of the reply.</summary>
        public QfitRecord Qfit()
        {
            NativeMethods.QfitRecord record;
            Check(NativeMethods.TARNO_QFIT(Handle, out record), "TARNO_QFIT");
            return new QfitRecord(record);
        }

        /// <summary>Starts measuring on the peak: sends "MEASure:ONPEak" and the numbers of
        /// <paramref name="parameters"/> (reply "OK").</summary>
        public void OnPeak(OnPeakParams parameters)
        {
            var native = NotNull(parameters).ToNative();
            Check(NativeMethods.TARNO_OnPeak(Handle, ref native), "TARNO_OnPeak");
        }

        /// <summary>Sends "MEASure:SWITchpeak N" (reply "OK").</summary>
        public void SwitchPeak(int peak)
        {
            Check(NativeMethods.TARNO_SwitchPeak(Handle, peak), "TARNO_SwitchPeak");
        }

        /// <summary>Starts a laser sweep: sends "MEASure:SWEEPlaser" and the numbers of
        /// <paramref name="parameters"/> (reply "OK").</summary>
        public void SweepLaser(SweepLaserParams parameters)
        {
            var native = NotNull(parameters).ToNative();
            Check(NativeMethods.TARNO_SweepLaser(Handle, ref native), "TARNO_SweepLaser");
        }

        /// <summary>Starts a peak sweep: sends "MEASure:PEAKsweep" and the numbers of
        /// <paramref name="parameters"/> (reply "OK"). <see cref="IsCompleted"/> tells
        /// when it has ended.</summary>
        public void PeakSweep(PeakSweepParams parameters)
        {
            var native = NotNull(parameters).ToNative();
            Check(NativeMethods.TARNO_PeakSweep(Handle, ref native), "TARNO_PeakSweep");
        }

        /// <summary>Sends "MEASure:TRACkpeak? N" and returns the peak of the reply.</summary>
        public TrackPeakRecord TrackPeak(int value)
        {
            NativeMethods.TrackPeakRecord record;
            Check(NativeMethods.TARNO_TrackPeak(Handle, value, out record), "TARNO_TrackPeak");
            return new TrackPeakRecord(record);
        }

        private static T NotNull<T>(T parameters) where T : class
        {
            if (parameters == null)
                throw new System.ArgumentNullException(nameof(parameters));
            return parameters;
        }

        /// <summary>Sends "MEASure:STOP" (reply "OK").</summary>
        public void Stop()
        {
            Check(NativeMethods.TARNO_Stop(Handle), "TARNO_Stop");
        }

        /// <summary>Sends "SYSTem:AUTOrange 1" to switch automatic ranging on, "SYSTem:AUTOrange 0"
        /// to switch it off (reply "OK").</summary>
        public void AutoRange(bool autoRange)
        {
            Check(NativeMethods.TARNO_AutoRange(Handle, autoRange ? 1 : 0), "TARNO_AutoRange");
        }
    }
}
