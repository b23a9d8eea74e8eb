using System;
using System.Collections.Generic;
using System.Linq;
using System.Threading;

namespace Tarno.Tests
{
    // Several threads on one instrument and on several instruments.
    internal static class ThreadTests
    {
        private static readonly string[][] Keys = {
            new[] { "laserlimit", "200" }, new[] { "speed", "50" }, new[] { "f_0_O2", "15232.4" },
            new[] { "resolution_fine", "0.05" }, new[] { "Limit_H2O_high", "30000" }, new[] { "alpha_1", "0.18" },
        };

        public static TestGroup Create(SimServer sim)
        {
            return new TestGroup("threads")
                .Add("threads sharing one instrument each get their own reply", () => SharedInstrument(sim))
                .Add("threads with an instrument each", () => InstrumentEach(sim))
                .Add("threads on refusing instruments each get their own failure text", () => OwnRefusals(sim))
                .Add("disposing while other threads call", DisposeDuringCalls);
        }

        // Eight threads, each on an instrument of its own (a tarno-sim each) that
        // refuses every command with a text naming itself: 800 refusals, none
        // with another's text.
        private static void OwnRefusals(SimServer sim)
        {
            const int Threads = 8;
            var refusing = new List<SimServer>();
            var instruments = new Instrument[Threads];
            try
            {
                for (int n = 0; n < Threads; ++n)
                    refusing.Add(sim.WithScenario(SimServer.Rules("{\"prefix\": \"\", \"refuse\": \"ERROR " + n + "\"}")));
                var opened = RunThreads(Threads, n => instruments[n] = refusing[n].Open());
                Check.Equal(0, opened.Count, "opened");
                int wrong = 0;
                var failures = RunThreads(Threads, n => {
                    for (int call = 0; call < 100; ++call)
                    {
                        try
                        {
                            instruments[n].Idle();
                            Interlocked.Increment(ref wrong);
                        }
                        catch (RejectedException e)
                        {
                            if (string.Join("|", e.Failures) != "MEASure:IDLE command execute failed. Received message is: ERROR " + n)
                                Interlocked.Increment(ref wrong);
                        }
                    }
                });
                Check.Equal(0, failures.Count, "other exceptions");
                Check.Equal(0, wrong, "refusals with another call's text");
            }
            finally
            {
                foreach (var instrument in instruments)
                    instrument?.Dispose();
                refusing.ForEach(r => r.Dispose());
            }
        }

        // Runs body on count threads and returns what each threw.
        private static List<Exception> RunThreads(int count, Action<int> body)
        {
            var failures = new List<Exception>();
            var threads = Enumerable.Range(0, count).Select(n => new Thread(() => {
                try
                {
                    body(n);
                }
                catch (Exception e)
                {
                    lock (failures)
                        failures.Add(e);
                }
            })).ToList();
            threads.ForEach(t => t.Start());
            foreach (var t in threads)
                Check.True(t.Join(TimeSpan.FromSeconds(120)), "a thread did not end");
            return failures;
        }

        private static void AskRepeatedly(Instrument instrument, int n)
        {
            for (int round = 0; round < 20; ++round)
            {
                var key = Keys[(n + round) % Keys.Length];
                Check.Equal(key[1], instrument.GetConfig(key[0]), "thread " + n + " GetConfig(\"" + key[0] + "\")");
            }
        }

        private static void SharedInstrument(SimServer sim)
        {
            using (var instrument = sim.Open())
            {
                var failures = RunThreads(Keys.Length, n => AskRepeatedly(instrument, n));
                Check.Equal("", string.Join("; ", failures.Select(e => e.Message)), "failures");
            }
        }

        private static void InstrumentEach(SimServer sim)
        {
            var failures = RunThreads(4, n => {
                using (var instrument = sim.Open())
                {
                    Expect.SimulatedInfo(instrument.Info());
                    AskRepeatedly(instrument, n);
                }
            });
            Check.Equal("", string.Join("; ", failures.Select(e => e.Message)), "failures");
        }

        // Calls in progress complete; every later call throws
        // ObjectDisposedException, and the handle closes once they are done.
        private static void DisposeDuringCalls()
        {
            using (var fake = new FakeInstrument(line => "OK"))
            {
                var instrument = Instrument.OpenSocket("127.0.0.1", fake.Port);
                var started = new CountdownEvent(4);
                var completed = new int[4];
                var ending = new Exception[4];
                var threads = Enumerable.Range(0, 4).Select(n => new Thread(() => {
                    started.Signal();
                    try
                    {
                        while (true)
                        {
                            instrument.Idle();
                            Interlocked.Increment(ref completed[n]);
                        }
                    }
                    catch (Exception e)
                    {
                        ending[n] = e;
                    }
                })).ToList();
                threads.ForEach(t => t.Start());
                started.Wait();
                Thread.Sleep(300);
                instrument.Dispose();
                foreach (var t in threads)
                    Check.True(t.Join(TimeSpan.FromSeconds(60)), "a calling thread did not end");
                for (int n = 0; n < 4; ++n)
                    Check.True(ending[n] is ObjectDisposedException, "thread " + n + " ended with " + ending[n]);
                Check.True(completed.Sum() > 0, "no call completed before Dispose()");
                Check.True(fake.WaitForEnd(TimeSpan.FromSeconds(10)), "connection closed");
                Check.Equal(completed.Sum(), fake.Lines.Length, "lines sent against calls completed");
            }
        }
    }
}
