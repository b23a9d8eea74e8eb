namespace Tarno
{
    /// <summary>Resonator scan: "MEASure:QTFScan" with p1 to p8 in three decimals and p9 an integer. The
    /// instrument defines what each number means; pN is the N-th number of the command.</summary>
    public sealed class QtfScanParams
    {
        /// <summary>The numbers of the command, in order; those left out are 0.</summary>
        public QtfScanParams(float p1 = 0, float p2 = 0, float p3 = 0, float p4 = 0,
                             float p5 = 0, float p6 = 0, float p7 = 0, float p8 = 0,
                             int p9 = 0)
        {
            P1 = p1;
            P2 = p2;
            P3 = p3;
            P4 = p4;
            P5 = p5;
            P6 = p6;
            P7 = p7;
            P8 = p8;
            P9 = p9;
        }

        /// <summary>Number 1 of the command ("%.3f").</summary>
        public float P1 { get; }

        /// <summary>Number 2 of the command ("%.3f").</summary>
        public float P2 { get; }

        /// <summary>Number 3 of the command ("%.3f").</summary>
        public float P3 { get; }

        /// <summary>Number 4 of the command ("%.3f").</summary>
        public float P4 { get; }

        /// <summary>Number 5 of the command ("%.3f").</summary>
        public float P5 { get; }

        /// <summary>Number 6 of the command ("%.3f").</summary>
        public float P6 { get; }

        /// <summary>Number 7 of the command ("%.3f").</summary>
        public float P7 { get; }

        /// <summary>Number 8 of the command ("%.3f").</summary>
        public float P8 { get; }

        /// <summary>Number 9 of the command ("%d").</summary>
        public int P9 { get; }

        internal NativeMethods.QtfScanParams ToNative()
        {
            return new NativeMethods.QtfScanParams {
                p1 = P1, p2 = P2, p3 = P3, p4 = P4,
                p5 = P5, p6 = P6, p7 = P7, p8 = P8,
                p9 = P9
            };
        }
    }

    /// <summary>Measurement on the peak: "MEASure:ONPEak" with p2, p3, p5 and p10 in three decimals, the
    /// others integers. The instrument defines what each number means; pN is the N-th number of the
    /// command.</summary>
    public sealed class OnPeakParams
    {
        /// <summary>The numbers of the command, in order; those left out are 0.</summary>
        public OnPeakParams(int p1 = 0, float p2 = 0, float p3 = 0, int p4 = 0,
                            float p5 = 0, int p6 = 0, int p7 = 0, int p8 = 0,
                            int p9 = 0, float p10 = 0)
        {
            P1 = p1;
            P2 = p2;
            P3 = p3;
            P4 = p4;
            P5 = p5;
            P6 = p6;
            P7 = p7;
            P8 = p8;
            P9 = p9;
            P10 = p10;
        }

        /// <summary>Number 1 of the command ("%d").</summary>
        public int P1 { get; }

        /// <summary>Number 2 of the command ("%.3f").</summary>
        public float P2 { get; }

        /// <summary>Number 3 of the command ("%.3f").</summary>
        public float P3 { get; }

        /// <summary>Number 4 of the command ("%d").</summary>
        public int P4 { get; }

        /// <summary>Number 5 of the command ("%.3f").</summary>
        public float P5 { get; }

        /// <summary>Number 6 of the command ("%d").</summary>
        public int P6 { get; }

        /// <summary>Number 7 of the command ("%d").</summary>
        public int P7 { get; }

        /// <summary>Number 8 of the command ("%d").</summary>
        public int P8 { get; }

        /// <summary>Number 9 of the command ("%d").</summary>
        public int P9 { get; }

        /// <summary>Number 10 of the command ("%.3f").</summary>
        public float P10 { get; }

        internal NativeMethods.OnPeakParams ToNative()
        {
            return new NativeMethods.OnPeakParams {
                p1 = P1, p2 = P2, p3 = P3, p4 = P4,
                p5 = P5, p6 = P6, p7 = P7, p8 = P8,
                p9 = P9, p10 = P10
            };
        }
    }

    /// <summary>Peak sweep: "MEASure:PEAKsweep" with p3, p4, p5 and p10 integers, the others in three
    /// decimals. The instrument defines what each number means; pN is the N-th number of the
    /// command.</summary>
    public sealed class PeakSweepParams
    {
        /// <summary>The numbers of the command, in order; those left out are 0.</summary>
        public PeakSweepParams(float p1 = 0, float p2 = 0, int p3 = 0, int p4 = 0,
                               int p5 = 0, float p6 = 0, float p7 = 0, float p8 = 0,
                               float p9 = 0, int p10 = 0)
        {
            P1 = p1;
            P2 = p2;
            P3 = p3;
            P4 = p4;
            P5 = p5;
            P6 = p6;
            P7 = p7;
            P8 = p8;
            P9 = p9;
            P10 = p10;
        }

        /// <summary>Number 1 of the command ("%.3f").</summary>
        public float P1 { get; }

        /// <summary>Number 2 of the command ("%.3f").</summary>
        public float P2 { get; }

        /// <summary>Number 3 of the command ("%d").</summary>
        public int P3 { get; }

        /// <summary>Number 4 of the command ("%d").</summary>
        public int P4 { get; }

        /// <summary>Number 5 of the command ("%d").</summary>
        public int P5 { get; }

        /// <summary>Number 6 of the command ("%.3f").</summary>
        public float P6 { get; }

        /// <summary>Number 7 of the command ("%.3f").</summary>
        public float P7 { get; }

        /// <summary>Number 8 of the command ("%.3f").</summary>
        public float P8 { get; }

        /// <summary>Number 9 of the command ("%.3f").</summary>
        public float P9 { get; }

        /// <summary>Number 10 of the command ("%d").</summary>
        public int P10 { get; }

        internal NativeMethods.PeakSweepParams ToNative()
        {
            return new NativeMethods.PeakSweepParams {
                p1 = P1, p2 = P2, p3 = P3, p4 = P4,
                p5 = P5, p6 = P6, p7 = P7, p8 = P8,
                p9 = P9, p10 = P10
            };
        }
    }

    /// <summary>Laser sweep: "MEASure:SWEEPlaser" with p3, p5, p7 and p11 integers, the others in six
    /// decimals. The instrument defines what each number means; pN is the N-th number of the
    /// command.</summary>
    public sealed class SweepLaserParams
    {
        /// <summary>The numbers of the command, in order; those left out are 0.</summary>
        public SweepLaserParams(float p1 = 0, float p2 = 0, int p3 = 0, float p4 = 0,
                                int p5 = 0, float p6 = 0, int p7 = 0, float p8 = 0,
                                float p9 = 0, float p10 = 0, int p11 = 0)
        {
            P1 = p1;
            P2 = p2;
            P3 = p3;
            P4 = p4;
            P5 = p5;
            P6 = p6;
            P7 = p7;
            P8 = p8;
            P9 = p9;
            P10 = p10;
            P11 = p11;
        }

        /// <summary>Number 1 of the command ("%f").</summary>
        public float P1 { get; }

        /// <summary>Number 2 of the command ("%f").</summary>
        public float P2 { get; }

        /// <summary>Number 3 of the command ("%d").</summary>
        public int P3 { get; }

        /// <summary>Number 4 of the command ("%f").</summary>
        public float P4 { get; }

        /// <summary>Number 5 of the command ("%d").</summary>
        public int P5 { get; }

        /// <summary>Number 6 of the command ("%f").</summary>
        public float P6 { get; }

        /// <summary>Number 7 of the command ("%d").</summary>
        public int P7 { get; }

        /// <summary>Number 8 of the command ("%f").</summary>
        public float P8 { get; }

        /// <summary>Number 9 of the command ("%f").</summary>
        public float P9 { get; }

        /// <summary>Number 10 of the command ("%f").</summary>
        public float P10 { get; }

        /// <summary>Number 11 of the command ("%d").</summary>
        public int P11 { get; }

        internal NativeMethods.SweepLaserParams ToNative()
        {
            return new NativeMethods.SweepLaserParams {
                p1 = P1, p2 = P2, p3 = P3, p4 = P4,
                p5 = P5, p6 = P6, p7 = P7, p8 = P8,
                p9 = P9, p10 = P10, p11 = P11
            };
        }
    }
}
