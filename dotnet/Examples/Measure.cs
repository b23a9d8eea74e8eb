// Runs the whole measurement (warm-up, resonator scan and fit, peak sweep,
// measurement on the peak, COUNT records, stop, idle) and writes the records
// as CSV to standard output; progress goes to standard error.
//
//   mono Measure.exe --simulate [-n COUNT] [--skip-warmup]
//   mono Measure.exe --host HOST [--port PORT] [-n COUNT] [--skip-warmup]
//   mono Measure.exe --serial SERIAL_OR_PORT [-n COUNT] [--skip-warmup]
using System;
using System.Globalization;
using System.Linq;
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
            {
                // Ctrl-C: the call in progress is cancelled and the measurement ends
                // cleanly, STOP and IDLE sent, the records so far kept.
                ConsoleCancelEventHandler onInterrupt = (sender, e) => {
                    e.Cancel = true;
                    interrupted = true;
                    try
                    {
                        instrument.Cancel();
                    }
                    catch (ObjectDisposedException)
                    {
                    }
                };
                Console.CancelKeyPress += onInterrupt;
                try
                {
                    return Run(instrument, options);
                }
                finally
                {
                    Console.CancelKeyPress -= onInterrupt;
                }
            }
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

    // Raised where the measurement notices an interrupt between calls.
    private sealed class Interrupted : Exception
    {
    }

    private static void CheckInterrupt()
    {
        if (interrupted)
            throw new Interrupted();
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
        for (int i = 0; i < options.Count; ++i)
        {
            CheckInterrupt();
            Console.WriteLine(Csv(instrument.FetchData()));
            Console.Out.Flush();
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
