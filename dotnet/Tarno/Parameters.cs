// The parameter classes hold the native record that the procedures pass to the
// library; each property reads its field.
namespace Tarno
{
    /// <summary>Resonator scan: "MEASure:QTFScan" with p1 to p8 in three decimals and p9 an integer. The
    /// instrument defines what each number means; pN is the N-th number of the command.</summary>
    public sealed class QtfScanParams
    {
        private readonly NativeMethods.QtfScanParams native;

        /// <summary>The numbers of the command, in order; those left out are 0.</summary>
        public QtfScanParams(float p1 = 0, float p2 = 0, float p3 = 0, float p4 = 0,
                             float p5 = 0, float p6 = 0, float p7 = 0, float p8 = 0,
                             int p9 = 0)
        {
            native = new NativeMethods.QtfScanParams {
                p1 = p1, p2 = p2, p3 = p3, p4 = p4,
                p5 = p5, p6 = p6, p7 = p7, p8 = p8,
                p9 = p9
            };
        }

        /// <summary>Number 1 of the command ("%.3f").</summary>
        public float P1 => native.p1;
        /// <summary>Number 2 of the command ("%.3f").</summary>
        public float P2 => native.p2;
        /// <summary>Number 3 of the command ("%.3f").</summary>
        public float P3 => native.p3;
        /// <summary>Number 4 of the command ("%.3f").</summary>
        public float P4 => native.p4;
        /// <summary>Number 5 of the command ("%.3f").</summary>
        public float P5 => native.p5;
        /// <summary>Number 6 of the command ("%.3f").</summary>
        public float P6 => native.p6;
        /// <summary>Number 7 of the command ("%.3f").</summary>
        public float P7 => native.p7;
        /// <summary>Number 8 of the command ("%.3f").</summary>
        public float P8 => native.p8;
        /// <summary>Number 9 of the command ("%d").</summary>
        public int P9 => native.p9;

        internal NativeMethods.QtfScanParams ToNative() => native;

        /// <summary>The type and its fields, for example in a log.</summary>
        public override string ToString()
        {
            return FieldText.Of(nameof(QtfScanParams), nameof(P1), P1, nameof(P2), P2, nameof(P3), P3,
                                nameof(P4), P4, nameof(P5), P5, nameof(P6), P6, nameof(P7), P7,
                                nameof(P8), P8, nameof(P9), P9);
        }
    }

    /// <summary>Measurement on the peak: "MEASure:ONPEak" with p2, p3, p5 and p10 in three decimals, the
    /// others integers. The instrument defines what each number means; pN is the N-th number of the
    /// command.</summary>
    public sealed class OnPeakParams
    {
        private readonly NativeMethods.OnPeakParams native;

        /// <summary>The numbers of the command, in order; those left out are 0.</summary>
        public OnPeakParams(int p1 = 0, float p2 = 0, float p3 = 0, int p4 = 0,
                            float p5 = 0, int p6 = 0, int p7 = 0, int p8 = 0,
                            int p9 = 0, float p10 = 0)
        {
            native = new NativeMethods.OnPeakParams {
                p1 = p1, p2 = p2, p3 = p3, p4 = p4,
                p5 = p5, p6 = p6, p7 = p7, p8 = p8,
                p9 = p9, p10 = p10
            };
        }

        /// <summary>Number 1 of the command ("%d").</summary>
        public int P1 => native.p1;
        /// <summary>Number 2 of the command ("%.3f").</summary>
        public float P2 => native.p2;
        /// <summary>Number 3 of the command ("%.3f").</summary>
        public float P3 => native.p3;
        /// <summary>Number 4 of the command ("%d").</summary>
        public int P4 => native.p4;
        /// <summary>Number 5 of the command ("%.3f").</summary>
        public float P5 => native.p5;
        /// <summary>Number 6 of the command ("%d").</summary>
        public int P6 => native.p6;
        /// <summary>Number 7 of the command ("%d").</summary>
        public int P7 => native.p7;
        /// <summary>Number 8 of the command ("%d").</summary>
        public int P8 => native.p8;
        /// <summary>Number 9 of the command ("%d").</summary>
        public int P9 => native.p9;
        /// <summary>Number 10 of the command ("%.3f").</summary>
        public float P10 => native.p10;

        internal NativeMethods.OnPeakParams ToNative() => native;

        /// <summary>The type and its fields, for example in a log.</summary>
        public override string ToString()
        {
            return FieldText.Of(nameof(OnPeakParams), nameof(P1), P1, nameof(P2), P2, nameof(P3), P3,
                                nameof(P4), P4, nameof(P5), P5, nameof(P6), P6, nameof(P7), P7,
                                nameof(P8), P8, nameof(P9), P9, nameof(P10), P10);
        }
    }

    /// <summary>Peak sweep: "MEASure:PEAKsweep" with p3, p4, p5 and p10 integers, the others in three
    /// decimals. The instrument defines what each number means; pN is the N-th number of the
    /// command.</summary>
    public sealed class PeakSweepParams
    {
        private readonly NativeMethods.PeakSweepParams native;

        /// <summary>The numbers of the command, in order; those left out are 0.</summary>
        public PeakSweepParams(float p1 = 0, float p2 = 0, int p3 = 0, int p4 = 0,
                               int p5 = 0, float p6 = 0, float p7 = 0, float p8 = 0,
                               float p9 = 0, int p10 = 0)
        {
            native = new NativeMethods.PeakSweepParams {
                p1 = p1, p2 = p2, p3 = p3, p4 = p4,
                p5 = p5, p6 = p6, p7 = p7, p8 = p8,
                p9 = p9, p10 = p10
            };
        }

        /// <summary>Number 1 of the command ("%.3f").</summary>
        public float P1 => native.p1;
        /// <summary>Number 2 of the command ("%.3f").</summary>
        public float P2 => native.p2;
        /// <summary>Number 3 of the command ("%d").</summary>
        public int P3 => native.p3;
        /// <summary>Number 4 of the command ("%d").</summary>
        public int P4 => native.p4;
        /// <summary>Number 5 of the command ("%d").</summary>
        public int P5 => native.p5;
        /// <summary>Number 6 of the command ("%.3f").</summary>
        public float P6 => native.p6;
        /// <summary>Number 7 of the command ("%.3f").</summary>
        public float P7 => native.p7;
        /// <summary>Number 8 of the command ("%.3f").</summary>
        public float P8 => native.p8;
        /// <summary>Number 9 of the command ("%.3f").</summary>
        public float P9 => native.p9;
        /// <summary>Number 10 of the command ("%d").</summary>
        public int P10 => native.p10;

        internal NativeMethods.PeakSweepParams ToNative() => native;

        /// <summary>The type and its fields, for example in a log.</summary>
        public override string ToString()
        {
            return FieldText.Of(nameof(PeakSweepParams), nameof(P1), P1, nameof(P2), P2, nameof(P3), P3,
                                nameof(P4), P4, nameof(P5), P5, nameof(P6), P6, nameof(P7), P7,
                                nameof(P8), P8, nameof(P9), P9, nameof(P10), P10);
        }
    }

    /// <summary>Laser sweep: "MEASure:SWEEPlaser" with p3, p5, p7 and p11 integers, the others in six
    /// decimals. The instrument defines what each number means; pN is the N-th number of the
    /// command.</summary>
    public sealed class SweepLaserParams
    {
        private readonly NativeMethods.SweepLaserParams native;

        /// <summary>The numbers of the command, in order; those left out are 0.</summary>
        public SweepLaserParams(float p1 = 0, float p2 = 0, int p3 = 0, float p4 = 0,
                                int p5 = 0, float p6 = 0, int p7 = 0, float p8 = 0,
                                float p9 = 0, float p10 = 0, int p11 = 0)
        {
            native = new NativeMethods.SweepLaserParams {
                p1 = p1, p2 = p2, p3 = p3, p4 = p4,
                p5 = p5, p6 = p6, p7 = p7, p8 = p8,
                p9 = p9, p10 = p10, p11 = p11
            };
        }

        /// <summary>Number 1 of the command ("%f").</summary>
        public float P1 => native.p1;
        /// <summary>Number 2 of the command ("%f").</summary>
        public float P2 => native.p2;
        /// <summary>Number 3 of the command ("%d").</summary>
        public int P3 => native.p3;
        /// <summary>Number 4 of the command ("%f").</summary>
        public float P4 => native.p4;
        /// <summary>Number 5 of the command ("%d").</summary>
        public int P5 => native.p5;
        /// <summary>Number 6 of the command ("%f").</summary>
        public float P6 => native.p6;
        /// <summary>Number 7 of the command ("%d").</summary>
        public int P7 => native.p7;
        /// <summary>Number 8 of the command ("%f").</summary>
        public float P8 => native.p8;
        /// <summary>Number 9 of the command ("%f").</summary>
        public float P9 => native.p9;
        /// <summary>Number 10 of the command ("%f").</summary>
        public float P10 => native.p10;
        /// <summary>Number 11 of the command ("%d").</summary>
        public int P11 => native.p11;

        internal NativeMethods.SweepLaserParams ToNative() => native;

        /// <summary>The type and its fields, for example in a log.</summary>
        public override string ToString()
        {
            return FieldText.Of(nameof(SweepLaserParams), nameof(P1), P1, nameof(P2), P2, nameof(P3), P3,
                                nameof(P4), P4, nameof(P5), P5, nameof(P6), P6, nameof(P7), P7,
                                nameof(P8), P8, nameof(P9), P9, nameof(P10), P10, nameof(P11), P11);
        }
    }
}
