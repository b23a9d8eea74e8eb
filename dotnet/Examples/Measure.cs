// Runs the whole measurement (warm-up, resonator scan and fit, peak sweep,
// measurement on the peak, COUNT records, stop, idle) and writes the records
// as CSV to standard output; progress goes to standard error.
//
//   mono Measure.exe --simulate [-n COUNT] [--skip-warmup]
//   mono Measure.exe --host HOST [--port PORT] [-n COUNT] [--skip-warmup]
//   mono Measure.exe --serial SERIAL_OR_PORT [-n COUNT] [--skip-warmup]
//
// Ctrl-C (SIGINT) ends the measurement cleanly: STOP and IDLE are sent, the
// records so far stay in the CSV, and the exit code is 130.
using System;
using System.Globalization;
using System.Linq;
using System.Reflection;
using System.Threading;
using Tarno;

internal static class Measure
{
    private sealed class Options
    {
        public bool Simulate;
        public string Host;
        public int Port = 5025;
        public string Serial;
        public int Count = 5;
        public bool SkipWarmup;
    }

    private static int Main(string[] args)
    {
        Options options;
        try
        {
            options = Parse(args);
        }
        catch (Exception e) when (e is FormatException || e is ArgumentException || e is IndexOutOfRangeException)
        {
            Console.Error.WriteLine("Measure: " + e.Message);
            Console.Error.WriteLine("usage: Measure.exe --simulate | --host HOST [--port PORT] | --serial SERIAL" +
                                    " [-n COUNT] [--skip-warmup]");
            return 2;
        }

        Library.Init(options.Simulate);
        try
        {
            using (var instrument = Open(options))
            using (new InterruptWatch(() => OnInterrupt(instrument)))
                return Run(instrument, options);
        }
        catch (TarnoException e)
        {
            Console.Error.WriteLine("Measure: " + e.Message);
            return 1;
        }
        finally
        {
            Library.Release();
        }
    }

    private static volatile bool interrupted;
    private static readonly object interruptGate = new object();
    private static bool stopping;  // STOP and IDLE are being sent; under interruptGate

    // Ctrl-C (SIGINT): the first cancels the call in progress, and the
    // measurement ends cleanly with STOP and IDLE, keeping the records so far;
    // once STOP and IDLE are being sent, only a second one cancels them.
    private static void OnInterrupt(Instrument instrument)
    {
        lock (interruptGate)
        {
            bool again = interrupted;
            interrupted = true;
            if (stopping && !again)
                return;
            try
            {
                instrument.Cancel();
            }
            catch (Exception e) when (e is ObjectDisposedException || e is TarnoException)
            {
            }
        }
    }

    // Raised where the measurement notices an interrupt between calls.
    private sealed class Interrupted : Exception
    {
    }

    private static void CheckInterrupt()
    {
        if (interrupted)
            throw new Interrupted();
    }

    // Calls onInterrupt on each SIGINT. Mono raises Console.CancelKeyPress only
    // while standard input and output are both a terminal (not with the CSV
    // redirected to a file), so under Mono on Linux or macOS Mono.Posix's
    // UnixSignal watches SIGINT instead; it is loaded by reflection, so the
    // example needs no reference to it and builds for .NET as it is.
    private sealed class InterruptWatch : IDisposable
    {
        private const string MonoPosix = ", Mono.Posix, Version=4.0.0.0, Culture=neutral, PublicKeyToken=0738eb9f132ed756";

        private readonly Action onInterrupt;
        private readonly WaitHandle signal;
        private readonly Thread watcher;
        private volatile bool disposed;

        public InterruptWatch(Action onInterrupt)
        {
            this.onInterrupt = onInterrupt;
            bool monoOnUnix = Type.GetType("Mono.Runtime") != null &&
                              (Environment.OSVersion.Platform == PlatformID.Unix ||
                               Environment.OSVersion.Platform == PlatformID.MacOSX);
            if (monoOnUnix)
                signal = UnixSignal("SIGINT");
            if (signal == null)
            {
                if (monoOnUnix)
                    Console.Error.WriteLine("Measure: Mono.Posix not found (libmono-posix4.0-cil); Ctrl-C ends the" +
                                            " measurement cleanly only with input and output on a terminal");
                Console.CancelKeyPress += OnCancelKey;
                return;
            }
            MethodInfo reset = signal.GetType().GetMethod("Reset", Type.EmptyTypes);
            watcher = new Thread(() => {
                while (!disposed)
                {
                    if (!signal.WaitOne(200))
                        continue;
                    reset.Invoke(signal, null);
                    onInterrupt();
                }
            }) { IsBackground = true, Name = "SIGINT" };
            watcher.Start();
        }

        // A Mono.Unix.UnixSignal for the signal, or null without Mono.Posix.
        private static WaitHandle UnixSignal(string name)
        {
            try
            {
                Type signalType = Type.GetType("Mono.Unix.UnixSignal" + MonoPosix, false);
                Type signum = Type.GetType("Mono.Unix.Native.Signum" + MonoPosix, false);
                if (signalType == null || signum == null)
                    return null;
                return (WaitHandle)Activator.CreateInstance(signalType, Enum.Parse(signum, name));
            }
            catch (Exception e) when (e is System.IO.IOException || e is TargetInvocationException ||
                                      e is BadImageFormatException || e is TypeLoadException)
            {
                return null;
            }
        }

        private void OnCancelKey(object sender, ConsoleCancelEventArgs e)
        {
            e.Cancel = true;
            onInterrupt();
        }

        public void Dispose()
        {
            if (signal == null)
            {
                Console.CancelKeyPress -= OnCancelKey;
                return;
            }
            disposed = true;
            watcher.Join();
            signal.Dispose();  // SIGINT's handler as it was
        }
    }

    private static Options Parse(string[] args)
    {
        var options = new Options();
        for (int i = 0; i < args.Length; ++i)
        {
            switch (args[i])
            {
            case "--simulate": options.Simulate = true; break;
            case "--host": options.Host = args[++i]; break;
            case "--port": options.Port = int.Parse(args[++i], CultureInfo.InvariantCulture); break;
            case "--serial": options.Serial = args[++i]; break;
            case "-n": options.Count = int.Parse(args[++i], CultureInfo.InvariantCulture); break;
            case "--skip-warmup": options.SkipWarmup = true; break;
            default: throw new ArgumentException("unknown option " + args[i]);
            }
        }
        int chosen = (options.Simulate ? 1 : 0) + (options.Host != null ? 1 : 0) + (options.Serial != null ? 1 : 0);
        if (chosen != 1)
            throw new ArgumentException("choose one of --simulate, --host and --serial");
        if (options.Count < 1)
            throw new ArgumentException("-n must be at least 1");
        return options;
    }

    private static Instrument Open(Options options)
    {
        if (options.Serial != null)
            return Instrument.OpenSerial(options.Serial);
        return Instrument.OpenSocket(options.Simulate ? "simulated" : options.Host, options.Port);
    }

    // The whole measurement; 0 when done, 130 when interrupted. STOP and IDLE
    // are sent however it ends.
    private static int Run(Instrument instrument, Options options)
    {
        int records = 0;
        string ended = null;
        try
        {
            MeasureRecords(instrument, options, ref records);
        }
        catch (Exception e) when (e is Interrupted || (interrupted && e is ExchangeException))
        {
            ended = "interrupted";
        }
        catch (TarnoException e)
        {
            ended = "failed: " + e.Message;
        }
        lock (interruptGate)
            stopping = true;
        string stopped = StopAndIdle(instrument);
        if (ended == null && stopped != null)
            ended = "stopping failed: " + stopped;
        if (ended != null)
            Console.Error.WriteLine("Measure: " + ended + "; " + records + " records written");
        return ended == null ? 0 : interrupted ? 130 : 1;
    }

    private static void MeasureRecords(Instrument instrument, Options options, ref int records)
    {
        Console.Error.WriteLine("instrument " + instrument.Info().SerialNumber);
        if (options.SkipWarmup)
            instrument.SkipWarmup();
        for (int left = instrument.WarmUp(); left >= 0; left = instrument.WarmUp())
        {
            Console.Error.WriteLine("warming up: " + left + " s left");
            Pause(1000);
        }

        instrument.QtfScan(new QtfScanParams());
        WaitForCompletion(instrument, "resonator scan");
        var fit = instrument.Qfit();
        Console.Error.WriteLine(string.Format(CultureInfo.InvariantCulture, "resonance: f_center {0} FWH {1} Q {2}",
                                              fit.FCenter, fit.Fwh, fit.Q));

        instrument.PeakSweep(new PeakSweepParams());
        WaitForCompletion(instrument, "peak sweep");

        instrument.OnPeak(new OnPeakParams());
        Console.WriteLine("counter,timestamp_ms,state,status,aux_status," +
                          string.Join(",", Enumerable.Range(0, 20).Select(i => "v" + i)));
        Console.Out.Flush();
        for (int i = 0; i < options.Count; ++i)
        {
            CheckInterrupt();
            Console.WriteLine(Csv(instrument.FetchData()));
            Console.Out.Flush();  // each record kept, however the program ends
            ++records;
        }
    }

    // What failed of STOP and IDLE, or null.
    private static string StopAndIdle(Instrument instrument)
    {
        try
        {
            instrument.Stop();
            instrument.Idle();
            return null;
        }
        catch (TarnoException e)
        {
            return e.Message;
        }
    }

    private static void Pause(int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 100)
        {
            CheckInterrupt();
            Thread.Sleep(100);
        }
    }

    // The instrument reports completion only when asked: ask twice a second.
    private static void WaitForCompletion(Instrument instrument, string what)
    {
        var started = DateTime.UtcNow;
        while (!instrument.IsCompleted())
            Pause(500);
        Console.Error.WriteLine(what + " done after " + (int)(DateTime.UtcNow - started).TotalSeconds + " s");
    }

    private static string Csv(FetchDataRecord record)
    {
        var fields = new[] {
            record.Counter.ToString(CultureInfo.InvariantCulture), record.Timestamp.ToString(CultureInfo.InvariantCulture),
            record.State, record.Status.ToString(CultureInfo.InvariantCulture),
            record.AuxStatus.ToString(CultureInfo.InvariantCulture),
        };
        return string.Join(",", fields.Concat(record.Values.Select(v => v.ToString("R", CultureInfo.InvariantCulture))));
    }
}
